#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace orvelle {

// The logged-in account. The token never goes into the stored entry: it lives in the keyring.
struct LoggedInUser {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString username MEMBER username CONSTANT)

public:
    QString id;
    QString username;
    QString token;

    // Lenient: a missing or non-text entry becomes "".
    static LoggedInUser fromJson(const QJsonObject &json);
    // Exactly {"id":…,"username":…}, compact.
    [[nodiscard]] QByteArray toJson() const;
};

} // namespace orvelle

Q_DECLARE_METATYPE(orvelle::LoggedInUser)
