#pragma once

#include "app/service/api/playlists/playlists_cubit.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace orvelle {

// The rows of one folder of the library tree for a list view: its folders, then its playlists,
// each in the server's order. Follows the tree only while `active`, so pages that are not shown
// do no work on a reload; a new tree updates rows in place, so the list keeps its position.
class LibraryFolderModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // "" for the root folder.
    Q_PROPERTY(QString folderId READ folderId WRITE setFolderId NOTIFY folderIdChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    // A folder left out of the rows (with all it holds): the one a folder picker moves.
    Q_PROPERTY(QString excludedFolderId READ excludedFolderId WRITE setExcludedFolderId NOTIFY
                   excludedFolderIdChanged)
    // Whether the last loaded tree held the folder.
    Q_PROPERTY(bool found READ isFound NOTIFY rowsUpdated)
    Q_PROPERTY(int count READ count NOTIFY rowsUpdated)

public:
    enum Role { ItemIdRole = Qt::UserRole + 1, NameRole, IsFolderRole };
    Q_ENUM(Role)

    explicit LibraryFolderModel(QObject *parent = nullptr);

    // The tree holder QML's PlaylistsCubit is; another one for tests.
    void setSource(PlaylistsCubit *source);
    [[nodiscard]] QString folderId() const { return _folderId; }
    void setFolderId(const QString &folderId);
    [[nodiscard]] bool isActive() const { return _active; }
    void setActive(bool active);
    [[nodiscard]] QString excludedFolderId() const { return _excludedFolderId; }
    void setExcludedFolderId(const QString &folderId);
    [[nodiscard]] bool isFound() const { return _found; }
    [[nodiscard]] int count() const { return int(_rows.size()); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Depth first, parents before children, children in order; ids compared as exact strings.
    [[nodiscard]] static const PlaylistFolder *findFolder(const PlaylistFolder &node, const QString &id);

Q_SIGNALS:
    void folderIdChanged();
    void activeChanged();
    void excludedFolderIdChanged();
    void rowsUpdated();

private:
    struct Row {
        QString id;
        QString name;
        bool isFolder = false;
        bool operator==(const Row &) const = default;
    };

    // Reads the folder from a loaded tree; any other state keeps the rows shown last.
    void refresh();
    void setRows(std::vector<Row> rows, bool found);

    QPointer<PlaylistsCubit> _source;
    QString _folderId;
    QString _excludedFolderId;
    bool _active = true;
    // A tree arrived while inactive: read it once active again.
    bool _stale = true;
    bool _found = false;
    std::vector<Row> _rows;
};

} // namespace orvelle
