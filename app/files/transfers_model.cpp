#include "files/transfers_model.h"

#include "platform/reveal_in_folder.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

TransfersModel::TransfersModel(QObject* parent) : TransfersModel(nullptr, Clock::system(), parent) {}

TransfersModel::TransfersModel(FileTransferManager* files, Clock& clock, QObject* parent)
    : QAbstractListModel(parent), _clock(clock), _tick(clock)
{
    if (files)
        setFilesObject(files);
}

void TransfersModel::setFilesObject(QObject* object)
{
    auto* files = qobject_cast<FileTransferManager*>(object);
    if (files == _files)
        return;
    QObject::disconnect(_subscription);
    _files = files;
    if (_files)
        _subscription = connect(_files, &FileTransferManager::changed, this, &TransfersModel::_syncLater);
    _sync();
    emit filesChanged();
}

void TransfersModel::_syncLater()
{
    if (_syncQueued)
        return;
    _syncQueued = true;
    QMetaObject::invokeMethod(this, &TransfersModel::_sync, Qt::QueuedConnection);
}

int TransfersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant TransfersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(_rows.size()))
        return {};
    const TransferTileTexts& t = _rows[size_t(index.row())].texts;
    switch (role) {
    case TitleRole: return t.title;
    case StatusLineRole: return t.statusLine;
    case ArrowTipRole: return t.arrowTip;
    case ToneRole: return int(t.tone);
    case UploadRole: return t.upload;
    case ShowProgressRole: return t.showProgress;
    case IndeterminateRole: return t.indeterminate;
    case ProgressRole: return t.progress;
    case CanCancelRole: return t.canCancel;
    case CanRevealRole: return t.canReveal;
    default: return {};
    }
}

QHash<int, QByteArray> TransfersModel::roleNames() const
{
    return {
        {TitleRole, "title"},
        {StatusLineRole, "statusLine"},
        {ArrowTipRole, "arrowTip"},
        {ToneRole, "tone"},
        {UploadRole, "upload"},
        {ShowProgressRole, "showProgress"},
        {IndeterminateRole, "indeterminate"},
        {ProgressRole, "progress"},
        {CanCancelRole, "canCancel"},
        {CanRevealRole, "canReveal"},
    };
}

void TransfersModel::cancel(int row)
{
    if (_files && row >= 0 && row < int(_rows.size()))
        _files->cancel(_rows[size_t(row)].transfer);
}

void TransfersModel::reveal(int row)
{
    if (row < 0 || row >= int(_rows.size()))
        return;
    const FileTransfer& t = *_rows[size_t(row)].transfer;
    if (t.direction == TransferDirection::download && t.status == TransferStatus::done && t.localPath)
        revealInFolder(*t.localPath);
}

void TransfersModel::clearFinished()
{
    if (_files)
        _files->clearFinished();
}

TransfersModel::RowKey TransfersModel::_keyOf(const FileTransfer& t)
{
    return RowKey{t.status, t.doneBytes, t.size, t.name, t.error, t.localPath, t.path};
}

void TransfersModel::_sync()
{
    _syncQueued = false;
    static const std::vector<FileTransferPtr> none;
    const std::vector<FileTransferPtr>& current = _files ? _files->transfers() : none;
    const int before = int(_rows.size());
    const bool finishedBefore = hasFinished();

    // In UTC: every running row works its speed out against it, and a
    // local time costs a time-zone conversion per comparison.
    const QDateTime now = _clock.now().toUTC();
    const std::int64_t nowMs = _clock.monotonicMs();

    // The engine puts new transfers only at the front and removes only
    // cleared ones: while the rows are still exactly the tail of its list,
    // the new transfers are the ones before it, found without a set (a flood
    // of offers syncs once per offer).
    const std::size_t fresh = current.size() >= _rows.size() ? current.size() - _rows.size() : 0;
    bool tail = current.size() >= _rows.size();
    for (std::size_t i = 0; tail && i < _rows.size(); ++i)
        tail = _rows[i].transfer == current[fresh + i];
    if (tail && fresh > 0) {
        std::vector<Row> added;
        added.reserve(fresh);
        for (std::size_t i = 0; i < fresh; ++i) {
            ++_formats;
            added.push_back(Row{current[i], transferTileTexts(*current[i], now), _keyOf(*current[i]), nowMs});
        }
        beginInsertRows(QModelIndex(), 0, int(fresh) - 1);
        _rows.insert(_rows.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        endInsertRows();
    }

    // 1. Rows whose transfer left the engine's list (cleared), in runs.
    std::unordered_set<const FileTransfer*> present;
    if (!tail)
        for (const auto& t : current)
            present.insert(t.get());
    for (int end = tail ? 0 : int(_rows.size()); end > 0;) {
        if (present.count(_rows[size_t(end - 1)].transfer.get())) {
            --end;
            continue;
        }
        int begin = end - 1;
        while (begin > 0 && !present.count(_rows[size_t(begin - 1)].transfer.get()))
            --begin;
        beginRemoveRows(QModelIndex(), begin, end - 1);
        _rows.erase(_rows.begin() + begin, _rows.begin() + end);
        endRemoveRows();
        end = begin;
    }

    // 2. New transfers: what is left is an ordered subsequence of the list.
    for (size_t i = 0; !tail && i < current.size(); ++i) {
        if (i < _rows.size() && _rows[i].transfer == current[i])
            continue;
        const int at = int(i);
        beginInsertRows(QModelIndex(), at, at);
        ++_formats;
        _rows.insert(_rows.begin() + at,
                     Row{current[i], transferTileTexts(*current[i], now), _keyOf(*current[i]), nowMs});
        endInsertRows();
    }

    // 3. Rows whose texts changed (status, byte counts, speed). Only rows
    // whose fields changed are formatted again, and running ones once a
    // second for their speed: a notification costs the changed rows, not
    // the whole list.
    int runStart = -1;
    bool running = false;
    int ended = 0;
    const auto flush = [&](int endExclusive) {
        if (runStart >= 0)
            emit dataChanged(index(runStart), index(endExclusive - 1));
        runStart = -1;
    };
    for (int r = 0; r < int(_rows.size()); ++r) {
        Row& row = _rows[size_t(r)];
        const FileTransfer& t = *row.transfer;
        const bool isRunning = t.status == TransferStatus::running;
        running = running || isRunning;
        ended += t.isActive() ? 0 : 1;
        // Compared in place: no key is built for a row that did not change.
        const RowKey& k = row.key;
        if (t.status == k.status && t.doneBytes == k.doneBytes && t.size == k.size
            && !(isRunning && nowMs - row.formattedAt >= 1000) && t.name == k.name && t.error == k.error
            && t.localPath == k.localPath && t.path == k.path) {
            flush(r);
            continue;
        }
        row.key = _keyOf(t);
        row.formattedAt = nowMs;
        ++_formats;
        TransferTileTexts texts = transferTileTexts(t, now);
        if (texts == row.texts) {
            flush(r);
            continue;
        }
        row.texts = std::move(texts);
        if (runStart < 0)
            runStart = r;
    }
    flush(int(_rows.size()));
    _ended = ended;
    if (running && !_tick.isActive())
        _tick.startPeriodic(Millis(1000), [this] { _sync(); });
    else if (!running)
        _tick.stop();

    if (before != int(_rows.size()) || finishedBefore != hasFinished())
        emit countChanged();
}
