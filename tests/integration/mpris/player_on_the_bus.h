#pragma once

// What the media-control tests share: the real player controller playing on the test session's
// sound server, published on the real session bus by the media session with the program's handler,
// and a desktop client on a connection of its own.
#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/music/app_audio_handler.h"
#include "app/service/music/music_player_controller.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/pulse_output.h"
#include "platform/http/http_client.h"
#include "platform/media_session/media_session_service.h"
#include "platform/preferences/preferences_store.h"
#include "support/mpris_client.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDBusConnection>

#include <functional>
#include <memory>

namespace orvelle::test {

// QCoro::waitFor never returns from a task that throws, so failures are turned into a flag.
inline QCoro::Task<bool> succeeds(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

struct PlayerOnTheBus {
    // There from the start, so that a test can fetch and download through it first.
    std::unique_ptr<platform::HttpClient> http = std::make_unique<platform::HttpClient>();
    std::unique_ptr<platform::PreferencesStore> preferences;
    std::unique_ptr<SettingsRepository> settings;
    std::unique_ptr<ArtworkApi> artworkApi;
    std::unique_ptr<ArtworkRepository> artwork;
    std::unique_ptr<platform::AudioEngine> engine;
    std::unique_ptr<MusicPlayerController> controller;
    std::unique_ptr<MprisClient> client;
    std::unique_ptr<platform::MediaSessionService> session;

    // The settings in `settingsFile` with Discord off, then as `prepare` leaves them before the
    // player reads them; covers through `http`. False when a part did not start.
    bool start(const QString &settingsFile, const platform::MediaSessionConfig &config,
               const std::function<void(SettingsRepository &)> &prepare = {}) {
        preferences = std::make_unique<platform::PreferencesStore>(settingsFile);
        settings = std::make_unique<SettingsRepository>(*preferences);
        QCoro::waitFor(settings->setDiscordRPCEnabled(false));
        if (prepare)
            prepare(*settings);
        artworkApi = std::make_unique<ArtworkApi>(*http);
        artwork = std::make_unique<ArtworkRepository>(ArtworkRepository::Cache(), *artworkApi);
        auto output = std::make_shared<platform::PulseOutput>();
        engine = std::make_unique<platform::AudioEngine>(output);
        if (!QCoro::waitFor(succeeds(engine->init())))
            return false;
        controller = MusicPlayerController::createDetached();
        controller->attach(engine.get(), std::make_shared<platform::PulseAudioSession>(output), nullptr);
        if (!QCoro::waitFor(succeeds(controller->init(*artwork, *settings))))
            return false;
        client = std::make_unique<MprisClient>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client")));
        session = std::make_unique<platform::MediaSessionService>();
        MusicPlayerController &player = *controller;
        return QCoro::waitFor(succeeds(session->init(
            [&player, config] { return std::make_unique<AppAudioHandler>(player, config); }, config)));
    }

    void stop() {
        session.reset();
        client.reset();
        // A cover request still waiting ends as cancelled on the loop's next turn, while the
        // player that asked for it is still there to hear it.
        http.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        controller.reset();
        engine.reset();
        artwork.reset();
        artworkApi.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    [[nodiscard]] QString busName() const { return session->busName(); }
    [[nodiscard]] AppAudioHandler &handler() const {
        return *static_cast<AppAudioHandler *>(session->handler());
    }
};

} // namespace orvelle::test
