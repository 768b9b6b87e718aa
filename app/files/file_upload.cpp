// Uploads: offer, wait for the accept, stream the file in chunks of up to
// 64 KiB (smaller on a slow link) under the agent's 4 MiB window and the
// connection's send budget, announce the end and wait for the agent's
// "file-done".
//
// Each upload is one UploadTask, a small state machine on the UI thread. It
// gives way only while it waits (accept, acknowledgement, the socket
// draining, the next piece from the disk when it is not read ahead yet,
// done); every wait ends with a look
// at the transfer's status, so a transfer ended meanwhile by anyone (cancel,
// remote error, abort) stops the task quietly.
#include "files/file_transfer.h"

#include "files/transfer_disk.h"

#include <QPointer>

namespace {

// The message of a wait that timed out without a text of its own.
const QString kTimedOut = QStringLiteral("Future not completed");

}  // namespace

class UploadTask : public QObject {
public:
    UploadTask(FileTransferManager& files, FileTransferPtr transfer, UploadSource source, QString dest)
        : QObject(&files),
          _files(files),
          _t(std::move(transfer)),
          _source(std::move(source)),
          _dest(std::move(dest)),
          _header(chunk::header(std::uint32_t(_t->tid))),
          _timer(files._clock),
          _stall(files._clock)
    {
    }

    void start()
    {
        QPointer<UploadTask> self(this);
        _t->acceptWait = [self] {
            if (self)
                self->_accepted();
        };
        _t->doneWait = [self](std::optional<QString> text) {
            if (self)
                self->_doneReleased(std::move(text));
        };
        _files._sendJson(Json{{"type", "file-offer"},
                              {"tid", _t->tid},
                              {"name", wire::fromQString(_t->name)},
                              {"size", _t->size},
                              {"dest", wire::fromQString(_dest)}});
        _timer.start(FileTransferManager::kAcceptLimit, [this] { _fail(kTimedOut); });
    }

private:
    void _accepted()
    {
        _timer.stop();
        if (_t->status != TransferStatus::waiting)
            return _stop();
        _files._setRunning(*_t);
        _next = _source.open ? _source.open() : UploadSource::NextPiece();
        _takePiece();
    }

    // Pieces come from the disk thread one read at a time, and at most one
    // piece ahead of the one being sent: the next is read while the current
    // one's chunks go out, so the socket need not wait for the disk, and an
    // upload holds at most two pieces in memory.
    void _readAhead()
    {
        // Bytes beyond the announced size are never read (the first read is
        // always made, so even an empty file is opened).
        if (!_next || _reading || _ahead || _allRead())
            return;
        _reading = true;
        _readAsked = true;
        QPointer<UploadTask> self(this);
        _files._disk->run(
            _t->diskKey, [next = _next] { return next(); },
            [self](Result<QByteArray> piece) {
                if (self)
                    self->_pieceRead(std::move(piece));
            });
    }

    void _pieceRead(Result<QByteArray> piece)
    {
        _reading = false;
        if (_stopped)
            return;
        if (_waitingForPiece)
            _stall.stop();
        if (piece)
            _readBytes += piece.value().size();
        _ahead = std::move(piece);
        // Taken at once when the sender waits for it, otherwise once the
        // current piece has gone out (a failure or the end too: whatever was
        // read before them is sent first).
        if (std::exchange(_waitingForPiece, false))
            _takePiece();
    }

    // Every byte of the announced size has been read (after at least one read).
    bool _allRead() const { return _readAsked && _readBytes >= _t->size; }

    // The current piece has gone out: on to the next one.
    void _takePiece()
    {
        if (_t->status != TransferStatus::running)
            return _stop();
        if (!_ahead) {
            if (!_reading && (!_next || _allRead()))
                return _endOfStream();
            _waitingForPiece = true;
            // A read that never returns (a hung network share) ends the
            // upload too, instead of leaving it "running" for ever.
            _stall.start(FileTransferManager::kStallLimit,
                         [this] { _fail(QStringLiteral("fajl se ne može pročitati: disk ne odgovara")); });
            return _readAhead();
        }
        Result<QByteArray> piece = std::move(*_ahead);
        _ahead.reset();
        if (!piece)
            return _fail(failureMessage(piece.failure()));
        if (piece.value().isEmpty())
            return _endOfStream();
        _piece = piece.take();
        _offset = 0;
        _readAhead();
        _sendChunks();
    }

    void _sendChunks()
    {
        // The connection is looked at (a system call) once per turn, not
        // per chunk: until the next look, what is queued is at most what
        // was queued then plus what this turn sent.
        _queuedBound.reset();
        while (_offset < _piece.size() && _t->doneBytes < _t->size) {
            if (_t->status != TransferStatus::running)
                return _stop();
            // The agent's window: at most 4 MiB (plus one chunk) unacknowledged.
            if (_t->doneBytes - _t->ackedBytes > FileTransferManager::kWindow)
                return _waitForAck();
            std::int64_t n =
                std::min({std::int64_t(_piece.size()) - _offset, _t->size - _t->doneBytes, FileTransferManager::kChunkSize});
            // The connection's budget: a chunk goes out only while little of
            // this console's data still waits to leave, so input sent now is
            // never queued behind more than about 5 ms of the link's time
            // (on a slow link the chunks are smaller for that).
            if (_files._pacer && !_fitsTheBudget(n))
                return _waitForBudget();
            QByteArray bytes;
            bytes.reserve(chunk::kHeaderSize + n);
            bytes.append(_header);
            bytes.append(_piece.constData() + _offset, n);
            _files._sendBinary(bytes);
            if (_queuedBound)
                *_queuedBound += bytes.size() + kFraming;
            _stall.stop();
            _t->doneBytes += n;
            _files._progressed(*_t);
            _offset += n;
            _files._changed(true);
        }
        if (_t->status != TransferStatus::running)
            return _stop();
        // Bytes beyond the announced size are never sent.
        if (_t->doneBytes >= _t->size)
            return _endOfStream();
        _takePiece();
    }

    // Looks at the connection's queue and its budget; `n` becomes the
    // payload the link's rate allows. True when a chunk of that may go now.
    bool _fitsTheBudget(std::int64_t& n)
    {
        SendBudget& budget = _files._sendBudget;
        const auto fits = [&] { return *_queuedBound + chunk::kHeaderSize + n <= budget.bytes() + SendBudget::kSlack; };
        const auto look = [&] {
            const SendPacer::Queue queue = _files._pacer->queue();
            budget.look(queue.departed);
            _queuedBound = queue.queued;
            n = std::min(n, budget.chunkPayload());
        };
        if (!_queuedBound) {
            look();
            return fits();
        }
        n = std::min(n, budget.chunkPayload());
        if (fits())
            return true;
        // The bound says no; the link may have taken some since the look.
        look();
        return fits();
    }

    void _waitForBudget()
    {
        // A link that stops draining (the relay no longer reads, a
        // half-open connection) fails the upload after 60 s in which
        // no chunk could go out; each chunk sent starts the count anew.
        if (!_stall.isActive())
            _stall.start(FileTransferManager::kStallLimit,
                         [this] { _fail(QStringLiteral("udaljeni računar ne potvrđuje prijem")); });
        QPointer<UploadTask> self(this);
        _files._pacer->whenDrained([self] {
            if (self)
                self->_sendChunks();
        });
    }

    void _waitForAck()
    {
        QPointer<UploadTask> self(this);
        _t->ackWait = [self] {
            if (self) {
                self->_timer.stop();
                self->_sendChunks();
            }
        };
        _timer.start(FileTransferManager::kAckLimit,
                     [this] { _fail(QStringLiteral("udaljeni računar ne potvrđuje prijem")); });
    }

    void _endOfStream()
    {
        _next = nullptr;
        if (_t->status != TransferStatus::running)
            return _stop();
        if (_t->doneBytes < _t->size)
            return _fail(QStringLiteral("fajl se skratio tokom slanja"));
        _files._sendJson(Json{{"type", "file-end"}, {"tid", _t->tid}});
        _ended = true;
        if (_doneSeen)
            return _complete();
        _timer.start(FileTransferManager::kDoneLimit, [this] { _fail(kTimedOut); });
    }

    void _doneReleased(std::optional<QString> text)
    {
        if (text)
            return _stop();  // ended by _finish; the transfer carries its status
        _doneSeen = true;    // a "file-done" before our "file-end" is remembered
        if (_ended)
            _complete();
    }

    void _complete()
    {
        _timer.stop();
        if (_t->status == TransferStatus::running)
            _files._finish(_t, TransferStatus::done, std::nullopt);
        _stop();
    }

    void _fail(const QString& text)
    {
        if (_t->isActive()) {
            _files._sendJson(Json{{"type", "file-cancel"}, {"tid", _t->tid}});
            _files._finish(_t, TransferStatus::failed, text);
        }
        _stop();
    }

    // The task is over: nothing of it runs any more.
    void _stop()
    {
        if (_stopped)
            return;
        _stopped = true;
        _timer.stop();
        _stall.stop();
        _t->acceptWait = nullptr;
        _t->ackWait = nullptr;
        _t->doneWait = nullptr;
        _next = nullptr;
        _piece.clear();
        _ahead.reset();
        deleteLater();
    }

    FileTransferManager& _files;
    FileTransferPtr _t;
    UploadSource _source;
    QString _dest;
    QByteArray _header;
    Timer _timer;  // the one wait with a limit that is running
    Timer _stall;  // waits for the send budget or for the next piece: 60 s without progress
    // What a WebSocket frame adds to a chunk (header and mask, at most).
    static constexpr std::int64_t kFraming = 14;
    UploadSource::NextPiece _next;
    QByteArray _piece;  // being sent
    std::optional<std::int64_t> _queuedBound;  // queued at most, this turn (after a look)
    std::int64_t _offset = 0;
    std::optional<Result<QByteArray>> _ahead;  // read, not yet sent
    std::int64_t _readBytes = 0;               // in all pieces read so far
    bool _reading = false;                     // a read is on the disk thread
    bool _readAsked = false;
    bool _waitingForPiece = false;             // the sender waits for the read
    bool _ended = false;
    bool _doneSeen = false;
    bool _stopped = false;
};

void FileTransferManager::uploadFiles(const QStringList& localPaths, const QString& dest, UploadsStarted done)
{
    // One queue for the batch, so the files start in their order; a drive
    // that does not answer holds only this batch.
    _disk->run(
        _disk->newKey(),
        [localPaths] {
            std::vector<Result<UploadSource>> sources;
            sources.reserve(localPaths.size());
            for (const QString& path : localPaths)
                sources.push_back(UploadSource::fromPath(path));
            return sources;
        },
        [this, dest, done = std::move(done)](std::vector<Result<UploadSource>> sources) {
            std::vector<std::optional<QString>> failures;
            failures.reserve(sources.size());
            for (Result<UploadSource>& source : sources) {
                if (!source) {
                    failures.push_back(failureMessage(source.failure()));
                } else if (_disposed) {
                    failures.push_back(QStringLiteral("veza je prekinuta"));
                } else {
                    upload(source.take(), dest);
                    failures.push_back(std::nullopt);
                }
            }
            if (done)
                done(std::move(failures));
        });
}

FileTransferPtr FileTransferManager::upload(UploadSource source, const QString& dest)
{
    auto t = std::make_shared<FileTransfer>();
    t->tid = _newTid();
    t->direction = TransferDirection::upload;
    t->name = source.name;
    t->size = source.size;
    t->path = dest;
    _insert(t);
    auto* task = new UploadTask(*this, t, std::move(source), dest);
    task->start();
    return t;
}
