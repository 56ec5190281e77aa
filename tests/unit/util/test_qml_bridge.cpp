// Answers to QML go only to an item that still exists: the item that asks is the context object of
// the answer, as with a connection's context, and an answer for an item that is gone is dropped.

#include "app/util/qml_bridge.h"

#include <QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>
#include <optional>

using namespace orvelle;

namespace {

// A holder whose operation ends when the test says so, failing with a reason or not.
class GatedHolder : public StateHolderBase {
    Q_OBJECT

public:
    using StateHolderBase::StateHolderBase;

    // QCoro tasks start at once, so answer() is already waiting for the signal when startFromQml
    // receives it. The same holds for requestNothing.
    Q_INVOKABLE void requestAnswer(QObject *context, const QJSValue &done) {
        startFromQml(this, context, answer(), done);
    }
    Q_INVOKABLE void requestNothing(QObject *context, const QJSValue &done) {
        startFromQml(this, context, nothing(), done);
    }

    // Ends both kinds of operation together, since they wait for the same signal. It has to come
    // after the requests, because an emission that nobody awaits is lost.
    void finish(const QString &reason) { Q_EMIT finished(reason); }

Q_SIGNALS:
    void finished(const QString &reason);

private:
    // An empty reason stands for success and becomes nullopt, which the page's callback sees as
    // null and records as "ok".
    QCoro::Task<std::optional<QString>> answer() {
        const auto reason = co_await qCoro(this, &GatedHolder::finished);
        co_return reason.isEmpty() ? std::nullopt : std::optional<QString>(reason);
    }
    // The reason is dropped here, so the callback gets "done" even in the row where the other
    // operation fails.
    QCoro::Task<void> nothing() { co_await qCoro(this, &GatedHolder::finished); }
};

// Where the callbacks of the page below write, so that what they did outlives the page.
class Recorder : public QObject {
    Q_OBJECT

public:
    QStringList calls;
    Q_INVOKABLE void record(const QString &what) { calls.append(what); }
};

// A page that asks for both kinds of operation; the callbacks touch the page, as screens' do.
const QByteArray page = R"(
import QtQuick
Item {
    id: root
    required property QtObject holder
    required property QtObject recorder
    property int answered: 0
    function ask(withItem) {
        const context = withItem ? root : null;
        // Kept apart from the page, so that a call that should not come is seen even after it.
        const recorder = root.recorder;
        root.holder.requestAnswer(context, reason => {
            recorder.record(reason === null ? "ok" : reason);
            root.answered += 1;
        });
        root.holder.requestNothing(context, () => {
            recorder.record("done");
            root.answered += 1;
        });
    }
    function leave() { root.destroy(); }
}
)";

} // namespace

class TestQmlBridge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where calls are expected, the answer comes before "done" because the page asks in that
    // order. The last four rows expect silence: the item is gone, the holder is closed, or no item
    // was named.
    void answerReachesOnlyAnItemThatLives_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("item lives, success") << "lives"
                                             << "" << QStringList{"ok", "done"};
        QTest::newRow("item lives, failure")
            << "lives"
            << "Connection refused" << QStringList{"Connection refused", "done"};
        QTest::newRow("item deleted first") << "deleted"
                                            << "" << QStringList{};
        QTest::newRow("item destroyed from QML first") << "destroyed"
                                                       << "" << QStringList{};
        QTest::newRow("holder closed first") << "closed"
                                             << "" << QStringList{};
        QTest::newRow("no item given") << "no item"
                                       << "" << QStringList{};
    }

    void answerReachesOnlyAnItemThatLives() {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QFETCH(QStringList, calls);

        QQmlEngine engine;
        GatedHolder holder;
        Recorder recorder;
        QQmlComponent component(&engine);
        component.setData(page, QUrl(QStringLiteral("qrc:/TestPage.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The QPointer turns null however the item dies, which lets the test watch a deletion by
        // QML as well as its own.
        QPointer<QObject> item(component.createWithInitialProperties(
            {{QStringLiteral("holder"), QVariant::fromValue<QObject *>(&holder)},
             {QStringLiteral("recorder"), QVariant::fromValue<QObject *>(&recorder)}}));
        QVERIFY(item);
        // The caller owns what the component creates. Being declared last, the item is also
        // destroyed first, before the recorder, holder and engine it uses.
        std::unique_ptr<QObject> owned(item.data());

        if (what == QLatin1String("no item")) {
            // One warning is expected for each of the two requests. Each ignoreMessage covers a
            // single message, and the test fails if an expected one does not arrive.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("without the item that asked")));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("without the item that asked")));
        }
        QMetaObject::invokeMethod(item, "ask", Q_ARG(QVariant, QVariant(what != QLatin1String("no item"))));

        if (what == QLatin1String("deleted")) {
            owned.reset();
        } else if (what == QLatin1String("destroyed")) {
            // QML owns its end from here.
            QQmlEngine::setObjectOwnership(owned.release(), QQmlEngine::JavaScriptOwnership);
            QMetaObject::invokeMethod(item, "leave");
            QTRY_VERIFY(!item);
        } else if (what == QLatin1String("closed")) {
            holder.close();
        }
        holder.finish(reason);
        // Lets queued calls run, so that an empty list means that no callback came, not that it
        // was still on its way.
        QCoreApplication::processEvents();
        QCOMPARE(recorder.calls, calls);
        // Where the item survives, its own count must agree with the recorder: 2 in the "lives"
        // rows and 0 for "closed" and "no item".
        if (item)
            QCOMPARE(item->property("answered").toInt(), int(calls.size()));
    }
};

// The page is a Qt Quick item, so the test runs with a GUI application.
QTEST_MAIN(TestQmlBridge)
#include "test_qml_bridge.moc"
