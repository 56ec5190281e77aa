#pragma once

#include "app/model/playlist_folder.h"

#include "app/util/failure_kind.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvelle {

// The kinds of state: PlaylistsState::Kind in C++, PlaylistsState.Initial and so on in QML.
namespace PlaylistsStateKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(PlaylistsState)
enum class Kind { Initial, Loading, Loaded, Error };
Q_ENUM_NS(Kind)
} // namespace PlaylistsStateKind

// The library tree as the screens see it. A fresh object on every change.
class PlaylistsState {
public:
    using Kind = PlaylistsStateKind::Kind;

    virtual ~PlaylistsState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
    // Present only when loaded.
    [[nodiscard]] const std::optional<PlaylistFolder> &rootFolder() const { return _rootFolder; }
    // Empty except for PlaylistsError.
    [[nodiscard]] const QString &message() const { return _message; }
    // Other except for PlaylistsError.
    [[nodiscard]] FailureKind::Kind failure() const { return _failure; }

protected:
    void setFailure(FailureKind::Kind failure) { _failure = failure; }

    explicit PlaylistsState(Kind kind, std::optional<PlaylistFolder> rootFolder = std::nullopt,
                            QString message = {})
        : _kind(kind)
        , _rootFolder(std::move(rootFolder))
        , _message(std::move(message)) {}

private:
    Kind _kind;
    std::optional<PlaylistFolder> _rootFolder;
    QString _message;
    FailureKind::Kind _failure = FailureKind::Kind::Other;
};

class PlaylistsInitial final : public PlaylistsState {
public:
    PlaylistsInitial()
        : PlaylistsState(Kind::Initial) {}
};

class PlaylistsLoading final : public PlaylistsState {
public:
    PlaylistsLoading()
        : PlaylistsState(Kind::Loading) {}
};

class PlaylistsLoaded final : public PlaylistsState {
public:
    explicit PlaylistsLoaded(PlaylistFolder rootFolder)
        : PlaylistsState(Kind::Loaded, std::move(rootFolder)) {}
};

class PlaylistsError final : public PlaylistsState {
public:
    explicit PlaylistsError(QString message, FailureKind::Kind failure = FailureKind::Kind::Other)
        : PlaylistsState(Kind::Error, std::nullopt, std::move(message)) {
        setFailure(failure);
    }
};

} // namespace orvelle
