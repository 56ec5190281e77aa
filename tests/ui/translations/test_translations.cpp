// The interface in the user's language: the program's translator, chosen from the environment as
// the program chooses it, shows the tab labels and the settings rows in German or French, Qt's own
// texts in the same language, and nothing cut off by the longer words; a user who puts English
// first gets the English texts. The test's registration sets the environment and names the
// language it must lead to (ORVELLE_TEST_LANGUAGE).
#include "app/i18n/translations.h"
#include "support/ui_app.h"

#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::UiApp;

namespace {

// What the interface must show in one language. expectedFor fills it by position, so a field added
// or moved here must be added or moved in each of its return statements too.
struct Expected {
    QLocale::Language language;
    // In the order of the bar: the label at index i belongs to navDestination followed by i.
    QStringList tabs;
    // Row object name -> title, for the rows that show before a server is set.
    QList<std::pair<QString, QString>> rows;
    QString notLoggedIn;
    QString notSet;
    QString disconnected;
    QString qtCancel; // Qt's standard button text
};

// Compares the exact two-letter value: "de" is found, but "de_DE" or an unset variable falls
// through to the last return. The texts are written out and not taken from the translator, so a
// missing translation shows up as a mismatch.
Expected expectedFor(const QByteArray &lang) {
    if (lang == "en")
        return {QLocale::English,
                {QStringLiteral("Library"), QStringLiteral("Search"), QStringLiteral("Request"),
                 QStringLiteral("Settings")},
                {{QStringLiteral("loginRow"), QStringLiteral("Log in")},
                 {QStringLiteral("serverRow"), QStringLiteral("Home server URL")},
                 {QStringLiteral("discordRow"), QStringLiteral("Enable Discord RPC")},
                 {QStringLiteral("soundRow"), QStringLiteral("Don't play sound")},
                 {QStringLiteral("legalRow"), QStringLiteral("Show legal")},
                 {QStringLiteral("aboutRow"), QStringLiteral("About")}},
                QStringLiteral("⚠️ Not logged in"),
                QStringLiteral("⚠️ Not set"),
                QStringLiteral("Disconnected"),
                QStringLiteral("Cancel")};
    if (lang == "de")
        return {QLocale::German,
                {QStringLiteral("Bibliothek"), QStringLiteral("Suche"), QStringLiteral("Wünsche"),
                 QStringLiteral("Einstellungen")},
                {{QStringLiteral("loginRow"), QStringLiteral("Anmelden")},
                 {QStringLiteral("serverRow"), QStringLiteral("URL des Heimservers")},
                 {QStringLiteral("discordRow"), QStringLiteral("Discord RPC aktivieren")},
                 {QStringLiteral("soundRow"), QStringLiteral("Keinen Ton abspielen")},
                 {QStringLiteral("legalRow"), QStringLiteral("Rechtliches anzeigen")},
                 {QStringLiteral("aboutRow"), QStringLiteral("Über Orvelle")}},
                QStringLiteral("⚠️ Nicht angemeldet"),
                QStringLiteral("⚠️ Nicht festgelegt"),
                QStringLiteral("Nicht verbunden"),
                QStringLiteral("Abbrechen")};
    if (lang == "fr")
        return {QLocale::French,
                {QStringLiteral("Bibliothèque"), QStringLiteral("Recherche"), QStringLiteral("Demandes"),
                 QStringLiteral("Paramètres")},
                {{QStringLiteral("loginRow"), QStringLiteral("Se connecter")},
                 {QStringLiteral("serverRow"), QStringLiteral("URL du serveur personnel")},
                 {QStringLiteral("discordRow"), QStringLiteral("Activer Discord RPC")},
                 {QStringLiteral("soundRow"), QStringLiteral("Ne pas jouer de son")},
                 {QStringLiteral("legalRow"), QStringLiteral("Afficher les mentions légales")},
                 {QStringLiteral("aboutRow"), QStringLiteral("À propos")}},
                QStringLiteral("⚠️ Non connecté"),
                QStringLiteral("⚠️ Non défini"),
                QStringLiteral("Déconnecté"),
                QStringLiteral("Annuler")};
    // AnyLanguage marks an unknown language. initTestCase stops on it, so the empty lists never
    // let a test pass by having nothing to compare.
    return {QLocale::AnyLanguage, {}, {}, {}, {}, {}, {}};
}

// A missing item gives a text that no expectation contains, so the failure message tells an absent
// item from an empty label.
QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

// All the tests share one window, started once in initTestCase after the translator is installed.
// If initTestCase fails, Qt Test skips the tests, so they use _ui without checking it.
class TestTranslations : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<UiApp> _ui;
    // Read when the test object is constructed, so the variable must be in the environment before
    // the process starts.
    Expected _expected = expectedFor(qgetenv("ORVELLE_TEST_LANGUAGE"));

    // Part names such as rowTitle repeat in every row, so the part is searched for inside its own
    // row and not in the whole window.
    [[nodiscard]] QString rowText(const QString &row, const QString &part) const {
        return text(UiApp::itemIn(_ui->item(row), part));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(_expected.language != QLocale::AnyLanguage,
                 "ORVELLE_TEST_LANGUAGE names no language this test knows (its registration sets it)");
        // What the program does before its interface loads.
        QCOMPARE(installTranslations(*QCoreApplication::instance()).language(), _expected.language);

        const QString folder = _dir.filePath(QStringLiteral("settings"));
        // With the terms accepted beforehand, the tabs are on top at once and can be read and
        // clicked.
        UiApp::prepare(folder);
        _ui = std::make_unique<UiApp>(folder);
        QVERIFY(_ui->start());
    }

    void cleanupTestCase() { _ui.reset(); }

    void tabLabels() {
        for (int i = 0; i < int(_expected.tabs.size()); ++i) {
            QQuickItem *tab = _ui->item(QStringLiteral("navDestination%1").arg(i));
            QVERIFY(tab);
            QCOMPARE(text(tab), _expected.tabs.at(i));
        }
        // With four labels this looks for navDestination4: a tab added to the program fails here
        // until its label is listed above.
        QVERIFY(!_ui->item(QStringLiteral("navDestination%1").arg(_expected.tabs.size())));
        // Starts at the window's root item, so page texts are measured along with the tab labels.
        const QStringList cut = UiApp::truncatedTexts(_ui->view().contentItem());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }

    void settingsRows() {
        _ui->click(QStringLiteral("navDestination3"));
        QTRY_VERIFY(_ui->item(QStringLiteral("settingsScreen")));
        // Whether a text is cut off depends on the finished layout, so the screen comes to rest
        // before anything is measured.
        _ui->settle(_ui->item(QStringLiteral("settingsScreen")));
        for (const auto &[row, title] : _expected.rows)
            QCOMPARE(rowText(row, QStringLiteral("rowTitle")), title);
        // The prepared folder holds neither a login nor a server, which is why these three texts
        // show the unset state.
        QCOMPARE(rowText(QStringLiteral("loginRow"), QStringLiteral("rowBadge")), _expected.notLoggedIn);
        QCOMPARE(rowText(QStringLiteral("serverRow"), QStringLiteral("rowBadge")), _expected.notSet);
        // This badge has an object name of its own, so it is looked up directly and not through
        // rowText.
        QCOMPARE(text(_ui->item(QStringLiteral("serverVersionBadge"))), _expected.disconnected);
        const QStringList cut = UiApp::truncatedTexts(_ui->item(QStringLiteral("settingsScreen")));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        // The first two letters of the locale's name are the language: "de_DE" gives
        // settings-de.png, so runs in different languages keep separate pictures.
        _ui->screenshot(QStringLiteral("settings-%1.png").arg(QLocale(_expected.language).name().left(2)));
    }

    // Every tab's first page in the longer words, at the window's smallest size.
    void noTextCutOff_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("screen");
        QTest::newRow("library") << 0 << QStringLiteral("libraryScreen");
        QTest::newRow("search") << 1 << QStringLiteral("searchScreen");
        QTest::newRow("requests") << 2 << QStringLiteral("requestsScreen");
        QTest::newRow("settings") << 3 << QStringLiteral("settingsScreen");
    }

    void noTextCutOff() {
        QFETCH(int, tab);
        QFETCH(QString, screen);
        // The size stays for the rows that follow, since the window is shared; setting it in each
        // row lets a row also run alone.
        _ui->view().resize(QSize(720, 560)); // the program window's minimum size
        _ui->click(QStringLiteral("navDestination%1").arg(tab));
        QTRY_VERIFY(_ui->item(screen));
        _ui->settle(_ui->item(screen));
        // Lets frames at the new size pass before measuring, so that texts are judged by the
        // narrow layout.
        _ui->waitFrames();
        const QStringList cut = UiApp::truncatedTexts(_ui->view().contentItem());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        // Both values go in with one call, giving for example libraryScreen-de.png.
        _ui->screenshot(QStringLiteral("%1-%2.png").arg(screen, QLocale(_expected.language).name().left(2)));
    }

    // Qt's own texts follow the interface's language (the system's Qt translations).
    void qtTexts() { QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), _expected.qtCancel); }
};

// Creates the application object before the test object, so initTestCase has an instance to
// install the translator on.
QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
