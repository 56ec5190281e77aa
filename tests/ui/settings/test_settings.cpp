// The settings screen, its dialogs and the log-in against the reference server, in a real window.
#include "app/messages/messenger.h"
#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/status/server_status_cubit.h"
#include "app/service/preferences/settings_cubit.h"
#include "platform/keychain/keychain.h"
#include "reference_server_process.h"
#include "support/ui_app.h"

#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::UiApp;

namespace {

// Returns the item's "text" property, or "<missing>" when there is no item. A comparison that
// fails because the item was not found therefore reads differently from one where the item is
// there with empty text.
QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and these cases share one server,
// one window and one settings folder, so each starts from what the one before left behind. The run
// begins without an address, saves the reference server's address, then logs in and out several
// times. Only the last case builds a second window. Moving a case, or running one alone, changes
// its starting state. The cases act through clicks and keys, then compare the rows with the
// cubits, the settings store and the server's request log.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Its request log runs on across cases, so a case that counts requests resets the log first.
    ReferenceServer _server;
    // Declared after the server and the folder, so it is destroyed before them, and the program
    // never outlives the files and the server it uses.
    std::unique_ptr<UiApp> _ui;

    [[nodiscard]] QQuickItem *row(const QString &name) const { return _ui->item(name); }
    [[nodiscard]] QString rowTitle(const QString &name) const {
        return text(UiApp::itemIn(row(name), QStringLiteral("rowTitle")));
    }
    // The badge text, or "" when the row shows none.
    [[nodiscard]] QString rowBadge(const QString &name) const {
        // A missing badge is a normal state here and gives "", unlike a missing title or subtitle,
        // which gives "<missing>".
        QQuickItem *badge = UiApp::itemIn(row(name), QStringLiteral("rowBadge"));
        return badge ? text(badge) : QString();
    }
    [[nodiscard]] QString rowSubtitle(const QString &name) const {
        return text(UiApp::itemIn(row(name), QStringLiteral("rowSubtitle")));
    }
    [[nodiscard]] AuthCubit &auth() const { return _ui->app().authCubit(); }
    [[nodiscard]] SettingsCubit &settings() const { return _ui->app().settingsCubit(); }

    // Saves an address through the server dialog and returns once the dialog is no longer visible.
    // The saved value may arrive later, so the caller waits for it in the settings. Setting the
    // property replaces whatever the field held before.
    void saveAddress(const QString &typed) {
        _ui->click(QStringLiteral("serverRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("serverUrlField")));
        QTRY_VERIFY(_ui->item(QStringLiteral("serverUrlField"))->hasActiveFocus());
        // As if pasted: the field's whole text, surrounding white space included.
        _ui->item(QStringLiteral("serverUrlField"))->setProperty("text", typed);
        _ui->click(QStringLiteral("serverUrlSave"));
        QTRY_VERIFY(!_ui->object(QStringLiteral("serverUrlDialog"))->property("visible").toBool());
    }

    // Fills in and submits the log-in dialog but does not wait for the outcome; callers wait on
    // the kind of the auth state. It needs a server address, as the row is disabled without one,
    // and a logged-out program, as a click on the row while logged in logs out instead of opening
    // the dialog.
    void logIn(const QString &user, const QString &password) {
        _ui->click(QStringLiteral("loginRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("usernameField")));
        QTRY_VERIFY(_ui->item(QStringLiteral("usernameField"))->hasActiveFocus());
        _ui->type(user);
        _ui->key(Qt::Key_Tab);
        // The focus must have moved before typing goes on, or the password's first characters
        // would land in the user name field.
        QTRY_VERIFY(_ui->item(QStringLiteral("passwordField"))->hasActiveFocus());
        _ui->type(password);
        _ui->click(QStringLiteral("loginSubmit"));
    }

    // From here every save fails: the settings file's place is taken by a folder. (Tests run as
    // root, for whom a read-only folder is writable all the same; a folder where the file goes
    // stops the atomic replace for everyone.)
    void blockTheSettingsFile() {
        // The file must exist, or the remove fails. After unblocking, the path stays empty until
        // the next successful save, so a save has to happen between two blocks. mkpath creates the
        // folder at the file's own path together with a child inside it, so that folder is not
        // empty.
        const QString file = _ui->store().filePath();
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file + QStringLiteral("/in-the-way")));
    }
    // Removes the folder and its child but does not bring the old file back; the next save writes
    // it anew.
    void unblockTheSettingsFile() { QVERIFY(QDir(_ui->store().filePath()).removeRecursively()); }

private Q_SLOTS:
    // Runs once before the cases. The server must be up first, since its address is used later,
    // and the folder is prepared before the program is built on it. No address is passed to
    // prepare, which gives the first cases their "Not set" state. It ends on the settings screen,
    // where the cases expect to be.
    void initTestCase() {
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        const QString folder = _dir.filePath(QStringLiteral("settings"));
        UiApp::prepare(folder);
        _ui = std::make_unique<UiApp>(folder);
        QVERIFY(_ui->start());
        _ui->click(QStringLiteral("navDestination3"));
        QTRY_VERIFY(_ui->item(QStringLiteral("settingsScreen")));
    }

    // Must run before any case saves an address. The subtitle then shows a sample address, while
    // the badge says that none is set.
    void rowsWithoutAnAddress() {
        QCOMPARE(rowTitle(QStringLiteral("serverRow")), QStringLiteral("Home server URL"));
        QCOMPARE(rowBadge(QStringLiteral("serverRow")), QStringLiteral("⚠️ Not set"));
        QCOMPARE(rowSubtitle(QStringLiteral("serverRow")), QStringLiteral("https://music.example.com"));
        QCOMPARE(rowTitle(QStringLiteral("loginRow")), QStringLiteral("Log in"));
        QCOMPARE(rowBadge(QStringLiteral("loginRow")), QStringLiteral("⚠️ Not logged in"));
        QVERIFY(!row(QStringLiteral("loginRow"))->isEnabled());
        QCOMPARE(text(_ui->item(QStringLiteral("serverVersionBadge"))), QStringLiteral("Disconnected"));
        QVERIFY(!_ui->item(QStringLiteral("profileHeader")));
        // A disabled row ignores taps.
        _ui->click(QStringLiteral("loginRow"));
        // Gives a dialog time to appear. Without the wait, the check for its absence would pass
        // even if the tap had opened one.
        _ui->waitFrames();
        QVERIFY(!_ui->item(QStringLiteral("usernameField")));
        _ui->screenshot(QStringLiteral("settings-no-address.png"));
    }

    // Typing an address and cancelling must leave the setting empty, as it was before the dialog
    // opened.
    void serverDialogCancelChangesNothing() {
        _ui->click(QStringLiteral("serverRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("serverUrlField")));
        // Not logged in: no warning.
        QVERIFY(!_ui->item(QStringLiteral("serverUrlWarning")));
        _ui->type(QStringLiteral("http://elsewhere.invalid"));
        _ui->screenshot(QStringLiteral("server-dialog.png"));
        _ui->click(QStringLiteral("serverUrlCancel"));
        QTRY_VERIFY(!_ui->item(QStringLiteral("serverUrlField")));
        QCOMPARE(settings().serverURL(), QString());
    }

    // Saves the server's address with a space and a tab before it and a newline and a space after
    // it, and expects the bare address in the holder, the store and the row. The later cases on
    // this window rely on the address saved here.
    void serverDialogTrimsTheAddress() {
        _server.resetRequestLog();
        saveAddress(QStringLiteral(" \t") + _server.baseUrl() + QStringLiteral("\n "));
        QTRY_COMPARE(settings().serverURL(), _server.baseUrl());
        QCOMPARE(_ui->store().getString(settings_keys::serverUrl).value_or(QString()), _server.baseUrl());
        QCOMPARE(rowSubtitle(QStringLiteral("serverRow")), _server.baseUrl());
        QCOMPARE(rowBadge(QStringLiteral("serverRow")), QString());
        QVERIFY(row(QStringLiteral("loginRow"))->isEnabled());
        // The server is asked again at the new address; without a login it answers 401.
        QTRY_COMPARE(_server.requestCount(QStringLiteral("/api/info")), 1);
        QTRY_COMPARE(_ui->app().serverStatusCubit().kindName(), QStringLiteral("ServerStatusError"));
        QCOMPARE(text(_ui->item(QStringLiteral("serverVersionBadge"))), QStringLiteral("Disconnected"));
        _ui->screenshot(QStringLiteral("settings-with-address.png"));
    }

    // Each row gives what is typed, the kind of auth state it must end in, and whether a log-in
    // request may reach the server. A password of three spaces counts as empty, so that row
    // expects no request and an unchanged AuthInitial.
    void logInDialog_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("requested");

        QTest::newRow("empty password sends nothing") << ReferenceServer::testUserName() << "   "
                                                      << "AuthInitial" << false;
        QTest::newRow("wrong password") << ReferenceServer::testUserName() << "not-the-password"
                                        << "AuthError" << true;
        // Kept as the last row because it leaves the program logged in, which loginDialogLooks
        // checks at its start. The name is typed with two spaces before it and the password with
        // one after it, and the log-in must still succeed under the bare name.
        QTest::newRow("right password, spaces around")
            << QStringLiteral("  ") + ReferenceServer::testUserName()
            << ReferenceServer::testPassword() + QStringLiteral(" ") << "AuthAuthenticated" << true;
    }

    void logInDialog() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, kind);
        QFETCH(bool, requested);
        _server.resetRequestLog();
        // Set up before the log-in so that no message can be missed.
        QSignalSpy snacks(&_ui->app().messenger(), &Messenger::snackBarRequested);

        // currentDataTag returns a plain char pointer; wrapping the other side in a QByteArray
        // compares the characters and not the pointers. The tag must stay the same as the row name
        // in logInDialog_data. The delay of 3000 ms is long enough to catch AuthLoading, yet below
        // the five seconds a QTRY check waits by default.
        const bool watchLoading = QTest::currentDataTag() == QByteArray("right password, spaces around");
        if (watchLoading) // the server holds the answer back so the loading state can be seen
            _server.injectFault(QJsonObject{{"path", "/api/users/login"}, {"delayMs", 3000}, {"times", 1}});
        logIn(user, password);
        if (watchLoading) {
            // While the log-in runs the row cannot be used.
            QTRY_COMPARE(auth().kindName(), QStringLiteral("AuthLoading"));
            QVERIFY(!row(QStringLiteral("loginRow"))->isEnabled());
            _ui->screenshot(QStringLiteral("settings-logging-in.png"));
        }
        QTRY_VERIFY(!_ui->item(QStringLiteral("usernameField")));
        QTRY_COMPARE(auth().kindName(), kind);
        QCOMPARE(_server.requestCount(QStringLiteral("/api/users/login")), requested ? 1 : 0);
        // AuthInitial is also the state before the attempt, so reaching it proves nothing by
        // itself. The case therefore lets some frames pass and then checks that no message was
        // asked for.
        if (!requested) {
            _ui->waitFrames();
            QCOMPARE(snacks.count(), 0);
            return;
        }
        QTRY_COMPARE(snacks.count(), 1);
        // On success the message is a fixed sentence with the trimmed user name; on failure it is
        // the text the auth state carries.
        const QString expected =
            kind == QLatin1String("AuthAuthenticated")
                ? QStringLiteral("Logged in successfully as ") + ReferenceServer::testUserName()
                : auth().message();
        // Without this, an empty error text would match an empty snack bar and the comparison
        // would pass.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(snacks.first().first().toString(), expected);
        // Waits, because the request for a snack bar can come before its text is on screen, where
        // an earlier message may still show.
        QTRY_COMPARE(text(_ui->item(QStringLiteral("snackBarText"))), expected);
        if (kind == QLatin1String("AuthError")) {
            QCOMPARE(rowTitle(QStringLiteral("loginRow")), QStringLiteral("Log in"));
            _ui->screenshot(QStringLiteral("login-failed.png"));
        } else {
            QCOMPARE(rowTitle(QStringLiteral("loginRow")), QStringLiteral("Log out"));
            QCOMPARE(rowBadge(QStringLiteral("loginRow")), QString());
            QCOMPARE(text(_ui->item(QStringLiteral("profileName"))), ReferenceServer::testUserName());
            _ui->screenshot(QStringLiteral("settings-logged-in.png"));
        }
    }

    // Logging out takes one click on the row, with no dialog in between. The same row then opens
    // the log-in dialog, and closing that with Escape must leave the auth state alone. The program
    // stays logged out for the next case.
    void loginDialogLooks() {
        // Logged in by now: log out from the row, then look at the dialog with text typed.
        QCOMPARE(auth().kindName(), QStringLiteral("AuthAuthenticated"));
        _ui->click(QStringLiteral("loginRow"));
        QTRY_COMPARE(auth().kindName(), QStringLiteral("AuthInitial"));
        QCOMPARE(rowTitle(QStringLiteral("loginRow")), QStringLiteral("Log in"));
        _ui->click(QStringLiteral("loginRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("usernameField")));
        QTRY_VERIFY(_ui->item(QStringLiteral("usernameField"))->hasActiveFocus());
        _ui->type(QStringLiteral("listener"));
        _ui->key(Qt::Key_Tab);
        QTRY_VERIFY(_ui->item(QStringLiteral("passwordField"))->hasActiveFocus());
        _ui->type(QStringLiteral("secret"));
        QCOMPARE(text(_ui->item(QStringLiteral("passwordField"))), QStringLiteral("secret"));
        // The field keeps the real text and shows one bullet per character: six for "secret".
        QCOMPARE(_ui->item(QStringLiteral("passwordField"))->property("displayText").toString(),
                 QStringLiteral("••••••"));
        _ui->screenshot(QStringLiteral("login-dialog.png"));
        _ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!_ui->item(QStringLiteral("usernameField")));
        QCOMPARE(auth().kindName(), QStringLiteral("AuthInitial"));
    }

    // Saving the address while logged in must end the login even if the address is the same. The
    // stored user entry has to go, and exactly one new server query is expected.
    void savingTheAddressLogsOutFirst() {
        logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QTRY_COMPARE(auth().kindName(), QStringLiteral("AuthAuthenticated"));
        // The log-in's own server query is over before the log is reset.
        QTRY_COMPARE(_ui->app().serverStatusCubit().kindName(), QStringLiteral("ServerStatusLoaded"));
        // The log-in itself caused a query to /api/info. Resetting only after that one has
        // finished makes the count of 1 below belong to the save alone.
        _server.resetRequestLog();

        _ui->click(QStringLiteral("serverRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("serverUrlWarning")));
        QCOMPARE(text(_ui->item(QStringLiteral("serverUrlWarning"))),
                 QStringLiteral("Changing the server URL will log you out."));
        QCOMPARE(text(_ui->item(QStringLiteral("serverUrlField"))), _server.baseUrl());
        _ui->screenshot(QStringLiteral("server-dialog-logged-in.png"));
        // Saved unchanged: still a log-out and a fresh server query.
        _ui->click(QStringLiteral("serverUrlSave"));
        QTRY_COMPARE(auth().kindName(), QStringLiteral("AuthInitial"));
        QVERIFY(!_ui->store().getString(settings_keys::loggedInUser).has_value());
        QTRY_COMPARE(_server.requestCount(QStringLiteral("/api/info")), 1);
        QCOMPARE(settings().serverURL(), _server.baseUrl());
        QCOMPARE(rowTitle(QStringLiteral("loginRow")), QStringLiteral("Log in"));
    }

    // Gets the expected version straight from the server with a token of its own, outside the
    // program, then checks that a log-in through the window brings the same text to the badge.
    void serverVersionWhenLoggedIn() {
        // What the server says of itself to a logged-in client.
        const QString token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        const QString version = _server.request("GET", QStringLiteral("/api/info"), {}, token)
                                    .json()
                                    .object()
                                    .value(QStringLiteral("version"))
                                    .toString();
        // A missing or non-string "version" turns into an empty string, which would make the later
        // comparison meaningless.
        QVERIFY(!version.isEmpty());
        // The program is logged out here, so the badge must change for the case to pass.
        QCOMPARE(text(_ui->item(QStringLiteral("serverVersionBadge"))), QStringLiteral("Disconnected"));
        // The direct request above also went to /api/info and would otherwise raise the count of 1
        // expected below to 2.
        _server.resetRequestLog();

        // The log-in alone brings the version; nothing else asks.
        logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QTRY_COMPARE(auth().kindName(), QStringLiteral("AuthAuthenticated"));
        QTRY_COMPARE(text(_ui->item(QStringLiteral("serverVersionBadge"))), version);
        QCOMPARE(_ui->app().serverStatusCubit().kindName(), QStringLiteral("ServerStatusLoaded"));
        QCOMPARE(_server.requestCount(QStringLiteral("/api/info")), 1);
        _ui->screenshot(QStringLiteral("settings-server-version.png"));
    }

    void switchesWriteTheSettings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("discord") << "discordSwitch" << settings_keys::discordRpcEnabled;
        QTest::newRow("sound") << "soundSwitch" << settings_keys::dummySoundEnabled;
    }

    // Toggles each setting twice, first by the switch and then by the row's title, checking both
    // the store and the switch each time. If the switch starts on, the store must hold false after
    // the first click and true after the second, so the case ends at the value it began with.
    void switchesWriteTheSettings() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        const bool before = _ui->item(name)->property("checked").toBool();
        _ui->click(name);
        QTRY_COMPARE(_ui->store().getBool(key), std::optional<bool>(!before));
        QTRY_COMPARE(_ui->item(name)->property("checked").toBool(), !before);
        // A tap on the row's text does the same.
        _ui->click(UiApp::itemIn(row(name == QLatin1String("discordSwitch") ? QStringLiteral("discordRow")
                                                                            : QStringLiteral("soundRow")),
                                 QStringLiteral("rowTitle")));
        QTRY_COMPARE(_ui->store().getBool(key), std::optional<bool>(before));
        QTRY_COMPARE(_ui->item(name)->property("checked").toBool(), before);
    }

    // Opening the legal row takes back the acceptance and replaces the settings screen, navigation
    // bar included, with the terms. Accepting again must return to /settings, not to a start page,
    // as the later cases go on from there.
    void showLegalBringsTheTermsBack() {
        _ui->click(QStringLiteral("legalRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("eulaScreen")));
        QTRY_VERIFY(!_ui->item(QStringLiteral("navBar")));
        QVERIFY(!settings().hasAcceptedEula());
        _ui->click(QStringLiteral("eulaAcceptButton"));
        QTRY_VERIFY(!_ui->item(QStringLiteral("eulaScreen")));
        QTRY_VERIFY(_ui->item(QStringLiteral("settingsScreen")));
        QCOMPARE(_ui->router().location(), QStringLiteral("/settings"));
        // Waits, as the screen can change before the acceptance is saved.
        QTRY_COMPARE(_ui->store().getBool(settings_keys::hasAcceptedEula), std::optional<bool>(true));
    }

    void aboutAndTaglineShowTheVersion() {
        // The two literals are joined at compile time, so ORVELLE_VERSION has to be defined as a
        // quoted string.
        const QString version = QStringLiteral("v" ORVELLE_VERSION);
        QCOMPARE(text(_ui->item(QStringLiteral("tagline"))),
                 QStringLiteral("Orvelle everything... except for this beta\n") + version);
        _ui->click(QStringLiteral("aboutRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("aboutVersion")));
        QCOMPARE(text(_ui->item(QStringLiteral("aboutVersion"))), version);
        QCOMPARE(text(_ui->item(QStringLiteral("aboutName"))), QStringLiteral("Orvelle"));
        _ui->screenshot(QStringLiteral("about.png"));
        _ui->click(QStringLiteral("aboutClose"));
        QTRY_VERIFY(!_ui->item(QStringLiteral("aboutVersion")));
    }

    // "Song notifications": on while absent from the settings, and the switch writes it.
    void songNotificationsSwitch() {
        // Holds only while nothing has written this key in the settings folder. The case leaves
        // the key stored as true, so it cannot be repeated on the same folder.
        QVERIFY(!_ui->store().contains(settings_keys::songNotificationsEnabled));
        QQuickItem *toggle = _ui->item(QStringLiteral("songNotificationsSwitch"));
        QVERIFY(toggle);
        QVERIFY(toggle->property("checked").toBool());
        _ui->click(toggle);
        QTRY_COMPARE(_ui->store().getBool(settings_keys::songNotificationsEnabled),
                     std::optional<bool>(false));
        QTRY_VERIFY(!toggle->property("checked").toBool());
        // The switch moves with the click; the holder once the value is saved.
        QTRY_VERIFY(!_ui->app().settingsCubit().songNotificationsEnabled());
        _ui->click(UiApp::itemIn(row(QStringLiteral("songNotificationsRow")), QStringLiteral("rowTitle")));
        QTRY_COMPARE(_ui->store().getBool(settings_keys::songNotificationsEnabled),
                     std::optional<bool>(true));
        QTRY_VERIFY(toggle->property("checked").toBool());
    }

    // The About dialog lists the keyboard shortcuts, each key beside what it does.
    void aboutListsTheShortcuts() {
        _ui->click(QStringLiteral("aboutRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("shortcutList")));
        QStringList cells;
        // Collects the visible, non-empty texts in child order, which gives a flat list of key,
        // action, key, action. Children without text are skipped so that they do not shift the
        // pairs.
        for (QQuickItem *child : _ui->item(QStringLiteral("shortcutList"))->childItems()) {
            if (child->isVisible() && !child->property("text").toString().isEmpty())
                cells.append(child->property("text").toString());
        }
        QCOMPARE(cells.size() % 2, 0);
        // The first pair is spelled out to give the list its element type; the others are
        // converted to it.
        for (const auto &[key, action] : {std::pair{"Space", "Play or pause"},
                                          {"Ctrl+Right", "Next song"},
                                          {"Ctrl+Left", "Previous song"}}) {
            const qsizetype at = cells.indexOf(QString::fromLatin1(key));
            // A key must sit at an even index, and since the list has an even length, the index
            // after it exists. With three pairs, a key at index 4 has its action at index 5, the
            // last one. An odd index would mean the text was found in the action column.
            QVERIFY2(at >= 0 && at % 2 == 0, key);
            QCOMPARE(cells.at(at + 1), QString::fromLatin1(action));
        }
        // Checked while the dialog is open, so its texts are covered as well.
        QCOMPARE(UiApp::truncatedTexts(_ui->view().contentItem()), QStringList());
        _ui->screenshot(QStringLiteral("about-shortcuts.png"));
        _ui->click(QStringLiteral("aboutClose"));
        QTRY_VERIFY(!_ui->item(QStringLiteral("shortcutList")));
    }

    void smallestWindowCutsNoText() {
        // The host's minimum window size.
        _ui->view().resize(720, 560);
        _ui->waitFrames();
        QCOMPARE(UiApp::truncatedTexts(_ui->view().contentItem()), QStringList());
        _ui->screenshot(QStringLiteral("settings-min-size.png"));
        // The window is used by the cases that follow, so it is made large again.
        _ui->view().resize(1120, 780);
    }

    void aSwitchThatCannotBeSavedGoesBack_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("discord") << "discordSwitch" << settings_keys::discordRpcEnabled;
        QTest::newRow("sound") << "soundSwitch" << settings_keys::dummySoundEnabled;
    }

    // Flips a switch while the settings file cannot be written and expects one error message and
    // the old value everywhere. Then it unblocks the file and flips the switch twice, which proves
    // that saving works again, restores the value and leaves a file for the next block to remove.
    void aSwitchThatCannotBeSavedGoesBack() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        const bool before = _ui->item(name)->property("checked").toBool();
        // Kept as an optional, so that "not stored" and "stored as false" remain different in the
        // later comparison.
        const std::optional<bool> stored = _ui->store().getBool(key);
        blockTheSettingsFile();
        QSignalSpy snacks(&_ui->app().messenger(), &Messenger::snackBarRequested);
        _ui->click(name);
        QTRY_COMPARE(snacks.count(), 1);
        const QString message = snacks.first().first().toString();
        // Only the opening words are compared, as the rest of the message depends on the cause of
        // the failure.
        QVERIFY2(message.startsWith(QStringLiteral("Could not save the setting: ")), qPrintable(message));
        QTRY_COMPARE(text(_ui->item(QStringLiteral("snackBarText"))), message);
        // Nothing in force that is not on disk: the switch, the holder and the store say the old value.
        QTRY_COMPARE(_ui->item(name)->property("checked").toBool(), before);
        QCOMPARE(_ui->store().getBool(key), stored);
        // Picks the holder's getter that matches the key under test. A further row in the data
        // function would need its own getter here.
        QCOMPARE(key == settings_keys::dummySoundEnabled ? settings().dummySoundEnabled()
                                                         : settings().discordRPCEnabled(),
                 before);
        _ui->screenshot(QStringLiteral("settings-save-failed.png"));
        unblockTheSettingsFile();
        // Once the file can be written again, the switch works as before.
        QSignalSpy saved(&settings(), &SettingsCubit::stateChanged);
        _ui->click(name);
        QTRY_COMPARE(_ui->store().getBool(key), std::optional<bool>(!before));
        QTRY_COMPARE(_ui->item(name)->property("checked").toBool(), !before);
        _ui->click(name);
        QTRY_COMPARE(_ui->store().getBool(key), std::optional<bool>(before));
        // Both saves are on disk before the next case blocks the file again.
        QTRY_COMPARE(saved.count(), 2);
        // Still the one message from the failed save: the two later saves must not add any.
        QCOMPARE(snacks.count(), 1);
    }

    // A log-out that cannot be written to the settings must leave the user fully logged in, and
    // the same click must succeed once the file can be written again.
    void aLogOutThatCannotBeSavedKeepsTheLogin() {
        // Logs in only when needed, so the case does not depend on how the one before it ended.
        // logIn on a logged-in program would log out instead.
        if (auth().kindName() != QLatin1String("AuthAuthenticated"))
            logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QTRY_COMPARE(auth().kindName(), QStringLiteral("AuthAuthenticated"));
        const std::optional<QString> entry = _ui->store().getString(settings_keys::loggedInUser);
        QVERIFY(entry);
        blockTheSettingsFile();
        QSignalSpy snacks(&_ui->app().messenger(), &Messenger::snackBarRequested);
        _ui->click(QStringLiteral("loginRow"));
        QTRY_COMPARE(snacks.count(), 1);
        QVERIFY2(snacks.first().first().toString().startsWith(QStringLiteral("Could not log out: ")),
                 qPrintable(snacks.first().first().toString()));
        // The login is whole: its entry, its token in the keyring and in use.
        QCOMPARE(auth().kindName(), QStringLiteral("AuthAuthenticated"));
        QCOMPARE(rowTitle(QStringLiteral("loginRow")), QStringLiteral("Log out"));
        QCOMPARE(_ui->store().getString(settings_keys::loggedInUser), entry);
        // Reads the keyring through an object of its own, so the check sees what is stored there
        // and not what the program holds in memory. waitFor runs the event loop until the read is
        // done.
        const auto token = QCoro::waitFor(platform::Keychain().read(AuthRepository::tokenKey));
        QVERIFY(token && !token->isEmpty());
        QCOMPARE(_ui->app().authRepository().loggedInUser()->token, *token);
        unblockTheSettingsFile();
        _ui->click(QStringLiteral("loginRow"));
        QTRY_COMPARE(auth().kindName(), QStringLiteral("AuthInitial"));
        QVERIFY(!_ui->store().getString(settings_keys::loggedInUser));
        // Each retry reads the keyring again, since the token may go a little after the state
        // changes.
        QTRY_VERIFY(!QCoro::waitFor(platform::Keychain().read(AuthRepository::tokenKey)));
    }

    void unreadableStoredLoginGivesWayToALogIn() {
        // A program whose stored login cannot be read.
        _ui.reset();
        const QString folder = _dir.filePath(QStringLiteral("unreadable-login"));
        // Stores an address, so the log-in row is usable, and a login entry that is not valid
        // JSON. The program must still start, and show itself as logged out.
        UiApp::prepare(folder, _server.baseUrl(), QStringLiteral("{nope"));
        _ui = std::make_unique<UiApp>(folder);
        QVERIFY(_ui->start());
        _ui->click(QStringLiteral("navDestination3"));
        QTRY_VERIFY(_ui->item(QStringLiteral("settingsScreen")));
        QCOMPARE(rowTitle(QStringLiteral("loginRow")), QStringLiteral("Log in"));
        // From here the log should start with the log-in request, which the check of its first
        // entry relies on.
        _server.resetRequestLog();

        logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QTRY_COMPARE(auth().kindName(), QStringLiteral("AuthAuthenticated"));
        QTRY_COMPARE(text(_ui->item(QStringLiteral("snackBarText"))),
                     QStringLiteral("Logged in successfully as ") + ReferenceServer::testUserName());
        // The stored entry holds only the id and the user name. The token is kept apart from it,
        // in the keyring, and is read from there next.
        QCOMPARE(_ui->store().getString(settings_keys::loggedInUser),
                 QStringLiteral(R"({"id":"user-tester","username":"tester"})"));
        const auto token = QCoro::waitFor(platform::Keychain().read(AuthRepository::tokenKey));
        QVERIFY(token && !token->isEmpty());

        // The log-in went out bare; what follows it carries the new token.
        QTRY_COMPARE(_ui->app().serverStatusCubit().kindName(), QStringLiteral("ServerStatusLoaded"));
        const QJsonArray log = _server.requestLog();
        // Makes sure at least one request followed the log-in, as the loop below would otherwise
        // check nothing.
        QVERIFY(log.size() >= 2);
        QCOMPARE(log.first()[QStringLiteral("path")].toString(), QStringLiteral("/api/users/login"));
        QVERIFY(log.first()[QStringLiteral("authorization")].isNull());
        for (qsizetype i = 1; i < log.size(); ++i) {
            QCOMPARE(log[i][QStringLiteral("authorization")].toString(), QStringLiteral("Bearer ") + *token);
            // Integer division leaves the class of the status: 200 and 204 both give 2, while 401
            // gives 4.
            QCOMPARE(log[i][QStringLiteral("status")].toInt() / 100, 2);
        }
        QCOMPARE(rowTitle(QStringLiteral("loginRow")), QStringLiteral("Log out"));
    }

    // Destroys the window here, while the application object, the server and the folder still
    // exist.
    void cleanupTestCase() { _ui.reset(); }
};

// Supplies main(), which creates the application object and runs the slots. The class is declared
// in this source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
