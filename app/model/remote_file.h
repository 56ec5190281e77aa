#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace orvelle {

// One audio file of a song as the server stores it.
struct RemoteFile {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString format MEMBER format CONSTANT)

public:
    QString id;
    QString format;

    static RemoteFile fromJson(const QJsonObject &json);
};

} // namespace orvelle

Q_DECLARE_METATYPE(orvelle::RemoteFile)
