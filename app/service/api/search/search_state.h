#pragma once

#include "app/model/song.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvelle {

// The outcome of the latest search. A fresh object on every change.
class SearchState {
public:
    enum class Kind { Initial, Loading, Loaded, Error };

    virtual ~SearchState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] QString kindName() const;
    // Present only when loaded (possibly empty).
    [[nodiscard]] const std::optional<QList<Song>> &results() const { return _results; }
    // Empty except for SearchError.
    [[nodiscard]] const QString &message() const { return _message; }

protected:
    explicit SearchState(Kind kind, std::optional<QList<Song>> results = std::nullopt, QString message = {})
        : _kind(kind)
        , _results(std::move(results))
        , _message(std::move(message)) {}

private:
    Kind _kind;
    std::optional<QList<Song>> _results;
    QString _message;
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
    explicit SearchLoaded(QList<Song> results)
        : SearchState(Kind::Loaded, std::move(results)) {}
};

class SearchError final : public SearchState {
public:
    explicit SearchError(QString message)
        : SearchState(Kind::Error, std::nullopt, std::move(message)) {}
};

inline QString SearchState::kindName() const {
    switch (_kind) {
    case Kind::Initial:
        return QStringLiteral("SearchInitial");
    case Kind::Loading:
        return QStringLiteral("SearchLoading");
    case Kind::Loaded:
        return QStringLiteral("SearchLoaded");
    case Kind::Error:
        return QStringLiteral("SearchError");
    }
    return {};
}

} // namespace orvelle
