/*
 * A value type for one playlist with its songs, read from a JSON object and shown to QML as a
 * gadget whose properties cannot be written.
 */
#pragma once

#include "app/model/song.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace orvelle {

struct Playlist {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString playlistFolderId READ playlistFolderIdText CONSTANT)
    Q_PROPERTY(QList<orvelle::Song> songs MEMBER songs CONSTANT)

public:
    QString id;
    QString name;
    // An absent id and an empty one are unequal for operator==, although playlistFolderIdText
    // gives QML "" for both.
    std::optional<QString> playlistFolderId;
    QList<Song> songs;

    // QML has no optional: an absent folder id shows as "".
    [[nodiscard]] QString playlistFolderIdText() const { return playlistFolderId.value_or(QString()); }

    static Playlist fromJson(const QJsonObject &json);
    friend bool operator==(const Playlist &, const Playlist &) = default;
};

} // namespace orvelle

Q_DECLARE_METATYPE(orvelle::Playlist)
