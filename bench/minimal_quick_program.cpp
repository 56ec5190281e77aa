// The minimal Qt Quick program the start-up bench compares against: one window, one
// text. It links Qt Quick and nothing else, so it loads no more libraries than such a program must.
// With ORVELLE_BENCH_FRAMES set it writes "orvelle-frame <CLOCK_MONOTONIC ns> 1" to stderr per frame.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window {
    width: 1120; height: 780; visible: true; color: "#121214"
    Text { anchors.centerIn: parent; text: "Orvelle"; color: "white"; font.pixelSize: 24 }
})");
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    if (qEnvironmentVariableIsSet("ORVELLE_BENCH_FRAMES"))
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [] {
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::fprintf(stderr, "orvelle-frame %lld 1\n",
                             static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
            },
            Qt::DirectConnection);
    return app.exec();
}
