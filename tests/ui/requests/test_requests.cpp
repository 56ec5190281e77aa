// The requests screen against the reference server, in a real window: its texts, the server's
// announcement and categories, the submit button's rule, the outcome dialogs and the keys.
#include "support/ui_app.h"

#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/requests/requests_cubit.h"
#include "app/service/api/status/server_status_cubit.h"
#include "app/service/preferences/settings_cubit.h"
#include "reference_server_process.h"

#include <QAccessible>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::UiApp;

namespace {

// A null item gives "<missing>" instead of a crash, so a failed comparison shows that the item was
// not there. That differs from an item whose text is empty, which submittingThenSuccess expects of
// the button while it is busy.
QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Used both as the suffix of the navigation item's name, "navDestination2", and as the router's
// branch index, so the two numberings have to agree.
constexpr int requestsTab = 2;
const QString announcement = QStringLiteral("Tell us which song or album you would like to hear.");

} // namespace

// One server, one window and one login serve all the tests, which Qt Test runs in the order they
// are declared. The page therefore carries its state from test to test: pageFollowsTheServerInfo
// needs a form nobody has touched, and a test that changes the server's info or configuration puts
// it back before it ends.
class TestRequests : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Members are destroyed in reverse order, so the window goes first, then the server it talks
    // to, then the folder that holds its files.
    ReferenceServer _server;
    std::unique_ptr<UiApp> _ui;
    QJsonObject _seedInfo;

    // The helpers below look their item up by name on each call instead of keeping a pointer, so
    // they still fit after the page has been left or new info has changed its segments.
    [[nodiscard]] RequestsCubit &requests() const { return _ui->app().requestsCubit(); }
    [[nodiscard]] QQuickItem *field() const { return _ui->item(QStringLiteral("requestMessageField")); }
    [[nodiscard]] QQuickItem *submit() const { return _ui->item(QStringLiteral("requestSubmitButton")); }
    // Takes the server's raw name, underscores included: "song_only" finds
    // "categorySegment_song_only", although the label reads "song only".
    [[nodiscard]] QQuickItem *segment(const QString &value) const {
        return _ui->item(QStringLiteral("categorySegment_") + value);
    }
    [[nodiscard]] bool dialogShown() const {
        return _ui->property(QStringLiteral("requestOutcomeDialog"), "visible").toBool();
    }

    // Waits for the screen to exist before settling it, because the lookup passed to settle needs
    // the item to be there. Also used to come back after another destination was opened.
    void showRequests() {
        _ui->click(QStringLiteral("navDestination%1").arg(requestsTab));
        QTRY_VERIFY(_ui->item(QStringLiteral("requestsScreen")));
        QTRY_COMPARE(_ui->router().currentBranch(), requestsTab);
        _ui->settle(_ui->item(QStringLiteral("requestsScreen")));
    }

    // The server's info as the page sees it after the next load.
    void serveInfo(const QJsonObject &info) {
        // The object replaces the whole info and is not merged into it: serving just a version
        // leaves neither announcement nor categories. A test that wants one of them has to pass
        // it.
        _server.setConfig(QJsonObject{{"info", info}});
        // Blocks until the load has finished, which is why the state can be compared at once on
        // the next line without retrying.
        QCoro::waitFor(_ui->app().serverStatusCubit().getServerInfo());
        QCOMPARE(_ui->app().serverStatusCubit().kindName(), QStringLiteral("ServerStatusLoaded"));
    }

    // Empties the field, then types `lines` with Enter between them.
    void typeMessage(const QStringList &lines) {
        // Key presses go to the item with focus, so the field has to take it before anything is
        // deleted or typed.
        field()->forceActiveFocus();
        QMetaObject::invokeMethod(field(), "selectAll");
        _ui->key(Qt::Key_Delete);
        // Enter is pressed before each line but the first, so {"a", "b"} becomes "a\nb" with no
        // newline at the end. A list with one empty string types nothing and just clears the
        // field, which the tests use to tidy up.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                _ui->key(Qt::Key_Return);
            _ui->type(lines[i]);
        }
    }

    // Waits for the button first, since the dialog can appear a little after the state changes,
    // and then for the dialog to go, so that the caller's next click reaches the page and a later
    // dialogShown() means a newly opened dialog.
    void closeDialog() {
        QTRY_VERIFY(_ui->item(QStringLiteral("requestOutcomeOk")));
        _ui->click(QStringLiteral("requestOutcomeOk"));
        QTRY_VERIFY(!dialogShown());
    }

    // The last mail request the server received, as {category, message}.
    [[nodiscard]] QJsonObject lastMailBody() {
        // Later matches overwrite earlier ones, so the newest request wins. If none was sent since
        // init reset the log, the result is an empty object and its category reads as an empty
        // string.
        QJsonObject last;
        for (const QJsonValue &entry : _server.requestLog()) {
            if (entry.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/api/mails"))
                last = entry.toObject().value(QStringLiteral("body")).toObject();
        }
        return last;
    }

private Q_SLOTS:
    void initTestCase() {
        // Names and roles are exposed only while accessibility is on, read when controls are made.
        QAccessible::setActive(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        // Setting nothing returns the configuration as it stands. Its info is kept here so that
        // tests can restore it with serveInfo(_seedInfo).
        _seedInfo = _server.setConfig({}).value(QStringLiteral("info")).toObject();
        QVERIFY(!_seedInfo.isEmpty());
        const QString folder = _dir.filePath(QStringLiteral("requests"));
        // The server must already run, because its address is needed here, and the folder is
        // prepared before the window that uses it is created.
        UiApp::prepare(folder, _server.baseUrl());
        _ui = std::make_unique<UiApp>(folder);
        QVERIFY(_ui->start());
        QVERIFY(_ui->logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
        // Loads the info before the page is opened, so the first test finds the announcement and
        // the categories in place.
        serveInfo(_seedInfo);
        showRequests();
    }

    // Runs before each test function and before each row of a data-driven one, so counts such as
    // mails().size() == 1 cover the current row alone. It does not restore the server's
    // configuration, the typed text or the chosen category.
    void init() {
        _server.clearFaults();
        _server.clearMails();
        _server.resetRequestLog();
    }

    void pageFollowsTheServerInfo() {
        QCOMPARE(text(_ui->item(QStringLiteral("appBarTitle"))), QStringLiteral("Request"));
        QCOMPARE(text(_ui->item(QStringLiteral("requestsHeading"))), QStringLiteral("Submit Music Requests"));
        QCOMPARE(
            text(_ui->item(QStringLiteral("requestsIntro"))),
            QStringLiteral("Depending on your server's configuration, you may be able to request new music "
                           "to be added to its library. Requests will be reviewed by the server "
                           "administrator."));
        QCOMPARE(text(_ui->item(QStringLiteral("requestsAnnouncement"))), announcement);
        QVERIFY(_ui->item(QStringLiteral("requestsAnnouncement"))->property("font").value<QFont>().italic());
        QCOMPARE(field()->property("placeholderText").toString(),
                 QStringLiteral("Enter your request message here..."));
        QCOMPARE(text(_ui->item(QStringLiteral("requestCategoryLabel"))),
                 QStringLiteral("Request Category: "));
        // Segments in the server's order, labelled with spaces; "song_only" selected at first.
        QCOMPARE(text(segment(QStringLiteral("song"))), QStringLiteral("song"));
        QCOMPARE(text(segment(QStringLiteral("album"))), QStringLiteral("album"));
        QCOMPARE(text(segment(QStringLiteral("song_only"))), QStringLiteral("song only"));
        // The order is checked by position on the screen, from left to right.
        QVERIFY(segment(QStringLiteral("song"))->x() < segment(QStringLiteral("album"))->x());
        QVERIFY(segment(QStringLiteral("album"))->x() < segment(QStringLiteral("song_only"))->x());
        QVERIFY(segment(QStringLiteral("song_only"))->property("checked").toBool());
        QVERIFY(!segment(QStringLiteral("song"))->property("checked").toBool());
        QCOMPARE(text(submit()), QStringLiteral("Submit a Request"));
        // Nothing has been typed yet, and an empty message must not be sendable.
        QVERIFY(!submit()->isEnabled());
        QCOMPARE(UiApp::truncatedTexts(_ui->item(QStringLiteral("requestsScreen"))), QStringList());
        _ui->screenshot(QStringLiteral("requests.png"));
    }

    void screenReaders() {
        QAccessibleInterface *f = QAccessible::queryAccessibleInterface(field());
        QCOMPARE(f->role(), QAccessible::EditableText);
        QCOMPARE(f->text(QAccessible::Name), QStringLiteral("Request message"));
        QCOMPARE(f->text(QAccessible::Description), QStringLiteral("Enter your request message here..."));
        QVERIFY(f->state().multiLine);
        for (const QString &value :
             {QStringLiteral("song"), QStringLiteral("album"), QStringLiteral("song_only")}) {
            QAccessibleInterface *s = QAccessible::queryAccessibleInterface(segment(value));
            QCOMPARE(s->role(), QAccessible::RadioButton);
            // replace() changes the string in place, so it works on a copy of the constant value:
            // "song_only" must be announced as "song only".
            QCOMPARE(s->text(QAccessible::Name), QString(value).replace(QLatin1Char('_'), QLatin1Char(' ')));
            QVERIFY(s->state().checkable);
            // The state's flag is a one-bit integer field; the cast makes both sides of the
            // comparison a bool.
            QCOMPARE(bool(s->state().checked), value == QLatin1String("song_only"));
        }
        QAccessibleInterface *b = QAccessible::queryAccessibleInterface(submit());
        QCOMPARE(b->role(), QAccessible::Button);
        QCOMPARE(b->text(QAccessible::Name), QStringLiteral("Submit a Request"));
    }

    void withoutAnnouncementOrCategories_data() {
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<bool>("loaded"); // false: the info request fails
        QTest::newRow("no announcement, no categories") << QJsonObject{{"version", "2"}} << true;
        // An empty list has to look the same as no list at all: no selector is shown.
        QTest::newRow("empty category list")
            << QJsonObject{{"request_mail_categories", QJsonArray()}} << true;
        // The info object is a filler here, since the test does not read it when the load is meant
        // to fail.
        QTest::newRow("info failed") << QJsonObject() << false;
    }

    void withoutAnnouncementOrCategories() {
        QFETCH(QJsonObject, info);
        QFETCH(bool, loaded);
        if (loaded) {
            serveInfo(info);
        } else {
            // The fault has to be spent by this one load, because serveInfo at the end of the row
            // expects a good answer before init clears any faults.
            _server.injectFault(QJsonObject{{"path", "/api/info"}, {"status", 500}});
            QCoro::waitFor(_ui->app().serverStatusCubit().getServerInfo());
            QCOMPARE(_ui->app().serverStatusCubit().kindName(), QStringLiteral("ServerStatusError"));
        }
        // The old items need a few frames to disappear. The checks below do not retry, so they
        // would otherwise still find them.
        _ui->waitFrames();
        QVERIFY(!_ui->item(QStringLiteral("requestsAnnouncement")));
        QVERIFY(!_ui->item(QStringLiteral("categorySelector")));
        QVERIFY(_ui->item(QStringLiteral("requestCategoryLabel")));
        // A request can still be sent, in the category chosen so far.
        typeMessage({QStringLiteral("Anything by The Testers")});
        QVERIFY(submit()->isEnabled());
        _ui->click(submit());
        // Whatever the server makes of it, the outcome is shown.
        QTRY_VERIFY(dialogShown());
        // The kind of outcome is left open; what counts is that the category selected earlier is
        // sent even though no selector is visible.
        QCOMPARE(lastMailBody().value(QStringLiteral("category")).toString(), QStringLiteral("song_only"));
        closeDialog();
        serveInfo(_seedInfo);
        // The page must recover without being reopened once the info is back, which also leaves it
        // ready for the next row.
        QTRY_VERIFY(_ui->item(QStringLiteral("requestsAnnouncement")));
        QTRY_VERIFY(_ui->item(QStringLiteral("categorySelector")));
    }

    void blankMessagesKeepTheButtonDisabled_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QStringList{QString()} << false;
        QTest::newRow("blanks") << QStringList{QStringLiteral("   ")} << false;
        // Typed with Enter between the lines this becomes "\n \n", so line breaks must count as
        // blank just like spaces.
        QTest::newRow("empty lines") << QStringList{QString(), QStringLiteral(" "), QString()} << false;
        QTest::newRow("one letter") << QStringList{QStringLiteral(" x ")} << true;
    }

    void blankMessagesKeepTheButtonDisabled() {
        QFETCH(QStringList, lines);
        QFETCH(bool, enabled);
        typeMessage(lines);
        // Proves that the blanks really arrived in the field. Otherwise a disabled button could
        // simply mean that nothing was typed.
        QCOMPARE(text(field()), lines.join(QLatin1Char('\n')));
        QCOMPARE(submit()->isEnabled(), enabled);
        // Created after the typing and before the click, so it counts just the state changes that
        // the attempts to submit cause.
        QSignalSpy changes(&requests(), &RequestsCubit::stateChanged);
        if (!enabled) {
            // Neither a click nor Ctrl+Enter sends a blank message.
            _ui->click(submit());
            QTest::keyClick(&_ui->view(), Qt::Key_Return, Qt::ControlModifier);
            // There is no event to wait for when nothing should happen, so a few frames give a
            // wrongly started request time to show itself.
            _ui->waitFrames(3);
            QCOMPARE(changes.count(), 0);
            QCOMPARE(_server.requestCount(QStringLiteral("/api/mails")), 0);
            QVERIFY(!dialogShown());
        } else {
            _ui->click(submit());
            QTRY_COMPARE(requests().kindName(), QStringLiteral("RequestsSuccess"));
            closeDialog();
            QCOMPARE(_server.mails().size(), 1);
        }
        // Leaves the field empty for the next row, as the blank rows are not cleared by a
        // submission.
        typeMessage({QString()});
    }

    void submittingThenSuccess() {
        // Enter starts a new line; the text is sent exactly as typed, blanks around it included.
        const QStringList lines{QStringLiteral("  Please add"), QStringLiteral("Blue Hour by The Testers ")};
        typeMessage(lines);
        const QString typed = lines.join(QLatin1Char('\n'));
        QCOMPARE(text(field()), typed);
        QVERIFY(submit()->isEnabled());
        // Holds back one answer for 1.5 seconds, long enough to observe the submitting state and
        // take its picture, yet well within the five seconds the QTRY macros wait by default.
        _server.injectFault(QJsonObject{{"path", "/api/mails"}, {"delayMs", 1500}, {"times", 1}});

        _ui->click(submit());
        QTRY_COMPARE(requests().kindName(), QStringLiteral("RequestsSubmitting"));
        QVERIFY(_ui->item(QStringLiteral("requestSubmitSpinner")));
        // The spinner takes the place of the label, so the button is there with an empty text and
        // is not reported as "<missing>".
        QCOMPARE(text(submit()), QString());
        QVERIFY(!submit()->isEnabled());
        _ui->screenshot(QStringLiteral("requests-submitting.png"));

        QTRY_COMPARE(requests().kindName(), QStringLiteral("RequestsSuccess"));
        QTRY_VERIFY(dialogShown());
        QCOMPARE(_ui->property(QStringLiteral("requestOutcomeDialog"), "title").toString(),
                 QStringLiteral("Request Submitted"));
        QCOMPARE(text(_ui->item(QStringLiteral("requestOutcomeMessage"))),
                 QStringLiteral("Your request has been submitted successfully."));
        // Success empties the field, and that in turn disables the button below although the
        // request is over.
        QCOMPARE(text(field()), QString());
        QVERIFY(!_ui->item(QStringLiteral("requestSubmitSpinner")));
        QCOMPARE(text(submit()), QStringLiteral("Submit a Request"));
        QVERIFY(!submit()->isEnabled());
        const QJsonArray mails = _server.mails();
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0].toObject().value(QStringLiteral("message")).toString(), typed);
        QCOMPARE(mails[0].toObject().value(QStringLiteral("category")).toString(),
                 QStringLiteral("song_only"));
        _ui->screenshot(QStringLiteral("requests-success.png"));

        // Enter on the focused OK closes it; showing the page again does not bring it back.
        QTRY_VERIFY(_ui->item(QStringLiteral("requestOutcomeOk"))->hasActiveFocus());
        _ui->key(Qt::Key_Return);
        QTRY_VERIFY(!dialogShown());
        _ui->click(QStringLiteral("navDestination1"));
        QTRY_COMPARE(_ui->router().currentBranch(), 1);
        showRequests();
        // Gives the dialog time to reopen, since a check made at once could pass too early.
        _ui->waitFrames(3);
        QVERIFY(!dialogShown());
    }

    void categoriesAreSentAsTheServerNamesThem() {
        serveInfo(QJsonObject{{"request_mail_announcement", announcement},
                              {"request_mail_categories", QJsonArray{"new_album", "single_song_request"}}});
        QTRY_VERIFY(segment(QStringLiteral("new_album")));
        QCOMPARE(text(segment(QStringLiteral("new_album"))), QStringLiteral("new album"));
        QCOMPARE(text(segment(QStringLiteral("single_song_request"))), QStringLiteral("single song request"));
        // Untouched, nothing is selected and the request still carries "song_only", which this
        // server refuses.
        QVERIFY(!segment(QStringLiteral("new_album"))->property("checked").toBool());
        // The selection is not moved to one of the new categories when the list changes; the
        // earlier choice stays in force until the user picks another.
        QVERIFY(!segment(QStringLiteral("single_song_request"))->property("checked").toBool());
        _ui->screenshot(QStringLiteral("requests-other-categories.png"));
        typeMessage({QStringLiteral("Green Fields, please")});
        field()->forceActiveFocus();
        // Submits from the keyboard with focus in the field, the counterpart of the blank rows,
        // where the same keys must do nothing.
        QTest::keyClick(&_ui->view(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(requests().kindName(), QStringLiteral("RequestsFailure"));
        QCOMPARE(lastMailBody().value(QStringLiteral("category")).toString(), QStringLiteral("song_only"));
        closeDialog();

        // The keyboard reaches a segment and Right selects the next one.
        QQuickItem *first = segment(QStringLiteral("new_album"));
        // Tab is pressed until the segment has focus. The limit of 20 turns an unreachable segment
        // into a failed check instead of an endless loop.
        for (int i = 0; i < 20 && !first->hasActiveFocus(); ++i)
            _ui->key(Qt::Key_Tab);
        QVERIFY(first->hasActiveFocus());
        // Qt Quick sets visualFocus when focus came from the keyboard, so this would not hold
        // after a mouse click.
        QVERIFY(first->property("visualFocus").toBool());
        _ui->key(Qt::Key_Return);
        QTRY_VERIFY(first->property("checked").toBool());
        _ui->screenshot(QStringLiteral("requests-segment-focus.png"));
        // One press has to move both the focus and the selection, as in a group of radio buttons.
        _ui->key(Qt::Key_Right);
        QTRY_VERIFY(segment(QStringLiteral("single_song_request"))->property("checked").toBool());
        QVERIFY(!first->property("checked").toBool());
        QVERIFY(segment(QStringLiteral("single_song_request"))->hasActiveFocus());

        // Going back to the first segment with the mouse makes the category that is sent differ
        // from the one the keyboard selected last.
        _ui->click(segment(QStringLiteral("new_album")));
        QTRY_VERIFY(segment(QStringLiteral("new_album"))->property("checked").toBool());
        // The message is not typed again: the refused request left "Green Fields, please" in the
        // field, and that text is expected in the mail below.
        _ui->click(submit());
        QTRY_COMPARE(requests().kindName(), QStringLiteral("RequestsSuccess"));
        const QJsonArray mails = _server.mails();
        // Two requests were sent but one mail is stored, because the refused one must leave
        // nothing behind.
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0].toObject().value(QStringLiteral("category")).toString(),
                 QStringLiteral("new_album"));
        QCOMPARE(mails[0].toObject().value(QStringLiteral("message")).toString(),
                 QStringLiteral("Green Fields, please"));
        closeDialog();
        // This restores the info but not the selection, which moved to "new_album". Tests that
        // need "song_only" to be selected have to run before this one.
        serveInfo(_seedInfo);
    }

    void refusalKeepsTheText() {
        const QString reason = QStringLiteral("Requests are closed this week.");
        // Stays in force for every request until it is set to null at the end, since init leaves
        // the configuration alone.
        _server.setConfig(QJsonObject{{"mailRejection", reason}});
        typeMessage({QStringLiteral("Meadow Song")});
        _ui->click(submit());
        QTRY_COMPARE(requests().kindName(), QStringLiteral("RequestsFailure"));
        QTRY_VERIFY(dialogShown());
        QCOMPARE(_ui->property(QStringLiteral("requestOutcomeDialog"), "title").toString(),
                 QStringLiteral("Submission Failed"));
        QCOMPARE(text(_ui->item(QStringLiteral("requestOutcomeMessage"))), requests().message());
        // The reason must be part of the message but need not be all of it, so contains() is used;
        // the dialog itself must show the message unchanged.
        QVERIFY2(requests().message().contains(reason), qPrintable(requests().message()));
        QCOMPARE(text(field()), QStringLiteral("Meadow Song"));
        QVERIFY(submit()->isEnabled());
        _ui->screenshot(QStringLiteral("requests-failure.png"));
        closeDialog();
        // The same failure again is a new outcome: its dialog opens again.
        _ui->click(submit());
        // closeDialog waited until the first dialog was gone, so a visible one here was opened by
        // the second refusal.
        QTRY_VERIFY(dialogShown());
        closeDialog();
        _server.setConfig(QJsonObject{{"mailRejection", QJsonValue::Null}});
    }

    void messageFieldShowsAtMostFiveLines() {
        // This is the visible frame around the field. The field inside grows with its text, while
        // the frame stops growing after five lines and scrolls.
        QQuickItem *box = _ui->item(QStringLiteral("requestMessageScroll"));
        typeMessage({QStringLiteral("one")});
        const qreal oneLine = box->height();
        typeMessage({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                     QStringLiteral("5")});
        _ui->waitFrames();
        // The limit is measured from five real lines and not worked out from a font size, so the
        // test holds for any font.
        const qreal fiveLines = box->height();
        QVERIFY(fiveLines > oneLine);
        typeMessage({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                     QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
        _ui->waitFrames();
        QCOMPARE(box->height(), fiveLines);
        // With eight lines the field is taller than its frame, which shows that the extra lines
        // are kept and can be scrolled to rather than cut off.
        QVERIFY(field()->height() > box->height());
        _ui->screenshot(QStringLiteral("requests-long-message.png"));
        typeMessage({QString()});
    }

    void windowSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(720, 560);
        QTest::newRow("large") << QSize(1920, 1080);
    }

    void windowSizes() {
        QFETCH(QSize, size);
        _ui->view().resize(size);
        typeMessage({QStringLiteral("Something from Violet Web")});
        // Resizing moves the form, so it has to come to rest before texts are checked for
        // truncation and the picture is taken.
        _ui->settle(submit());
        QCOMPARE(UiApp::truncatedTexts(_ui->item(QStringLiteral("requestsScreen"))), QStringList());
        _ui->screenshot(QStringLiteral("requests-%1x%2.png").arg(size.width()).arg(size.height()));
        typeMessage({QString()});

        // More categories than the row has room for: the keyboard scrolls the last one into view.
        QJsonArray many;
        for (int i = 1; i <= 9; ++i)
            many.append(QStringLiteral("category_number_%1").arg(i));
        serveInfo(QJsonObject{{"request_mail_categories", many}});
        QQuickItem *last = nullptr;
        // The assignment sits inside the check so that the lookup is repeated on each retry; once
        // it passes, last points to the ninth segment.
        QTRY_VERIFY((last = segment(QStringLiteral("category_number_9"))));
        QQuickItem *row = _ui->item(QStringLiteral("categoryScroll"));
        // The form is never wider than 720, which nine such segments exceed.
        QTRY_VERIFY(row->property("contentWidth").toReal() > row->width());
        // Up to 30 presses, more than in the shorter list above, as there may be more stops on the
        // way to the last segment.
        for (int i = 0; i < 30 && !last->hasActiveFocus(); ++i)
            _ui->key(Qt::Key_Tab);
        QVERIFY(last->hasActiveFocus());
        _ui->waitFrames();
        // Converts the segment's rectangle into the row's coordinates, where 0 is the left visible
        // edge and the row's width the right one. The half pixel allows for fractional scroll
        // positions: in a row 700 wide, a right edge at 700.3 passes and one at 701 fails.
        const QRectF shown = last->mapRectToItem(row, QRectF(0, 0, last->width(), last->height()));
        QVERIFY2(shown.left() >= 0 && shown.right() <= row->width() + 0.5,
                 qPrintable(QString::number(shown.right())));
        _ui->screenshot(
            QStringLiteral("requests-%1x%2-many-categories.png").arg(size.width()).arg(size.height()));
        // The next row first checks the page as it normally looks, so the nine categories must be
        // gone by then.
        serveInfo(_seedInfo);
    }
};

// The class is declared in this source file and not in a header, so the moc output has to be
// included below for its slots to be found and run.
QTEST_MAIN(TestRequests)
#include "test_requests.moc"
