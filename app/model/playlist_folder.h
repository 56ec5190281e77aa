#pragma once

#include "app/model/playlist.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

namespace orvelle {

// One node of the library tree; the root of the tree is a folder too.
struct PlaylistFolder {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QList<orvelle::PlaylistFolder> folders MEMBER folders CONSTANT)
    Q_PROPERTY(QList<orvelle::Playlist> playlists MEMBER playlists CONSTANT)

public:
    QString id;
    QString name;
    QList<PlaylistFolder> folders;
    QList<Playlist> playlists;

    // Far deeper than any real library, far shallower than the stack allows.
    static constexpr int maxDepth = 512;

    static PlaylistFolder fromJson(const QJsonObject &json);
};

// Outside the struct: Qt's check for a comparable element type needs the type complete.
bool operator==(const PlaylistFolder &a, const PlaylistFolder &b);

} // namespace orvelle

Q_DECLARE_METATYPE(orvelle::PlaylistFolder)
