#include "files/transfers_model.h"

#include "platform/reveal_in_folder.h"

#include <algorithm>
#include <unordered_set>

TransfersModel::TransfersModel(QObject* parent) : TransfersModel(nullptr, Clock::system(), parent) {}

TransfersModel::TransfersModel(FileTransferManager* files, Clock& clock, QObject* parent)
    : QAbstractListModel(parent), _clock(clock)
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
        _subscription = connect(_files, &FileTransferManager::changed, this, &TransfersModel::_sync);
    _sync();
    emit filesChanged();
}

bool TransfersModel::hasFinished() const
{
    return std::any_of(_rows.begin(), _rows.end(), [](const Row& r) { return !r.transfer->isActive(); });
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

void TransfersModel::_sync()
{
    static const std::vector<FileTransferPtr> none;
    const std::vector<FileTransferPtr>& current = _files ? _files->transfers() : none;
    const int before = int(_rows.size());
    const bool finishedBefore = hasFinished();

    // 1. Rows whose transfer left the engine's list (cleared), in runs.
    std::unordered_set<const FileTransfer*> present;
    for (const auto& t : current)
        present.insert(t.get());
    for (int end = int(_rows.size()); end > 0;) {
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
    const QDateTime now = _clock.now();
    for (size_t i = 0; i < current.size(); ++i) {
        if (i < _rows.size() && _rows[i].transfer == current[i])
            continue;
        const int at = int(i);
        beginInsertRows(QModelIndex(), at, at);
        _rows.insert(_rows.begin() + at, Row{current[i], transferTileTexts(*current[i], now)});
        endInsertRows();
    }

    // 3. Rows whose texts changed (status, byte counts, speed).
    int runStart = -1;
    const auto flush = [&](int endExclusive) {
        if (runStart >= 0)
            emit dataChanged(index(runStart), index(endExclusive - 1));
        runStart = -1;
    };
    for (int r = 0; r < int(_rows.size()); ++r) {
        TransferTileTexts texts = transferTileTexts(*_rows[size_t(r)].transfer, now);
        if (texts == _rows[size_t(r)].texts) {
            flush(r);
            continue;
        }
        _rows[size_t(r)].texts = std::move(texts);
        if (runStart < 0)
            runStart = r;
    }
    flush(int(_rows.size()));

    if (before != int(_rows.size()) || finishedBefore != hasFinished())
        emit countChanged();
}
