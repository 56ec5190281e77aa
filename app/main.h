/*
 * Holds every long-lived object of the program in one owner and hands out references to them.
 * Start-up has two stages: the asynchronous create yields an Application with its services and
 * state holders, then startInterface uses the engine and view to add the rest, the router among
 * them. Code that needs one of these objects asks an accessor, which is valid only once the stage
 * that builds the object has run. The registry and the view are passed by reference to tasks that
 * can suspend, so both must stay alive until the task finishes.
 */
#pragma once

#include "platform/registry/service_registry.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class QQmlEngine;
class QQuickView;

namespace orvelle {

namespace platform {
// These must stay inside the platform namespace: declared one level up, HttpClient would become
// orvelle::HttpClient, an unrelated type that never gets a definition.
class HttpClient;
class Keychain;
class PathProvider;
class PreferencesStore;
class MediaSessionService;
class AudioEngine;
class AudioSession;
class DiscordRpc;
class DesktopNotifications;
struct HttpRequest;
} // namespace platform

// The names alone are enough for the pointers and references below. A source file that calls into
// one of these objects has to include that class's own header.
class SettingsRepository;
class SettingsCubit;
class Router;
class Theme;
class AppInfo;
class Messenger;
class DiscordPresence;
class SongNotifier;
class AuthApi;
class AuthRepository;
class AuthCubit;
class ServerStatusApi;
class ServerStatusCubit;
class SongsApi;
class DownloadApi;
class DownloadRepository;
class DownloadCubit;
class DownloadedSongs;
class OfflineLibrary;
class SearchCubit;
class PlaylistsApi;
class PlaylistsRepository;
class PlaylistsCubit;
class PlaylistApi;
class PlaylistRepository;
class ArtworkApi;
class ArtworkRepository;
class RequestsApi;
class RequestsRepository;
class RequestsCubit;
class AuthTreeReloader;
class MusicPlayerCubit;
class PositionCubit;

// Everything start-up builds, in construction order. Lives until the process ends.
class Application : public QObject {
    Q_OBJECT

public:
    // Declared here without a body because deleting through a unique_ptr needs the complete type,
    // and most member types are only forward-declared. The definition belongs where all their
    // headers are included.
    ~Application() override;

    // Start-up up to the service scope: every service and state holder, in their fixed order.
    static QCoro::Task<std::unique_ptr<Application>> create(const platform::ServiceRegistry &services);

    // The remaining steps: the service scope for QML, the root app, the interface.
    void startInterface(QQmlEngine &engine, QQuickView &view);

    // The accessors dereference without a null check, so calling one before its object is built is
    // undefined behaviour. Being const protects only the pointers: a const Application still gives
    // mutable access to its services. The references are valid no longer than the Application.
    [[nodiscard]] platform::PreferencesStore &preferences() const { return *_preferences; }
    [[nodiscard]] SettingsRepository &settingsRepository() const { return *_settingsRepository; }
    [[nodiscard]] SettingsCubit &settingsCubit() const { return *_settingsCubit; }
    [[nodiscard]] platform::HttpClient &httpClient() const { return *_httpClient; }
    [[nodiscard]] platform::MediaSessionService &mediaSession() const { return *_mediaSession; }
    // Built by startInterface.
    [[nodiscard]] Router &router() const { return *_router; }
    [[nodiscard]] Messenger &messenger() const { return *_messenger; }
    [[nodiscard]] AuthRepository &authRepository() const { return *_authRepository; }
    [[nodiscard]] AuthCubit &authCubit() const { return *_authCubit; }
    [[nodiscard]] ServerStatusCubit &serverStatusCubit() const { return *_serverStatusCubit; }
    [[nodiscard]] SearchCubit &searchCubit() const { return *_searchCubit; }
    [[nodiscard]] PlaylistsCubit &playlistsCubit() const { return *_playlistsCubit; }
    [[nodiscard]] PlaylistRepository &playlistRepository() const { return *_playlistRepository; }
    [[nodiscard]] RequestsCubit &requestsCubit() const { return *_requestsCubit; }
    [[nodiscard]] DownloadRepository &downloadRepository() const { return *_downloadRepository; }
    [[nodiscard]] DownloadCubit &downloadCubit() const { return *_downloadCubit; }
    [[nodiscard]] DownloadedSongs &downloadedSongs() const { return *_downloadedSongs; }
    [[nodiscard]] OfflineLibrary &offlineLibrary() const { return *_offlineLibrary; }
    [[nodiscard]] ArtworkRepository &artworkRepository() const { return *_artworkRepository; }
    [[nodiscard]] platform::DiscordRpc &discordRpc() const { return *_discordRpc; }
    [[nodiscard]] platform::AudioEngine &audioEngine() const { return *_audioEngine; }
    [[nodiscard]] MusicPlayerCubit &musicPlayerCubit() const { return *_musicPlayerCubit; }
    [[nodiscard]] PositionCubit &positionCubit() const { return *_positionCubit; }

    // Sets base address and authorization of every request from the current settings.
    void applyRequestRule(platform::HttpRequest &request) const;

private:
    // Private, so that outside code has to go through create. A fresh instance has every pointer
    // null.
    Application() = default;

    // Members are destroyed in reverse order of declaration, whatever order they were assigned in:
    // _settingsCubit goes before _settingsRepository, and that before _preferences. The router,
    // though assigned late by startInterface, therefore outlives everything declared below it.
    // Place a new member after whatever it uses.
    std::shared_ptr<platform::PreferencesStore> _preferences;
    std::unique_ptr<SettingsRepository> _settingsRepository;
    std::unique_ptr<SettingsCubit> _settingsCubit;
    std::unique_ptr<platform::HttpClient> _httpClient;
    // The root app's parts.
    std::unique_ptr<Router> _router;
    std::unique_ptr<Theme> _theme;
    std::unique_ptr<AppInfo> _appInfo;
    // Members are destroyed before the QObject base deletes its children, and a dying QObject
    // leaves its parent's list, so even a messenger parented to this Application is deleted once.
    std::unique_ptr<Messenger> _messenger;
    std::unique_ptr<DiscordPresence> _discordPresence;
    // Absent when the host registered no notification client.
    std::shared_ptr<platform::DesktopNotifications> _notifications;
    std::unique_ptr<SongNotifier> _songNotifier;
    // With shared ownership, destroying the Application drops just one holder; the object lives on
    // while another remains.
    std::shared_ptr<platform::Keychain> _keychain;
    std::unique_ptr<AuthApi> _authApi;
    std::unique_ptr<AuthRepository> _authRepository;
    std::unique_ptr<AuthCubit> _authCubit;
    std::unique_ptr<ServerStatusApi> _serverStatusApi;
    std::unique_ptr<ServerStatusCubit> _serverStatusCubit;
    std::unique_ptr<SongsApi> _songsApi;
    std::unique_ptr<DownloadApi> _downloadApi;
    std::unique_ptr<DownloadRepository> _downloadRepository;
    std::unique_ptr<DownloadCubit> _downloadCubit;
    std::unique_ptr<DownloadedSongs> _downloadedSongs;
    std::unique_ptr<OfflineLibrary> _offlineLibrary;
    std::unique_ptr<SearchCubit> _searchCubit;
    std::unique_ptr<PlaylistsApi> _playlistsApi;
    std::unique_ptr<PlaylistsRepository> _playlistsRepository;
    std::unique_ptr<PlaylistsCubit> _playlistsCubit;
    std::unique_ptr<PlaylistApi> _playlistApi;
    std::unique_ptr<PlaylistRepository> _playlistRepository;
    std::unique_ptr<ArtworkApi> _artworkApi;
    std::unique_ptr<ArtworkRepository> _artworkRepository;
    std::unique_ptr<RequestsApi> _requestsApi;
    std::unique_ptr<RequestsRepository> _requestsRepository;
    std::unique_ptr<RequestsCubit> _requestsCubit;
    std::unique_ptr<platform::DiscordRpc> _discordRpc;
    std::unique_ptr<platform::AudioEngine> _audioEngine;
    std::shared_ptr<platform::AudioSession> _audioSession;
    std::unique_ptr<MusicPlayerCubit> _musicPlayerCubit;
    std::unique_ptr<PositionCubit> _positionCubit;
    // No accessor exposes this one; the member is what keeps it alive. Being declared after the
    // cubits, it is destroyed before them.
    std::unique_ptr<AuthTreeReloader> _authTreeReloader;
    // Holds the AppAudioHandler for the rest of the process.
    std::shared_ptr<platform::MediaSessionService> _mediaSession;
};

// The entry the host calls once: start-up, then the interface inside `view`.
QCoro::Task<void> appMain(const platform::ServiceRegistry &services, QQuickView &view);

} // namespace orvelle
