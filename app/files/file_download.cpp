// Downloads: asking for a file ("file-get"), taking the offer into a partial
// file next to a free final name, writing chunks in order on the disk thread
// with an acknowledgement every 256 KiB, and the end with its size check and
// rename. Every way out other than success deletes the partial file.
#include "files/file_transfer.h"

#include "core/worker_thread.h"
#include "files/fs_path.h"
#include "files/transfer_fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

using transferFields::integerOf;
using transferFields::textOf;

namespace fs = std::filesystem;

namespace {

const QString kFallbackName = QStringLiteral("fajl");

// Whether anything (file, folder, link, even a dangling one) is at `path`.
Result<bool> occupied(const QString& path)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(toFsPath(path), ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return Failure::other(QString::fromLocal8Bit(ec.message()));
    return fs::exists(st);
}

// Windows opens a device, not a file, for these names, with any extension.
bool isDeviceName(const QString& name)
{
    QString stem = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList plain = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (plain.contains(stem))
        return true;
    if (stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT"))) {
        const QChar d = stem.at(3);
        // COM1–COM9, LPT1–LPT9, and the superscript digits Windows also accepts.
        return (d >= u'1' && d <= u'9') || d == QChar(0x00B9) || d == QChar(0x00B2) || d == QChar(0x00B3);
    }
    return false;
}

}  // namespace

QString FileTransferManager::_safeName(const QString& offered)
{
    QString name = offered.mid(std::max(offered.lastIndexOf(QLatin1Char('\\')), offered.lastIndexOf(QLatin1Char('/'))) + 1);
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"|?*").contains(c))
            c = QLatin1Char('_');
    }
    // Trailing dots and white space go (Windows drops trailing dots and
    // spaces itself, so the stored name would not be the one reported), until
    // none is left: "x\u2029." loses its dot and then its separator.
    name = name.trimmed();
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    if (name.isEmpty())
        return kFallbackName;
    if (isDeviceName(name))
        name.prepend(QLatin1Char('_'));
    return name;
}

Result<QString> FileTransferManager::_uniquePath(const QString& path)
{
    auto taken = occupied(path);
    if (!taken)
        return taken.failure();
    if (!taken.value())
        return path;
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString fileName = info.fileName();
    // The last extension, unless the only dot is the name's first character.
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QDir(folder).filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension));
        taken = occupied(candidate);
        if (!taken)
            return taken.failure();
        if (!taken.value())
            return QDir::toNativeSeparators(candidate);
    }
}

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

    FileTransferPtr t = _byId(*tid);
    if (!t) {
        const Json* fromAgent = wire::member(message, "fromAgent");
        if (!fromAgent || !fromAgent->is_boolean() || !fromAgent->get<bool>()) {
            _sendJson(Json{{"type", "file-error"}, {"tid", *tid}, {"error", "nepoznat prenos"}});
            return;
        }
        t = std::make_shared<FileTransfer>();
        t->tid = *tid;
        t->direction = TransferDirection::download;
        t->name = name;
        t->size = size;
        t->fromAgent = true;
        _insert(t);
    }
    if (t->direction != TransferDirection::download || t->status != TransferStatus::waiting || t->offerTaken)
        return;
    t->offerTaken = true;
    t->offerTimer.reset();
    t->name = name;
    t->size = size;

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
            }
        }
    };
    struct Prepared {
        QString localPath, partPath, error;
        std::shared_ptr<NewPart> part;
    };
    _disk->run(
        this,
        [folder, name] {
            Prepared p;
            std::error_code ec;
            fs::create_directories(toFsPath(folder), ec);
            if (ec) {
                p.error = QString::fromLocal8Bit(ec.message());
                return p;
            }
            auto local = _uniquePath(QDir(folder).filePath(name));
            if (!local) {
                p.error = failureMessage(local.failure());
                return p;
            }
            p.localPath = QDir::toNativeSeparators(local.value());
            auto part = _uniquePath(p.localPath + QStringLiteral(".part"));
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
                _disk->post([part = std::move(p.part)] {});
                return;
            }
            p.part->taken = true;
            t->sink = p.part->file;
            _setRunning(*t);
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
    // Counted on arrival, so the progress and the end's size check include
    // the bytes still queued for the disk.
    t->doneBytes += n;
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
        this,
        [file = t->sink, bytes, n, ackAfter]() -> std::optional<Written> {
            if (n > 0 && file->write(bytes.constData() + chunk::kHeaderSize, n) != n)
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
    const std::int64_t received = t->doneBytes;
    _disk->run(
        this,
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
                this,
                [part = t->partPath.value_or(QString()), local = t->localPath.value_or(QString())]() -> Result<QString> {
                    auto final = _uniquePath(local);
                    if (!final)
                        return final;
                    QFile partFile(part);
                    if (!partFile.rename(final.value()))
                        return Failure::other(partFile.errorString());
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
                        _disk->post([path = final.value()] { QFile::remove(path); });
                        return;
                    }
                    t->localPath = final.value();
                    _sendJson(Json{{"type", "file-done"}, {"tid", t->tid}, {"path", wire::fromQString(final.value())}});
                    _finish(t, TransferStatus::done, std::nullopt);
                });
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
    _disk->post([file = std::move(file), part] {
        if (file)
            file->close();
        if (part)
            QFile::remove(*part);
    });
}
