#pragma once

#include "app/model/playlist.h"

#include <QString>

#include <optional>

namespace orvelle {

// One playlist page's contents. A fresh object on every change.
class PlaylistState {
public:
    enum class Kind { Initial, Loading, Loaded, Error };

    virtual ~PlaylistState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] QString kindName() const;
    // Present only when loaded.
    [[nodiscard]] const std::optional<Playlist> &playlist() const { return _playlist; }
    // Empty except for PlaylistError.
    [[nodiscard]] const QString &message() const { return _message; }

protected:
    explicit PlaylistState(Kind kind, std::optional<Playlist> playlist = std::nullopt, QString message = {})
        : _kind(kind)
        , _playlist(std::move(playlist))
        , _message(std::move(message)) {}

private:
    Kind _kind;
    std::optional<Playlist> _playlist;
    QString _message;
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
    explicit PlaylistError(QString message)
        : PlaylistState(Kind::Error, std::nullopt, std::move(message)) {}
};

inline QString PlaylistState::kindName() const {
    switch (_kind) {
    case Kind::Initial:
        return QStringLiteral("PlaylistInitial");
    case Kind::Loading:
        return QStringLiteral("PlaylistLoading");
    case Kind::Loaded:
        return QStringLiteral("PlaylistLoaded");
    case Kind::Error:
        return QStringLiteral("PlaylistError");
    }
    return {};
}

} // namespace orvelle
