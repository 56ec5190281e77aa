#pragma once

#include "app/util/qml_singleton.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// Constants of the build that screens show.
class AppInfo : public QObject, public QmlSingleton<AppInfo> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    explicit AppInfo(QObject *parent)
        : QObject(parent) {}

    [[nodiscard]] static QString name() { return QStringLiteral("Orvelle"); }
    // The project's version from the build, without the leading "v" that screens add.
    [[nodiscard]] static QString version() { return QStringLiteral(ORVELLE_VERSION); }
};

} // namespace orvelle
