#pragma once

#include "app/util/errors.h"
#include "platform/http/http_client.h"

#include <QByteArrayView>
#include <QCoroFuture>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace orvelle {

// Decodes an answer's JSON and reads it into a value on a worker thread, so that a library of tens
// of thousands of songs never stalls the event loop. Rethrows on the calling thread what the
// reading threw: ParseException for a wrong shape, HttpException for a body that is not JSON.
//
// `read` takes the decoded QJsonValue and returns a T; it must touch nothing but its argument.
// The kind of an exchange's failure, from how it failed: no answer, an error status, or a body
// that could not be read (an unreadable body keeps its 2xx status).
[[nodiscard]] inline FailureKind::Kind failureKindOf(const platform::HttpException &e) {
    if (!e.status())
        return e.isUnreachable() ? FailureKind::Kind::Unreachable : FailureKind::Kind::NoAnswer;
    if (*e.status() == 401)
        return FailureKind::Kind::LoginExpired;
    if (*e.status() >= 200 && *e.status() <= 299)
        return FailureKind::Kind::Unexpected;
    return FailureKind::Kind::Refused;
}

// The kind of an answer that arrived with a status the request does not take.
[[nodiscard]] inline FailureKind::Kind failureKindOfStatus(int status) {
    return status == 401 ? FailureKind::Kind::LoginExpired : FailureKind::Kind::Refused;
}

template <typename T, typename Read>
QCoro::Task<T> readAnswerOffThread(platform::HttpResponse response, Read read);

// The same for readers that take the answer's bytes themselves (the model's readers): their error
// text comes back as a ParseException. After a large answer the heap is trimmed a little later.
template <typename T>
QCoro::Task<T> readAnswerBytesOffThread(platform::HttpResponse response, Result<T> (*read)(QByteArrayView));

namespace detail {

QThreadPool &answerReaders();

// Drops `garbage` on a worker thread that runs only when a core would otherwise idle, so freeing a
// large tree neither stalls nor competes with the event loop; the heap is trimmed after it.
void releaseInBackground(std::shared_ptr<const void> garbage);

// Returns the heap's free pages to the system a second from now, on the same idle thread, once the
// answer and the reader's scratch memory are gone: glibc keeps freed memory in its arenas
// otherwise, and a tree read on a worker thread leaves tens of MiB there.
void trimHeapSoon();

// Held for the whole of a large transfer and read (the library tree): the trim waits until none is
// held. While it runs it holds the heap's locks and madvises page after page, which stalls a
// transfer growing its buffer for up to seconds with a 100 MB tree.
class HeapBusy {
public:
    HeapBusy();
    ~HeapBusy();
    HeapBusy(const HeapBusy &) = delete;
    HeapBusy &operator=(const HeapBusy &) = delete;
    [[nodiscard]] static bool held();
};

// Answers at least this large are followed by a trim.
inline constexpr qsizetype trimAfterBytes = 1 << 20;

template <typename T> struct ReadOutcome {
    std::optional<T> value;
    QString fault;
    bool isParseFault = false;
};

} // namespace detail

} // namespace orvelle

#include <QtConcurrent/QtConcurrentRun>

namespace orvelle {

template <typename T, typename Read>
QCoro::Task<T> readAnswerOffThread(platform::HttpResponse response, Read read) {
    const QByteArray body = response.body;
    const int status = response.status;
    auto future = QtConcurrent::run(&detail::answerReaders(), [response = std::move(response), read]() {
        detail::ReadOutcome<T> outcome;
        try {
            outcome.value.emplace(read(response.json()));
        } catch (const ParseException &e) {
            outcome.fault = e.text();
            outcome.isParseFault = true;
        } catch (const platform::HttpException &e) {
            outcome.fault = e.message();
        } catch (const std::exception &e) {
            outcome.fault = QString::fromUtf8(e.what());
        }
        return outcome;
    });
    detail::ReadOutcome<T> outcome = co_await std::move(future);
    if (outcome.value)
        co_return std::move(*outcome.value);
    if (outcome.isParseFault)
        throw ParseException(outcome.fault);
    throw platform::HttpException(outcome.fault, status, body);
}

template <typename T>
QCoro::Task<T> readAnswerBytesOffThread(platform::HttpResponse response, Result<T> (*read)(QByteArrayView)) {
    const qsizetype size = response.body.size();
    auto future = QtConcurrent::run(&detail::answerReaders(), [body = std::move(response.body), read]() {
        detail::ReadOutcome<T> outcome;
        try {
            Result<T> result = read(body);
            if (result.isOk())
                outcome.value.emplace(result.takeValue());
            else
                outcome.fault = result.error().message().value_or(QString());
        } catch (const std::exception &e) {
            outcome.fault = QString::fromUtf8(e.what());
        }
        return outcome;
    });
    detail::ReadOutcome<T> outcome = co_await std::move(future);
    if (size >= detail::trimAfterBytes)
        detail::trimHeapSoon();
    if (outcome.value)
        co_return std::move(*outcome.value);
    throw ParseException(outcome.fault);
}

} // namespace orvelle
