/*
 * Turns the listings a FileBrowser delivers into list rows and keeps the pane's loading, error and
 * selection state. Opening a folder, going up and refreshing all pass through open, which asks the
 * browser and later swaps the answer in between the model's reset calls. The model holds no rows
 * of its own but reads them from the controller. The selection is kept as a path and its row is
 * looked up on demand. Pointers to entries point into the current listing, so they hold only until
 * the next successful answer replaces it.
 */
#include "files/pane_controller.h"

#include "files/file_transfer.h"
#include "core/format.h"
#include "files/file_panel.h"

QString entrySecondLine(const RemoteEntry& entry)
{
    // A problem wins over the sizes. Those are tested for presence, not value, so an empty file
    // still shows its formatted 0.
    if (entry.problem)
        return *entry.problem;
    if (entry.kind == QLatin1String("drive") && entry.free && entry.size)
        return QStringLiteral("slobodno ") + fmtBytes(*entry.free);
    if (entry.kind == QLatin1String("file") && entry.size)
        return fmtBytes(*entry.size);
    return QString();
}

QString entryIcon(const RemoteEntry& entry)
{
    if (entry.kind == QLatin1String("drive"))
        return QStringLiteral("storage");
    if (entry.kind == QLatin1String("special"))
        return QStringLiteral("folder_special");
    if (entry.kind == QLatin1String("dir"))
        return QStringLiteral("folder");
    return fileIconGlyph(fileIcon(entry.name));
}

// ---- PaneEntriesModel -----------------------------------------------------------

PaneEntriesModel::PaneEntriesModel(PaneController& pane) : QAbstractListModel(&pane), _pane(pane) {}

int PaneEntriesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !_pane.listing())
        return 0;
    return int(_pane.listing()->entries.size());
}

QVariant PaneEntriesModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, which entryAt answers with null, so the lookup may come before
    // the validity test.
    const RemoteEntry* e = _pane.entryAt(index.row());
    if (!index.isValid() || !e)
        return {};
    const bool local = _pane.isLocal();
    switch (role) {
    case NameRole: return e->name;
    case PathRole: return e->path;
    case FolderLikeRole: return e->dir;
    case IconRole: return entryIcon(*e);
    case SecondLineRole: return entrySecondLine(*e);
    // With nothing selected the optional is empty and equals no path, not even an empty one.
    case SelectedRole: return !e->dir && _pane.selectedPath() == e->path;
    case HasActionRole: return !(local && e->dir);
    case ActionIconRole: return local ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back");
    case ActionTipRole:
        if (local)
            return e->dir ? QString() : QStringLiteral("Pošalji na udaljeni");
        return e->dir ? QStringLiteral("Preuzmi folder (ZIP)") : QStringLiteral("Preuzmi");
    case DraggableRole: return !e->dir;
    default: return {};
    }
}

QHash<int, QByteArray> PaneEntriesModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {PathRole, "path"},
        {FolderLikeRole, "folderLike"},
        {IconRole, "icon"},
        {SecondLineRole, "secondLine"},
        {SelectedRole, "selected"},
        {HasActionRole, "hasAction"},
        {ActionIconRole, "actionIcon"},
        {ActionTipRole, "actionTip"},
        {DraggableRole, "draggable"},
    };
}

// ---- PaneController ---------------------------------------------------------------

PaneController::PaneController(std::shared_ptr<FileBrowser> browser, bool isLocal, QObject* parent)
    : QObject(parent), _browser(std::move(browser)), _isLocal(isLocal), _entries(new PaneEntriesModel(*this))
{
    open(QString());
}

const RemoteEntry* PaneController::entryAt(int row) const
{
    if (!_listing || row < 0 || row >= int(_listing->entries.size()))
        return nullptr;
    return &_listing->entries[size_t(row)];
}

const RemoteEntry* PaneController::entryByPath(const QString& path) const
{
    if (!_listing)
        return nullptr;
    for (const RemoteEntry& e : _listing->entries)
        if (e.path == path)
            return &e;
    return nullptr;
}

const RemoteEntry* PaneController::selected() const
{
    return _selectedPath ? entryByPath(*_selectedPath) : nullptr;
}

int PaneController::selectedRow() const
{
    const RemoteEntry* e = selected();
    // The entries lie side by side in the vector and e points into it, so the pointer difference
    // is the row: the third entry gives 2.
    return e ? int(e - _listing->entries.data()) : -1;
}

QString PaneController::pathLine() const
{
    // Also true before the first answer, so the pane has a title while its first listing loads.
    if (isRoot())
        return _isLocal ? QStringLiteral("Ovaj računar") : QStringLiteral("Ovaj računar (udaljeni)");
    return _listing->path;
}

void PaneController::open(const QString& path)
{
    const quint64 request = ++_request;
    // Cleared while the old listing is still in place, so the row that loses its mark can be found
    // and repainted. A refresh drops the selection this way too.
    _setSelectedPath(std::nullopt);
    _opening = path;
    _loading = true;
    _error.reset();
    emit changed();
    _browser->list(path, this, [this, request](Result<RemoteListing> result) {
        if (request != _request)
            return;  // a newer request is under way: its answer counts
        if (result) {
            _entries->beginResetModel();
            _listing = result.take();
            _entries->endResetModel();
            _error.reset();
        } else {
            // The old listing stays: after a failed open the pane still shows the previous folder,
            // and refresh lists that one.
            _error = failureMessage(result.failure());
        }
        _loading = false;
        emit changed();
    });
}

void PaneController::refresh()
{
    // A folder change the technician asked for and that is still loading
    // wins: a refresh (after a finished transfer, say) must not take the
    // pane back to the folder it is leaving.
    if (_loading && _opening != path())
        return;
    open(path());
}

void PaneController::goUp()
{
    if (canGoUp())
        open(*_listing->parent);
}

void PaneController::select(const RemoteEntry& entry)
{
    _setSelectedPath(entry.path);
    emit changed();
}

void PaneController::selectRow(int row)
{
    if (const RemoteEntry* e = entryAt(row); e && !e->dir)
        select(*e);
}

void PaneController::activate(int row)
{
    const RemoteEntry* e = entryAt(row);
    if (!e)
        return;
    if (e->dir)
        open(e->path);
    else
        select(*e);
}

void PaneController::_setSelectedPath(std::optional<QString> path)
{
    if (path == _selectedPath)
        return;
    // Each row is worked out from the path in force at that moment, hence one lookup on either
    // side of the assignment. Moving from row 2 to row 5 repaints just those two; -1 (no
    // selection, or a path not in the listing) is skipped.
    const int before = selectedRow();
    _selectedPath = std::move(path);
    const int after = selectedRow();
    for (const int row : {before, after})
        if (row >= 0)
            emit _entries->dataChanged(_entries->index(row), _entries->index(row), {PaneEntriesModel::SelectedRole});
}
