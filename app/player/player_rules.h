#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace orvelle {

// The player's texts and the two songs that get a special record.
class PlayerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PlayerRules(QObject *parent = nullptr)
        : QObject(parent) {}

    // "MM:SS", with the hours in front ("H:MM:SS") when there are any.
    [[nodiscard]] static QString formatDuration(std::chrono::milliseconds duration);
    // The record turns at spin speed.
    [[nodiscard]] static bool isSpinSong(const QString &title);
    // The record's light is amber.
    [[nodiscard]] static bool isGoldSong(const QString &title, const QString &artist);

    Q_INVOKABLE QString formatDurationMs(qint64 ms) const {
        return formatDuration(std::chrono::milliseconds(ms));
    }
    Q_INVOKABLE bool spinFlag(const QString &title) const { return isSpinSong(title); }
    Q_INVOKABLE bool goldFlag(const QString &title, const QString &artist) const {
        return isGoldSong(title, artist);
    }
};

} // namespace orvelle
