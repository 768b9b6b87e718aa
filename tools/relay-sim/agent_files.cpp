/*
 * Plays the file side of a remote computer over a tree of nodes keyed by full Windows path. For a
 * download, handleJson registers and offers a transfer, and pump() sends its chunks once the
 * console accepts. For an upload, handleJson picks a path and accepts, handleBinary collects the
 * chunks, and "file-end" turns them into a node. Running transfers sit in _out and _in under the
 * id each message carries. Nothing here runs on a timer, so after a stop pump() must be called
 * again when the socket drains.
 */
#include "agent_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace relaysim {

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kWindow = 4 * 1024 * 1024;    // unacknowledged bytes in flight
constexpr qint64 kQueue = 2 * 1024 * 1024;     // socket queue kept below this
constexpr qint64 kAckEvery = 256 * 1024;
// Compared, when an upload is offered, with the bytes of finished kept uploads plus the new one's
// size.
constexpr qint64 kKeepAtMost = 64 * 1024 * 1024;  // uploaded bytes kept in memory

// Four bytes with no terminating zero, so the length is passed wherever this is used.
const char kChunkMagic[4] = {'R', 'P', 'F', '1'};

std::string str(const QString& s)
{
    return s.toStdString();
}

QString stringOf(const nlohmann::ordered_json& msg, const char* key)
{
    const auto it = msg.find(key);
    return (it != msg.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Any JSON number is accepted and goes through double: 12.9 becomes 12, and integers are exact up
// to 2^53. nullopt keeps a missing number apart from a real 0.
std::optional<qint64> intOf(const nlohmann::ordered_json& msg, const char* key)
{
    const auto it = msg.find(key);
    if (it == msg.end() || !it->is_number()) return std::nullopt;
    return qint64(it->get<double>());
}

// A drive root is its own name. With no backslash lastIndexOf gives -1, so mid(0) returns the
// whole path.
QString nameOf(const QString& path)
{
    if (path.size() == 3 && path.endsWith(QLatin1String(":\\"))) return path;
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

}  // namespace

// Cutting "C:\Users" at its backslash leaves "C:", which gets the backslash back because the
// tree's key for the drive has it. The root itself gives "", which ends every upward walk.
QString parentPath(const QString& path)
{
    if (path.isEmpty() || (path.size() == 3 && path.endsWith(QLatin1String(":\\")))) return {};
    const int cut = path.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0) return {};
    const QString parent = path.left(cut);
    return parent.size() == 2 && parent.endsWith(QLatin1Char(':')) ? parent + QLatin1Char('\\') : parent;
}

QString joinPath(const QString& dir, const QString& name)
{
    return dir.endsWith(QLatin1Char('\\')) ? dir + name : dir + QLatin1Char('\\') + name;
}

// Folders get nodes of their own, since list() looks the folder up before it searches for
// children. A node made only by its files' paths would not be found.
AgentFiles::AgentFiles(const QString& user, const QDateTime& now)
{
    const QString who = user.isEmpty() ? QStringLiteral("korisnik") : user;
    _home = QStringLiteral("C:\\Users\\") + who;
    const QDateTime old = now.addDays(-40);
    for (const QString& d : {QStringLiteral("C:\\"), QStringLiteral("C:\\Users"), _home, _home + "\\Desktop",
                             _home + "\\Documents", _home + "\\Documents\\Računi", _home + "\\Downloads",
                             _home + "\\Pictures", QStringLiteral("C:\\Users\\Public"), QStringLiteral("C:\\Windows"),
                             QStringLiteral("C:\\Program Files"), QStringLiteral("D:\\"), QStringLiteral("D:\\Bekap")})
        addDir(d, old);
    addFile(_home + "\\Desktop\\Uputstvo.txt", 4200, now.addDays(-3));
    addFile(_home + "\\Desktop\\Spisak za nabavku.txt", 380, now.addSecs(-7200));
    addFile(_home + "\\Documents\\Ponuda 2026.docx", 48213, now.addDays(-12));
    addFile(_home + "\\Documents\\Izveštaj za mart.xlsx", 112640, now.addDays(-5));
    addFile(_home + "\\Documents\\Beleške.txt", 2048, now.addDays(-1));
    for (int i = 1; i <= 12; ++i)
        addFile(_home + QStringLiteral("\\Documents\\Računi\\Račun %1.pdf").arg(i, 3, 10, QLatin1Char('0')),
                60000 + i * 1733, now.addDays(-60 + i * 4));
    addFile(_home + "\\Downloads\\instalacija-stampaca.exe", 3 * 1024 * 1024 + 517, now.addDays(-20));
    addFile(_home + "\\Downloads\\slika.jpg", 734003, now.addDays(-2));
    addFile(_home + "\\Pictures\\Godišnji odmor.jpg", 2 * 1024 * 1024 + 99, now.addDays(-90));
    addFile(QStringLiteral("D:\\Arhiva 2025.zip"), 24 * 1024 * 1024 + 12345, now.addDays(-30));
    addFile(QStringLiteral("D:\\Bekap\\baza.bak"), 9 * 1024 * 1024, now.addDays(-4));
    // Files of known sizes for the tests: empty, tiny, one window's quarter,
    // and one above the 4 MiB window.
    addDir(QStringLiteral("C:\\Prenos"), old);
    addDir(QStringLiteral("C:\\Prenos\\Podfolder"), old);
    addFile(QStringLiteral("C:\\Prenos\\prazan.txt"), 0, old);
    addFile(QStringLiteral("C:\\Prenos\\mali.txt"), 100, old);
    addFile(QStringLiteral("C:\\Prenos\\srednji.bin"), 1024 * 1024, old);
    addFile(QStringLiteral("C:\\Prenos\\veliki.bin"), 5 * 1024 * 1024 + 321, old);
    addFile(QStringLiteral("C:\\Prenos\\Podfolder\\beleška.txt"), 777, old);
}

// Walks up from the file and adds missing folders until it meets one that exists, so the new file
// can be reached through list().
void AgentFiles::addGeneratedFile(const QString& path, qint64 size)
{
    for (QString dir = parentPath(path); !dir.isEmpty() && !_nodes.count(dir); dir = parentPath(dir))
        addDir(dir, QDateTime::currentDateTimeUtc());
    addFile(path, size, QDateTime::currentDateTimeUtc());
}

void AgentFiles::addDir(const QString& path, const QDateTime& mtime)
{
    Node n;
    n.dir = true;
    n.mtime = mtime;
    _nodes[path] = n;
}

void AgentFiles::addFile(const QString& path, qint64 size, const QDateTime& mtime)
{
    Node n;
    n.size = size;
    n.mtime = mtime;
    _nodes[path] = n;
}

void AgentFiles::attach(Link link)
{
    detach();
    _link = std::move(link);
}

// Downloads need only be forgotten, but uploads go through dropIncoming so that their partial
// scratch files are removed. With the link empty, send() and pump() do nothing until the next
// attach().
void AgentFiles::detach()
{
    _out.clear();
    while (!_in.empty())
        dropIncoming(_in.begin()->first);
    _link = {};
}

// An unknown id is ignored, because handleJson calls this for every done, cancel or error message
// without checking the direction.
void AgentFiles::dropIncoming(qint64 tid)
{
    const auto it = _in.find(tid);
    if (it == _in.end()) return;
    // An upload that did not finish leaves nothing in the scratch folder.
    if (it->second.scratch) {
        it->second.scratch->close();
        it->second.scratch->remove();
    }
    _in.erase(it);
}

// The empty path gives a fixed list of drives and shortcuts. Any other path scans the whole tree
// and keeps the nodes whose direct parent it is, so deeper descendants are left out.
AgentFiles::Json AgentFiles::list(const QString& path) const
{
    Json r = Json::object();
    Json entries = Json::array();
    const auto entry = [](const QString& name, const QString& p, bool dir, const char* kind) {
        return Json{{"name", str(name)}, {"path", str(p)}, {"dir", dir}, {"kind", kind}};
    };
    if (path.isEmpty()) {
        entries.push_back(entry(QStringLiteral("Lokalni disk (C:)"), QStringLiteral("C:\\"), true, "drive"));
        entries.push_back(entry(QStringLiteral("Podaci (D:)"), QStringLiteral("D:\\"), true, "drive"));
        entries.push_back(entry(QStringLiteral("Radna površina"), _home + "\\Desktop", true, "special"));
        entries.push_back(entry(QStringLiteral("Dokumenti"), _home + "\\Documents", true, "special"));
        entries.push_back(entry(QStringLiteral("Preuzimanja"), _home + "\\Downloads", true, "special"));
        r["path"] = "";
        r["entries"] = std::move(entries);
        return r;
    }
    const auto it = _nodes.find(path);
    if (it == _nodes.end() || !it->second.dir) {
        r["error"] = "Sistem ne može da pronađe navedenu putanju.";
        return r;
    }
    // Tested after the top level and unknown paths have returned, so the drives can still be
    // listed under this fault.
    if (faults.listingError) {
        r["error"] = "Pristup je odbijen.";
        return r;
    }
    // Folders first, then files, each by name.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [p, node] : _nodes) {
            if (p == path || parentPath(p) != path || node.dir != (pass == 0)) continue;
            Json e = entry(nameOf(p), p, node.dir, node.dir ? "dir" : "file");
            if (!node.dir) e["size"] = node.size;
            e["mtime"] = node.mtime.toUTC().toString(Qt::ISODateWithMs).toStdString();
            entries.push_back(std::move(e));
        }
    }
    r["path"] = str(path);
    r["parent"] = str(parentPath(path));
    r["entries"] = std::move(entries);
    return r;
}

void AgentFiles::send(const Json& msg) const
{
    if (_link.sendJson) _link.sendJson(msg);
}

void AgentFiles::fail(qint64 tid, const QString& error) const
{
    send({{"type", "file-error"}, {"tid", tid}, {"error", str(error)}});
}

// Each branch needs the transfer id, so a message without a numeric "tid" is dropped unanswered:
// there is no id to report an error under.
void AgentFiles::handleJson(const Json& msg)
{
    const QString type = stringOf(msg, "type");
    const std::optional<qint64> tid = intOf(msg, "tid");
    if (!tid) return;
    if (type == QLatin1String("file-get")) {
        if (faults.neverOffer) return;
        const QString path = stringOf(msg, "path");
        const auto it = _nodes.find(path);
        if (it == _nodes.end()) return fail(*tid, QStringLiteral("Fajl ne postoji: %1").arg(path));
        Outgoing out;
        out.path = path;
        out.size = it->second.size;
        QString name = nameOf(path);
        if (it->second.dir) {
            // A folder is packed before the offer because the offer must state the final size. The
            // root of C: is named "C.zip", without the colon and backslash.
            out.packed = zipOf(path);
            out.size = out.packed.size();
            name = (name.endsWith(QLatin1String(":\\")) ? name.left(1) : name) + QStringLiteral(".zip");
        }
        // The offer still announces `size`; only the amount sent changes. For 1048576 bytes the
        // short fault sends 524288 and the other one 1049576. The short fault wins when both are
        // set.
        out.limit = faults.shortFile ? out.size / 2 : faults.tooMuchData ? out.size + 1000 : out.size;
        // Stored before the offer goes out, so that even an immediate "file-accept" finds it.
        // Until then pump() skips it.
        _out[*tid] = out;
        send({{"type", "file-offer"}, {"tid", *tid}, {"name", str(name)}, {"size", out.size}});
    } else if (type == QLatin1String("file-accept")) {
        if (auto it = _out.find(*tid); it != _out.end()) {
            it->second.accepted = true;
            pump();
        }
    } else if (type == QLatin1String("file-ack")) {
        if (auto it = _out.find(*tid); it != _out.end()) {
            // Acknowledgements are running totals. Taking the maximum means a late one, or one
            // without a number, cannot lower the count and shrink the window.
            it->second.acked = std::max(it->second.acked, intOf(msg, "received").value_or(0));
            pump();
        }
    } else if (type == QLatin1String("file-done") || type == QLatin1String("file-cancel")
               || type == QLatin1String("file-error")) {
        // The message does not say which side was sending, so the id is removed from both maps.
        _out.erase(*tid);
        dropIncoming(*tid);
    } else if (type == QLatin1String("file-offer")) {
        // An upload: store it under the destination folder, never overwriting.
        const QString dest = stringOf(msg, "dest");
        const QString name = stringOf(msg, "name");
        const qint64 size = intOf(msg, "size").value_or(-1);
        const auto folder = _nodes.find(dest);
        if (folder == _nodes.end() || !folder->second.dir)
            return fail(*tid, QStringLiteral("Odredišna fascikla ne postoji: %1").arg(dest));
        // The name must be a single path component: a separator would place the file under a
        // folder other than `dest`. A missing size became -1 above and is refused here too.
        if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) || size < 0)
            return fail(*tid, QStringLiteral("Neispravno ime ili veličina fajla"));
        QString path = joinPath(dest, name);
        // Numbering starts at 2 and goes before the last extension: a taken "a.txt" becomes "a
        // (2).txt", then "a (3).txt". A leading dot does not start an extension, so ".env" becomes
        // ".env (2)".
        for (int n = 2; _nodes.count(path); ++n) {
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            const QString stem = dot > 0 ? name.left(dot) : name, ext = dot > 0 ? name.mid(dot) : QString();
            path = joinPath(dest, QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext));
        }
        Incoming in;
        in.path = path;
        in.size = size;
        // Decided once for the whole upload. When false, the chunks are still counted, hashed and
        // written to any scratch file, but not held in memory.
        in.keep = _storedBytes + size <= kKeepAtMost;
        // Room for all of it at once: growing by appends copied the bytes
        // kept so far again and again.
        if (in.keep) in.content.reserve(size);
        in.hash = std::make_shared<Sha256>();
        if (!scratchDir.isEmpty()) {
            // C:\Users\x\a.txt is written as <scratch>/C/Users/x/a.txt.
            const QString relative = QString(path).remove(QLatin1Char(':')).replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString file = QDir(scratchDir).filePath(relative);
            // Opening a file does not create its folders, so they are made first.
            QDir().mkpath(QFileInfo(file).path());
            in.scratch = std::make_shared<QFile>(file);
            if (!in.scratch->open(QIODevice::WriteOnly | QIODevice::Truncate))
                return fail(*tid, QStringLiteral("Ne mogu da upišem: %1").arg(in.scratch->errorString()));
        }
        // Registered only once the scratch file is open, so a failed open adds no transfer.
        _in[*tid] = in;
        send({{"type", "file-accept"}, {"tid", *tid}, {"path", str(path)}});
    } else if (type == QLatin1String("file-end")) {
        const auto it = _in.find(*tid);
        if (it == _in.end()) return;
        Incoming in = std::move(it->second);
        if (in.received != in.size) {
            dropIncoming(*tid);
            return fail(*tid, QStringLiteral("primljeno %1 od %2 bajtova").arg(in.received).arg(in.size));
        }
        _in.erase(it);
        Node n;
        n.size = in.size;
        n.mtime = QDateTime::currentDateTimeUtc();
        n.stored = in.keep;
        // Recorded even when the bytes are not kept, so fileSha256() can still answer for a large
        // upload.
        n.sha256 = in.hash->result();
        if (in.scratch) {
            in.scratch->close();
            n.scratchPath = in.scratch->fileName();
        }
        if (in.keep) {
            n.content = std::move(in.content);
            _storedBytes += n.size;
        }
        // The node enters the tree before "file-done" goes out, so the file can be looked up as
        // soon as the console hears of it. The acknowledgement in between covers the tail below
        // 256 KiB; a 100-byte upload gets just this one.
        _nodes[in.path] = std::move(n);
        if (!faults.neverAck) send({{"type", "file-ack"}, {"tid", *tid}, {"received", in.received}});
        send({{"type", "file-done"}, {"tid", *tid}, {"path", str(in.path)}});
    }
}

// Four magic bytes and four id bytes come before the payload, so a shorter message cannot be a
// chunk. The result true means the message was consumed, even if the upload failed on it.
bool AgentFiles::handleBinary(const QByteArray& bytes)
{
    if (bytes.size() < 8 || !bytes.startsWith(QByteArray::fromRawData(kChunkMagic, 4))) return false;
    const qint64 tid = qFromBigEndian<quint32>(bytes.constData() + 4);
    const auto it = _in.find(tid);
    if (it == _in.end()) return true;  // a chunk of a transfer that is over
    Incoming& in = it->second;
    const qint64 n = bytes.size() - 8;
    // Checked before anything is stored or hashed, so `received` never passes `size`. An exact fit
    // is accepted.
    if (in.received + n > in.size) {
        dropIncoming(tid);
        fail(tid, QStringLiteral("primljeno više od %1 bajtova").arg(in.size));
        return true;
    }
    if (in.keep) in.content.append(bytes.constData() + 8, n);
    in.hash->addData(QByteArrayView(bytes.constData() + 8, n));
    if (in.scratch && in.scratch->write(bytes.constData() + 8, n) != n) {
        // The text is taken first because dropIncoming erases the entry that `in` refers to.
        const QString error = in.scratch->errorString();
        dropIncoming(tid);
        fail(tid, QStringLiteral("Ne mogu da upišem: %1").arg(error));
        return true;
    }
    in.received += n;
    // Counted from the last acknowledgement, not at fixed multiples: chunks of 100000 bytes are
    // acknowledged at 300000 and 600000.
    if (!faults.neverAck && in.received - in.lastAck >= kAckEvery) {
        in.lastAck = in.received;
        send({{"type", "file-ack"}, {"tid", tid}, {"received", in.received}});
    }
    return true;
}

QByteArray AgentFiles::chunkOf(const Outgoing& out, qint64 offset, qint64 length) const
{
    QByteArray data(length, Qt::Uninitialized);
    fillChunk(out, offset, data.data(), length);
    return data;
}

// The first source that applies is used: a packed archive, the kept bytes of an upload, then the
// generator. Files pushed by offerFromAgent have no path and use the generator, as do uploads too
// large to keep.
void AgentFiles::fillChunk(const Outgoing& out, qint64 offset, char* bytes, qint64 length) const
{
    // Past the end (the too-much-data fault) the bytes are zeros.
    const auto copied = [&](const QByteArray& from) {
        // With 100 bytes stored, offset 64 and length 64 copy 36 bytes and zero 28. An offset past
        // the end clamps to 0 and copies nothing.
        const qint64 n = std::clamp<qint64>(from.size() - offset, 0, length);
        if (n > 0) std::memcpy(bytes, from.constData() + offset, size_t(n));
        std::memset(bytes + n, 0, size_t(length - n));
    };
    if (!out.packed.isEmpty()) return copied(out.packed);
    if (!out.path.isEmpty()) {
        const auto it = _nodes.find(out.path);
        if (it != _nodes.end() && it->second.stored) return copied(it->second.content);
    }
    // Made-up content, the same for the same file and offset every time:
    // byte o is byte o % 8 of a mix of o / 8, so one multiplication makes
    // eight bytes (a multiplication per byte made the simulated agent as slow
    // as the whole transfer it feeds).
    const quint64 seed = qHash(out.path);
    const auto word = [seed](quint64 w) {
        const quint64 x = (w + seed) * 0x9E3779B97F4A7C15ull;
        return x ^ (x >> 29);
    };
    qint64 i = 0;
    // For offset 13 and length 20 this loop writes bytes 13 to 15, the word loop 16 to 31, and the
    // last loop byte 32. A file therefore has the same content however it is split into chunks.
    while (i < length && (offset + i) % 8 != 0) {  // up to the first whole word
        const quint64 o = quint64(offset + i);
        bytes[i++] = char(word(o / 8) >> (8 * (o % 8)));
    }
    // Byte b of a word is bits 8b..8b+7: the word stored little-endian, one
    // store per word (a store per byte was most of the simulator's time in
    // a download).
    for (; i + 8 <= length; i += 8) {
        const quint64 v = qToLittleEndian(word(quint64(offset + i) / 8));
        std::memcpy(bytes + i, &v, 8);
    }
    for (; i < length; ++i) {
        const quint64 o = quint64(offset + i);
        bytes[i] = char(word(o / 8) >> (8 * (o % 8)));
    }
}

// Goes through the accepted transfers in id order and gives each what its own window and the
// shared socket queue allow. `sent` keeps the place, so a later call goes on where this one
// stopped.
void AgentFiles::pump()
{
    if (!_link.sendBinary) return;
    for (auto it = _out.begin(); it != _out.end();) {
        Outgoing& out = it->second;
        // A finished download stays in the map until the console closes it; `ended` prevents a
        // second "file-end".
        if (!out.accepted || out.ended) {
            ++it;
            continue;
        }
        while (out.sent < out.limit && out.sent - out.acked < kWindow
               && (!_link.bytesToWrite || _link.bytesToWrite() < kQueue)) {
            // Leaves the loop so that the error is sent below. A 1 MiB file stops after 8 chunks;
            // a 100-byte file goes out whole in its first chunk and still ends with the error.
            if (faults.errorHalfway && out.sent >= out.size / 2 && out.size > 0) break;
            const qint64 n = std::min(kChunk, out.limit - out.sent);
            // Header and content made in place in the message.
            QByteArray chunk(8 + n, Qt::Uninitialized);
            std::memcpy(chunk.data(), kChunkMagic, 4);
            qToBigEndian<quint32>(quint32(it->first), chunk.data() + 4);
            fillChunk(out, out.sent, chunk.data() + 8, n);
            _link.sendBinary(chunk);
            out.sent += n;
        }
        if (faults.errorHalfway && out.sent >= out.size / 2 && out.size > 0) {
            send({{"type", "file-error"}, {"tid", it->first}, {"error", "Greška pri čitanju diska."}});
            it = _out.erase(it);
            continue;
        }
        // True at once for an empty file, which gets "file-end" without any chunk. If the window
        // or the queue stopped the loop, `sent` is still below `limit` and the transfer waits.
        if (out.sent == out.limit) {
            out.ended = true;
            send({{"type", "file-end"}, {"tid", it->first}});
        }
        ++it;
    }
}

// Only registers and offers the file; its bytes follow after "file-accept", through pump(). If ids
// 1 and 2 are both in use, the file gets 3. A negative size counts as 0.
qint64 AgentFiles::offerFromAgent(const QString& name, qint64 size)
{
    while (_out.count(_nextAgentTid) || _in.count(_nextAgentTid))
        ++_nextAgentTid;
    const qint64 tid = _nextAgentTid++;
    Outgoing out;
    out.size = std::max<qint64>(0, size);
    out.limit = out.size;
    _out[tid] = out;
    send({{"type", "file-offer"}, {"tid", tid}, {"name", str(name)}, {"size", out.size}, {"fromAgent", true}});
    return tid;
}

std::optional<qint64> AgentFiles::fileSize(const QString& path) const
{
    const auto it = _nodes.find(path);
    if (it == _nodes.end() || it->second.dir) return std::nullopt;
    return it->second.size;
}

// An upload answers with the hash recorded at its end. For other files the whole content is built
// in memory and hashed on every call.
std::optional<QByteArray> AgentFiles::fileSha256(const QString& path) const
{
    const auto it = _nodes.find(path);
    if (it == _nodes.end() || it->second.dir) return std::nullopt;
    if (!it->second.sha256.isEmpty()) return it->second.sha256;
    const auto content = fileContent(path);
    return content ? std::optional(QCryptographicHash::hash(*content, QCryptographicHash::Sha256)) : std::nullopt;
}

QString AgentFiles::scratchPathOf(const QString& path) const
{
    const auto it = _nodes.find(path);
    return it == _nodes.end() ? QString() : it->second.scratchPath;
}

// Uses the same fillChunk as a download, so tests can compare what they received with this. The
// probe needs only a path, as the length is passed separately.
std::optional<QByteArray> AgentFiles::fileContent(const QString& path) const
{
    const auto it = _nodes.find(path);
    if (it == _nodes.end() || it->second.dir) return std::nullopt;
    Outgoing probe;
    probe.path = path;
    return chunkOf(probe, 0, it->second.size);
}

}  // namespace relaysim
