#include "app/util/answer_reader.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#include <malloc.h>

namespace orvelle::detail {

namespace {

QThreadPool &idlePool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *pool;
}

void trimHeap() {
    malloc_trim(0);
}

std::atomic<int> busyCount{0};

void trimWhenQuiet(std::atomic<bool> &pending) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        pending = false;
        return;
    }
    QTimer::singleShot(1000, app, [&pending] {
        if (HeapBusy::held()) {
            trimWhenQuiet(pending);
            return;
        }
        pending = false;
        idlePool().start([] {
            QThread::currentThread()->setPriority(QThread::IdlePriority);
            trimHeap();
        });
    });
}

} // namespace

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
    idlePool().start([garbage = std::move(garbage)]() mutable {
        QThread::currentThread()->setPriority(QThread::IdlePriority);
        garbage.reset();
        // A tree's worth of small blocks was just freed, scattered among live ones. The trim waits a
        // moment: it holds the heap's locks while it works, and the new tree is being shown now.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &trimHeapSoon, Qt::QueuedConnection);
    });
}

HeapBusy::HeapBusy() {
    ++busyCount;
}

HeapBusy::~HeapBusy() {
    --busyCount;
}

bool HeapBusy::held() {
    return busyCount.load() > 0;
}

void trimHeapSoon() {
    static std::atomic<bool> pending{false};
    if (!QCoreApplication::instance() || pending.exchange(true))
        return;
    trimWhenQuiet(pending);
}

} // namespace orvelle::detail
