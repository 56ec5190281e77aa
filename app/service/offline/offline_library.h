#pragma once

#include "app/model/playlist.h"
#include "app/model/playlist_folder.h"
#include "app/util/failure_kind.h"
#include "app/util/qml_singleton.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvelle {

namespace platform {
class HttpClient;
}
class SettingsRepository;

// The library kept for offline use, when the user has switched it on: the last library tree and
// every playlist opened or downloaded whole are kept on disk in the server's own JSON (one file
// each, written atomically, in a folder per user) and read back with the same readers. When the
// server cannot be reached (refused, host not found, timed out, no network), the repositories
// answer with the kept copy and the program is offline: changes are refused, and the server is
// asked again every 30 s and whenever the network changes until it answers.
class OfflineLibrary : public QObject, public QmlSingleton<OfflineLibrary> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool offline READ isOffline NOTIFY offlineChanged)
    // What the screens say: a copy shown at start-up before the server had a chance to answer is
    // not called offline (nor its songs dimmed) unless the server stays silent for a while.
    Q_PROPERTY(bool shownOffline READ isShownOffline NOTIFY offlineChanged)
    // The time the shown copy was kept, as a short local date and time; empty while online.
    Q_PROPERTY(QString keptAtText READ keptAtText NOTIFY offlineChanged)

public:
    // How often the server is asked while offline; a test may ask sooner.
    static constexpr int recheckIntervalMs = 30000;
    // Longer than a reachable server takes for a large tree, short enough to explain a silent one.
    static constexpr int provisionalGraceMs = 3000;

    OfflineLibrary(SettingsRepository &settings, platform::HttpClient &http, QString supportDirectory,
                   QObject *parent = nullptr);

    [[nodiscard]] bool enabled() const;
    [[nodiscard]] bool isOffline() const { return _offline; }
    [[nodiscard]] bool isShownOffline() const { return _offline && (!_provisional || _graceOver); }
    [[nodiscard]] QString keptAtText() const;
    // The text a refused change or request fails with.
    [[nodiscard]] static QString offlineMessage();
    // Whether a failure of this kind means the server cannot be reached, so the kept copy stands
    // in: never an answer (an error status, an unreadable body) nor a cut exchange.
    [[nodiscard]] static bool meansOffline(FailureKind::Kind failure) {
        return failure == FailureKind::Kind::Unreachable;
    }

    // A fresh answer: kept when the switch is on, and the program is online again.
    void treeAnswered(const QString &userId, const PlaylistFolder &tree);
    void playlistAnswered(const QString &userId, const Playlist &playlist);
    // The contents "Download All" queued from, which may never have passed through a fetch (the
    // page loaded before the switch was turned on): kept like a fetched playlist, except while
    // offline, when they came from the kept copy.
    void playlistQueued(const QString &userId, const Playlist &playlist);
    // A failed fetch: the kept copy when the switch is on, the server gave no answer and a copy is
    // there (the program is then offline); nothing otherwise.
    QCoro::Task<std::optional<PlaylistFolder>> keptTree(QString userId, FailureKind::Kind failure);
    QCoro::Task<std::optional<Playlist>> keptPlaylist(QString userId, QString playlistId,
                                                      FailureKind::Kind failure);
    // The songs of the user's kept tree and playlists whose title, artist or album holds the query
    // (ignoring case, as the server matches), each once, in the library's order; read off the event
    // loop. Nothing when the switch is off or nothing is kept; otherwise the program is offline.
    QCoro::Task<std::optional<QList<Song>>> searchKept(QString userId, QString query);
    // The kept copy for a page to show while the server is asked, since a server that drops
    // packets is only given up at the request's deadline: the tree at the first fetch of the run
    // and both while offline, when the switch is on and a copy is there. Shown at start-up, the
    // copy counts as offline until the server answers (without a refetch when it does).
    QCoro::Task<std::optional<PlaylistFolder>> keptTreeAtOnce(QString userId);
    QCoro::Task<std::optional<Playlist>> keptPlaylistAtOnce(QString userId, QString playlistId);
    // The fetch behind a kept copy shown at once failed: a server out of reach keeps the program
    // offline, an answer (an error status, an unreadable body) ends it.
    void fetchFailed(FailureKind::Kind failure);
    // Whether a kept tree of the user is on disk.
    [[nodiscard]] bool hasKeptTree(const QString &userId) const;
    // Removes everything kept for every user (log-out, the switch turned off).
    void forgetAll();

    [[nodiscard]] QString treePath(const QString &userId) const;
    [[nodiscard]] QString playlistPath(const QString &userId, const QString &playlistId) const;

    // Asks the server at once (the timer and network changes call it too).
    Q_INVOKABLE void requestCheck();
    [[nodiscard]] int recheckInterval() const { return _recheck.interval(); }
    // A running round starts again with the new length.
    void setRecheckInterval(int milliseconds) { _recheck.setInterval(milliseconds); }

Q_SIGNALS:
    void offlineChanged();
    // The server answered again after being offline: what shows the kept copy fetches afresh.
    void reachable();

private:
    // `provisional`: the copy shown at start-up before the server had a chance to answer.
    void setOffline(bool offline, const QDateTime &keptAt = {}, bool provisional = false);
    void keep(const QString &path, const QByteArray &json);
    QCoro::Task<void> check();

    SettingsRepository &_settings;
    platform::HttpClient &_http;
    QString _directory;
    bool _offline = false;
    bool _checking = false;
    bool _provisional = false;
    bool _treeAsked = false;
    QDateTime _keptAt;
    QTimer _recheck;
    QTimer _grace;
    bool _graceOver = false;
};

} // namespace orvelle
