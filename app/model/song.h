#pragma once

#include "app/model/remote_file.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

namespace orvelle {

// One song of the catalogue. The artist is the album's artist: songs carry none of their own.
struct Song {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString artist MEMBER artist CONSTANT)
    Q_PROPERTY(QString album MEMBER album CONSTANT)
    Q_PROPERTY(QString albumId MEMBER albumId CONSTANT)
    Q_PROPERTY(QList<orvelle::RemoteFile> songFiles MEMBER songFiles CONSTANT)

public:
    QString id;
    QString title;
    QString artist;
    QString album;
    QString albumId;
    QList<RemoteFile> songFiles;

    static Song fromJson(const QJsonObject &json);
    friend bool operator==(const Song &, const Song &) = default;
};

} // namespace orvelle

Q_DECLARE_METATYPE(orvelle::Song)
