/*
 * Keeps the transfers and folder listings of one connection, routes incoming messages and chunks
 * to them, and ends them. handleJson and handleBinary find a transfer through _byId, then update
 * it, release its waiters or hand it on. Ending goes through _finish, which sets the final status
 * before it wakes waiting code and queues the finished signal. A listing waits in a map until a
 * reply, its time-out or abortAll takes it out, and _deliver then answers in a later turn. Views
 * learn of changes through _changed, which falls silent once dispose has begun.
 */
#include "files/file_transfer.h"

#include "files/transfer_disk.h"
#include "files/transfer_fields.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QMetaObject>
#include <QtEndian>

#include <algorithm>
#include <cmath>

using transferFields::integerOf;
using transferFields::textOf;

namespace {

const QString kRemoteCancelled = QStringLiteral("otkazano na udaljenom računaru");

}  // namespace

// ---- FileTransfer -----------------------------------------------------------

std::optional<double> FileTransfer::progress() const
{
    // Tested before the size, so a finished transfer of unknown or zero size still counts as
    // complete.
    if (status == TransferStatus::done)
        return 1.0;
    if (size <= 0)
        return std::nullopt;
    // Clamped because doneBytes can pass the announced size.
    return std::clamp(double(doneBytes) / double(size), 0.0, 1.0);
}

double FileTransfer::speed(const QDateTime& now) const
{
    if (!startedAt)
        return 0;
    if (progressAt && progressAt->msecsTo(now) >= kStaleSpeedMs)
        return 0;
    // An average since the start: 1,048,576 bytes after 2000 ms give 524,288 bytes per second. A
    // zero or negative interval, as after the clock is set back, gives 0 and avoids the division.
    const qint64 ms = startedAt->msecsTo(now);
    return ms > 0 ? double(doneBytes) * 1000.0 / double(ms) : 0.0;
}

// ---- chunk header -------------------------------------------------------------

namespace chunk {

static constexpr char kMagic[4] = {'R', 'P', 'F', '1'};

std::optional<std::uint32_t> readHeader(const QByteArray& bytes)
{
    // The length is tested first, so a short message is not read past its end. Exactly eight bytes
    // pass: a header with an empty payload.
    if (bytes.size() < kHeaderSize || !std::equal(kMagic, kMagic + 4, bytes.constData()))
        return std::nullopt;
    return qFromBigEndian<quint32>(bytes.constData() + 4);
}

QByteArray header(std::uint32_t tid)
{
    // The length is passed because kMagic has no terminating zero. Id 258 then fills the last four
    // bytes with 0, 0, 1, 2.
    QByteArray out(kMagic, 4);
    out.resize(kHeaderSize);
    qToBigEndian<quint32>(tid, out.data() + 4);
    return out;
}

}  // namespace chunk

QString failureMessage(const Failure& failure)
{
    switch (failure.kind) {
    case Failure::Kind::timeout: return failure.message;
    case Failure::Kind::state: return failure.text();
    case Failure::Kind::format:
    case Failure::Kind::other: break;
    }
    const QString prefix = QStringLiteral("Exception: ");
    return failure.message.startsWith(prefix) ? failure.message.mid(prefix.size()) : failure.message;
}

// ---- FileTransferManager --------------------------------------------------------

struct FileTransferManager::PendingListing {
    explicit PendingListing(Clock& clock) : timeout(clock) {}
    QPointer<QObject> context;
    // A QPointer is null both when no context was given and when the context has died. This flag
    // tells them apart: the first case still gets its answer, the second does not.
    bool hasContext = false;
    ResultCallback<RemoteListing> callback;
    Timer timeout;
};

FileTransferManager::FileTransferManager(SendJson sendJson, SendBinary sendBinary, DownloadDir downloadDir,
                                         Clock& clock, QObject* parent)
    : QObject(parent),
      _sendJson(std::move(sendJson)),
      _sendBinary(std::move(sendBinary)),
      _downloadDir(std::move(downloadDir)),
      _clock(clock),
      _notifyTimer(clock),
      _disk(std::make_unique<TransferDisk>(this))
{
}

FileTransferManager::~FileTransferManager()
{
    // Active transfers end (their partial files are queued for removal);
    // the disk gets a few seconds for that, then is left to finish alone: a
    // hung disk removes its partial file when its write returns.
    dispose();
    _disk->waitIdle(_diskExitWait);
    _disk.reset();
}

void FileTransferManager::list(const QString& path, QObject* context, ResultCallback<RemoteListing> done)
{
    auto pending = std::make_unique<PendingListing>(_clock);
    pending->context = context;
    pending->hasContext = context != nullptr;
    pending->callback = std::move(done);
    if (_disposed) {
        _deliver(*pending, Failure::state(QStringLiteral("aplikacija je zatvorena")));
        return;
    }
    const std::int64_t r = _nextRequestId ? _nextRequestId() : _nextReqId++;
    // The timer captures the number and looks it up again, so a request that has already left the
    // map is ignored.
    pending->timeout.start(kListingLimit, [this, r] {
        const auto it = _pendingListings.find(r);
        if (it == _pendingListings.end())
            return;
        // Moved out before the erase, which would otherwise destroy the callback that _deliver
        // still needs.
        auto expired = std::move(it->second);
        _pendingListings.erase(it);
        _deliver(*expired, Failure::timeout(QStringLiteral("udaljeni računar ne odgovara")));
    });
    // Stored before the message goes out, so that even a reply arriving during _sendJson finds its
    // request.
    _pendingListings.emplace(r, std::move(pending));
    _sendJson(Json{{"type", "fs-list"}, {"reqId", r}, {"path", wire::fromQString(path)}});
}

void FileTransferManager::_deliver(PendingListing& pending, Result<RemoteListing> result)
{
    pending.timeout.stop();
    if (!pending.callback)
        return;
    // Without a context the application object receives the call, so the answer still goes through
    // the event loop.
    QObject* target = pending.hasContext ? pending.context.data() : QCoreApplication::instance();
    if (!target)
        return;  // the asker is gone
    // Queued, so the callback does not run inside list or handleJson. Qt drops the call if the
    // target is destroyed before its turn comes.
    QMetaObject::invokeMethod(
        target, [callback = std::move(pending.callback), result = std::move(result)] { callback(result); },
        Qt::QueuedConnection);
}

void FileTransferManager::_onListingResult(const Json& message)
{
    const auto reqId = integerOf(wire::member(message, "reqId"));
    if (!reqId)
        return;
    const auto it = _pendingListings.find(*reqId);
    if (it == _pendingListings.end())
        return;  // never asked, or its time-out has fired

    std::optional<Result<RemoteListing>> result;
    // An "error" member decides the outcome whatever else the reply holds. If it is not a string,
    // its JSON text is shown.
    if (const Json* error = wire::member(message, "error")) {
        result.emplace(Failure::other(error->is_string() ? wire::toQString(*error)
                                                         : QString::fromStdString(wire::encode(*error))));
    } else {
        // A reply that cannot be read is dropped; the request then ends by its time-out.
        RemoteListing listing;
        const Json* path = wire::member(message, "path");
        const Json* parent = wire::member(message, "parent");
        const Json* entries = wire::member(message, "entries");
        if ((path && !path->is_string()) || (parent && !parent->is_string()) || !entries || !entries->is_array())
            return;
        listing.path = path ? wire::toQString(*path) : QString();
        if (parent)
            listing.parent = wire::toQString(*parent);
        listing.entries.reserve(entries->size());
        // One unreadable entry drops the whole reply, so a folder is not shown with entries
        // silently left out.
        for (const Json& element : *entries) {
            auto entry = RemoteEntry::fromJson(element);
            if (!entry)
                return;
            listing.entries.push_back(std::move(*entry));
        }
        result.emplace(std::move(listing));
    }
    // Taken out only now: the early returns above must leave the request and its running time-out
    // in the map.
    auto pending = std::move(it->second);
    _pendingListings.erase(it);
    _deliver(*pending, std::move(*result));
}

int FileTransferManager::activeCount() const
{
    return int(std::count_if(_transfers.begin(), _transfers.end(), [](const auto& t) { return t->isActive(); }));
}

std::int64_t FileTransferManager::_newTid()
{
    // If the agent's active transfer holds 5 and the count stands at 5, the new id is 6 and the
    // count moves on to 7.
    while (_activeById.count(_nextTid))
        ++_nextTid;
    return _nextTid++;
}

FileTransferPtr FileTransferManager::_byId(std::int64_t tid) const
{
    if (const auto it = _activeById.find(tid); it != _activeById.end())
        return it->second;
    if (const auto it = _newestById.find(tid); it != _newestById.end())
        return it->second;
    return nullptr;
}

void FileTransferManager::handleJson(const Json& message)
{
    const Json* typeValue = wire::member(message, "type");
    if (!typeValue || !typeValue->is_string())
        return;
    const std::string& type = typeValue->get_ref<const std::string&>();
    if (type == "fs-list-result") {
        _onListingResult(message);
        return;
    }
    const auto tid = integerOf(wire::member(message, "tid"));
    if (!tid)
        return;

    // Handled before the lookup, because an offer may carry an id that no transfer here has yet.
    if (type == "file-offer") {
        _onOffer(message);
        return;
    }

    const FileTransferPtr t = _byId(*tid);
    if (!t)
        return;

    // The receiver's replies (accept, ack, done) belong to an upload, the
    // sender's end to a download; one that names a transfer of the other
    // direction is not its own and changes nothing.
    const bool upload = t->direction == TransferDirection::upload;
    if ((type == "file-accept" || type == "file-ack" || type == "file-done") && !upload)
        return;
    if (type == "file-accept") {
        if (auto p = textOf(wire::member(message, "path")))
            t->path = *p;
        // Released after the path is stored, so the woken upload code already sees it.
        _complete(t->acceptWait);
    } else if (type == "file-ack") {
        // A "received" that is not a number is dropped without touching the transfer.
        const auto received = integerOf(wire::member(message, "received"));
        if (!received)
            return;
        // The maximum keeps a late, lower count from moving the value back: after 131072, a 65536
        // changes nothing. The waiter is released even when the count did not grow.
        t->ackedBytes = std::max(t->ackedBytes, *received);
        _complete(t->ackWait);
    } else if (type == "file-done") {
        if (auto p = textOf(wire::member(message, "path")))
            t->path = *p;
        if (t->doneWait) {
            auto waiter = std::move(t->doneWait);
            t->doneWait = nullptr;
            // No text means success; _finish passes a text to the same waiter when the transfer
            // ends first.
            waiter(std::nullopt);
        }
    } else if (type == "file-end") {
        if (t->direction == TransferDirection::download)
            _onEnd(t);
    } else if (type == "file-error" || type == "file-cancel") {
        if (!t->isActive())
            return;
        const auto text = textOf(wire::member(message, "error"));
        _finish(t, type == "file-cancel" ? TransferStatus::cancelled : TransferStatus::failed,
                text.value_or(kRemoteCancelled));
    }
}

bool FileTransferManager::handleBinary(const QByteArray& bytes)
{
    const auto tid = chunk::readHeader(bytes);
    if (!tid)
        return false;
    const FileTransferPtr t = _byId(*tid);
    // A chunk for no transfer, for one that is not running, or for one that
    // has nowhere to write is taken and dropped: it never reaches the screen.
    if (!t || t->status != TransferStatus::running || !t->sink)
        return true;
    _onChunk(t, bytes);
    return true;
}

void FileTransferManager::_insert(FileTransferPtr transfer)
{
    transfer->diskKey = _disk->newKey();
    // A transfer that has already ended goes into the list and the newest lookup, but must not
    // take its id in the active one.
    if (transfer->isActive())
        _activeById[transfer->tid] = transfer;
    _newestById[transfer->tid] = transfer;
    _transfers.insert(_transfers.begin(), std::move(transfer));
    _changed();
}

void FileTransferManager::_setRunning(FileTransfer& transfer)
{
    transfer.status = TransferStatus::running;
    // In UTC: the speed is worked out from it on every look at the row, and
    // a local time costs a time-zone conversion each time.
    transfer.startedAt = _clock.now().toUTC();
    _changed();
}

void FileTransferManager::_progressed(FileTransfer& transfer)
{
    const std::int64_t ms = _clock.monotonicMs();
    // The second test forces the first stamp even if the millisecond happens to match.
    if (ms == transfer.progressMs && transfer.progressAt)
        return;
    transfer.progressMs = ms;
    transfer.progressAt = _clock.now();
}

void FileTransferManager::_complete(FileTransfer::Waiter& waiter)
{
    if (!waiter)
        return;
    auto release = std::move(waiter);
    // A moved-from function may still hold something, so it is cleared by hand. This happens
    // before the call, so a waiter that sets up the next wait does not have it wiped afterwards.
    waiter = nullptr;
    release();
}

void FileTransferManager::_finish(const FileTransferPtr& transfer, TransferStatus status,
                                  std::optional<QString> text)
{
    // Makes a second end harmless and refuses an active status as the final one; finished is
    // therefore queued at most once per transfer.
    if (!transfer || !transfer->isActive() || ::isActive(status))
        return;
    FileTransfer& t = *transfer;
    t.status = status;
    t.error = status == TransferStatus::done ? std::nullopt : std::move(text);
    t.offerTimer.reset();
    t.stallTimer.reset();
    // The pointer is compared as well as the id, so another active transfer holding the same id
    // keeps its entry.
    if (const auto it = _activeById.find(t.tid); it != _activeById.end() && it->second == transfer)
        _activeById.erase(it);
    if (const auto it = _destinations.find(t.tid); it != _destinations.end() && !_activeById.count(t.tid))
        _destinations.erase(it);
    // The waiters are released on failure too, or the upload would wait on. They carry no result,
    // so the woken code has to look at the status, which is already final here.
    _complete(t.acceptWait);
    _complete(t.ackWait);
    if (t.doneWait) {
        auto waiter = std::move(t.doneWait);
        t.doneWait = nullptr;
        waiter(t.error.value_or(QStringLiteral("prekinuto")));
    }
    // The partial file of a download that did not complete is deleted.
    if (t.direction == TransferDirection::download && status != TransferStatus::done)
        _discardPart(t);
    _changed();
    // The captured pointer keeps the transfer alive until the signal is sent, even if the list has
    // dropped it by then.
    if (!_finishedClosed)
        QMetaObject::invokeMethod(this, [this, transfer] { emit finished(transfer); }, Qt::QueuedConnection);
}

void FileTransferManager::cancel(const FileTransferPtr& transfer)
{
    if (!transfer || !transfer->isActive())
        return;
    // Sent from here because _finish tells the remote side nothing.
    _sendJson(Json{{"type", "file-cancel"}, {"tid", transfer->tid}});
    _finish(transfer, TransferStatus::cancelled, QStringLiteral("otkazano"));
}

void FileTransferManager::clearFinished()
{
    std::erase_if(_transfers, [](const FileTransferPtr& t) { return !t->isActive(); });
    _newestById.clear();
    // Runs from the oldest to the newest, so for a repeated id the newest transfer is written last
    // and stays.
    for (auto it = _transfers.rbegin(); it != _transfers.rend(); ++it)
        _newestById[(*it)->tid] = *it;
    _changed();
}

void FileTransferManager::abortAll(const QString& reason)
{
    // A snapshot: ending a transfer may run code that changes the list.
    std::vector<FileTransferPtr> active;
    for (const auto& t : _transfers)
        if (t->isActive())
            active.push_back(t);
    for (const auto& t : active)
        _finish(t, TransferStatus::failed, reason);
    // The map is emptied before the answers are queued, so a reply that comes later finds no
    // request.
    auto listings = std::exchange(_pendingListings, {});
    for (auto& [id, pending] : listings)
        _deliver(*pending, Failure::state(reason));
}

void FileTransferManager::dispose()
{
    if (_disposed)
        return;
    // Set before the abort, so _changed stays silent and list refuses new requests.
    // _finishedClosed follows the abort, so the transfers ended by it still queue their finished
    // signal.
    _disposed = true;
    _notifyTimer.stop();
    abortAll(QStringLiteral("aplikacija je zatvorena"));
    _finishedClosed = true;
}

void FileTransferManager::reset()
{
    // Must come before the clearing, which would otherwise drop active transfers without releasing
    // their waiters or discarding their partial files.
    abortAll(QStringLiteral("prekinuto"));
    _transfers.clear();
    _activeById.clear();
    _newestById.clear();
    _destinations.clear();
    _nextTid = 1;
    _nextReqId = 1;
    _notifyTimer.stop();
}

void FileTransferManager::_changed(bool throttled)
{
    if (_disposed)
        return;
    if (!throttled) {
        // This signal covers a throttled one still pending, so that one is dropped.
        _notifyTimer.stop();
        emit changed();
        return;
    }
    // The first throttled change starts the timer and later ones join it: changes at 0, 40 and 90
    // ms give one signal at about 150 ms.
    if (_notifyTimer.isActive())
        return;
    _notifyTimer.start(kNotifyThrottle, [this] {
        if (!_disposed)
            emit changed();
    });
}
