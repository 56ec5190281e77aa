// The player panel over the tab shell, in a real window, driven by the real player playing
// generated tones on the test session's sound server.
#include "platform/audio/audio_test_support.h"
#include "support/ui_app.h"

#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/music/position_cubit.h"
#include "app/service/preferences/settings_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/audio/audio_engine.h"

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
    // Album, album id and file id are all built from `id`: "plain" gives "Album plain",
    // "album-plain" and "file-plain". Songs made with different ids therefore never share a sound
    // file or a cover.
    Song song;
    song.id = id;
    song.title = title;
    song.artist = artist;
    song.album = QStringLiteral("Album ") + id;
    song.albumId = QStringLiteral("album-") + id;
    const RemoteFile file{QStringLiteral("file-") + id, QStringLiteral("flac")};
    song.songFiles = {file};
    QDir().mkpath(RemoteFile::getDownloadDirectory());
    // QFile::copy does not overwrite an existing file, so one left by an earlier call with the
    // same id has to go first. The cover below is replaced in the same way.
    QFile::remove(file.localPath());
    QFile::copy(tone, file.localPath());
    if (!cover.isEmpty()) {
        // The cover is filed under the album's id, not the song's, and in the hq quality. `path`
        // names the file itself, so the folder to create is its parent.
        const QString path = ArtworkRepository::getAbsolutePath(song.albumId, ArtQuality::hq);
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        QFile::copy(cover, path);
    }
    return song;
}

QString accessibleName(QObject *object) {
    // An object without an accessible interface gives an empty string, so a comparison with a
    // label fails with a readable message instead of dereferencing null.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one window and one player,
// so each leaves a state the next may need. recordWithCoverAndFlags leaves the full player open
// for the record, seek bar and large window tests; transportRow leaves it open for volume, which
// closes it. Many also expect a song to be playing when they begin, so a test that pauses starts
// it again before it ends. Moving or removing a slot can break later ones.
class TestPlayer : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Replaced by a second instance in the last test, so the helpers below look objects up through
    // it at every call instead of keeping pointers.
    std::unique_ptr<UiApp> _ui;
    QString _tone;
    // Kept as a member because the last test starts a second UiApp on the same folder.
    QString _folder;

    [[nodiscard]] QObject *panel() const { return _ui->object(QStringLiteral("musicPlayer")); }
    // A property that does not exist reads as 0 here, because an invalid QVariant converts to 0. A
    // check for 0.0 therefore does not notice a misspelled name, while the waits for 1.0 do.
    [[nodiscard]] qreal panelValue(const char *name) const { return panel()->property(name).toReal(); }
    // Null until a song is shown, as hiddenBeforeAnySong checks, so cardPoint() may be used only
    // after a first song has started.
    [[nodiscard]] QQuickItem *card() const { return _ui->item(QStringLiteral("playerCard")); }
    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }

    [[nodiscard]] QPoint cardPoint(qreal fx = 0.5, qreal fy = 0.5) const {
        // The point is worked out from where the card is now, in fractions of its size. For the
        // mini player in the 720 by 560 window, with its corner at (10, 389), the centre is (360,
        // 431.5), rounded to (360, 432), and a `fx` of 0.3 gives x = 10 + 210 = 220.
        QQuickItem *c = card();
        return c->mapToScene(QPointF(c->width() * fx, c->height() * fy)).toPoint();
    }

    void play(const Song &song) {
        // Requests take effect later, so both results are waited for. The id comes first: while
        // the song before is still playing, isPlaying() alone would already be true. As in the
        // other helpers, a failed check marks the test as failed but by default returns from this
        // helper only, not from its caller.
        player().requestPlaySong(song, song.songFiles.first().id);
        QTRY_COMPARE(player().mediaId(), song.id);
        QTRY_VERIFY(player().isPlaying());
    }

    void waitCollapsed() {
        // This passes at once if the card has not left its resting place yet. A test that wants to
        // see a movement must first make sure that it has begun, or start from the other end.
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
        // Taken once, before the press: the card follows the pointer, so a centre worked out
        // during the drag would drift with it.
        const QPoint start = cardPoint();
        QTest::mousePress(&_ui->view(), Qt::LeftButton, {}, start);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(stepMs);
            // Multiplying before dividing keeps the integer steps even and makes the last one land
            // on `dy`. With `dy` -285 and 12 steps, the first move is at -23 and the twelfth at
            // -285.
            QTest::mouseMove(&_ui->view(), start + QPoint(0, dy * i / steps));
        }
        // The pause lets the pointer come to rest, so that the release counts as a slow one. With
        // a `holdMs` of 0 the speed of the last moves still counts, which makes it a flick.
        QTest::qWait(holdMs);
        QTest::mouseRelease(&_ui->view(), Qt::LeftButton, {}, start + QPoint(0, dy));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        _folder = _dir.filePath(QStringLiteral("app"));
        UiApp::prepare(_folder);
        // 200 is the tone's length in seconds: seekBar expects a maximum of 200 and the text
        // 03:20. A shorter tone would break that test's fixed positions, which go up to 150.7 s.
        _tone = orvelle::test::makeTone(_dir.path(), QStringLiteral("tone.flac"), 200);
        QVERIFY(!_tone.isEmpty());
        _ui = std::make_unique<UiApp>(_folder);
        // Later tests calculate with this size: a card 700 wide, its top at 389 and a drag
        // distance of 475 all follow from 720 by 560.
        QVERIFY(_ui->start(QSize(720, 560)));
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
    }

    void cleanupTestCase() { _ui.reset(); }

    void hiddenBeforeAnySong() {
        // Has to run before any test that plays a song. The panel object exists from the start,
        // but the card in it does not.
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
        // Not play(), which returns only once the song is playing; by then the way up that the
        // next checks look for could be over.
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
        // The top edge is 560 - 86 - 85 = 389 and the width 720 - 2 * 10 = 700. The box is
        // compared in scene coordinates, so it holds whatever item the card is placed in.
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
        // The button lies on the card, and a tap on the card expands it. This makes sure that the
        // click stayed with the button.
        QCOMPARE(panelValue("expandValue"), 0.0);
        _ui->screenshot(QStringLiteral("player-mini-paused.png"));
        _ui->click(QStringLiteral("playPauseButton"));
        QTRY_VERIFY(player().isPlaying());
        _ui->screenshot(QStringLiteral("player-mini.png"));

        // The wheel over the card changes nothing.
        QWheelEvent wheel(QPointF(cardPoint()), QPointF(_ui->view().mapToGlobal(cardPoint())), QPoint(0, 0),
                          QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event is handled before sendEvent returns, but a movement it set off would show only
        // in later frames. Without waiting for some, the check would pass too early. The -240 is
        // two notches of a common wheel, at 120 each.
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
        // Proves that the click below is sent while the card is still on its way. Were the card
        // already at rest, the click would rightly close the player and waitExpanded() would fail
        // for another reason.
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
        // Waits until the collapse has begun, as a tap at full size would not be the case meant
        // here.
        QTRY_VERIFY(panelValue("expandValue") < 1);
        // A fixed point, since cardPoint() moves with the card. The mini player's top is at 389,
        // so y = 300 lies on the card only while it is still large.
        QTest::mouseClick(&_ui->view(), Qt::LeftButton, {}, QPoint(360, 300));
        waitCollapsed();
        // A few frames after coming to rest, so that a tap that was taken after all would show as
        // a new expansion.
        _ui->waitFrames(5);
        QCOMPARE(panelValue("expandValue"), 0.0);
        // Closed with the mouse: no focus ring left on the card.
        QVERIFY(!card()->property("visualFocus").toBool());
    }

    void dragReleaseRules() {
        // The pointer's way from collapsed to expanded: the window's height less the mini
        // player's, 475. Dragging by n pixels changes expandValue by n / 475, which the half-way
        // case below confirms.
        const int travel = 560 - 85;
        // Slow, held still before the release: where it is decides.
        dragCard(-travel * 6 / 10, 12, 40, 200);
        waitExpanded();
        _ui->click(QStringLiteral("playerCloseButton"));
        waitCollapsed();

        // The counterpart at 190 pixels, or 0.4, falls back. As the card is away from its rest at
        // the release, waitCollapsed() does wait for the way back.
        dragCard(-travel * 4 / 10, 8, 40, 200);
        waitCollapsed();

        // A quick flick up expands from anywhere.
        dragCard(-60, 3, 10, 0);
        // 60 of 475 pixels is about 0.13, far below the middle, so it can only be the speed of the
        // release that expands the card.
        waitExpanded();

        // And a quick flick down collapses.
        const QPoint top(360, 200);
        // Starts at a fixed point on the open player. 75 pixels down leaves the card at about
        // 0.84, where its place alone would keep it open, so here too the speed decides.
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
            // `travel / 2` is 237 in integers, so the last move gives 237 / 475 = 0.499. That is
            // within the 0.01 allowed below, and just under the middle, so the release sends the
            // card back down.
            QTest::mouseMove(&_ui->view(), start - QPoint(0, travel / 2 * i / 10));
        }
        // Checked, and the picture taken, with the button still down: the release would set the
        // card moving.
        QVERIFY(qAbs(panelValue("expandValue") - 0.5) < 0.01);
        _ui->screenshot(QStringLiteral("player-half-expanded.png"));
        QTest::mouseRelease(&_ui->view(), Qt::LeftButton, {}, start - QPoint(0, travel / 2));
        waitCollapsed();
    }

    void keyboard() {
        // The focus reason matters: Qt Quick Controls set visualFocus only for focus that came by
        // keyboard, and the ring is checked further down.
        card()->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Return);
        waitExpanded();
        QTRY_VERIFY(_ui->item(QStringLiteral("fullPlayPauseButton"))->hasActiveFocus());
        // The tabs under the full player are hidden: Tab does not reach them.
        auto *branches = qobject_cast<QQuickItem *>(_ui->object(QStringLiteral("branches")));
        auto *navBar = qobject_cast<QQuickItem *>(_ui->object(QStringLiteral("navBar")));
        QVERIFY(branches && navBar);
        QTRY_VERIFY(!navBar->isVisible());
        QVERIFY(!branches->isVisible());
        // Four steps of Tab must each land on some item outside the hidden tabs. Having no focus
        // at all fails as well, so the focus cannot silently get lost.
        for (int i = 0; i < 4; ++i) {
            _ui->key(Qt::Key_Tab);
            QQuickItem *focused = _ui->view().activeFocusItem();
            QVERIFY(focused && !branches->isAncestorOf(focused) && !navBar->isAncestorOf(focused));
        }
        _ui->item(QStringLiteral("playerCloseButton"))->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Escape);
        waitCollapsed();
        QVERIFY(navBar->isVisible() && branches->isVisible());
        // Closing by key gives the focus back to the card together with its ring, unlike closing
        // with the mouse, which leaves no ring. The Space below relies on this focus.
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
        // An empty `shot` means that no picture is taken for the row.
        QTest::newRow("plain") << QStringLiteral("Blue Tone") << QStringLiteral("Nobody") << false << false
                               << QStringLiteral("player-full.png");
        QTest::newRow("gold") << QStringLiteral("Money") << QStringLiteral("Pink Floyd") << false << true
                              << QStringLiteral("player-gold.png");
        // Differs from the row above only in the first letter of the title, which shows that the
        // match is case-sensitive. The two spin rows form the same kind of pair.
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
        // The function runs once per data row, and the static counter gives the rows the ids
        // "cover1" to "cover5". With one id for all, play() would find the previous row's song
        // already current and return before the new one is there.
        static int n = 0;
        const Song song = makeSong(QStringLiteral("cover%1").arg(++n), title, artist, _tone,
                                   QStringLiteral(ORVELLE_FIXTURES_DIR "/covers/blue_hq.jpg"));
        play(song);
        QTRY_VERIFY(!player().artworkData().hqFilePath().isEmpty());
        // Nothing here closes the player again, so in a full run only the first row finds it
        // collapsed. The later rows change the song with the full player open, which also checks
        // that the record follows the song.
        if (!panel()->property("expanded").toBool()) {
            _ui->click(card());
            waitExpanded();
        }
        QTRY_VERIFY(_ui->item(QStringLiteral("vinyl")));
        QQuickItem *vinyl = _ui->item(QStringLiteral("vinyl"));
        QCOMPARE(vinyl->property("spin").toBool(), spin);
        QCOMPARE(vinyl->property("gold").toBool(), gold);
        const QColor tint = _ui->property(QStringLiteral("vinylEffect"), "tint").value<QColor>();
        // The gold record has a fixed tint; any other takes the contrast colour that belongs to
        // the song's cover.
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
        // The record is still there from the test before, which left the full player open on a
        // song with a cover.
        QQuickItem *vinyl = _ui->item(QStringLiteral("vinyl"));
        QVERIFY(vinyl);
        player().requestTogglePlayPause();
        QTRY_VERIFY(!player().isPlaying());
        QTRY_COMPARE(vinyl->property("speed").toReal(), 0.0);
        QTRY_VERIFY(!vinyl->property("ticking").toBool());
        // Read only after the speed is 0 and the ticker is off, so the angle must be exactly the
        // same five frames later.
        const qreal angle = vinyl->property("rotationTurns").toReal();
        _ui->waitFrames(5);
        QCOMPARE(vinyl->property("rotationTurns").toReal(), angle);
        // The seek bar and position tests that follow need a playing song.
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
        // Turns a time into a point on the bar: second 80 of 200 is at 40 % of its width, 16
        // pixels below its top edge. The point is rounded to whole pixels, which is why the
        // dragged value is checked as a range and not as 150.7.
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
        // While the button is down the player has not been told: its position is still from before
        // 150 s, although the bar already shows more.
        QVERIFY(player().positionMs() < 150'000);
        QTest::mouseRelease(&_ui->view(), Qt::LeftButton, {}, at(150.7));
        // The fraction is dropped, not rounded: 150.7 s becomes 150 000 ms, and the click at 50.5
        // below becomes 50 000.
        QTRY_COMPARE(player().positionMs(), qint64(150'000));
        QVERIFY(bar->property("dragValue").isNull() || !bar->property("dragValue").isValid());
        // The song plays on, so four characters are compared, which accepts 02:30 to 02:39. The
        // description checked at the end allows 01:10 to 01:19 in the same way.
        QTRY_COMPARE(_ui->property(QStringLiteral("seekPosition"), "text").toString().left(4),
                     QStringLiteral("02:3"));
        _ui->screenshot(QStringLiteral("player-seeked.png"));

        // A click seeks where it lands.
        QTest::mouseClick(&_ui->view(), Qt::LeftButton, {}, at(50.5));
        QTRY_COMPARE(player().positionMs(), qint64(50'000));

        // The arrow keys step 5 s from the position.
        const auto positionNear = [&](qint64 ms) {
            // The position cubit runs on while the song plays, so anything from `ms` to just under
            // 4 s later counts. After the seek to 50 s, the old 150 s is refused and 51.2 s is
            // accepted.
            const qint64 now = _ui->app().positionCubit().positionMs();
            return now >= ms && now < ms + 4'000;
        };
        // The arrow keys step from the current position, so it must have caught up with the click
        // first; otherwise the step would start from the old place.
        QTRY_VERIFY(positionNear(50'000));
        bar->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Right);
        QTRY_COMPARE(player().positionMs(), qint64(55'000));
        QTRY_VERIFY(positionNear(55'000));
        _ui->key(Qt::Key_Left);
        QTRY_COMPARE(player().positionMs(), qint64(50'000));
        _ui->screenshot(QStringLiteral("player-seek-focus.png"));

        // A screen reader reads the position against the length and seeks by setting the value.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(iface && iface->valueInterface());
        QTRY_COMPARE(iface->text(QAccessible::Description), QStringLiteral("00:50 of 03:20"));
        iface->valueInterface()->setCurrentValue(75);
        QTRY_COMPARE(player().positionMs(), qint64(75'000));
        QTRY_VERIFY(positionNear(75'000));
        QTRY_VERIFY(iface->text(QAccessible::Description).startsWith(QStringLiteral("01:1")));
    }

    // Position ticks reach the seek bar only.
    void positionTicksDoNotRebuildThePanel() {
        QVERIFY(player().isPlaying());
        // Read before the ticks are counted, so a rebuild that one of them causes is bound to show
        // in the comparison.
        const int builds = panel()->property("buildCount").toInt();
        QSignalSpy ticks(&_ui->app().positionCubit(), &StateHolderBase::stateChanged);
        QTRY_VERIFY2(ticks.count() >= 5, qPrintable(QStringLiteral("%1 ticks, at %2 ms, playing %3")
                                                        .arg(ticks.count())
                                                        .arg(_ui->app().positionCubit().positionMs())
                                                        .arg(player().isPlaying())));
        QCOMPARE(panel()->property("buildCount").toInt(), builds);
        // A player state does rebuild it.
        player().requestTogglePlayPause();
        // Also shows that the counter works at all; if it stood still, the check above would prove
        // nothing.
        QTRY_VERIFY(panel()->property("buildCount").toInt() > builds);
        player().requestTogglePlayPause();
        QTRY_VERIFY(player().isPlaying());
    }

    void largeWindow() {
        _ui->view().resize(1920, 1080);
        // The open card fills the window, so its height tells when the resize has arrived. At the
        // end the mini player's 720 - 20 = 700 tells the same for the old size, which the later
        // tests expect.
        QTRY_COMPARE(card()->height(), 1080.0);
        _ui->screenshot(QStringLiteral("player-full-1920.png"));
        _ui->click(QStringLiteral("playerCloseButton"));
        waitCollapsed();
        _ui->screenshot(QStringLiteral("player-mini-1920.png"));
        _ui->view().resize(720, 560);
        QTRY_COMPARE(card()->width(), 700.0);
    }

    // The full player opens on play/pause, so Space there pauses and plays again and the player
    // stays open. The transport row's buttons are named; previous and next are off with one song;
    // shuffle and repeat are there only while play-through is on.
    void transportRow() {
        QVERIFY(player().isPlaying());
        card()->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Return);
        waitExpanded();
        QQuickItem *playPause = _ui->item(QStringLiteral("fullPlayPauseButton"));
        QTRY_VERIFY(playPause->hasActiveFocus());
        QCOMPARE(accessibleName(playPause), QStringLiteral("Pause"));
        _ui->key(Qt::Key_Space);
        // The key must act once. If both the focused button and the window's own Space handling
        // took it, the second would start the song again.
        QTRY_VERIFY(!player().isPlaying());
        QTRY_COMPARE(accessibleName(playPause), QStringLiteral("Play"));
        QVERIFY(panel()->property("expanded").toBool());
        _ui->key(Qt::Key_Space);
        QTRY_VERIFY(player().isPlaying());
        _ui->click(playPause);
        QTRY_VERIFY(!player().isPlaying());
        _ui->click(playPause);
        QTRY_VERIFY(player().isPlaying());

        struct Named {
            const char *name;
            const char *label;
            bool enabled;
        };
        for (const Named &b : {Named{"previousButton", "Previous", false}, Named{"nextButton", "Next", false},
                               Named{"muteButton", "Mute", true}, Named{"volumeSlider", "Volume", true}}) {
            QQuickItem *item = _ui->item(QString::fromLatin1(b.name));
            QVERIFY2(item, b.name);
            QCOMPARE(accessibleName(item), QString::fromLatin1(b.label));
            QCOMPARE(item->isEnabled(), b.enabled);
            // StrongFocus means that the control takes focus both by Tab and by a click.
            QCOMPARE(item->property("focusPolicy").toInt(), int(Qt::StrongFocus));
        }
        QVERIFY(!_ui->item(QStringLiteral("shuffleButton")));
        QVERIFY(!_ui->item(QStringLiteral("repeatButton")));
        _ui->screenshot(QStringLiteral("player-transport.png"));

        orvelle::test::wait(_ui->app().settingsCubit().setContinuousPlayEnabled(true));
        QTRY_VERIFY(_ui->item(QStringLiteral("shuffleButton")));
        // Looked up only now: while the setting is off these two items are not there to be found.
        QQuickItem *shuffle = _ui->item(QStringLiteral("shuffleButton"));
        QQuickItem *repeat = _ui->item(QStringLiteral("repeatButton"));
        QCOMPARE(accessibleName(shuffle), QStringLiteral("Shuffle"));
        // Also false when there is no accessible interface, so it is the later wait for true,
        // after the click, that shows the state is really reported.
        const auto checked = [](QObject *o) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
            return iface && iface->state().checked;
        };
        QVERIFY(!checked(shuffle));
        _ui->click(shuffle);
        QTRY_VERIFY(player().shuffle());
        QTRY_VERIFY(checked(shuffle));
        // Repeat goes round off, all, one.
        QCOMPARE(accessibleName(repeat), QStringLiteral("Repeat off"));
        // The order of the list is part of the test, as each click moves on from the mode before.
        // It ends at off, so the player is left as it was found.
        for (const auto &[mode, label] :
             {std::pair{"all", "Repeat all"}, {"one", "Repeat one"}, {"off", "Repeat off"}}) {
            _ui->click(repeat);
            QTRY_COMPARE(player().repeatMode(), QString::fromLatin1(mode));
            QTRY_COMPARE(accessibleName(repeat), QString::fromLatin1(label));
        }
        _ui->screenshot(QStringLiteral("player-transport-play-through.png"));
        _ui->click(shuffle);
        QTRY_VERIFY(!player().shuffle());
        orvelle::test::wait(_ui->app().settingsCubit().setContinuousPlayEnabled(false));
        QTRY_VERIFY(!_ui->item(QStringLiteral("shuffleButton")));
    }

    // The volume: the slider's keys step it, the mute button silences without losing it, the
    // level is what the sound is played at and is saved.
    void volume() {
        QVERIFY(panel()->property("expanded").toBool());
        QCOMPARE(player().volume(), 1.0);
        QQuickItem *slider = _ui->item(QStringLiteral("volumeSlider"));
        slider->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Left);
        _ui->key(Qt::Key_Left);
        // Each key press is a step of 0.05, so two of them take the volume from 1.0 to 0.9.
        QTRY_COMPARE(player().volume(), 0.9);
        platform::AudioEngine *engine = player().controller().engine();
        QVERIFY(engine);
        QTRY_VERIFY(qAbs(engine->globalVolume() - 0.9) < 1e-9);
        // -1 is no possible volume, so a missing entry cannot be taken for a saved one.
        QTRY_COMPARE(_ui->store().getDouble(settings_keys::volume).value_or(-1), 0.9);
        // Space on the slider, which does not use it, plays or pauses.
        _ui->key(Qt::Key_Space);
        QTRY_VERIFY(!player().isPlaying());
        _ui->key(Qt::Key_Space);
        QTRY_VERIFY(player().isPlaying());

        QQuickItem *mute = _ui->item(QStringLiteral("muteButton"));
        _ui->click(mute);
        QTRY_VERIFY(player().muted());
        QTRY_COMPARE(accessibleName(mute), QStringLiteral("Unmute"));
        // Muting shows in three places: the engine plays at 0 and the slider stands at 0, while
        // player().volume() keeps the 0.9 that unmuting brings back.
        QTRY_VERIFY(engine->globalVolume() == 0.0);
        QCOMPARE(player().volume(), 0.9);
        QCOMPARE(slider->property("value").toReal(), 0.0);
        _ui->screenshot(QStringLiteral("player-muted.png"));
        _ui->click(mute);
        QTRY_VERIFY(!player().muted());
        QTRY_VERIFY(qAbs(engine->globalVolume() - 0.9) < 1e-9);
        QTRY_COMPARE(slider->property("value").toReal(), 0.9);
        // Moving the slider while muted unmutes at the slider's place.
        _ui->click(mute);
        QTRY_VERIFY(player().muted());
        slider->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Right);
        QTRY_VERIFY(!player().muted());
        // One step up from the 0 at which the muted slider stands, not from the 0.9 that was kept,
        // which would give 0.95.
        QCOMPARE(player().volume(), 0.05);
        player().setVolume(1.0);
        QTRY_COMPARE(_ui->store().getDouble(settings_keys::volume).value_or(-1), 1.0);
        _ui->item(QStringLiteral("playerCloseButton"))->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Escape);
        waitCollapsed();
    }

    // Wherever the focus is, Space (unless a text field or a button takes it), the media keys and
    // Ctrl+Left/Right work the player; previous and next go through a queue of two.
    void playerKeys() {
        auto *root = qobject_cast<QQuickItem *>(_ui->object(QStringLiteral("root")));
        QVERIFY(root);
        // The focus on the window's frame, not on a control: the card, which had it, takes Space.
        card()->setFocus(false);
        root->forceActiveFocus();
        QQuickItem *focused = _ui->view().activeFocusItem();
        QVERIFY(focused);
        // If a button or a text field had the focus it would take Space for itself, and the checks
        // below would not test the window's own handling.
        QVERIFY2(!focused->inherits("QQuickAbstractButton") && !focused->inherits("QQuickTextInput"),
                 qPrintable(focused->objectName()));
        QVERIFY(player().isPlaying());
        // Sent as the window gets them: QTest has no text for the media keys.
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            // The text is what a text field inserts for a key press. Space needs it for the search
            // field further down, where the same helper has to type a blank.
            const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
            QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
            QCoreApplication::sendEvent(&_ui->view(), &down);
            QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
            QCoreApplication::sendEvent(&_ui->view(), &up);
        };
        press(Qt::Key_Space);
        QTRY_VERIFY(!player().isPlaying());
        press(Qt::Key_Space);
        QTRY_VERIFY(player().isPlaying());
        // Both keys toggle: the first press pauses the playing song and the second starts it
        // again. The pause key below is different, as a second press leaves the player paused.
        for (const Qt::Key key : {Qt::Key_MediaTogglePlayPause, Qt::Key_MediaPlay}) {
            press(key);
            QTRY_VERIFY(!player().isPlaying());
            press(key);
            QTRY_VERIFY(player().isPlaying());
        }
        press(Qt::Key_MediaPause);
        QTRY_VERIFY(!player().isPlaying());
        press(Qt::Key_MediaPause);
        // Nothing is expected to happen, so there is no change to wait for. The fixed time gives a
        // wrong reaction the chance to show.
        QTest::qWait(100);
        QVERIFY(!player().isPlaying());
        press(Qt::Key_MediaPlay);
        QTRY_VERIFY(player().isPlaying());

        // With one song, next and previous change nothing.
        const QString first = player().mediaId();
        press(Qt::Key_Right, Qt::ControlModifier);
        press(Qt::Key_MediaNext);
        QTest::qWait(100);
        QCOMPARE(player().mediaId(), first);
        QCOMPARE(player().queueIndex(), 0);

        // A second entry, as the desktop's media session adds one.
        const Song other = makeSong(QStringLiteral("other"), QStringLiteral("Other Tone"),
                                    QStringLiteral("Somebody"), _tone);
        platform::MediaItem item;
        item.id = other.id;
        item.title = other.title;
        // The item carries the path of the file that makeSong put in place, as the player gets no
        // Song for this entry.
        item.extras = {{QStringLiteral("localPath"), other.songFiles.first().localPath()}};
        orvelle::test::wait(player().controller().registerExternalQueueItem(item));
        QTRY_VERIFY(player().hasNext());
        QVERIFY(!player().hasPrevious());
        struct Move {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int index;
        };
        // The rows build on each other, taking the index from 0 to 1, 0, 1 and back to 0, so their
        // order matters. After each move the song must also be playing.
        for (const Move &m :
             {Move{Qt::Key_Right, Qt::ControlModifier, 1}, Move{Qt::Key_Left, Qt::ControlModifier, 0},
              Move{Qt::Key_MediaNext, {}, 1}, Move{Qt::Key_MediaPrevious, {}, 0}}) {
            press(m.key, m.modifiers);
            QTRY_COMPARE(player().queueIndex(), m.index);
            QTRY_COMPARE(player().mediaId(), m.index == 1 ? other.id : first);
            QTRY_VERIFY(player().isPlaying());
        }
        // The buttons do the same.
        card()->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Return);
        waitExpanded();
        QTRY_VERIFY(_ui->item(QStringLiteral("nextButton"))->isEnabled());
        QVERIFY(!_ui->item(QStringLiteral("previousButton"))->isEnabled());
        _ui->click(QStringLiteral("nextButton"));
        QTRY_COMPARE(player().queueIndex(), 1);
        QTRY_VERIFY(_ui->item(QStringLiteral("previousButton"))->isEnabled());
        QVERIFY(!_ui->item(QStringLiteral("nextButton"))->isEnabled());
        _ui->click(QStringLiteral("previousButton"));
        QTRY_COMPARE(player().queueIndex(), 0);
        _ui->item(QStringLiteral("playerCloseButton"))->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Escape);
        waitCollapsed();

        // In a text field Space is typed, and Ctrl+Left moves the cursor.
        _ui->click(QStringLiteral("navDestination1"));
        QTRY_VERIFY(_ui->item(QStringLiteral("searchField")));
        QQuickItem *field = _ui->item(QStringLiteral("searchField"));
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        _ui->type(QStringLiteral("a"));
        press(Qt::Key_Space);
        _ui->type(QStringLiteral("b"));
        press(Qt::Key_Left, Qt::ControlModifier);
        QTest::qWait(100);
        QVERIFY(player().isPlaying());
        QCOMPARE(player().queueIndex(), 0);
        // The blank between the letters shows that Space reached the field, and the song above was
        // neither paused nor changed by the two keys.
        QCOMPARE(field->property("text").toString(), QStringLiteral("a b"));
        // Media keys work there too.
        press(Qt::Key_MediaTogglePlayPause);
        QTRY_VERIFY(!player().isPlaying());
        press(Qt::Key_MediaTogglePlayPause);
        QTRY_VERIFY(player().isPlaying());
        _ui->click(QStringLiteral("navDestination0"));
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
    }

    // With play-through on, previous on the one song is there once more than three seconds have
    // played, and starts it again.
    void previousRestartsTheFirstSong() {
        orvelle::test::wait(_ui->app().settingsCubit().setContinuousPlayEnabled(true));
        // A new id, so that play() really waits for this song. It replaces the queue of two from
        // the test before, hence the length of 1 below.
        const Song song =
            makeSong(QStringLiteral("again"), QStringLiteral("Again Tone"), QStringLiteral("Nobody"), _tone);
        play(song);
        QCOMPARE(player().queueLength(), 1);
        card()->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Return);
        waitExpanded();
        QQuickItem *previous = _ui->item(QStringLiteral("previousButton"));
        QVERIFY(previous);
        // One second is under the three-second limit, so the button goes off. The song plays on,
        // which leaves about two seconds in which this can be seen.
        orvelle::test::wait(player().seek(std::chrono::milliseconds(1000)));
        QTRY_VERIFY(!previous->isEnabled());
        orvelle::test::wait(player().seek(std::chrono::milliseconds(20000)));
        QTRY_VERIFY(previous->isEnabled());
        // Makes the check after the click meaningful: from 20 s, a position below 3 s can only
        // come from starting again.
        QVERIFY(player().controller().currentPosition() >= std::chrono::milliseconds(20000));
        _ui->screenshot(QStringLiteral("player-previous-restarts.png"));
        _ui->click(previous);
        QTRY_VERIFY(player().controller().currentPosition() < std::chrono::milliseconds(3000));
        QTRY_VERIFY(!previous->isEnabled());
        QCOMPARE(player().mediaId(), song.id);
        QVERIFY(player().isPlaying());
        _ui->item(QStringLiteral("playerCloseButton"))->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Escape);
        waitCollapsed();
        orvelle::test::wait(_ui->app().settingsCubit().setContinuousPlayEnabled(false));
    }

    // A panel made while a song is current shows the mini player at once.
    void shownAtOnceWhenCreatedWithASong() {
        QVERIFY(player().hasSong());
        // The old window and its app are gone before the new ones are made. UiApp::prepare is not
        // called a second time; the new instance starts on the folder as the tests left it.
        _ui.reset();
        _ui = std::make_unique<UiApp>(_folder);
        QVERIFY(_ui->start(QSize(720, 560)));
        QTRY_VERIFY(panel());
        // Compared without waiting on purpose: a panel that slid up as on a first start would
        // still be below 1.0 here.
        QCOMPARE(panelValue("enterValue"), 1.0);
        QVERIFY(card());
        QCOMPARE(panelValue("expandValue"), 0.0);
    }
};

QTEST_MAIN(TestPlayer)
#include "test_player.moc"
