#pragma once

// A PulseAudio server a test starts and kills at will, away from the session's own server.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

namespace orvelle::test {

// A PulseAudio server of our own with one null sink, startable at a chosen default rate.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString &dir)
        : _dir(dir)
        , _socket(QDir(dir).filePath(QStringLiteral("native"))) {}

    ~PrivateSoundServer() { stop(); }

    [[nodiscard]] QString address() const { return QStringLiteral("unix:") + _socket; }

    bool start(int rate) {
        QDir(_dir).mkpath(QStringLiteral("run"));
        if (!write(QStringLiteral("server.pa"),
                   "load-module module-native-protocol-unix socket=" + _socket.toUtf8() +
                       " auth-anonymous=1\n"
                       "load-module module-null-sink sink_name=private_null\n"
                       "set-default-sink private_null\n") ||
            !write(QStringLiteral("daemon.conf"), "default-sample-rate = " + QByteArray::number(rate) + "\n"))
            return false;
        QFile::remove(_socket); // a killed server leaves its socket behind
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_CONFIG"), QDir(_dir).filePath(QStringLiteral("daemon.conf")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(_dir).filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("HOME"), _dir);
        // Off the session bus: the session's own server already holds PulseAudio's bus name.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("-F"),
                        QDir(_dir).filePath(QStringLiteral("server.pa")), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--system=false"), QStringLiteral("--log-level=error")});
        if (!_process.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([this] { return pactl({QStringLiteral("info")}).contains("private_null"); },
                               15000);
    }

    void stop() {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.kill();
        _process.waitForFinished(10000);
    }

    // What `pactl` prints for the arguments against this server; empty when it failed.
    [[nodiscard]] QByteArray pactl(const QStringList &args) const {
        QProcess process;
        process.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address()} + args);
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return {};
        return process.readAllStandardOutput();
    }

private:
    bool write(const QString &name, const QByteArray &text) const {
        QFile file(QDir(_dir).filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

    QString _dir;
    QString _socket;
    QProcess _process;
};

} // namespace orvelle::test
