// Whether the machine alone shows that OpenGL could only rasterize on the CPU, before any driver is
// loaded to ask it.
#include "platform/graphics/software_opengl.h"

#include <QGuiApplication>
#include <QTest>

using orvelle::platform::GraphicsFacts;
using orvelle::platform::onlySoftwareOpenGl;

// Runs onlySoftwareOpenGl over hand-made GraphicsFacts, then checks that currentGraphicsFacts
// fills the same struct from two environment variables and the device files. Because the decision
// takes its facts as an argument, the table needs neither a card nor an X server. The environment
// test changes process-wide variables as it goes, so the order of its steps matters. The optional
// is registered as a metatype so that it can be a test column.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestSoftwareOpenGl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decidesFromTheFacts_data() {
        QTest::addColumn<QString>("alwaysSoftware");
        QTest::addColumn<bool>("alwaysIndirect");
        QTest::addColumn<bool>("gpuDevices");
        QTest::addColumn<std::optional<bool>>("direct");
        QTest::addColumn<bool>("software");

        // An empty optional stands for a display that gives no answer, as when the program is not
        // on X.
        const std::optional<bool> unknown, offered = true, notOffered = false;
        QTest::newRow("card, X with direct rendering") << QString() << false << true << offered << false;
        QTest::newRow("card, not on X") << QString() << false << true << unknown << false;
        // A card is no help when the display refuses direct rendering.
        QTest::newRow("card, X without direct rendering (Xvfb)")
            << QString() << false << true << notOffered << true;
        QTest::newRow("no card, X with direct rendering") << QString() << false << false << offered << true;
        QTest::newRow("no card, not on X") << QString() << false << false << unknown << true;
        // With indirect rendering the X server does the drawing, so missing local devices prove
        // nothing.
        QTest::newRow("no card, rendered by the X server")
            << QString() << true << false << notOffered << false;
        QTest::newRow("software asked, card") << QStringLiteral("1") << false << true << offered << true;
        QTest::newRow("software asked as true") << QStringLiteral("TRUE") << false << true << offered << true;
        QTest::newRow("software asked as y") << QStringLiteral("y") << false << true << unknown << true;
        // The request for software outranks indirect rendering.
        QTest::newRow("software asked, indirect too")
            << QStringLiteral("yes") << true << true << offered << true;
        // A value that is set but says no must not count as a request.
        QTest::newRow("software refused") << QStringLiteral("0") << false << true << offered << false;
        QTest::newRow("software word Mesa does not read")
            << QStringLiteral("on") << false << true << offered << false;
    }

    void decidesFromTheFacts() {
        QFETCH(QString, alwaysSoftware);
        QFETCH(bool, alwaysIndirect);
        QFETCH(bool, gpuDevices);
        QFETCH(std::optional<bool>, direct);
        QFETCH(bool, software);
        // The order must match the struct's fields: the two neighbouring bools could be swapped
        // without a compile error.
        const GraphicsFacts facts{alwaysSoftware, alwaysIndirect, gpuDevices, direct};
        QCOMPARE(onlySoftwareOpenGl(facts), software);
    }

    void readsTheEnvironmentAndTheDevices() {
        qputenv("LIBGL_ALWAYS_SOFTWARE", "true");
        // Cleared so that a value inherited from the shell cannot affect the result.
        qunsetenv("LIBGL_ALWAYS_INDIRECT");
        auto facts = orvelle::platform::currentGraphicsFacts();
        QCOMPARE(facts.alwaysSoftware, QStringLiteral("true"));
        QVERIFY(!facts.alwaysIndirect);
        // The request must be enough by itself, whatever devices the test machine has.
        QVERIFY(onlySoftwareOpenGl(facts));

        qunsetenv("LIBGL_ALWAYS_SOFTWARE");
        qputenv("LIBGL_ALWAYS_INDIRECT", "1");
        facts = orvelle::platform::currentGraphicsFacts();
        QVERIFY(facts.alwaysSoftware.isEmpty());
        QVERIFY(facts.alwaysIndirect);
        qunsetenv("LIBGL_ALWAYS_INDIRECT");

        // The expected value is taken from the running machine, so the test passes with or without
        // a card.
        const bool cards = QFileInfo::exists(QStringLiteral("/dev/dri")) ||
                           QFileInfo::exists(QStringLiteral("/dev/nvidiactl")) ||
                           QFileInfo::exists(QStringLiteral("/dev/nvidia0"));
        QCOMPARE(facts.gpuDevices, cards);
        // The offscreen platform is not X.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QVERIFY(!facts.displayOffersDirectRendering.has_value());
    }
};

// The application object this creates is what gives platformName its answer.
QTEST_MAIN(TestSoftwareOpenGl)
#include "test_software_opengl.moc"
