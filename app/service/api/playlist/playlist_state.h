#pragma once

#include "app/model/playlist.h"

#include "app/util/failure_kind.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvelle {

// The kinds of state: PlaylistState::Kind in C++, PlaylistState.Initial and so on in QML.
namespace PlaylistStateKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(PlaylistState)
enum class Kind { Initial, Loading, Loaded, Error };
Q_ENUM_NS(Kind)
} // namespace PlaylistStateKind

// One playlist page's contents. A fresh object on every change.
class PlaylistState {
public:
    using Kind = PlaylistStateKind::Kind;

    virtual ~PlaylistState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
    // Present only when loaded.
    [[nodiscard]] const std::optional<Playlist> &playlist() const { return _playlist; }
    // Empty except for PlaylistError.
    [[nodiscard]] const QString &message() const { return _message; }
    // Other except for PlaylistError.
    [[nodiscard]] FailureKind::Kind failure() const { return _failure; }

protected:
    void setFailure(FailureKind::Kind failure) { _failure = failure; }

    explicit PlaylistState(Kind kind, std::optional<Playlist> playlist = std::nullopt, QString message = {})
        : _kind(kind)
        , _playlist(std::move(playlist))
        , _message(std::move(message)) {}

private:
    Kind _kind;
    std::optional<Playlist> _playlist;
    QString _message;
    FailureKind::Kind _failure = FailureKind::Kind::Other;
};

class PlaylistInitial final : public PlaylistState {
public:
    PlaylistInitial()
        : PlaylistState(Kind::Initial) {}
};

class PlaylistLoading final : public PlaylistState {
public:
    PlaylistLoading()
        : PlaylistState(Kind::Loading) {}
};

class PlaylistLoaded final : public PlaylistState {
public:
    explicit PlaylistLoaded(Playlist playlist)
        : PlaylistState(Kind::Loaded, std::move(playlist)) {}
};

class PlaylistError final : public PlaylistState {
public:
    explicit PlaylistError(QString message, FailureKind::Kind failure = FailureKind::Kind::Other)
        : PlaylistState(Kind::Error, std::nullopt, std::move(message)) {
        setFailure(failure);
    }
};

} // namespace orvelle
