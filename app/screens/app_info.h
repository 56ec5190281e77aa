#pragma once

#include <QObject>
#include <QString>

namespace orvelle {

// Constants of the build that screens show.
class AppInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static QString name() { return QStringLiteral("Orvelle"); }
    // The project's version from the build, without the leading "v" that screens add.
    [[nodiscard]] static QString version() { return QStringLiteral(ORVELLE_VERSION); }
};

} // namespace orvelle
