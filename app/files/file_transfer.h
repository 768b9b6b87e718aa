#pragma once
// The file transfer engine of one relay connection: the list of transfers the
// file views show, the "file-…" messages and binary chunks exchanged with the
// agent of the open session, and the stream of transfers that end.
//
// This file holds the common machinery (records, dispatch of incoming
// messages to known transfers, chunk recognition, ending, cancelling,
// aborting, change notifications). Requesting and receiving downloads and
// sending uploads build on it: they create transfers with _newTid/_insert
// and end them with _finish.

#include "core/clock.h"
#include "files/fs_browser.h"
#include "files/send_budget.h"
#include "core/result.h"
#include "files/upload_source.h"
#include "relay/wire_json.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QFile;
class TransferDisk;
class UploadTask;

enum class TransferDirection { upload, download };

// Order matters: the transfers view sorts by it.
enum class TransferStatus { waiting, running, done, failed, cancelled };

// waiting and running are active; the other three are final and never left.
constexpr bool isActive(TransferStatus s) { return s == TransferStatus::waiting || s == TransferStatus::running; }

// One transfer. Created and changed only by the manager; views hold it through
// a shared pointer and only read it.
struct FileTransfer {
    using Waiter = std::function<void()>;
    using TextWaiter = std::function<void(std::optional<QString>)>;

    std::int64_t tid = 0;  // "tid" on the wire and the id in the chunk header
    TransferDirection direction = TransferDirection::download;
    QString name;
    std::int64_t size = 0;       // announced byte count, 0 when unknown
    std::int64_t doneBytes = 0;  // sent (upload) or received (download)
    TransferStatus status = TransferStatus::waiting;
    std::optional<QString> error;      // failure or cancel text, set by _finish
    std::optional<QString> localPath;  // download: the final local file
    std::optional<QString> path;       // remote source (download) or destination folder (upload)
    bool fromAgent = false;            // started by the remote computer's user
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> progressAt;  // when doneBytes last grew
    std::int64_t progressMs = -1;         // the same on the monotonic clock
    std::int64_t ackedBytes = 0;   // upload: highest "received" acknowledged
    std::int64_t lastAckDue = 0;   // download: "received" of the last chunk queued with an ack after its write

    // One-shot waiters of the upload task; each is released at most once.
    Waiter acceptWait;
    Waiter ackWait;
    TextWaiter doneWait;

    // The transfer's own queue of disk work (see TransferDisk).
    std::uint64_t diskKey = 0;
    // Download: bytes handed to the disk and not written yet.
    std::shared_ptr<std::atomic<std::int64_t>> unwritten = std::make_shared<std::atomic<std::int64_t>>(0);
    // Download: the partial file being written (used only on the disk
    // thread), and its path. The sink goes away at "file-end" and at any
    // other end; chunks without a sink are dropped.
    std::shared_ptr<QFile> sink;
    std::optional<QString> partPath;
    // Download: its offer is being handled; a second offer is ignored.
    bool offerTaken = false;
    // Download: time-out for the remote computer's "file-offer".
    std::unique_ptr<Timer> offerTimer;
    // Download from its offer to its end: when data last arrived or the
    // disk last answered (monotonic ms), and the look that fails it after a
    // minute without either.
    std::int64_t lastActivityMs = 0;
    std::unique_ptr<Timer> stallTimer;

    bool isActive() const { return ::isActive(status); }
    // 1.0 when done; doneBytes/size clamped to 0..1 when the size is known;
    // nothing otherwise (the view shows an indeterminate bar).
    std::optional<double> progress() const;
    // Average bytes per second since startedAt; 0 before it started, and 0
    // once nothing has moved for kStaleSpeed (a stalled transfer shows no speed).
    double speed(const QDateTime& now) const;
    static constexpr qint64 kStaleSpeedMs = 3000;
};

using FileTransferPtr = std::shared_ptr<FileTransfer>;
Q_DECLARE_METATYPE(FileTransferPtr)

// The 8-byte header of a binary data chunk: "RPF1" and the transfer id as an
// unsigned 32-bit big-endian number; the payload follows.
namespace chunk {
inline constexpr int kHeaderSize = 8;
// The transfer id when `bytes` starts with a chunk header, nothing otherwise.
std::optional<std::uint32_t> readHeader(const QByteArray& bytes);
QByteArray header(std::uint32_t tid);
}  // namespace chunk

// The text a failure is shown with, in the transfers list and the panes: a
// time-out gives its own message, a state error "Bad state: " + message, any
// other failure its text without a leading "Exception: ".
QString failureMessage(const Failure& failure);

// The relay connection's outgoing queue as uploads see it: bytes of this
// console not yet on the wire, the bytes that have left so far, and a
// wake-up once the queue may have gone down.
class SendPacer {
public:
    struct Queue {
        std::int64_t queued = 0;    // not yet on the wire
        std::int64_t departed = 0;  // left so far (grows while the socket stays the same)
    };
    virtual ~SendPacer() = default;
    virtual Queue queue() = 0;
    std::int64_t queuedBytes() { return queue().queued; }
    // Calls `wake` once, soon after queued bytes may have dropped.
    virtual void whenDrained(std::function<void()> wake) = 0;
};

class FileTransferManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeCount READ activeCount NOTIFY changed)

public:
    using SendJson = std::function<void(const Json&)>;
    using SendBinary = std::function<void(const QByteArray&)>;
    using DownloadDir = std::function<QString()>;
    using NextRequestId = std::function<std::int64_t()>;

    FileTransferManager(SendJson sendJson, SendBinary sendBinary, DownloadDir downloadDir,
                        Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~FileTransferManager() override;

    // All transfers, newest first; they stay after they end until clearFinished.
    const std::vector<FileTransferPtr>& transfers() const { return _transfers; }
    int activeCount() const;
    bool isDisposed() const { return _disposed; }

    // One incoming "file-…" / "fs-…" object of the open session.
    void handleJson(const Json& message);
    // True when the binary message is a transfer chunk (taken, even when it
    // is dropped); false when it is not one and so is a screen frame.
    bool handleBinary(const QByteArray& bytes);

    // Asks the remote computer for `entry` ("file-get"); a folder comes as a
    // ZIP archive named after it. Saved into `toDir`, or without one into the
    // default download folder. The transfer is returned at once (waiting).
    FileTransferPtr download(const RemoteEntry& entry, std::optional<QString> toDir = std::nullopt);

    // Sends `source` into the remote folder `dest` (non-empty). The transfer
    // is returned at once (waiting); the sending runs on in the background.
    FileTransferPtr upload(UploadSource source, const QString& dest);
    // Per local file: why it cannot be read (nothing is sent for it), or nothing.
    using UploadsStarted = std::function<void(std::vector<std::optional<QString>> failures)>;
    // Sends local files, in their order, into the remote folder `dest`. Their
    // information (name, length) is read on the disk, never on the UI thread;
    // then the readable ones start and `done` is told, in a later turn, while
    // this engine lives.
    void uploadFiles(const QStringList& localPaths, const QString& dest, UploadsStarted done);
    // Uploads send a chunk only while the connection's queue is within the
    // send budget, which follows the link's rate (SendBudget); without a
    // pacer there is no limit but the agent's window. Not owned.
    void setPacer(SendPacer* pacer) { _pacer = pacer; }

    // Lists a folder of the remote computer ("fs-list"; "" = its top level).
    // The listing or the failure arrives in a later turn, only while
    // `context` lives: "udaljeni računar ne odgovara" after 20 s without an
    // answer, the answer's own "error" text, or the reason of abortAll.
    void list(const QString& path, QObject* context, ResultCallback<RemoteListing> done);
    // Where listing request numbers come from. The relay connection hands
    // out numbers from its own request sequence, so a listing's number can
    // never equal one of its requests'; alone, the manager counts from 1.
    void setRequestNumbers(NextRequestId next) { _nextRequestId = std::move(next); }
    int pendingListingCount() const { return int(_pendingListings.size()); }

    // Cancels an active transfer from this side ("file-cancel" is sent).
    void cancel(const FileTransferPtr& transfer);
    // Removes every transfer that has ended; the active ones keep their order.
    void clearFinished();
    // Fails every active transfer with `reason`; nothing is sent.
    void abortAll(const QString& reason);
    // End of life: aborts with "aplikacija je zatvorena", then closes `finished`.
    void dispose();
    // Back to the state of a new engine, for a harness that reuses one: the
    // active transfers end with "prekinuto" (their partial files go), and
    // every transfer, listing, folder choice and count is forgotten.
    void reset();

    // ---- used by the download and upload paths ----
    // The next id of the console's own count, skipping any id an active
    // transfer holds (the agent numbers the transfers it starts itself).
    std::int64_t _newTid();
    // The active transfer with that id, else the newest ended one, else null.
    // Ids are shared: an ended transfer's id may be taken again by an offer
    // of the agent, and messages then belong to the active one.
    FileTransferPtr _byId(std::int64_t tid) const;
    // Puts a new transfer at the front of the list and notifies at once.
    void _insert(FileTransferPtr transfer);
    void _setRunning(FileTransfer& transfer);
    // doneBytes grew: progressAt is stamped, once per millisecond (the wall
    // clock reads the time zone; a chunk may arrive every few microseconds).
    void _progressed(FileTransfer& transfer);
    // Ends an active transfer (nothing is sent); does nothing to an ended one.
    void _finish(const FileTransferPtr& transfer, TransferStatus status, std::optional<QString> text);
    // Change notification: at once (status and list changes) or throttled to
    // one per 150 ms (byte counts).
    void _changed(bool throttled = false);

    // ---- download naming (used by the download path; public for tests) ----
    // What a free name is looked for: a plain file, or a download, whose
    // partial file "<name>.part" must fit and be free beside it too.
    enum class NameUse { file, download };
    // `path`, or the lowest "<base> (n)<ext>" beside it at which nothing
    // exists (no file, folder or link); a failed check fails with its text.
    // The name is shortened (its stem, at a character boundary) to what the
    // file system takes. A few existence checks per call on average.
    static Result<QString> _uniquePath(const QString& path, NameUse use = NameUse::file);
    // `name` with its stem shortened so that it and `reserve` more units fit
    // into one folder entry (255 bytes of UTF-8, or 255 UTF-16 units on Windows).
    static QString _fitName(const QString& name, int reserve = 0);
    // An offered name made safe to store: its last path part only, no
    // characters Windows forbids or control characters, no trailing dots or
    // spaces, never a device name (CON, NUL, COM1 … become "_CON" …),
    // "fajl" when nothing is left.
    static QString _safeName(const QString& name);

    static constexpr Millis kNotifyThrottle{150};
    static constexpr Millis kOfferLimitFile{60'000};
    static constexpr Millis kOfferLimitFolder{600'000};
    static constexpr std::int64_t kAckStep = 262'144;
    static constexpr Millis kAcceptLimit{60'000};
    static constexpr Millis kAckLimit{60'000};
    static constexpr Millis kDoneLimit{300'000};
    // An upload whose link stops draining, or whose file stops yielding
    // pieces, and a running download that receives nothing, fail after this.
    static constexpr Millis kStallLimit{60'000};
    static constexpr std::int64_t kChunkSize = 65'536;
    static constexpr std::int64_t kWindow = 4'194'304;  // unacknowledged bytes an upload may have out
    // The most of this console's data that waits to leave while uploads run
    // (on a fast link; a slow one gets about 5 ms of its rate, see
    // SendBudget), so an input message never queues behind seconds of file.
    static constexpr std::int64_t kSendBudget = SendBudget::kMaxBytes + SendBudget::kSlack;
    static constexpr Millis kListingLimit{20'000};
    // A download's bytes waiting for the disk: the agent's window allows
    // 4 MiB; one that ignores it on a slow disk fails at twice that instead
    // of filling the memory.
    static constexpr std::int64_t kUnwrittenLimit = 2 * kWindow;
    // The engine's end waits this long for disk work, then leaves it.
    static constexpr Millis kDiskExitWait{3'000};

    // The disk work (tests hang or slow it through its gate).
    TransferDisk& disk() { return *_disk; }
    void setDiskExitWait(Millis wait) { _diskExitWait = wait; }

signals:
    void changed();
    // Each transfer once, when it reaches a final status; delivered after the
    // code that ended it has returned.
    void finished(FileTransferPtr transfer);

private:
    friend class UploadTask;
    struct PendingListing;
    static void _complete(FileTransfer::Waiter& waiter);
    void _onListingResult(const Json& message);
    void _onOffer(const Json& message);
    void _onChunk(const FileTransferPtr& t, const QByteArray& bytes);
    void _onEnd(const FileTransferPtr& t);
    void _failDownloadEnd(const FileTransferPtr& t, const QString& text);
    void _watchDownload(const FileTransferPtr& t, Millis wait);
    void _discardPart(FileTransfer& t);
    static void _deliver(PendingListing& pending, Result<RemoteListing> result);

    SendJson _sendJson;
    SendBinary _sendBinary;
    DownloadDir _downloadDir;
    Clock& _clock;
    std::vector<FileTransferPtr> _transfers;
    // Lookups by id without a scan: the active transfer of each id (at most
    // one), and the newest transfer of each id in the list.
    std::unordered_map<std::int64_t, FileTransferPtr> _activeById;
    std::unordered_map<std::int64_t, FileTransferPtr> _newestById;
    std::int64_t _nextTid = 1;
    std::int64_t _nextReqId = 1;
    NextRequestId _nextRequestId;
    std::map<std::int64_t, std::unique_ptr<PendingListing>> _pendingListings;
    std::map<std::int64_t, QString> _destinations;  // tid -> folder chosen for a download
    SendPacer* _pacer = nullptr;
    SendBudget _sendBudget{_clock};  // shared by the uploads: one link
    Timer _notifyTimer;
    bool _disposed = false;
    bool _finishedClosed = false;
    // The disk work, one queue per transfer: the UI thread never waits on
    // the disk, and a slow or hung disk delays only its own transfer. Last
    // member: it goes first (after a bounded wait for its jobs).
    Millis _diskExitWait = kDiskExitWait;
    std::unique_ptr<TransferDisk> _disk;
};
