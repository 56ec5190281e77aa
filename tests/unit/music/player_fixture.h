#pragma once

// What the player tests share: a real audio engine on the test session's null sink, a real cover
// cache against the reference server, songs whose files are generated tones put where downloads
// go, and an audio session substitute the tests drive by hand.

#include "app/model/song.h"
#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/music/music_player_controller.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_test_support.h"
#include "platform/audio/pulse_output.h"
#include "platform/discord/discord_rpc.h"
#include "platform/http/http_client.h"
#include "platform/preferences/preferences_store.h"
#include "reference_server_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace orvelle::test {

// Records what the controller asks of its session; the tests raise its events.
class FakeAudioSession : public platform::AudioSession {
public:
    int configureCalls = 0;
    QList<bool> activations;

    QCoro::Task<void> configure(platform::AudioSessionConfiguration configuration) override {
        ++configureCalls;
        _configuration = std::move(configuration);
        co_return;
    }
    QCoro::Task<bool> setActive(bool active) override {
        activations.append(active);
        _active = active;
        co_return true;
    }
    [[nodiscard]] bool isActive() const override { return _active; }
    [[nodiscard]] std::optional<platform::AudioSessionConfiguration> configuration() const override {
        return _configuration;
    }

private:
    bool _active = false;
    std::optional<platform::AudioSessionConfiguration> _configuration;
};

inline ReferenceServer::Options referenceServerWithoutAuth() {
    ReferenceServer::Options options;
    options.requireAuth = false;
    return options;
}

// Process-wide parts, made once per test program.
struct PlayerWorld {
    QTemporaryDir dir;
    ReferenceServer server{referenceServerWithoutAuth()};
    // The one sound-server connection, for the engine and every audio session.
    std::shared_ptr<platform::PulseOutput> output = std::make_shared<platform::PulseOutput>();
    std::unique_ptr<platform::AudioEngine> engine;
    std::unique_ptr<platform::HttpClient> http;
    std::unique_ptr<ArtworkApi> artworkApi;
    std::unique_ptr<ArtworkRepository> artwork;
    QString toneA, toneB, shortTone;

    bool start() {
        if (!dir.isValid() || !server.start())
            return false;
        setAppSupportDirectory(dir.path() + QStringLiteral("/support/"));
        QDir().mkpath(appSupportDirectory());
        engine = std::make_unique<platform::AudioEngine>(output);
        wait(engine->init());
        http = std::make_unique<platform::HttpClient>();
        http->setBaseUrl(server.baseUrl());
        artworkApi = std::make_unique<ArtworkApi>(*http);
        artwork = std::make_unique<ArtworkRepository>(ArtworkRepository::Cache(), *artworkApi);
        toneA = makeTone(dir.path(), QStringLiteral("a.flac"), 40, {}, 440);
        toneB = makeTone(dir.path(), QStringLiteral("b.mp3"), 40,
                         {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}, 660);
        shortTone = makeTone(dir.path(), QStringLiteral("short.wav"), 1, {}, 550);
        return engine->isInitialized() && !toneA.isEmpty() && !toneB.isEmpty() && !shortTone.isEmpty();
    }

    // A song whose first file is `source` placed as a finished download (or not on disk when
    // `source` is empty).
    static Song song(const QString &id, const QString &albumId, const QString &source,
                     const QString &format) {
        Song s;
        s.id = id;
        s.title = QStringLiteral("Title of ") + id;
        s.artist = QStringLiteral("Artist of ") + id;
        s.album = QStringLiteral("Album of ") + id;
        s.albumId = albumId;
        RemoteFile file{QStringLiteral("file-") + id, format};
        s.songFiles = {file};
        if (!source.isEmpty()) {
            QDir().mkpath(RemoteFile::getDownloadDirectory());
            QFile::remove(file.localPath());
            QFile::copy(source, file.localPath());
        }
        return s;
    }
};

// Per test: fresh settings, session, Discord client and controller.
struct PlayerRig {
    // `continuous`: "Continue with the next song" on from the start, so init restores the queue.
    explicit PlayerRig(PlayerWorld &world, bool silent = false, bool continuous = false)
        : store(world.dir.filePath(QStringLiteral("settings-%1.json").arg(++counter())))
        , settings(store) {
        wait(store.setBool(QStringLiteral("dummy_sound_enabled"), silent));
        if (continuous)
            wait(store.setBool(QStringLiteral("continuous_play_enabled"), true));
        session = std::make_shared<FakeAudioSession>();
        controller = MusicPlayerController::createDetached();
        controller->attach(world.engine.get(), session, &discord);
        wait(controller->init(*world.artwork, settings));
    }

    static int &counter() {
        static int n = 0;
        return n;
    }

    platform::PreferencesStore store;
    SettingsRepository settings;
    std::shared_ptr<FakeAudioSession> session;
    platform::DiscordRpc discord;
    std::unique_ptr<MusicPlayerController> controller;
};

} // namespace orvelle::test
