#pragma once

// An X server of a test's own: Xvfb on the first free display, stopped with this object.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>

namespace orvelle::test {

class XServer {
public:
    // Tries the displays from `first` on: the first number without a lock file whose server comes
    // up, with one screen of `size` pixels. display() stays empty when none did.
    XServer(const QString &xvfb, int first, const QString &size = QStringLiteral("1280x1024")) {
        for (int n = first, tries = 0; tries < 20; ++n, ++tries) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            _server.start(xvfb,
                          {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                           size + QStringLiteral("x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!_server.waitForStarted())
                return;
            for (int i = 0; i < 100 && _server.state() == QProcess::Running && !QFile::exists(socket); ++i)
                QTest::qWait(50);
            if (_server.state() == QProcess::Running && QFile::exists(socket)) {
                _display = QStringLiteral(":%1").arg(n);
                return;
            }
            _server.kill();
            _server.waitForFinished(1000);
        }
    }

    ~XServer() {
        if (_server.state() != QProcess::NotRunning) {
            _server.terminate();
            _server.waitForFinished(5000);
        }
    }

    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    [[nodiscard]] const QString &display() const { return _display; }

private:
    QProcess _server;
    QString _display;
};

} // namespace orvelle::test
