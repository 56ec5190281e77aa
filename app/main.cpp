#include "app/main.h"

#include "app/about/app_info.h"
#include "app/drawing/icon_image_provider.h"
#include "app/drawing/round_image.h"
#include "app/messages/messenger.h"
#include "app/navigation/router.h"
#include "app/presence/discord_presence.h"
#include "app/presence/song_notifier.h"
#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/api/auth/auth_api.h"
#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/download/download_api.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/api/download/download_repository.h"
#include "app/service/api/playlist/playlist_api.h"
#include "app/service/api/playlist/playlist_repository.h"
#include "app/service/api/playlists/auth_tree_reloader.h"
#include "app/service/api/playlists/playlists_api.h"
#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/api/playlists/playlists_repository.h"
#include "app/service/api/requests/requests_api.h"
#include "app/service/api/requests/requests_cubit.h"
#include "app/service/api/requests/requests_repository.h"
#include "app/service/api/search/search_cubit.h"
#include "app/service/api/songs/songs_api.h"
#include "app/service/api/status/server_status_api.h"
#include "app/service/api/status/server_status_cubit.h"
#include "app/service/music/app_audio_handler.h"
#include "app/service/music/music_player_controller.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/music/position_cubit.h"
#include "app/service/offline/downloaded_songs.h"
#include "app/service/offline/offline_library.h"
#include "app/service/preferences/settings_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "app/theme.h"
#include "app/util/accessible_enabled_state.h"
#include "app/util/app_paths.h"
#include "app/util/detach.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/pulse_output.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/discord/discord_rpc.h"
#include "platform/http/http_client.h"
#include "platform/keychain/keychain.h"
#include "platform/logging.h"
#include "platform/media_session/media_session_service.h"
#include "platform/paths/path_provider.h"
#include "platform/preferences/preferences_store.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

#include <stdexcept>

namespace orvelle {

namespace {

// The host registers every service start-up takes; one missing is a mistake in the host or the
// test that built the registry, said as such.
template <typename T>
std::shared_ptr<T> require(const platform::ServiceRegistry &services, const char *what) {
    auto s = services.get<T>();
    if (!s)
        throw std::runtime_error(std::string("Native service not registered: ") + what);
    return s;
}

const Playlist *playlistIn(const PlaylistFolder &folder, const QString &id) {
    for (const Playlist &playlist : folder.playlists) {
        if (playlist.id == id)
            return &playlist;
    }
    for (const PlaylistFolder &child : folder.folders) {
        if (const Playlist *found = playlistIn(child, id))
            return found;
    }
    return nullptr;
}

// Without captures: the frame outlives the call that made it.
QCoro::Task<QList<Song>> songsOfPlaylist(PlaylistRepository &repository, QString playlistId) {
    const Result<Playlist> result = co_await repository.getPlaylistContents(std::move(playlistId));
    if (!result.isOk())
        throw result.error();
    co_return result.value().songs;
}

} // namespace

Application::~Application() = default;

QCoro::Task<std::unique_ptr<Application>> Application::create(const platform::ServiceRegistry &services) {
    std::unique_ptr<Application> app(new Application());

    // The host's services, each taken before anything is built.
    const auto paths = require<platform::PathProvider>(services, "path provider");
    auto output = require<platform::PulseOutput>(services, "audio output");
    app->_preferences = require<platform::PreferencesStore>(services, "preferences store");
    app->_keychain = require<platform::Keychain>(services, "keychain");
    app->_audioSession = require<platform::AudioSession>(services, "audio session");
    app->_mediaSession = require<platform::MediaSessionService>(services, "media session");
    app->_notifications = services.get<platform::DesktopNotifications>();

    // The app support directory, always with a trailing slash, created before anything uses it.
    QString support = paths->applicationSupportDirectory();
    if (!support.endsWith(QLatin1Char('/')))
        support += QLatin1Char('/');
    if (!QDir().mkpath(support))
        throw std::runtime_error("Cannot create the application support directory " + support.toStdString());
    setAppSupportDirectory(support);

    // The sound server connection is started first and awaited only where the player needs it: it
    // goes on while the keyring and the server answer. The audio session shares the connection.
    app->_audioEngine = std::make_unique<platform::AudioEngine>(std::move(output));
    QCoro::Task<void> soundReady = app->_audioEngine->init();

    // Discord presence client.
    app->_discordRpc = std::make_unique<platform::DiscordRpc>();
    app->_discordRpc->initialize(QStringLiteral(ORVELLE_DISCORD_APP_ID));

    // Settings.
    app->_settingsRepository = std::make_unique<SettingsRepository>(*app->_preferences);
    app->_settingsCubit = std::make_unique<SettingsCubit>(*app->_settingsRepository);

    // The shared HTTP client, its base address from the stored server address.
    app->_httpClient = std::make_unique<platform::HttpClient>();
    app->_httpClient->setBaseUrl(app->_settingsRepository->serverURL());

    // Authentication.
    app->_authApi = std::make_unique<AuthApi>(*app->_httpClient);
    app->_authRepository =
        std::make_unique<AuthRepository>(*app->_authApi, *app->_preferences, *app->_keychain);
    // The token must be in memory before the first request's authorization step needs it.
    co_await app->_authRepository->load();
    app->_authCubit = std::make_unique<AuthCubit>(*app->_authRepository);
    QObject::connect(app->_httpClient.get(), &platform::HttpClient::credentialsRejected,
                     app->_authCubit.get(), &AuthCubit::noteCredentialsRejected);

    // The request rule, in place before the first request is made. A token the keyring did not give
    // at start-up (locked) is asked for again before each request, without blocking.
    Application *self = app.get();
    AuthRepository *auth = app->_authRepository.get();
    app->_httpClient->addAsyncInterceptor(
        [auth](platform::HttpRequest &request) { return auth->requestToken(request); });
    app->_httpClient->addInterceptor(
        [self](platform::HttpRequest &request) { self->applyRequestRule(request); });

    // The library kept for offline use; it keeps nothing while its switch is off.
    app->_offlineLibrary =
        std::make_unique<OfflineLibrary>(*app->_settingsRepository, *app->_httpClient, support);
    {
        OfflineLibrary *offline = app->_offlineLibrary.get();
        SettingsCubit *settings = app->_settingsCubit.get();
        QObject::connect(settings, &SettingsCubit::stateChanged, offline, [settings, offline] {
            if (!settings->offlineLibraryEnabled())
                offline->forgetAll();
        });
        // What one user kept is never shown to the next.
        QObject::connect(app->_authCubit.get(), &AuthCubit::stateChanged, offline, [auth, offline] {
            if (!auth->isLoggedIn())
                offline->forgetAll();
        });
    }

    // Server status; fetched (and awaited) only when a login is stored.
    app->_serverStatusApi = std::make_unique<ServerStatusApi>(*app->_httpClient);
    app->_serverStatusCubit = std::make_unique<ServerStatusCubit>(*app->_serverStatusApi);
    // Whatever the outcome, start-up goes on; it shows only in the server info state. With a kept
    // library to show, start-up does not wait for it: a server that drops packets would hold the
    // window back until the request's limit.
    if (app->_authRepository->isLoggedIn()) {
        const std::optional<LoggedInUser> user = app->_authRepository->loggedInUser();
        if (user && app->_offlineLibrary->enabled() && app->_offlineLibrary->hasKeptTree(user->id))
            detach(app->_serverStatusCubit->getServerInfo());
        else
            co_await app->_serverStatusCubit->getServerInfo();
    }
    // The server tells its info only to a logged-in client, so a log-in asks again.
    ServerStatusCubit *serverStatus = app->_serverStatusCubit.get();
    QObject::connect(app->_authCubit.get(), &AuthCubit::loggedIn, serverStatus,
                     [serverStatus] { detach(serverStatus->getServerInfo()); });

    // Songs API, downloads, search.
    app->_songsApi = std::make_unique<SongsApi>(*app->_httpClient);
    app->_downloadApi = std::make_unique<DownloadApi>(*app->_httpClient);
    app->_downloadRepository = std::make_unique<DownloadRepository>(*app->_downloadApi);
    app->_downloadCubit = std::make_unique<DownloadCubit>(*app->_downloadRepository);
    // Cut downloads go on from where they stopped when the setting says so; their leftovers stay.
    app->_downloadApi->setResumeDownloads(app->_settingsRepository->downloadResumeEnabled());
    {
        DownloadApi *api = app->_downloadApi.get();
        SettingsCubit *settings = app->_settingsCubit.get();
        QObject::connect(settings, &SettingsCubit::stateChanged, settings,
                         [api, settings] { api->setResumeDownloads(settings->downloadResumeEnabled()); });
    }
    detach(app->_downloadRepository->removeLeftovers(app->_settingsRepository->downloadResumeEnabled()));
    // The downloaded songs follow every file that comes or goes; the folder is read in the
    // background, so start-up does not wait for it.
    app->_downloadedSongs = std::make_unique<DownloadedSongs>(
        support + QStringLiteral("downloaded_songs.json"), RemoteFile::getDownloadDirectory());
    {
        DownloadCubit *downloads = app->_downloadCubit.get();
        DownloadedSongs *downloaded = app->_downloadedSongs.get();
        QObject::connect(downloads, &DownloadCubit::stateChanged, downloaded, [downloads, downloaded] {
            const DownloadState::Kind kind = downloads->kind();
            if (kind == DownloadState::Kind::Loaded || kind == DownloadState::Kind::Deleted)
                downloaded->fileChanged(downloads->fileId());
        });
        // The queue tells the song and playlist of each file it finishes, whichever page is open.
        QObject::connect(downloads, &DownloadCubit::downloadFinished, downloaded,
                         [downloaded](const Song &song, const QString &playlistId, const RemoteFile &) {
                             downloaded->record(song, playlistId);
                         });
        detach(downloaded->load());
    }
    app->_searchCubit = std::make_unique<SearchCubit>(*app->_songsApi);

    app->_searchCubit->setOfflineLibrary(app->_offlineLibrary.get(), app->_authRepository.get());

    // Library tree.
    app->_playlistsApi = std::make_unique<PlaylistsApi>(*app->_httpClient);
    app->_playlistsRepository =
        std::make_unique<PlaylistsRepository>(*app->_playlistsApi, *app->_authRepository);
    app->_playlistsRepository->setOfflineLibrary(app->_offlineLibrary.get());
    app->_playlistsCubit = std::make_unique<PlaylistsCubit>(*app->_playlistsRepository);
    {
        // Back online: the pages showing the kept copy fetch afresh (a new tree refreshes the
        // playlist pages too).
        PlaylistsCubit *tree = app->_playlistsCubit.get();
        QObject::connect(app->_offlineLibrary.get(), &OfflineLibrary::reachable, tree,
                         [tree] { detach(tree->fetchPlaylists()); });
    }

    // Playlist contents.
    app->_playlistApi = std::make_unique<PlaylistApi>(*app->_httpClient);
    app->_playlistRepository =
        std::make_unique<PlaylistRepository>(*app->_playlistApi, *app->_authRepository);
    app->_playlistRepository->setOfflineLibrary(app->_offlineLibrary.get());
    // "Download All" from the library page, which has no song list at hand.
    app->_downloadCubit->setPlaylistSongs([repository = app->_playlistRepository.get()](QString playlistId) {
        return songsOfPlaylist(*repository, std::move(playlistId));
    });

    {
        // What "Download All" queued from is kept for offline use, with the name and folder the
        // tree gives the playlist.
        OfflineLibrary *offline = app->_offlineLibrary.get();
        AuthRepository *authRepository = app->_authRepository.get();
        PlaylistsCubit *tree = app->_playlistsCubit.get();
        QObject::connect(
            app->_downloadCubit.get(), &DownloadCubit::playlistQueued, offline,
            [offline, authRepository, tree](const QString &playlistId, const QList<Song> &songs) {
                const std::optional<LoggedInUser> user = authRepository->loggedInUser();
                if (!user)
                    return;
                Playlist playlist{playlistId, {}, std::nullopt, songs};
                if (const auto &root = tree->state()->rootFolder()) {
                    if (const Playlist *known = playlistIn(*root, playlistId)) {
                        playlist.name = known->name;
                        playlist.playlistFolderId = known->playlistFolderId;
                    }
                }
                offline->playlistQueued(user->id, playlist);
            });
    }

    // Cover art cache.
    app->_artworkApi = std::make_unique<ArtworkApi>(*app->_httpClient);
    app->_artworkRepository =
        std::make_unique<ArtworkRepository>(ArtworkRepository::Cache(), *app->_artworkApi);
    QObject::connect(app->_offlineLibrary.get(), &OfflineLibrary::reachable, app->_artworkRepository.get(),
                     &ArtworkRepository::serverReachable);

    // Music requests.
    app->_requestsApi = std::make_unique<RequestsApi>(*app->_httpClient);
    app->_requestsRepository = std::make_unique<RequestsRepository>(*app->_requestsApi);
    app->_requestsRepository->setOfflineLibrary(app->_offlineLibrary.get());
    app->_requestsCubit = std::make_unique<RequestsCubit>(*app->_requestsRepository);

    // Audio engine. Without a reachable sound server (none yet, or PipeWire without its PulseAudio
    // layer) the program starts silent; starting a song connects again.
    try {
        co_await std::move(soundReady);
    } catch (const platform::AudioEngineException &e) {
        qCWarning(platform::lcAudio, "Starting without sound: %s", qPrintable(e.message()));
    }

    // Player controller.
    {
        MusicPlayerController &player = MusicPlayerController::instance();
        player.attach(app->_audioEngine.get(), app->_audioSession, app->_discordRpc.get());
        player.setDownloads(app->_downloadCubit.get());
        co_await player.init(*app->_artworkRepository, *app->_settingsRepository);
    }

    // Player and position state holders.
    app->_musicPlayerCubit = std::make_unique<MusicPlayerCubit>(MusicPlayerController::instance());
    app->_positionCubit =
        std::make_unique<PositionCubit>(MusicPlayerController::instance(), *app->_musicPlayerCubit);

    // OS media session with the handler builder; awaited until ready, or until it gave up (no
    // session bus), in which case the program runs without OS media controls.
    {
        platform::MediaSessionConfig mediaConfig;
        mediaConfig.androidNotificationChannelId = QStringLiteral("net.quillmark.orvelle.channel.audio");
        mediaConfig.androidNotificationChannelName = QStringLiteral("Music playback");
        MusicPlayerController *player = &MusicPlayerController::instance();
        co_await app->_mediaSession->init(
            [player, mediaConfig] { return std::make_unique<AppAudioHandler>(*player, mediaConfig); },
            mediaConfig);
    }

    co_return app;
}

void Application::applyRequestRule(platform::HttpRequest &request) const {
    request.baseUrl = _settingsRepository->serverURL();
    _authRepository->authorize(request);
}

void Application::startInterface(QQmlEngine &engine, QQuickView &view) {
    // The root app, beneath the authentication listener: a plain connection, as it draws nothing.
    _authTreeReloader = std::make_unique<AuthTreeReloader>(*_authCubit, *_playlistsCubit);
    _router = std::make_unique<Router>(QString());
    _theme = std::make_unique<Theme>(nullptr);
    _appInfo = std::make_unique<AppInfo>(nullptr);
    _messenger = std::make_unique<Messenger>(nullptr);
    Messenger *messenger = _messenger.get();
    QObject::connect(&MusicPlayerController::instance(), &MusicPlayerController::soundUnavailable, messenger,
                     [messenger](const QString &text) { messenger->showSnackBar(text); });
    QObject::connect(_settingsCubit.get(), &SettingsCubit::saveFailed, messenger,
                     [messenger](const QString &text) { messenger->showSnackBar(text); });
    QObject::connect(_authCubit.get(), &AuthCubit::logoutFailed, messenger,
                     [messenger](const QString &text) { messenger->showSnackBar(text); });
    QObject::connect(&MusicPlayerController::instance(), &MusicPlayerController::songSkipped, messenger,
                     [messenger](const QString &text) { messenger->showSnackBar(text); });
    _discordPresence = std::make_unique<DiscordPresence>(_discordRpc.get());
    _songNotifier = std::make_unique<SongNotifier>(MusicPlayerController::instance(), *_settingsRepository,
                                                   _notifications.get(), [&view] { return view.isActive(); });
    Theme::installFonts();
    installAccessibleEnabledState();

    // The service scope: two services, then nine state holders, then the shell's own objects.
    // QML's engine asks each type for its instance when a page first uses it.
    QmlSingleton<PlaylistRepository>::setQmlInstance(_playlistRepository.get());
    QmlSingleton<ArtworkRepository>::setQmlInstance(_artworkRepository.get());
    QmlSingleton<SettingsCubit>::setQmlInstance(_settingsCubit.get());
    QmlSingleton<AuthCubit>::setQmlInstance(_authCubit.get());
    QmlSingleton<PlaylistsCubit>::setQmlInstance(_playlistsCubit.get());
    QmlSingleton<ServerStatusCubit>::setQmlInstance(_serverStatusCubit.get());
    QmlSingleton<SearchCubit>::setQmlInstance(_searchCubit.get());
    QmlSingleton<DownloadCubit>::setQmlInstance(_downloadCubit.get());
    QmlSingleton<DownloadedSongs>::setQmlInstance(_downloadedSongs.get());
    QmlSingleton<OfflineLibrary>::setQmlInstance(_offlineLibrary.get());
    QmlSingleton<RequestsCubit>::setQmlInstance(_requestsCubit.get());
    QmlSingleton<MusicPlayerCubit>::setQmlInstance(_musicPlayerCubit.get());
    QmlSingleton<PositionCubit>::setQmlInstance(_positionCubit.get());
    QmlSingleton<Router>::setQmlInstance(_router.get());
    QmlSingleton<Theme>::setQmlInstance(_theme.get());
    QmlSingleton<AppInfo>::setQmlInstance(_appInfo.get());
    QmlSingleton<Messenger>::setQmlInstance(_messenger.get());
    QmlSingleton<DiscordPresence>::setQmlInstance(_discordPresence.get());

    engine.addImageProvider(QLatin1String(IconImageProvider::providerId), new IconImageProvider);
    // The module's qmldir sits at qrc:/Orvelle/, which Qt 6.4 does not search by default.
    engine.addImportPath(QStringLiteral("qrc:/"));
    view.setSource(QUrl(QStringLiteral("qrc:/Orvelle/qml/Main.qml")));
}

QCoro::Task<void> appMain(const platform::ServiceRegistry &services, QQuickView &view) {
    auto app = co_await Application::create(services);
    app->setParent(qApp); // lives until the process ends
    app->startInterface(*view.engine(), view);
    app.release();
}

} // namespace orvelle
