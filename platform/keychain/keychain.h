#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace orvelle::platform {

// Any failure of the credential store other than a missing entry. The message is readable and
// never contains the secret.
class KeychainException : public std::runtime_error {
public:
    explicit KeychainException(const QString &message)
        : std::runtime_error(message.toStdString())
        , _message(message) {}

    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};

// Secrets in the desktop's credential store (Secret Service: GNOME Keyring, KWallet). Never falls
// back to a plain-text file: without a store every call fails with KeychainException.
class Keychain {
public:
    explicit Keychain(QString service = QStringLiteral("Orvelle"));

    [[nodiscard]] const QString &service() const { return _service; }

    // Absent: std::nullopt.
    QCoro::Task<std::optional<QString>> read(const QString &key) const;
    // Creates or replaces.
    QCoro::Task<void> write(const QString &key, const QString &secret) const;
    // An absent entry is not an error.
    QCoro::Task<void> remove(const QString &key) const;

private:
    QString _service;
};

} // namespace orvelle::platform
