#include "app/util/answer_reader.h"

#include <QThread>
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

void releaseInBackground(std::shared_ptr<const void> garbage) {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    pool->start([garbage = std::move(garbage)]() mutable {
        QThread::currentThread()->setPriority(QThread::IdlePriority);
        garbage.reset();
    });
}

} // namespace orvelle::detail
