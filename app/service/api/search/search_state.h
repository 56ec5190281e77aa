#pragma once

#include "app/model/song.h"

#include "app/util/failure_kind.h"
#include <QList>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvelle {

// The kinds of state: SearchState::Kind in C++, SearchState.Initial and so on in QML.
namespace SearchStateKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(SearchState)
enum class Kind { Initial, Loading, Loaded, Error };
Q_ENUM_NS(Kind)
} // namespace SearchStateKind

// The outcome of the latest search. A fresh object on every change.
class SearchState {
public:
    using Kind = SearchStateKind::Kind;

    virtual ~SearchState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
    // Present only when loaded (possibly empty).
    [[nodiscard]] const std::optional<QList<Song>> &results() const { return _results; }
    // Empty except for SearchError.
    [[nodiscard]] const QString &message() const { return _message; }
    // Other except for SearchError.
    [[nodiscard]] FailureKind::Kind failure() const { return _failure; }
    // Whether the results come from the library kept for offline use rather than the server.
    [[nodiscard]] bool fromKeptLibrary() const { return _fromKeptLibrary; }

protected:
    void setFailure(FailureKind::Kind failure) { _failure = failure; }
    void setFromKeptLibrary(bool kept) { _fromKeptLibrary = kept; }

    explicit SearchState(Kind kind, std::optional<QList<Song>> results = std::nullopt, QString message = {})
        : _kind(kind)
        , _results(std::move(results))
        , _message(std::move(message)) {}

private:
    Kind _kind;
    std::optional<QList<Song>> _results;
    QString _message;
    FailureKind::Kind _failure = FailureKind::Kind::Other;
    bool _fromKeptLibrary = false;
};

class SearchInitial final : public SearchState {
public:
    SearchInitial()
        : SearchState(Kind::Initial) {}
};

class SearchLoading final : public SearchState {
public:
    SearchLoading()
        : SearchState(Kind::Loading) {}
};

class SearchLoaded final : public SearchState {
public:
    explicit SearchLoaded(QList<Song> results, bool fromKeptLibrary = false)
        : SearchState(Kind::Loaded, std::move(results)) {
        setFromKeptLibrary(fromKeptLibrary);
    }
};

class SearchError final : public SearchState {
public:
    explicit SearchError(QString message, FailureKind::Kind failure = FailureKind::Kind::Other)
        : SearchState(Kind::Error, std::nullopt, std::move(message)) {
        setFailure(failure);
    }
};

} // namespace orvelle
