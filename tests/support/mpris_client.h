#pragma once

// A desktop client of the program's media session: plain D-Bus on a connection of its own, and
// playerctl as a child process.
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace orvelle::test {

inline const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString mprisRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString mprisPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

struct ProcessResult {
    int exitCode = -1; // -1 when it did not start or did not end normally
    QString out;       // standard output, trimmed
};

// Runs a program to its end while this thread keeps serving its event loop (and so the bus).
QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments);
// playerctl aimed at the program's player.
ProcessResult playerctl(const QStringList &arguments);

// Reads properties, calls methods and records the player's signals, as a desktop client would.
// Calls block only this test, with the event loop running, until the answer is there.
class MprisClient : public QObject {
    Q_OBJECT

public:
    // The player interface's changed properties, a map a signal, and the positions of Seeked.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

    explicit MprisClient(QDBusConnection connection);

    [[nodiscard]] QVariantMap properties(const QString &service,
                                         const QString &interface = mprisPlayerInterface);
    QDBusMessage call(const QString &service, const QString &method, const QVariantList &arguments = {});
    QDBusMessage callRoot(const QString &service, const QString &method);

    // Whether any recorded change set PlaybackStatus to `status`.
    [[nodiscard]] bool sawStatus(const QString &status) const;

private Q_SLOTS:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &);
    void onSeeked(qlonglong position);

private:
    QDBusConnection _connection;
};

} // namespace orvelle::test
