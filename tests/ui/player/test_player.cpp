// The player panel over the tab shell, in a real window, driven by the real player playing
// generated tones on the test session's sound server.
#include "platform/audio/audio_test_support.h"
#include "support/ui_app.h"

#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/music/position_cubit.h"
#include "app/service/preferences/settings_repository.h"

#include <QAccessible>
#include <QFile>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::UiApp;

namespace {

// A song whose file is `tone`, placed where downloads go; with `cover`, its album's cover is
// already in the cover cache.
Song makeSong(const QString &id, const QString &title, const QString &artist, const QString &tone,
              const QString &cover = {}) {
    Song song;
    song.id = id;
    song.title = title;
    song.artist = artist;
    song.album = QStringLiteral("Album ") + id;
    song.albumId = QStringLiteral("album-") + id;
    const RemoteFile file{QStringLiteral("file-") + id, QStringLiteral("flac")};
    song.songFiles = {file};
    QDir().mkpath(RemoteFile::getDownloadDirectory());
    QFile::remove(file.localPath());
    QFile::copy(tone, file.localPath());
    if (!cover.isEmpty()) {
        const QString path = ArtworkRepository::getAbsolutePath(song.albumId, ArtQuality::hq);
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        QFile::copy(cover, path);
    }
    return song;
}

QString accessibleName(QObject *object) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

class TestPlayer : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<UiApp> _ui;
    QString _tone;
    QString _folder;

    [[nodiscard]] QObject *panel() const { return _ui->object(QStringLiteral("musicPlayer")); }
    [[nodiscard]] qreal panelValue(const char *name) const { return panel()->property(name).toReal(); }
    [[nodiscard]] QQuickItem *card() const { return _ui->item(QStringLiteral("playerCard")); }
    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }

    [[nodiscard]] QPoint cardPoint(qreal fx = 0.5, qreal fy = 0.5) const {
        QQuickItem *c = card();
        return c->mapToScene(QPointF(c->width() * fx, c->height() * fy)).toPoint();
    }

    void play(const Song &song) {
        player().requestPlaySong(song, song.songFiles.first().id);
        QTRY_COMPARE(player().mediaId(), song.id);
        QTRY_VERIFY(player().isPlaying());
    }

    void waitCollapsed() {
        QTRY_COMPARE(panelValue("expandValue"), 0.0);
        QTRY_VERIFY(panel()->property("collapsed").toBool());
    }
    void waitExpanded() {
        QTRY_COMPARE(panelValue("expandValue"), 1.0);
        QTRY_VERIFY(panel()->property("expanded").toBool());
    }

    // A drag on the card from its centre by `dy` (negative: up), in `steps` moves `stepMs` apart;
    // the button stays down `holdMs` at the end before the release.
    void dragCard(int dy, int steps, int stepMs, int holdMs) {
        const QPoint start = cardPoint();
        QTest::mousePress(&_ui->view(), Qt::LeftButton, {}, start);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(stepMs);
            QTest::mouseMove(&_ui->view(), start + QPoint(0, dy * i / steps));
        }
        QTest::qWait(holdMs);
        QTest::mouseRelease(&_ui->view(), Qt::LeftButton, {}, start + QPoint(0, dy));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        _folder = _dir.filePath(QStringLiteral("app"));
        UiApp::prepare(_folder);
        _tone = orvelle::test::makeTone(_dir.path(), QStringLiteral("tone.flac"), 200);
        QVERIFY(!_tone.isEmpty());
        _ui = std::make_unique<UiApp>(_folder);
        QVERIFY(_ui->start(QSize(720, 560)));
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
    }

    void cleanupTestCase() { _ui.reset(); }

    void hiddenBeforeAnySong() {
        QVERIFY(panel());
        QVERIFY(!player().hasSong());
        QVERIFY(!panel()->property("visible").toBool());
        QVERIFY(!card());
        // An invisible item takes no input.
        QCOMPARE(panelValue("expandValue"), 0.0);
        QCOMPARE(panelValue("enterValue"), 0.0);
    }

    void slidesUpOnFirstStart() {
        const Song song =
            makeSong(QStringLiteral("plain"), QStringLiteral("Plain Tone"), QStringLiteral("Nobody"), _tone);
        player().requestPlaySong(song, song.songFiles.first().id);
        // On its way up: shown, not there yet.
        QTRY_VERIFY(panel()->property("visible").toBool());
        QTRY_VERIFY(panelValue("enterValue") > 0);
        QTRY_COMPARE(panelValue("enterValue"), 1.0);
        QTRY_VERIFY(player().isPlaying());
        QCOMPARE(panelValue("expandValue"), 0.0);

        // The mini player's place: 10 from the sides, 85 high, 86 above the window's bottom.
        QQuickItem *c = card();
        QVERIFY(c);
        const QRectF box = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
        QCOMPARE(box, QRectF(10, 560 - 86 - 85, 700, 85));
        QCOMPARE(_ui->property(QStringLiteral("miniPlayerTitle"), "text").toString(),
                 QStringLiteral("Plain Tone"));
        QCOMPARE(_ui->property(QStringLiteral("miniPlayerArtist"), "text").toString(),
                 QStringLiteral("Nobody"));

        // Play/pause says what it does and does it.
        QObject *button = _ui->object(QStringLiteral("playPauseButton"));
        QCOMPARE(accessibleName(button), QStringLiteral("Pause"));
        _ui->click(QStringLiteral("playPauseButton"));
        QTRY_VERIFY(!player().isPlaying());
        QTRY_COMPARE(accessibleName(button), QStringLiteral("Play"));
        QCOMPARE(panelValue("expandValue"), 0.0);
        _ui->screenshot(QStringLiteral("player-mini-paused.png"));
        _ui->click(QStringLiteral("playPauseButton"));
        QTRY_VERIFY(player().isPlaying());
        _ui->screenshot(QStringLiteral("player-mini.png"));

        // The wheel over the card changes nothing.
        QWheelEvent wheel(QPointF(cardPoint()), QPointF(_ui->view().mapToGlobal(cardPoint())), QPoint(0, 0),
                          QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&_ui->view(), &wheel);
        _ui->waitFrames(3);
        QCOMPARE(panelValue("expandValue"), 0.0);
    }

    // Without a cover file there is no record, and the default cover lies behind the player.
    void tapExpandsAndCloseCollapsesOnlyFromRest() {
        QTest::mouseClick(&_ui->view(), Qt::LeftButton, {}, cardPoint(0.3));
        QTRY_VERIFY(panelValue("expandValue") > 0);
        // The close button while the card still moves does nothing.
        QTRY_VERIFY(_ui->item(QStringLiteral("playerCloseButton")));
        QQuickItem *close = _ui->item(QStringLiteral("playerCloseButton"));
        QVERIFY(panelValue("expandValue") < 1);
        QTest::mouseClick(&_ui->view(), Qt::LeftButton, {},
                          close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        waitExpanded();
        QVERIFY(!_ui->item(QStringLiteral("vinyl")));
        QCOMPARE(_ui->property(QStringLiteral("coverBackground"), "source").toUrl(),
                 QUrl(QStringLiteral("qrc:/Orvelle/assets/default-cover.png")));
        QCOMPARE(_ui->property(QStringLiteral("fullPlayerTitle"), "text").toString(),
                 QStringLiteral("Plain Tone"));
        _ui->screenshot(QStringLiteral("player-full-no-cover.png"));

        // A tap on the card while it collapses does nothing either.
        _ui->click(QStringLiteral("playerCloseButton"));
        QTRY_VERIFY(panelValue("expandValue") < 1);
        QTest::mouseClick(&_ui->view(), Qt::LeftButton, {}, QPoint(360, 300));
        waitCollapsed();
        _ui->waitFrames(5);
        QCOMPARE(panelValue("expandValue"), 0.0);
        // Closed with the mouse: no focus ring left on the card.
        QVERIFY(!card()->property("visualFocus").toBool());
    }

    void dragReleaseRules() {
        const int travel = 560 - 85;
        // Slow, held still before the release: where it is decides.
        dragCard(-travel * 6 / 10, 12, 40, 200);
        waitExpanded();
        _ui->click(QStringLiteral("playerCloseButton"));
        waitCollapsed();

        dragCard(-travel * 4 / 10, 8, 40, 200);
        waitCollapsed();

        // A quick flick up expands from anywhere.
        dragCard(-60, 3, 10, 0);
        waitExpanded();

        // And a quick flick down collapses.
        const QPoint top(360, 200);
        QTest::mousePress(&_ui->view(), Qt::LeftButton, {}, top);
        for (int i = 1; i <= 3; ++i) {
            QTest::qWait(10);
            QTest::mouseMove(&_ui->view(), top + QPoint(0, 25 * i));
        }
        QTest::mouseRelease(&_ui->view(), Qt::LeftButton, {}, top + QPoint(0, 75));
        waitCollapsed();

        // Half-way, held.
        const QPoint start = cardPoint();
        QTest::mousePress(&_ui->view(), Qt::LeftButton, {}, start);
        for (int i = 1; i <= 10; ++i) {
            QTest::qWait(30);
            QTest::mouseMove(&_ui->view(), start - QPoint(0, travel / 2 * i / 10));
        }
        QVERIFY(qAbs(panelValue("expandValue") - 0.5) < 0.01);
        _ui->screenshot(QStringLiteral("player-half-expanded.png"));
        QTest::mouseRelease(&_ui->view(), Qt::LeftButton, {}, start - QPoint(0, travel / 2));
        waitCollapsed();
    }

    void keyboard() {
        card()->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Return);
        waitExpanded();
        QTRY_VERIFY(_ui->item(QStringLiteral("playerCloseButton"))->hasActiveFocus());
        // The tabs under the full player are hidden: Tab does not reach them.
        auto *branches = qobject_cast<QQuickItem *>(_ui->object(QStringLiteral("branches")));
        auto *navBar = qobject_cast<QQuickItem *>(_ui->object(QStringLiteral("navBar")));
        QVERIFY(branches && navBar);
        QTRY_VERIFY(!navBar->isVisible());
        QVERIFY(!branches->isVisible());
        for (int i = 0; i < 4; ++i) {
            _ui->key(Qt::Key_Tab);
            QQuickItem *focused = _ui->view().activeFocusItem();
            QVERIFY(focused && !branches->isAncestorOf(focused) && !navBar->isAncestorOf(focused));
        }
        _ui->item(QStringLiteral("playerCloseButton"))->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Escape);
        waitCollapsed();
        QVERIFY(navBar->isVisible() && branches->isVisible());
        QTRY_VERIFY(card()->hasActiveFocus());
        QVERIFY(card()->property("visualFocus").toBool());
        _ui->screenshot(QStringLiteral("player-mini-focus.png"));
        _ui->key(Qt::Key_Space);
        waitExpanded();
        _ui->key(Qt::Key_Escape);
        waitCollapsed();
    }

    void recordWithCoverAndFlags_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<bool>("spin");
        QTest::addColumn<bool>("gold");
        QTest::addColumn<QString>("shot");
        QTest::newRow("plain") << QStringLiteral("Blue Tone") << QStringLiteral("Nobody") << false << false
                               << QStringLiteral("player-full.png");
        QTest::newRow("gold") << QStringLiteral("Money") << QStringLiteral("Pink Floyd") << false << true
                              << QStringLiteral("player-gold.png");
        QTest::newRow("not gold") << QStringLiteral("money") << QStringLiteral("Pink Floyd") << false << false
                                  << QString();
        QTest::newRow("spin") << QStringLiteral("You Spin Me Round (Like a Record)")
                              << QStringLiteral("Dead or Alive") << true << false << QString();
        QTest::newRow("not spin") << QStringLiteral("You spin me round (like a record)")
                                  << QStringLiteral("Dead or Alive") << false << false << QString();
    }
    void recordWithCoverAndFlags() {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(bool, spin);
        QFETCH(bool, gold);
        QFETCH(QString, shot);
        static int n = 0;
        const Song song = makeSong(QStringLiteral("cover%1").arg(++n), title, artist, _tone,
                                   QStringLiteral(ORVELLE_FIXTURES_DIR "/covers/blue_hq.jpg"));
        play(song);
        QTRY_VERIFY(!player().artworkData().hqFilePath().isEmpty());
        if (!panel()->property("expanded").toBool()) {
            _ui->click(card());
            waitExpanded();
        }
        QTRY_VERIFY(_ui->item(QStringLiteral("vinyl")));
        QQuickItem *vinyl = _ui->item(QStringLiteral("vinyl"));
        QCOMPARE(vinyl->property("spin").toBool(), spin);
        QCOMPARE(vinyl->property("gold").toBool(), gold);
        const QColor tint = _ui->property(QStringLiteral("vinylEffect"), "tint").value<QColor>();
        QCOMPARE(tint, gold ? QColor(0xFF, 0xC1, 0x07) : player().artworkData().contrastColor());
        QCOMPARE(_ui->property(QStringLiteral("coverBackground"), "source").toUrl(),
                 player().artworkData().hqFileUrl());
        // It turns while the song plays.
        QTRY_VERIFY(vinyl->property("ticking").toBool());
        const qreal angle = vinyl->property("rotationTurns").toReal();
        QTRY_VERIFY(vinyl->property("rotationTurns").toReal() != angle);
        if (!shot.isEmpty())
            _ui->screenshot(shot);
    }

    // Paused, the record coasts to a halt and its ticker stops.
    void recordStopsWhenPaused() {
        QQuickItem *vinyl = _ui->item(QStringLiteral("vinyl"));
        QVERIFY(vinyl);
        player().requestTogglePlayPause();
        QTRY_VERIFY(!player().isPlaying());
        QTRY_COMPARE(vinyl->property("speed").toReal(), 0.0);
        QTRY_VERIFY(!vinyl->property("ticking").toBool());
        const qreal angle = vinyl->property("rotationTurns").toReal();
        _ui->waitFrames(5);
        QCOMPARE(vinyl->property("rotationTurns").toReal(), angle);
        player().requestTogglePlayPause();
        QTRY_VERIFY(player().isPlaying());
        QTRY_VERIFY(vinyl->property("ticking").toBool());
    }

    void seekBar() {
        QQuickItem *bar = _ui->item(QStringLiteral("seekBar"));
        QVERIFY(bar);
        QTRY_COMPARE(bar->property("maximumValue").toInt(), 200);
        QCOMPARE(_ui->property(QStringLiteral("seekDuration"), "text").toString(), QStringLiteral("03:20"));
        const qreal w = bar->width();
        const auto at = [&](qreal seconds) {
            return bar->mapToScene(QPointF(w * seconds / 200, 16)).toPoint();
        };

        // Drag to 2:30.7: the bar shows the dragged value, the text the position; release seeks
        // to whole seconds.
        QTest::mousePress(&_ui->view(), Qt::LeftButton, {}, at(20));
        QTest::mouseMove(&_ui->view(), at(80));
        QTest::mouseMove(&_ui->view(), at(150.7));
        const qreal dragged = bar->property("value").toReal();
        QVERIFY2(dragged >= 150 && dragged < 151, qPrintable(QString::number(dragged)));
        QVERIFY(player().positionMs() < 150'000);
        QTest::mouseRelease(&_ui->view(), Qt::LeftButton, {}, at(150.7));
        QTRY_COMPARE(player().positionMs(), qint64(150'000));
        QVERIFY(bar->property("dragValue").isNull() || !bar->property("dragValue").isValid());
        QTRY_COMPARE(_ui->property(QStringLiteral("seekPosition"), "text").toString().left(4),
                     QStringLiteral("02:3"));
        _ui->screenshot(QStringLiteral("player-seeked.png"));

        // A click seeks where it lands.
        QTest::mouseClick(&_ui->view(), Qt::LeftButton, {}, at(50.5));
        QTRY_COMPARE(player().positionMs(), qint64(50'000));

        // The arrow keys step 5 s from the position.
        const auto positionNear = [&](qint64 ms) {
            const qint64 now = _ui->app().positionCubit().positionMs();
            return now >= ms && now < ms + 4'000;
        };
        QTRY_VERIFY(positionNear(50'000));
        bar->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Right);
        QTRY_COMPARE(player().positionMs(), qint64(55'000));
        QTRY_VERIFY(positionNear(55'000));
        _ui->key(Qt::Key_Left);
        QTRY_COMPARE(player().positionMs(), qint64(50'000));
        _ui->screenshot(QStringLiteral("player-seek-focus.png"));
    }

    // Position ticks reach the seek bar only.
    void positionTicksDoNotRebuildThePanel() {
        QVERIFY(player().isPlaying());
        const int builds = panel()->property("buildCount").toInt();
        QSignalSpy ticks(&_ui->app().positionCubit(), &StateHolderBase::stateChanged);
        QTRY_VERIFY2(ticks.count() >= 5, qPrintable(QStringLiteral("%1 ticks, at %2 ms, playing %3")
                                                        .arg(ticks.count())
                                                        .arg(_ui->app().positionCubit().positionMs())
                                                        .arg(player().isPlaying())));
        QCOMPARE(panel()->property("buildCount").toInt(), builds);
        // A player state does rebuild it.
        player().requestTogglePlayPause();
        QTRY_VERIFY(panel()->property("buildCount").toInt() > builds);
        player().requestTogglePlayPause();
        QTRY_VERIFY(player().isPlaying());
    }

    void largeWindow() {
        _ui->view().resize(1920, 1080);
        QTRY_COMPARE(card()->height(), 1080.0);
        _ui->screenshot(QStringLiteral("player-full-1920.png"));
        _ui->click(QStringLiteral("playerCloseButton"));
        waitCollapsed();
        _ui->screenshot(QStringLiteral("player-mini-1920.png"));
        _ui->view().resize(720, 560);
        QTRY_COMPARE(card()->width(), 700.0);
    }

    // A panel made while a song is current shows the mini player at once.
    void shownAtOnceWhenCreatedWithASong() {
        QVERIFY(player().hasSong());
        _ui.reset();
        _ui = std::make_unique<UiApp>(_folder);
        QVERIFY(_ui->start(QSize(720, 560)));
        QTRY_VERIFY(panel());
        QCOMPARE(panelValue("enterValue"), 1.0);
        QVERIFY(card());
        QCOMPARE(panelValue("expandValue"), 0.0);
    }
};

QTEST_MAIN(TestPlayer)
#include "test_player.moc"
