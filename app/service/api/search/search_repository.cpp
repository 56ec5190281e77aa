/*
 * Hands the query to SongsApi unchanged and returns its result, Err included.
 */
#include "app/service/api/search/search_repository.h"

#include "app/service/api/songs/songs_api.h"

namespace orvelle {

QCoro::Task<Result<QList<Song>>> SearchRepository::getResults(QString query) {
    co_return co_await _api.searchSongs(std::move(query));
}

} // namespace orvelle
