/*
 * Holds the songs API by reference without owning it, so the API must outlive every repository
 * built on it.
 */
#pragma once

#include "app/model/song.h"
#include "app/util/errors.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace orvelle {

class SongsApi;

// Passes the catalogue search on.
class SearchRepository {
public:
    explicit SearchRepository(SongsApi &api)
        : _api(api) {}

    QCoro::Task<Result<QList<Song>>> getResults(QString query);

private:
    SongsApi &_api;
};

} // namespace orvelle
