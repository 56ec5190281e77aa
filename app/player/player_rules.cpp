/*
 * Formats a playing time as clock text and picks out special songs by looking for fixed,
 * case-sensitive phrases in the title and artist.
 */
#include "app/player/player_rules.h"

namespace orvelle {

QString PlayerRules::formatDuration(std::chrono::milliseconds duration) {
    // Part seconds are dropped and a negative time counts as 0. 3905999 ms gives 3905 s, which is
    // 1 hour, 5 minutes and 5 seconds, so "1:05:05".
    const qint64 totalSeconds = std::max<qint64>(0, duration.count() / 1000);
    const qint64 hours = totalSeconds / 3600;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const QString minutesSeconds = two(totalSeconds / 60 % 60) + QLatin1Char(':') + two(totalSeconds % 60);
    // Minutes and seconds alone would turn 65 minutes into "05:00".
    if (hours > 0)
        return QString::number(hours) + QLatin1Char(':') + minutesSeconds;
    return minutesSeconds;
}

bool PlayerRules::isSpinSong(const QString &title) {
    return title.contains(QStringLiteral("You Spin Me Round (Like a Record)"), Qt::CaseSensitive);
}

bool PlayerRules::isGoldSong(const QString &title, const QString &artist) {
    return title.contains(QStringLiteral("Money"), Qt::CaseSensitive) &&
           artist.contains(QStringLiteral("Pink Floyd"), Qt::CaseSensitive);
}

} // namespace orvelle
