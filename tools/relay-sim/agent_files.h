#pragma once
// The simulated agent computer's files: a small in-memory Windows-like tree
// (drives C: and D:, the user's Desktop, Documents and Downloads) that
// answers "fs-list", offers files for "file-get", stores uploads, and can
// push a file to the console as the remote user would ("fromAgent").
//
// Transfers follow the console's protocol: JSON "file-*" messages plus binary
// chunks ("RPF1", transfer id big-endian, payload). Downloads are sent in
// 64 KiB chunks with at most 4 MiB unacknowledged and the socket's queue kept
// short; uploads are acknowledged every 256 KiB. Generated files have
// deterministic content made up on the fly; uploaded files keep their bytes
// (up to 64 MiB in all, sizes only beyond that) and their SHA-256 always; with
// a scratch folder each upload is also written there as it arrives. A
// "file-get" of a folder offers "<folder>.zip": the folder's files, stored
// uncompressed. C:\Prenos holds files of 0, 100, 1 MiB and 5 MiB + 321 bytes
// (and a sub-folder) for the tests.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "sha256.h"

class QFile;

namespace relaysim {

class AgentFiles {
public:
    using Json = nlohmann::ordered_json;

    struct Link {
        std::function<void(const Json&)> sendJson;
        std::function<void(const QByteArray&)> sendBinary;
        std::function<qint64()> bytesToWrite;  // the socket's outgoing queue
    };

    AgentFiles(const QString& user, const QDateTime& now);

    // Binds transfers to a session's socket; detach() forgets every running
    // transfer (the session ended). The tree stays.
    void attach(Link link);
    void detach();

    // Body of "fs-list-result" for `path` ("" = the top level): "path",
    // "parent" (absent at the top level), "entries"; or "error".
    Json list(const QString& path) const;

    // A "file-*" message from the console.
    void handleJson(const Json& msg);
    // A binary message from the console; false when it is not a chunk.
    bool handleBinary(const QByteArray& bytes);
    // Sends what flow control allows; call when the socket has drained.
    void pump();
    // The remote user sends a file: "file-offer" with "fromAgent": true.
    // Returns the transfer's id: the agent counts its own from 1, as a real
    // agent may, so its ids meet the console's (skipping only the ids of
    // transfers it is moving itself).
    qint64 offerFromAgent(const QString& name, qint64 size);

    // Fault switches (the relay copies its options here before each message).
    struct Faults {
        bool neverAck = false;      // uploads are never acknowledged
        bool neverOffer = false;    // "file-get" is never answered
        bool shortFile = false;     // downloads end ("file-end") after half of the announced bytes
        bool tooMuchData = false;   // downloads carry 1000 bytes more than announced
        bool errorHalfway = false;  // downloads stop halfway with "file-error"
        bool listingError = false;  // every "fs-list" of a folder answers with "error"
    };
    Faults faults;
    // Uploads are also written below this folder ("" : kept in memory only).
    QString scratchDir;

    // A file of made-up, repeatable content (tests, benchmarks).
    void addGeneratedFile(const QString& path, qint64 size);

    // Inspection (tests): size and stored bytes of a file, if it exists.
    std::optional<qint64> fileSize(const QString& path) const;
    std::optional<QByteArray> fileContent(const QString& path) const;
    // SHA-256 of a file's content (of an upload: of the bytes received).
    std::optional<QByteArray> fileSha256(const QString& path) const;
    // Where an upload was written in the scratch folder ("" when it was not).
    QString scratchPathOf(const QString& path) const;

private:
    struct Node {
        bool dir = false;
        qint64 size = 0;
        QDateTime mtime;
        bool stored = false;  // content holds the real bytes
        QByteArray content;
        QByteArray sha256;    // of an upload, as received
        QString scratchPath;  // of an upload written to the scratch folder
    };
    struct Outgoing {
        QString path;  // empty for files pushed by the remote user
        QByteArray packed;  // the whole content when it was made up front (a folder's ZIP)
        qint64 size = 0;
        qint64 sent = 0;
        qint64 acked = 0;
        bool accepted = false;
        bool ended = false;
        qint64 limit = 0;  // bytes to send: the size, or what a fault says
    };
    struct Incoming {
        QString path;
        qint64 size = 0;
        qint64 received = 0;
        qint64 lastAck = 0;
        bool keep = true;
        QByteArray content;
        std::shared_ptr<Sha256> hash;
        std::shared_ptr<QFile> scratch;
    };

    void addDir(const QString& path, const QDateTime& mtime);
    void addFile(const QString& path, qint64 size, const QDateTime& mtime);
    void dropIncoming(qint64 tid);
    QByteArray chunkOf(const Outgoing& out, qint64 offset, qint64 length) const;
    // The same bytes, written to `to`.
    void fillChunk(const Outgoing& out, qint64 offset, char* to, qint64 length) const;
    QByteArray zipOf(const QString& folder) const;
    void send(const Json& msg) const;
    void fail(qint64 tid, const QString& error) const;

    std::map<QString, Node> _nodes;  // full path -> node
    QString _home;
    Link _link;
    std::map<qint64, Outgoing> _out;
    std::map<qint64, Incoming> _in;
    qint64 _storedBytes = 0;
    qint64 _nextAgentTid = 1;  // ids of transfers the remote user starts
};

// Windows path helpers: "C:\\" is a drive root, its parent is the top level "".
QString parentPath(const QString& path);
QString joinPath(const QString& dir, const QString& name);

}  // namespace relaysim
