// Downloads: asking for a file ("file-get"), taking the offer into a partial
// file next to a free final name, writing chunks in order on the disk thread
// with an acknowledgement every 256 KiB, and the end with its size check and
// rename. Every way out other than success deletes the partial file.
#include "files/file_transfer.h"

#include "files/transfer_disk.h"
#include "files/download_names.h"
#include "files/fs_path.h"
#include "files/partial_files.h"
#include "files/transfer_fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

using downloadNames::kFallbackName;
using downloadNames::kPartSuffix;
using downloadNames::occupied;
using transferFields::integerOf;
using transferFields::textOf;

namespace fs = std::filesystem;

namespace {

// Downloads into one folder choose their names one at a time: the free name
// is picked and its partial file made as one step, so two offers of one name
// never take the same file (each download has its own disk queue). Folders
// do not wait for each other, so a hung share holds only its own.
std::shared_ptr<std::mutex> namingLock(const QString& folder)
{
    static std::mutex guard;
    static std::map<QString, std::shared_ptr<std::mutex>> locks;
    std::lock_guard lock(guard);
    std::shared_ptr<std::mutex>& entry = locks[folder];
    if (!entry)
        entry = std::make_shared<std::mutex>();
    return entry;
}

}  // namespace

FileTransferPtr FileTransferManager::download(const RemoteEntry& entry, std::optional<QString> toDir)
{
    auto t = std::make_shared<FileTransfer>();
    t->tid = _newTid();
    t->direction = TransferDirection::download;
    t->name = entry.dir ? entry.name + QStringLiteral(".zip") : entry.name;
    t->size = entry.size.value_or(0);
    t->path = entry.path;
    if (toDir)
        _destinations[t->tid] = *toDir;
    _insert(t);
    _sendJson(Json{{"type", "file-get"}, {"tid", t->tid}, {"path", wire::fromQString(entry.path)}});
    t->offerTimer = std::make_unique<Timer>(_clock);
    std::weak_ptr<FileTransfer> weak = t;
    t->offerTimer->start(entry.dir ? kOfferLimitFolder : kOfferLimitFile, [this, weak] {
        const FileTransferPtr late = weak.lock();
        if (!late || late->status != TransferStatus::waiting)
            return;
        _sendJson(Json{{"type", "file-cancel"}, {"tid", late->tid}});
        _finish(late, TransferStatus::failed, QStringLiteral("udaljeni računar ne odgovara"));
    });
    return t;
}

void FileTransferManager::_onOffer(const Json& message)
{
    const auto tid = integerOf(wire::member(message, "tid"));
    if (!tid)
        return;
    const QString name = _safeName(textOf(wire::member(message, "name")).value_or(kFallbackName));
    const std::int64_t size = std::max<std::int64_t>(0, integerOf(wire::member(message, "size")).value_or(0));

    // Ids are shared between the console's count and the agent's own. An
    // offer of the remote user ("fromAgent") starts a new download unless an
    // active transfer holds its id: then it is refused, and the technician
    // still sees the file that did not come. Ended transfers keep their rows
    // and give their id up. A download the console asked for is matched only
    // by an offer without the flag.
    const Json* fromAgentValue = wire::member(message, "fromAgent");
    const bool fromAgent = fromAgentValue && fromAgentValue->is_boolean() && fromAgentValue->get<bool>();
    const auto active = _activeById.find(*tid);
    FileTransferPtr t;
    if (fromAgent) {
        t = std::make_shared<FileTransfer>();
        t->tid = *tid;
        t->direction = TransferDirection::download;
        t->name = name;
        t->size = size;
        t->fromAgent = true;
        if (active != _activeById.end()) {
            const QString text = QStringLiteral("prenos sa istim brojem je već u toku");
            _sendJson(Json{{"type", "file-error"}, {"tid", *tid}, {"error", wire::fromQString(text)}});
            t->status = TransferStatus::failed;
            t->error = text;
            _insert(t);
            if (!_finishedClosed)
                QMetaObject::invokeMethod(this, [this, t] { emit finished(t); }, Qt::QueuedConnection);
            return;
        }
        _insert(t);
    } else {
        if (active == _activeById.end()) {
            if (!_byId(*tid))
                _sendJson(Json{{"type", "file-error"}, {"tid", *tid}, {"error", "nepoznat prenos"}});
            return;
        }
        t = active->second;
        if (t->fromAgent)
            return;
    }
    if (t->direction != TransferDirection::download || t->status != TransferStatus::waiting || t->offerTaken)
        return;
    t->offerTaken = true;
    t->offerTimer.reset();
    t->name = name;
    t->size = size;
    // From here to its end the download is watched: the agent's silence, or
    // a disk that does not answer (making the partial file, writing, the
    // rename), fails it after a minute.
    t->lastActivityMs = _clock.monotonicMs();
    t->stallTimer = std::make_unique<Timer>(_clock);
    _watchDownload(t, kStallLimit);

    QString folder;
    if (const auto it = _destinations.find(t->tid); it != _destinations.end()) {
        folder = it->second;
        _destinations.erase(it);
    } else {
        folder = _downloadDir ? _downloadDir() : QString();
    }

    // A partial file just made on the disk thread. The engine may be gone
    // before the answer comes back (the application closing while an offer
    // is prepared); then nobody takes the file and it is removed again.
    struct NewPart {
        std::shared_ptr<QFile> file;
        bool taken = false;
        ~NewPart()
        {
            if (!taken && file) {
                file->close();
                QFile::remove(file->fileName());
                partialFiles::closed(file->fileName());
            }
        }
    };
    struct Prepared {
        QString localPath, partPath, error;
        std::shared_ptr<NewPart> part;
    };
    _disk->run(
        t->diskKey,
        [folder, name, naming = namingLock(QDir::cleanPath(folder))] {
            std::lock_guard named(*naming);
            Prepared p;
            std::error_code ec;
            fs::create_directories(toFsPath(folder), ec);
            if (ec) {
                p.error = QString::fromLocal8Bit(ec.message());
                return p;
            }
            // The name is shortened to what the file system takes, with
            // room for ".part", and is free together with its partial file.
            auto local = _uniquePath(QDir(folder).filePath(name), NameUse::download);
            if (!local) {
                p.error = failureMessage(local.failure());
                return p;
            }
            p.localPath = QDir::toNativeSeparators(local.value());
            auto part = _uniquePath(p.localPath + kPartSuffix);
            if (!part) {
                p.error = failureMessage(part.failure());
                return p;
            }
            p.partPath = part.value();
            auto file = std::make_shared<QFile>(p.partPath);
            // Unbuffered: a full disk shows at the write that hits it.
            if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
                p.error = file->errorString();
                return p;
            }
            // Recorded, so that a partial file left behind at exit (a write
            // still hung on this disk) goes at the next start.
            partialFiles::opened(p.partPath);
            p.part = std::make_shared<NewPart>();
            p.part->file = std::move(file);
            return p;
        },
        [this, t](Prepared p) {
            if (!p.error.isEmpty()) {
                if (t->isActive()) {
                    const QString text = QStringLiteral("ne mogu da sačuvam fajl: ") + p.error;
                    _sendJson(Json{{"type", "file-error"}, {"tid", t->tid}, {"error", wire::fromQString(text)}});
                    _finish(t, TransferStatus::failed, text);
                }
                return;
            }
            t->localPath = p.localPath;
            t->partPath = p.partPath;
            if (t->status != TransferStatus::waiting) {
                // Cancelled or aborted while the file was being prepared.
                // Removed on the disk thread, where the last reference goes.
                _disk->post(t->diskKey, [part = std::move(p.part)] {});
                return;
            }
            p.part->taken = true;
            t->sink = p.part->file;
            _setRunning(*t);
            t->lastActivityMs = _clock.monotonicMs();
            _sendJson(Json{{"type", "file-accept"}, {"tid", t->tid}});
        });
}

void FileTransferManager::_onChunk(const FileTransferPtr& t, const QByteArray& bytes)
{
    const std::int64_t n = bytes.size() - chunk::kHeaderSize;
    if (t->doneBytes + n > t->size) {
        _sendJson(Json{{"type", "file-cancel"}, {"tid", t->tid}});
        _finish(t, TransferStatus::failed, QStringLiteral("stiglo je više podataka nego što je najavljeno"));
        return;
    }
    // An agent that ignores the window, on a disk slower than the link,
    // would queue the whole file in memory: the bytes waiting for the disk
    // are capped.
    if (t->unwritten->load() + n > kUnwrittenLimit) {
        _sendJson(Json{{"type", "file-cancel"}, {"tid", t->tid}});
        _finish(t, TransferStatus::failed, QStringLiteral("fajl se ne može upisati: disk je prespor"));
        return;
    }
    *t->unwritten += n;
    // Counted on arrival, so the progress and the end's size check include
    // the bytes still queued for the disk.
    t->doneBytes += n;
    t->lastActivityMs = _clock.monotonicMs();
    _progressed(*t);
    const std::int64_t received = t->doneBytes;
    // The acknowledgements (every 256 KiB and at the end) are decided here,
    // in arrival order; a write comes back to this thread only when it is
    // followed by one, or when it failed, not for every chunk.
    const bool ackAfter = received - t->lastAckDue >= kAckStep || received == t->size;
    if (ackAfter)
        t->lastAckDue = received;
    struct Written {
        std::optional<QString> error;
    };
    _disk->runReporting(
        t->diskKey,
        [file = t->sink, unwritten = t->unwritten, bytes, n, ackAfter]() -> std::optional<Written> {
            const bool failed = n > 0 && file->write(bytes.constData() + chunk::kHeaderSize, n) != n;
            *unwritten -= n;
            if (failed)
                return Written{file->errorString()};
            return ackAfter ? std::optional(Written{}) : std::nullopt;
        },
        [this, t, received](Written written) {
            if (written.error) {
                if (t->isActive()) {
                    _sendJson(Json{{"type", "file-cancel"}, {"tid", t->tid}});
                    _finish(t, TransferStatus::failed, QStringLiteral("greška pri upisu: ") + *written.error);
                }
                return;
            }
            if (t->status != TransferStatus::running)
                return;
            // A slow disk holds the acknowledgements back, and with them the
            // sender: time it spends writing is not the agent's silence.
            t->lastActivityMs = _clock.monotonicMs();
            _sendJson(Json{{"type", "file-ack"}, {"tid", t->tid}, {"received", received}});
        });
    _changed(true);
}

void FileTransferManager::_onEnd(const FileTransferPtr& t)
{
    if (t->status != TransferStatus::running || !t->sink)
        return;
    // From here on, chunks are dropped: the file ends with what came before "file-end".
    std::shared_ptr<QFile> file = std::exchange(t->sink, nullptr);
    t->lastActivityMs = _clock.monotonicMs();
    const std::int64_t received = t->doneBytes;
    _disk->run(
        t->diskKey,
        [file = std::move(file)]() -> std::optional<QString> {
            file->close();
            if (file->error() != QFileDevice::NoError)
                return file->errorString();
            return std::nullopt;
        },
        [this, t, received](std::optional<QString> error) {
            if (t->status != TransferStatus::running)
                return;
            if (error)
                return _failDownloadEnd(t, *error);
            if (received != t->size)
                return _failDownloadEnd(t, QStringLiteral("fajl nije stigao ceo (%1 od %2 bajtova)").arg(received).arg(t->size));
            // The final name is looked for again: a file of that name may have appeared since the offer.
            _disk->run(
                t->diskKey,
                [part = t->partPath.value_or(QString()), local = t->localPath.value_or(QString()),
                 offered = t->name]() -> Result<QString> {
                    // Taken since the offer: the next free name counts up from
                    // the offered one ("x (3).pdf", not "x (2) (1).pdf").
                    auto taken = occupied(local);
                    if (!taken)
                        return taken.failure();
                    auto final = taken.value()
                                     ? _uniquePath(QDir(QFileInfo(local).path()).filePath(offered), NameUse::download)
                                     : Result<QString>(local);
                    if (!final)
                        return final;
                    QFile partFile(part);
                    if (!partFile.rename(final.value()))
                        return Failure::other(partFile.errorString());
                    partialFiles::closed(part);
                    return final;
                },
                [this, t](Result<QString> final) {
                    if (!final) {
                        if (t->status == TransferStatus::running)
                            _failDownloadEnd(t, failureMessage(final.failure()));
                        return;
                    }
                    if (t->status != TransferStatus::running) {
                        // Ended while the rename ran: nothing of it stays.
                        _disk->post(t->diskKey, [path = final.value()] { QFile::remove(path); });
                        return;
                    }
                    t->localPath = final.value();
                    _sendJson(Json{{"type", "file-done"}, {"tid", t->tid}, {"path", wire::fromQString(final.value())}});
                    _finish(t, TransferStatus::done, std::nullopt);
                });
        });
}

// A download that gets nothing for a minute fails instead of staying active
// for ever: while its disk has work of it waiting or running, the disk does
// not answer (a hung share); otherwise, while it runs, the agent is silent
// (it hangs, a half-open connection). The look is made once a minute, not
// per chunk: each chunk and each answer of the disk only notes its time.
void FileTransferManager::_watchDownload(const FileTransferPtr& t, Millis wait)
{
    std::weak_ptr<FileTransfer> weak = t;
    t->stallTimer->start(wait, [this, weak] {
        const FileTransferPtr late = weak.lock();
        if (!late || !late->isActive())
            return;
        const std::int64_t quiet = _clock.monotonicMs() - late->lastActivityMs;
        if (quiet < kStallLimit.count())
            return _watchDownload(late, Millis(kStallLimit.count() - quiet));
        QString text;
        if (_disk->busy(late->diskKey))
            text = QStringLiteral("fajl se ne može upisati: disk ne odgovara");
        else if (late->status == TransferStatus::running && late->sink)
            text = QStringLiteral("udaljeni računar ne šalje podatke");
        else
            return _watchDownload(late, kStallLimit);  // the disk's answer is on its way
        _sendJson(Json{{"type", "file-cancel"}, {"tid", late->tid}});
        _finish(late, TransferStatus::failed, text);
    });
}

void FileTransferManager::_failDownloadEnd(const FileTransferPtr& t, const QString& text)
{
    _sendJson(Json{{"type", "file-error"}, {"tid", t->tid}, {"error", wire::fromQString(text)}});
    _finish(t, TransferStatus::failed, text);
}

void FileTransferManager::_discardPart(FileTransfer& t)
{
    // Queued behind the transfer's writes, so it runs once they have settled.
    std::shared_ptr<QFile> file = std::exchange(t.sink, nullptr);
    const std::optional<QString> part = t.partPath;
    if (!file && !part)
        return;
    _disk->post(t.diskKey, [file = std::move(file), part] {
        if (file)
            file->close();
        if (part) {
            QFile::remove(*part);
            partialFiles::closed(*part);
        }
    });
}
