/*
 * Checks how settings pass between a JSON file and the layers over it: PreferencesStore holds the
 * values, SettingsRepository gives them types and defaults, and SettingsCubit announces changes.
 * Tests build the layers in that order on a path in a temporary folder that is emptied before each
 * test. Sets return tasks, which test::await drives to their end, whereas sets through setProperty
 * give no task and are watched through signals. Opening a second store on the same path is the
 * usual proof that a value reached the disk rather than memory alone.
 */
#include "app/service/preferences/settings_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "await.h"
#include "platform/preferences/preferences_store.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvelle;
using platform::PreferencesStore;

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // The "config" folder is not made by init(), so a test that puts a file here first has to call
    // mkpath, while the others show that a save makes the folder itself.
    [[nodiscard]] QString path() const { return _dir.filePath(QStringLiteral("config/settings.json")); }

    // A settings folder that cannot be written. Tests run as root, for whom a read-only folder
    // (chmod) is writable all the same; a plain file where the folder should be fails for everyone.
    [[nodiscard]] QString unwritablePath() const {
        // An empty result means that the blocker could not be made, so callers check for it before
        // opening a store.
        const QString blocker = _dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        return blocker + QStringLiteral("/settings.json");
    }

private Q_SLOTS:
    // QtTest runs this before each test function and each data row. One QTemporaryDir serves the
    // whole object, so without the wipe a file or blocker left by one test would change the next.
    void init() {
        QDir(_dir.path()).removeRecursively();
        QDir().mkpath(_dir.path());
    }

    // Of these four settings, Discord RPC is the one that starts switched on. Opening the store
    // and reading defaults must not create the file.
    void firstRunDefaultsAndNothingWritten() {
        PreferencesStore store(path());
        SettingsRepository repo(store);
        SettingsCubit cubit(repo);
        QCOMPARE(cubit.serverURL(), QString());
        QCOMPARE(cubit.hasAcceptedEula(), false);
        QCOMPARE(cubit.discordRPCEnabled(), true);
        QCOMPARE(cubit.dummySoundEnabled(), false);
        QVERIFY(!QFile::exists(path()));
    }

    void valuesSurviveARestartOfTheStore() {
        {
            // The scope ends the first store before the second opens, so the values read below can
            // come from the file alone. The dummy sound is never set and must still read as its
            // default.
            PreferencesStore store(path());
            SettingsRepository repo(store);
            SettingsCubit cubit(repo);
            test::await(cubit.setDiscordRPCEnabled(false));
            test::await(cubit.setServerURL(QStringLiteral("http://music.local:4533")));
            test::await(cubit.setHasAcceptedEula(true));
        }
        PreferencesStore store(path());
        SettingsRepository repo(store);
        SettingsCubit cubit(repo);
        QCOMPARE(cubit.discordRPCEnabled(), false);
        QCOMPARE(cubit.serverURL(), QStringLiteral("http://music.local:4533"));
        QCOMPARE(cubit.hasAcceptedEula(), true);
        QCOMPARE(cubit.dummySoundEnabled(), false);
    }

    // A set of an equal value must still be announced. The first set goes through the repository
    // and leaves the cubit's spy at 0; the two cubit sets then repeat the value true and bring it
    // to 1 and 2.
    void setEmitsAfterStoringEvenWhenEqual() {
        PreferencesStore store(path());
        SettingsRepository repo(store);
        SettingsCubit cubit(repo);
        QSignalSpy spy(&cubit, &SettingsCubit::stateChanged);
        const auto first = cubit.state();
        // The store's memory sees the value at once, before the write completes.
        auto pending = repo.setDummySoundEnabled(true);
        QCOMPARE(repo.dummySoundEnabled(), true);
        test::await(std::move(pending));
        test::await(cubit.setDummySoundEnabled(true));
        const auto second = cubit.state();
        test::await(cubit.setDummySoundEnabled(true));
        QCOMPARE(spy.count(), 2);
        // The flag is true in both states, yet they must compare unequal, so equality of states
        // cannot rest on the setting values alone.
        QVERIFY(cubit.state() != second);
        QVERIFY(second != first);
        QCOMPARE(cubit.dummySoundEnabled(), true);
        // The file is parsed here without the store, whose memory would show the value even if
        // nothing had been written.
        QJsonObject onDisk = QJsonDocument::fromJson([&] {
                                 QFile f(path());
                                 f.open(QIODevice::ReadOnly);
                                 return f.readAll();
                             }())
                                 .object();
        QCOMPARE(onDisk.value(QStringLiteral("dummy_sound_enabled")).toBool(), true);
    }

    void emptyServerUrlIsStored() {
        PreferencesStore store(path());
        SettingsRepository repo(store);
        SettingsCubit cubit(repo);
        test::await(cubit.setServerURL(QStringLiteral("http://x")));
        test::await(cubit.setServerURL(QString()));
        QCOMPARE(cubit.serverURL(), QString());
        // The getter gives an empty string for a missing key too, so contains() is what tells a
        // stored empty URL from one that was never set.
        QVERIFY(store.contains(QStringLiteral("server_url")));
    }

    // What a write killed before its rename leaves is removed when the store opens; nothing else.
    void deadTemporaryWritesAreRemovedAtOpen() {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        const QDir folder = QFileInfo(path()).absoluteDir();
        // Names to be removed are the settings file's own name, a dot and exactly six letters or
        // digits.
        const QStringList dead{QStringLiteral("settings.json.jUBJId"),
                               QStringLiteral("settings.json.000000")};
        // Each of these misses the pattern in one way: a suffix of three characters, a hyphen
        // among the six, seven characters, and another file's name.
        const QStringList kept{QStringLiteral("settings.json.bak"), QStringLiteral("settings.json.ab-123"),
                               QStringLiteral("settings.json.abcdefg"), QStringLiteral("other.json.ABCDEF")};
        for (const QString &name : dead + kept) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{}");
        }
        QFile live(path());
        QVERIFY(live.open(QIODevice::WriteOnly));
        live.write("{\"server_url\":\"http://kept\"}");
        live.close();

        PreferencesStore store(path());
        QCOMPARE(store.getString(QStringLiteral("server_url")), QStringLiteral("http://kept"));
        // Both lists are sorted because QCOMPARE minds the order. Hidden files are listed as well,
        // so a leftover with a leading dot would also fail the test.
        QStringList expected = kept + QStringList{QStringLiteral("settings.json")};
        expected.sort();
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    void corruptFileIsKeptAsideNotOverwritten_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("{not json");
        QTest::newRow("array") << QByteArray("[1,2]");
        // The length is given because the data begins with a zero byte; without it QByteArray
        // would stop there and the row would test an empty file.
        QTest::newRow("binary") << QByteArray("\x00\xff\x13", 3);
    }
    // A file that does not hold a JSON object is set aside with its bytes intact, and the store
    // starts from defaults. The next save must then produce a good file, which is why the reopened
    // store has nothing to quarantine.
    void corruptFileIsKeptAsideNotOverwritten() {
        QFETCH(QByteArray, content);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        {
            // The scope closes the file, which flushes the content before the store reads it.
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        PreferencesStore store(path());
        QVERIFY(!store.quarantinedPath().isEmpty());
        QFile kept(store.quarantinedPath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        SettingsRepository repo(store);
        QCOMPARE(repo.discordRPCEnabled(), true);
        test::await(repo.setHasAcceptedEula(true));
        PreferencesStore reopened(path());
        QVERIFY(reopened.quarantinedPath().isEmpty());
        QCOMPARE(reopened.getBool(QStringLiteral("has_accepted_eula")), std::optional<bool>(true));
    }

    // A value of the wrong type falls back to its default by itself: 5 reads as an empty URL and
    // "no" as true, while the well-typed EULA flag beside them is kept.
    void wrongTypesReadAsDefaults() {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"server_url":5,"discord_rpc_enabled":"no","has_accepted_eula":true})");
        }
        PreferencesStore store(path());
        SettingsRepository repo(store);
        QCOMPARE(repo.serverURL(), QString());
        QCOMPARE(repo.discordRPCEnabled(), true);
        QCOMPARE(repo.hasAcceptedEula(), true);
    }

    void failedWriteEmitsNothing() {
        // The settings folder is a plain file: every write must fail.
        const QString blocker = _dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        PreferencesStore store(blocker + QStringLiteral("/settings.json"));
        SettingsRepository repo(store);
        SettingsCubit cubit(repo);
        QSignalSpy spy(&cubit, &SettingsCubit::stateChanged);
        bool threw = false;
        // The failure reaches whoever awaits the task as an exception. On this path the cubit
        // emits no state, unlike a failed set from QML, which shows the old state again.
        try {
            test::await(cubit.setDiscordRPCEnabled(false));
        } catch (const platform::PreferencesWriteError &) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(cubit.discordRPCEnabled(), true);
    }

    // The rows cover the three ways to change a key: setString, setBool and remove.
    void failedSetIsUndoneInMemory_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("text") << settings_keys::serverUrl;
        QTest::newRow("switch") << settings_keys::dummySoundEnabled;
        QTest::newRow("removal") << settings_keys::loggedInUser;
    }
    void failedSetIsUndoneInMemory() {
        QFETCH(QString, key);
        // What the file held when the folder went bad.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"server_url":"music.local","dummy_sound_enabled":false,"logged_in_user":"{}"})");
        }
        PreferencesStore store(path());
        // Both getters are read for whichever key the row names, so the same comparisons serve
        // text and switch rows alike.
        const std::optional<QString> text = store.getString(key);
        const std::optional<bool> flag = store.getBool(key);
        const QString folder = QFileInfo(path()).absolutePath();
        // The store has already loaded its values; swapping its folder for a plain file now leaves
        // memory intact but makes the next write fail.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // The test on flag asks whether the optional holds a value, not whether it is true. For
        // the switch row it holds false, so setBool(key, true) is chosen; for the text row it is
        // empty and setString runs.
        auto write = key == settings_keys::loggedInUser ? store.remove(key)
                     : flag                             ? store.setBool(key, true)
                            : store.setString(key, QStringLiteral("elsewhere.local"));
        // Readers see the new value while it is on its way...
        QVERIFY(store.getString(key) != text || store.getBool(key) != flag);
        QString reason;
        try {
            test::await(std::move(write));
        } catch (const platform::PreferencesWriteError &e) {
            reason = e.reason();
        }
        // The reason stays empty if nothing was thrown, so this one check catches both a missing
        // exception and one without a reason.
        QVERIFY(!reason.isEmpty());
        // ...and the old one once it could not be saved.
        QCOMPARE(store.getString(key), text);
        QCOMPARE(store.getBool(key), flag);
        QCOMPARE(store.contains(key), true);

        // Once the folder is back, a later save writes what memory holds, the undone value not.
        QVERIFY(QFile::remove(folder));
        // The old file went with its folder, so what the reopened store finds for the key must
        // have been written from memory by this save of a different key.
        test::await(store.setBool(settings_keys::discordRpcEnabled, false));
        PreferencesStore reopened(path());
        QCOMPARE(reopened.getString(key), text);
        QCOMPARE(reopened.getBool(key), flag);
    }

    void aSetFromQmlThatFailsIsReportedAndShownAsBefore() {
        const QString place = unwritablePath();
        QVERIFY(!place.isEmpty());
        PreferencesStore store(place);
        SettingsRepository repo(store);
        SettingsCubit cubit(repo);
        QSignalSpy states(&cubit, &SettingsCubit::stateChanged);
        QSignalSpy failures(&cubit, &SettingsCubit::saveFailed);
        // As QML writes it.
        QVERIFY(cubit.setProperty("dummySoundEnabled", true));
        QTRY_COMPARE(failures.count(), 1);
        const QString message = failures.first().first().toString();
        QVERIFY2(message.startsWith(QStringLiteral("Could not save the setting: ")) &&
                     message.size() > int(qstrlen("Could not save the setting: ")),
                 qPrintable(message));
        // Shown once more as it was, so that a switch that moved goes back; the player reads the same.
        QCOMPARE(states.count(), 1);
        QCOMPARE(cubit.dummySoundEnabled(), false);
        QCOMPARE(repo.dummySoundEnabled(), false);
    }

    void aSetFromQmlIsSavedThenShown() {
        PreferencesStore store(path());
        SettingsRepository repo(store);
        SettingsCubit cubit(repo);
        QSignalSpy failures(&cubit, &SettingsCubit::saveFailed);
        QVERIFY(cubit.setProperty("serverURL", QStringLiteral("http://music.local")));
        QTRY_COMPARE(cubit.serverURL(), QStringLiteral("http://music.local"));
        // There is no wait between the value showing and this reopening, so the test fails if the
        // cubit shows a value before it is on disk.
        PreferencesStore reopened(path());
        QCOMPARE(reopened.getString(settings_keys::serverUrl), QStringLiteral("http://music.local"));
        QCOMPARE(failures.count(), 0);
    }

    void closedHolderEmitsNothing() {
        PreferencesStore store(path());
        SettingsRepository repo(store);
        SettingsCubit cubit(repo);
        QSignalSpy spy(&cubit, &SettingsCubit::stateChanged);
        cubit.close();
        // Closing silences the cubit but does not stop the save: the task still completes and the
        // repository has the new value.
        test::await(cubit.setDummySoundEnabled(true));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(repo.dummySoundEnabled(), true);
    }
};

// A QCoreApplication is enough, as no window is involved, and it provides the event loop that the
// waits need.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
