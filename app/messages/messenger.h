#pragma once

#include "app/util/qml_singleton.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// Short messages for the person at the screen, shown one at a time at the bottom of the window.
class Messenger : public QObject, public QmlSingleton<Messenger> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The newest message, for whoever needs to read what was said last.
    Q_PROPERTY(QString lastMessage READ lastMessage NOTIFY snackBarRequested)

public:
    static constexpr int DefaultDurationMs = 4000;

    explicit Messenger(QObject *parent)
        : QObject(parent) {}

    [[nodiscard]] QString lastMessage() const { return _lastMessage; }

    Q_INVOKABLE void showSnackBar(const QString &text, int durationMs = DefaultDurationMs) {
        _lastMessage = text;
        Q_EMIT snackBarRequested(text, durationMs);
    }

Q_SIGNALS:
    void snackBarRequested(const QString &text, int durationMs);

private:
    QString _lastMessage;
};

} // namespace orvelle
