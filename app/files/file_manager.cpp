/*
 * Turns button presses, drops and dialog choices in the file views into transfers and short
 * notices. A view is configured first; then _start takes effect once, subscribes to the engine's
 * finished signal and has the subclass make its panes. A user action takes an entry or a list of
 * files, hands it to _actions and reports through snack. When a transfer ends well, the signal
 * comes back through _onTransferFinished to _afterTransfer, which may refresh a pane. Pane
 * pointers are null before the start, and stay null when the agent is too old, so the actions test
 * them first.
 */
#include "files/file_manager.h"

#include "files/file_panel.h"

#include <QFileInfo>

// A folder is announced as being packed because the engine takes it as one archive: "docs" becomes
// the transfer "docs.zip".
QString downloadSnackText(const RemoteEntry& entry)
{
    if (entry.dir)
        return QStringLiteral("Pakujem „") + entry.name + QStringLiteral("\" i preuzimam…");
    return QStringLiteral("Preuzimam „") + entry.name + QStringLiteral("\"…");
}

// firstReason is shown only for exactly one name; with two or more the names alone are listed. An
// empty list would leave a bare prefix, so callers pass at least one name.
QString unreadableSnackText(const QStringList& names, const QString& firstReason)
{
    if (names.size() == 1)
        return QStringLiteral("Ne mogu da pročitam „") + names.first() + QStringLiteral("\": ") + firstReason;
    QStringList quoted;
    for (const QString& n : names)
        quoted << QStringLiteral("„") + n + u'"';
    return QStringLiteral("Ne mogu da pročitam: ") + quoted.join(QStringLiteral(", "));
}

// ---- FileViewBase -----------------------------------------------------------------

FileViewBase::~FileViewBase() { QObject::disconnect(_subscription); }

void FileViewBase::setFilesObject(QObject* object)
{
    auto* files = qobject_cast<FileTransferManager*>(object);
    // Once started, the panes and the subscription are tied to the engine, so a later change is
    // ignored. An object of another type casts to null and, before the start, clears the engine.
    if (_started || files == _files)
        return;
    _files = files;
    emit configured();
}

void FileViewBase::setAgentVersion(const QString& version)
{
    // The version decides at the start whether panes are made, so it is frozen from then on. An
    // unset version differs from an empty one: a first "" is still stored and signalled.
    if (_started || _agentVersion == version)
        return;
    _agentVersion = version;
    emit configured();
}

bool FileViewBase::remoteSupported() const { return agentSupportsFiles(_agentVersion); }

void FileViewBase::_start()
{
    // Without an engine nothing is marked as started, so the setters keep working and a later call
    // can still start the view.
    if (_started || !_files)
        return;
    _started = true;
    // Actions handed in through _startWith are kept; otherwise they are bound to the engine here.
    if (!_haveActions) {
        _actions = FileActions::of(*_files);
        _haveActions = true;
    }
    // Made for an old agent too, so _afterTransfer can run with no panes. The handle lets the
    // destructor cut the connection before the members go.
    _subscription = connect(_files, &FileTransferManager::finished, this,
                            [this](FileTransferPtr transfer) { _onTransferFinished(transfer); });
    // An old agent gets the notice alone: no pane, no listing request.
    if (remoteSupported()) {
        _makePanes();
        emit panesChanged();
    }
}

void FileViewBase::_onTransferFinished(const FileTransferPtr& transfer)
{
    if (transfer && transfer->status == TransferStatus::done)
        _afterTransfer(*transfer);
}

// Must be called from a derived constructor, not the base one: _start calls the pure virtual
// _makePanes. The fields are set without emitting configured.
void FileViewBase::_startWith(FileTransferManager* files, std::optional<QString> agentVersion,
                              std::shared_ptr<FileBrowser> remoteBrowser, FileActions actions)
{
    _files = files;
    _agentVersion = std::move(agentVersion);
    _remoteBrowser = std::move(remoteBrowser);
    _actions = std::move(actions);
    _haveActions = true;
    _start();
}

// ---- FileManagerModel ---------------------------------------------------------------

FileManagerModel::FileManagerModel(QObject* parent) : FileViewBase(parent) {}

FileManagerModel::FileManagerModel(FileTransferManager* files, std::optional<QString> agentVersion,
                                   std::shared_ptr<FileBrowser> localBrowser,
                                   std::shared_ptr<FileBrowser> remoteBrowser, FileActions actions, QObject* parent)
    : FileViewBase(parent), _localBrowser(std::move(localBrowser))
{
    _startWith(files, std::move(agentVersion), std::move(remoteBrowser), std::move(actions));
}

void FileManagerModel::_makePanes()
{
    if (!_localBrowser)
        _localBrowser = std::make_shared<LocalBrowser>();
    // Dereferencing _files is sound here because _start returns early when it is null.
    if (!_remoteBrowser)
        _remoteBrowser = std::make_shared<RemoteBrowser>(*_files);
    // The model is the parent of both panes, so Qt deletes them with it.
    _local = new PaneController(_localBrowser, true, this);
    _remote = new PaneController(_remoteBrowser, false, this);
    _adopt(_local);
    _adopt(_remote);
}

void FileManagerModel::_adopt(PaneController* pane)
{
    // Both enable rules look at both panes, so a change in either one has to re-evaluate canSend
    // and canDownload.
    connect(pane, &PaneController::changed, this, &FileManagerModel::selectionChanged);
}

bool FileManagerModel::canSend() const
{
    if (!_local || !_remote)
        return false;
    const RemoteEntry* e = _local->selected();
    // Sending takes a file only, and the remote root is no folder to send into.
    return e && !e->dir && !_remote->isRoot();
}

bool FileManagerModel::canDownload() const
{
    if (!_local || !_remote)
        return false;
    // Unlike in canSend, a folder is allowed, since it arrives as a ZIP.
    return _remote->selected() && !_local->isRoot();
}

void FileManagerModel::sendSelected()
{
    if (!canSend())
        return;
    // Copied, so the action does not depend on how long the pane keeps the entry behind the
    // pointer.
    const RemoteEntry entry = *_local->selected();
    _send(entry, _remote->path());
}

void FileManagerModel::downloadSelected()
{
    if (!canDownload())
        return;
    const RemoteEntry entry = *_remote->selected();
    _download(entry, _local->path());
}

void FileManagerModel::localRowAction(int row)
{
    if (!_local || !_remote)
        return;
    // A folder row does nothing. The destination is not checked here: an empty remote path ends in
    // the notice of _send.
    if (const RemoteEntry* e = _local->entryAt(row); e && !e->dir) {
        const RemoteEntry entry = *e;
        _send(entry, _remote->path());
    }
}

void FileManagerModel::remoteRowAction(int row)
{
    if (!_local || !_remote)
        return;
    if (const RemoteEntry* e = _remote->entryAt(row)) {
        const RemoteEntry entry = *e;
        _download(entry, _local->path());
    }
}

void FileManagerModel::drop(bool onLocal, bool fromLocal, const QString& path)
{
    if (!_local || !_remote || !acceptsDrop(onLocal, fromLocal))
        return;
    const PaneController* source = fromLocal ? _local : _remote;
    // Looked up in the source pane by path, so a drop whose entry is not found there is ignored.
    const RemoteEntry* found = source->entryByPath(path);
    if (!found || found->dir)
        return;  // only files are dragged
    const RemoteEntry entry = *found;
    if (onLocal)
        _download(entry, _local->path());
    else
        _send(entry, _remote->path());
}

void FileManagerModel::_download(const RemoteEntry& entry, const QString& toDir)
{
    if (toDir.isEmpty()) {
        emit snack(QStringLiteral("Prvo na levoj strani uđi u folder u koji preuzimaš."));
        return;
    }
    // A returned value is the reason nothing started. Success means only that the request went
    // out; the file arrives later.
    if (const std::optional<QString> failure = _actions.download(entry, toDir))
        emit snack(*failure);
    else
        emit snack(downloadSnackText(entry));
}

void FileManagerModel::_send(const RemoteEntry& entry, const QString& dest)
{
    if (dest.isEmpty()) {
        emit snack(QStringLiteral("Prvo na desnoj strani uđi u folder u koji šalješ."));
        return;
    }
    // A file that cannot be read is named with the reason, not dropped silently.
    QPointer<FileManagerModel> self(this);
    // The answer may come in a later turn, when the model may be gone, hence the guarded pointer.
    // One path is sent, so only the first result matters, and an empty one stays silent.
    _actions.upload({entry.path}, dest, [self, name = entry.name](std::vector<std::optional<QString>> failures) {
        if (self && !failures.empty() && failures.front())
            emit self->snack(unreadableSnackText({name}, *failures.front()));
    });
}

void FileManagerModel::_afterTransfer(const FileTransfer& t)
{
    if (!_local || !_remote)
        return;
    // A pane is refreshed only if it still shows the folder that received the file. The flag
    // passed to the path helpers is true for remote paths and false for local ones.
    if (t.direction == TransferDirection::upload) {
        const QString folder = filepath::folderPart(t.path.value_or(QString()), true);
        if (filepath::sameDir(folder, _remote->path(), true))
            _remote->refresh();
    } else if (t.localPath) {
        // The engine stores the final name in localPath before it reports the download as done, so
        // this folder is where the file really is.
        if (filepath::sameDir(filepath::folderPart(*t.localPath, false), _local->path(), false))
            _local->refresh();
    }
}

// ---- MobileFilePanelModel -------------------------------------------------------------

MobileFilePanelModel::MobileFilePanelModel(QObject* parent) : FileViewBase(parent) {}

MobileFilePanelModel::MobileFilePanelModel(FileTransferManager* files, std::optional<QString> agentVersion,
                                           std::shared_ptr<FileBrowser> remoteBrowser, FileActions actions,
                                           QObject* parent)
    : FileViewBase(parent)
{
    _startWith(files, std::move(agentVersion), std::move(remoteBrowser), std::move(actions));
}

void MobileFilePanelModel::_makePanes()
{
    if (!_remoteBrowser)
        _remoteBrowser = std::make_shared<RemoteBrowser>(*_files);
    _remote = new PaneController(_remoteBrowser, false, this);
}

void MobileFilePanelModel::downloadRow(int row)
{
    if (!_remote)
        return;
    if (const RemoteEntry* e = _remote->entryAt(row)) {
        const RemoteEntry entry = *e;
        // With no folder given, the engine uses its default download folder when the offer
        // arrives.
        if (const std::optional<QString> failure = _actions.download(entry, std::nullopt))
            emit snack(*failure);
        else
            emit snack(downloadSnackText(entry));
    }
}

bool MobileFilePanelModel::startPick()
{
    if (!_remote || _remote->path().isEmpty()) {
        emit snack(QStringLiteral("Prvo uđi u folder na udaljenom računaru."));
        return false;
    }
    return true;
}

void MobileFilePanelModel::uploadChosen(const QList<QUrl>& files)
{
    if (!_remote)
        return;
    // Checked again after startPick: the files go into the folder the pane shows now, not when the
    // dialog opened.
    const QString dest = _remote->path();
    if (dest.isEmpty()) {
        emit snack(QStringLiteral("Prvo uđi u folder na udaljenom računaru."));
        return;
    }
    // One file that cannot be read does not stop the ones after it; all of
    // those are named in one notice (the local ones in the order chosen,
    // then those not on this device).
    QStringList local;
    // Runs parallel to `local`, so failure number i belongs to name number i.
    QStringList localNames;
    QStringList unreadable;
    QString firstReason;
    for (const QUrl& url : files) {
        if (url.isLocalFile()) {
            local << url.toLocalFile();
            localNames << QFileInfo(url.toLocalFile()).fileName();
        } else {
            if (unreadable.isEmpty())
                firstReason = QStringLiteral("nije fajl sa ovog uređaja");
            unreadable << url.fileName();
        }
    }
    QPointer<MobileFilePanelModel> self(this);
    // Captures copies, because the upload may answer after this method has returned.
    const auto report = [self, localNames, unreadable, firstReason](std::vector<std::optional<QString>> failures) {
        if (!self)
            return;
        QStringList names;
        QString first;
        // Bounded by both sizes, so an answer shorter or longer than the list reads nothing out of
        // range.
        for (std::size_t i = 0; i < failures.size() && i < std::size_t(localNames.size()); ++i) {
            if (failures[i]) {
                if (names.isEmpty())
                    first = *failures[i];
                names << localNames[qsizetype(i)];
            }
        }
        // The reason must belong to the first name listed. If a.txt is sent, b.txt is locked and
        // c.txt is not local, the names are b.txt and c.txt and the first reason is that of b.txt.
        // With c.txt alone, firstReason applies.
        if (names.isEmpty())
            first = firstReason;
        names << unreadable;
        if (!names.isEmpty())
            emit self->snack(unreadableSnackText(names, first));
    };
    // With no local file there is nothing to upload, but the others still have to be named.
    if (local.isEmpty())
        report({});
    else
        _actions.upload(local, dest, report);
}

void MobileFilePanelModel::_afterTransfer(const FileTransfer& t)
{
    // Every finished upload refreshes the pane, whatever folder it shows.
    if (_remote && t.direction == TransferDirection::upload)
        _remote->refresh();
}
