#pragma once
// RelaySim: the project's own development relay server with simulated agents.
//
// A WebSocket server (127.0.0.1 by default) that behaves like the relay the
// console talks to: it authenticates technicians, keeps a generated list of
// agent computers current, answers the history requests from a deterministic
// generated history (same seed and "now" give the same history), opens and
// ends sessions, and while a session runs streams a synthetic desktop as JPEG
// frames that reacts to the console's "input" messages.
//
// Used two ways: by the `relay-sim` program (demos, manual testing)
// and by the tests, which run it in their own event loop and drive the fault
// switches and device changes through this class.
//
// Wire behaviour in short (every reply to a message that carries "reqId"
// repeats it):
//   "auth" {"user","password"}   -> "authed" {"serverTime", "latest"?, "downloadsPath"?}
//                                   or "error" containing "lozinka", then the socket is closed
//   (anything before "auth")     -> ignored (still recorded in receivedMessages)
//   "list"                       -> "list" {"serverTime","agents"}; also pushed to every
//                                   authenticated console after every change
//   "sessions" {"from"?,"to"?,"deviceId"?} -> "sessions" records whose start lies in [from, to]
//   "events" {"deviceId"?,"limit"?}        -> "events", newest first
//   "update-device", "forget-device"       -> change the list and push it
//   "connect" {"id"}             -> "connected", or "error" with "… zauzet …" / "… nije online"
//   "end-session"                -> the device is free again; the history gets the record
//   "input"                      -> applied to the simulated desktop of the session
//   "fs-list", "file-*", chunks  -> the session agent's files (agents 1.1 and later; older
//                                   agents never answer), see agent_files.h
//   unknown type with "reqId"    -> "error" {"reqId","message":"nepoznat zahtev"}

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace relaysim {
class SlowLink;
}  // namespace relaysim

namespace relaysim {
class SimWorld;
class AgentScreen;
class AgentFiles;
}  // namespace relaysim

struct RelaySimOptions {
    QString user = "demo";
    QString password = "demo";
    quint64 seed = 1;
    int devices = 40;
    // Newest console version to announce in "authed" ("latest": {"client"}),
    // with "downloadsPath"; empty announces nothing.
    QString announceVersion;
    QString downloadsPath = "/download/console";

    // ---- fault switches (may be changed at run time through options()) ----
    bool refuseLogin = false;  // every "auth" is refused as a wrong password
    int closeAfterSec = 0;     // each connection is closed this long after it opened (0: never)
    int replyDelayMs = 0;      // every answer to a console message waits this long
    bool dropReplies = false;  // replies to requests with "reqId" are never sent
    bool neverAck = false;     // uploads to agents are never acknowledged ("file-ack")
    bool neverOffer = false;   // "file-get" is never answered with an offer
    bool shortFile = false;    // downloads end after half of the announced bytes
    bool tooMuchData = false;  // downloads carry 1000 bytes more than announced
    bool errorHalfway = false; // downloads stop halfway with "file-error"
    bool listingError = false; // "fs-list" of a folder answers with "error"
    // A slow link (bits per second, both directions; 0: loopback speed). The
    // server then sits behind a relay of its own that reads and writes at
    // this rate with small socket buffers, so what cannot go yet waits on the
    // console's side, as on a real uplink. Applies from listen().
    qint64 linkBitsPerSec = 0;
    // Uploads are also written to files below this folder ("" : memory only).
    QString uploadDir;

    // ---- the simulated agent's screen ----
    // A full 1920x1080 repaint and encode costs about 9 ms of CPU; tests that
    // only need frames to arrive should pick a small size (320x180) or turn
    // streaming off.
    int frameWidth = 1920, frameHeight = 1080, fps = 30, jpegQuality = 75;
    bool streamFrames = true;  // false: "connected" without any frames

    QHostAddress bind = QHostAddress::LocalHost;
    // PEM files of the server's certificate (chain) and private key: both
    // given, the server speaks wss:// (TLS); none, plain ws://.
    QString tlsCertFile;
    QString tlsKeyFile;

    // The server's "now" (UTC). Empty: the system clock. Tests pass their
    // ManualClock here so that "serverTime" and the history follow it. The
    // generated history ends at the "now" read when RelaySim is constructed.
    std::function<QDateTime()> now;
};

class RelaySim : public QObject {
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;

    explicit RelaySim(RelaySimOptions opts = {}, QObject* parent = nullptr);
    ~RelaySim() override;

    // Starts listening on the bind address; port 0 picks a free port. False
    // when the port is taken or the TLS files cannot be read (`error` says which).
    bool listen(quint16 port = 0, QString* error = nullptr);
    quint16 port() const;
    // ws://<bind address>:<port> (ws://127.0.0.1:<port> by default), wss://
    // with the TLS files.
    QUrl url() const;

    // Fault switches and stream settings; changes apply from the next
    // message (closeAfterSec: from the next connection; frame settings: from
    // the next session).
    RelaySimOptions& options() { return _opts; }

    // The server aborts every socket at once, as a network loss would.
    void dropAllConnections();

    // Device changes; each pushes "list" to every authenticated console.
    // Going offline during a console's session sends that console
    // "agent-disconnected" and ends the session ("agent-offline").
    void setDeviceOnline(const QString& id, bool online);
    // Simulates another technician's session (busy = true; `technician`
    // defaults to "marko") or its end. A device held by a console of this
    // server is left alone.
    void setDeviceBusy(const QString& id, bool busy, const QString& technician = {});

    QStringList deviceIds() const;
    QString firstOnlineFreeDevice() const;
    QString firstBusyDevice() const;
    // An offline device that has been seen before (has "lastSeen").
    QString firstOfflineDevice() const;
    // The one device that has never been seen (no "lastSeen"), or "".
    QString neverSeenDevice() const;
    // The device list exactly as the next "list" message carries it.
    Json agentsJson() const;
    // The history the server answers from (tests compare seeds with it).
    Json sessionsJson() const;
    Json eventsJson(int limit = -1) const;

    // Open sockets (authenticated or not).
    int connectionCount() const;
    // Every text message received from consoles, decoded, in arrival order
    // (keys in the order they were sent; undecodable texts are left out).
    QList<Json> receivedMessages() const { return _received; }
    void clearReceivedMessages() { _received.clear(); }
    // Device of the running console session ("" when none).
    QString sessionDevice() const;
    // Binary messages received from consoles during sessions.
    int binaryMessagesReceived() const { return _binaryReceived; }
    // Frames sent so far (all sessions).
    qint64 framesSent() const { return _framesSent; }

    // The remote user of the running session sends a file to the console
    // ("file-offer" with "fromAgent": true): the id the agent gave it, or
    // nothing when no session with a file-capable agent runs.
    std::optional<qint64> pushFileFromAgent(const QString& name, qint64 size);
    // A file on a device's simulated disk (Windows path), with the bytes it
    // would send; nothing when absent or the device never had a session.
    std::optional<QByteArray> agentFile(const QString& deviceId, const QString& path) const;
    // Its SHA-256 (of an upload: of the bytes that arrived), and where an
    // upload was written below uploadDir ("" when it was not).
    std::optional<QByteArray> agentFileSha256(const QString& deviceId, const QString& path) const;
    QString agentScratchPath(const QString& deviceId, const QString& path) const;
    // Puts a file of made-up, repeatable content on a device's disk.
    void addAgentFile(const QString& deviceId, const QString& path, qint64 size);
    // The device user's home folder on its simulated disk (C:\Users\<user>),
    // with Desktop, Documents and Downloads below it.
    QString agentHome(const QString& deviceId) const;

    // Raw text to every authenticated console (tests of odd messages).
    void sendToConsoles(const QByteArray& text);
    // Raw binary to every console with a running session.
    void sendBinaryToSession(const QByteArray& bytes);

signals:
    void messageReceived(QString type);
    void sessionStarted(QString deviceId);
    void sessionEnded(QString deviceId);
    // A console connected (before authenticating) or went away.
    void connectionsChanged();

private:
    struct Conn;

    QDateTime _now() const;
    void _onNewConnection();
    void _onText(Conn* c, const QString& text);
    void _onBinary(Conn* c, const QByteArray& bytes);
    void _onClosed(Conn* c);
    void _handle(Conn* c, const Json& msg, const std::string& type);
    void _handleAuth(Conn* c, const Json& msg);
    void _handleConnect(Conn* c, const Json& msg);
    // Answers to a console message: delayed by replyDelayMs; dropped when
    // dropReplies is set and the answer carries "reqId".
    void _reply(Conn* c, Json msg, const Json& request);
    void _send(Conn* c, const Json& msg);
    Json _listMessage() const;
    void _pushList();
    void _startScreen(Conn* c);
    void _attachFiles(Conn* c);
    relaysim::AgentFiles* _filesOf(const QString& deviceId);
    void _applyFaults(Conn* c) const;
    void _endSession(Conn* c, const QString& reason, bool notifyAgentLeft);
    Conn* _connOf(QWebSocket* ws) const;

    RelaySimOptions _opts;
    std::unique_ptr<QWebSocketServer> _server;
    std::unique_ptr<relaysim::SlowLink> _slowLink;  // in front of _server on a slow link
    std::unique_ptr<relaysim::SimWorld> _world;
    std::vector<std::unique_ptr<Conn>> _conns;
    std::map<QString, std::unique_ptr<relaysim::AgentFiles>> _files;  // per device, made at its first session
    QList<Json> _received;
    int _binaryReceived = 0;
    qint64 _framesSent = 0;
};
