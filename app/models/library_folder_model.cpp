/*
 * Shows one folder of the playlist tree as a flat list of rows. A tree change, a new folder id, a
 * new exclusion or a reactivation all end in refresh(), which reads the tree only when the model
 * is active, marked stale and has a source in the Loaded state. The rows it builds go to
 * setRows(), which turns the difference from the shown rows into the signals a view needs. A
 * setter that alters what is shown must set _stale before it calls refresh(), or the call returns
 * without reading.
 */
#include "app/models/library_folder_model.h"

#include "app/service/api/playlists/playlists_cubit.h"

namespace orvelle {

LibraryFolderModel::LibraryFolderModel(QObject *parent)
    : QAbstractListModel(parent) {
    setSource(PlaylistsCubit::create(nullptr, nullptr));
}

void LibraryFolderModel::setSource(PlaylistsCubit *source) {
    if (_source == source)
        return;
    // Drops every connection from the old source to this model, so that only the new one can mark
    // the rows stale.
    if (_source)
        disconnect(_source, nullptr, this, nullptr);
    _source = source;
    if (_source)
        connect(_source, &StateHolderBase::stateChanged, this, [this] {
            // Set even while inactive: refresh() then returns early, and the flag makes the next
            // activation read the tree.
            _stale = true;
            refresh();
        });
    _stale = true;
    refresh();
}

void LibraryFolderModel::setFolderId(const QString &folderId) {
    if (_folderId == folderId)
        return;
    _folderId = folderId;
    _stale = true;
    refresh();
    Q_EMIT folderIdChanged();
}

void LibraryFolderModel::setExcludedFolderId(const QString &folderId) {
    if (_excludedFolderId == folderId)
        return;
    _excludedFolderId = folderId;
    _stale = true;
    refresh();
    Q_EMIT excludedFolderIdChanged();
}

void LibraryFolderModel::setActive(bool active) {
    if (_active == active)
        return;
    _active = active;
    // When deactivating, this returns at once; when activating, it reads the tree only if
    // something went stale meanwhile.
    refresh();
    Q_EMIT activeChanged();
}

const PlaylistFolder *LibraryFolderModel::findFolder(const PlaylistFolder &node, const QString &id) {
    if (node.id == id)
        return &node;
    for (const PlaylistFolder &child : node.folders) {
        if (const PlaylistFolder *found = findFolder(child, id))
            return found;
    }
    return nullptr;
}

void LibraryFolderModel::refresh() {
    if (!_active || !_stale || !_source)
        return;
    const auto state = _source->state();
    if (state->kind() != PlaylistsState::Kind::Loaded)
        return;
    // Cleared only past the checks above, so a change that comes while inactive or before the tree
    // is loaded is still read later.
    _stale = false;
    const auto &root = state->rootFolder();
    // No root, or an id that is not in the tree, gives null: the rows are emptied and found turns
    // false. An empty folder also gives no rows, but found is true.
    const PlaylistFolder *folder = !root                 ? nullptr
                                   : _folderId.isEmpty() ? &*root
                                                         : findFolder(*root, _folderId);
    std::vector<Row> rows;
    if (folder) {
        rows.reserve(size_t(folder->folders.size() + folder->playlists.size()));
        for (const PlaylistFolder &f : folder->folders) {
            // What lies inside the excluded folder is reached only through it.
            if (_excludedFolderId.isEmpty() || f.id != _excludedFolderId)
                rows.push_back({f.id, f.name, true});
        }
        for (const Playlist &p : folder->playlists)
            rows.push_back({p.id, p.name, false});
    }
    setRows(std::move(rows), folder != nullptr);
}

void LibraryFolderModel::setRows(std::vector<Row> rows, bool found) {
    // Rows that stay are updated in place and only the tail is added or removed: delegates are kept
    // and the view does not jump back to the top.
    const int before = int(_rows.size());
    const int after = int(rows.size());
    const int common = std::min(before, after);
    int firstChanged = -1, lastChanged = -1;
    for (int i = 0; i < common; ++i) {
        // Must run before the moves below empty the new rows. One range spans the first to the
        // last difference: changes at rows 1 and 4 give a single signal for 1 to 4.
        if (!(_rows[size_t(i)] == rows[size_t(i)])) {
            if (firstChanged < 0)
                firstChanged = i;
            lastChanged = i;
        }
    }
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        _rows.resize(size_t(after));
        endRemoveRows();
    }
    for (int i = 0; i < common; ++i)
        _rows[size_t(i)] = std::move(rows[size_t(i)]);
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged));
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        for (int i = before; i < after; ++i)
            _rows.push_back(std::move(rows[size_t(i)]));
        endInsertRows();
    }
    _found = found;
    Q_EMIT rowsUpdated();
}

int LibraryFolderModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant LibraryFolderModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(_rows.size()))
        return {};
    const Row &row = _rows[size_t(index.row())];
    switch (role) {
    case ItemIdRole:
        return row.id;
    case NameRole:
    case Qt::DisplayRole:
        return row.name;
    case IsFolderRole:
        return row.isFolder;
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryFolderModel::roleNames() const {
    return {{ItemIdRole, "itemId"}, {NameRole, "name"}, {IsFolderRole, "isFolder"}};
}

} // namespace orvelle
