#include "app/service/api/playlists/answer_reader.h"

#include <QThreadPool>

namespace orvelle::detail {

QThreadPool &answerReaders() {
    // Apart from the global pool, which file writes may hold busy.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *pool;
}

} // namespace orvelle::detail
