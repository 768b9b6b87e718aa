// The simulated relay server: listening, signing in, the messages of each
// console connection, sessions with their screen and files. What tests and
// the demo use to steer it is in relay_sim_control.cpp.
#include "relay_sim.h"
#include "relay_sim_conn.h"

#include "agent_files.h"
#include "agent_screen.h"
#include "sim_world.h"
#include "slow_link.h"

#include <QPointer>
#include <QTimer>
#include <QVersionNumber>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

using relaysim::isoUtc;
using Json = RelaySim::Json;

namespace {

// Largest text or binary message a console may send (file chunks are 64 KiB).
constexpr qint64 kMaxIncomingMessage = 16 * 1024 * 1024;

// A missing member and one of another type both give an empty string, so a malformed message
// cannot make get() throw. Callers cannot tell these cases from a member that really is empty. The
// message must be a JSON object, which _onText ensures.
QString stringMember(const Json& msg, const char* key)
{
    const auto it = msg.find(key);
    if (it == msg.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// Tries the format with milliseconds first, then the plain one, and converts the result to UTC:
// "2024-05-01T12:00:00+02:00" becomes 10:00 UTC. A missing or unreadable time gives nullopt
// instead of an error.
std::optional<QDateTime> timeMember(const Json& msg, const char* key)
{
    const QString text = stringMember(msg, key);
    if (text.isEmpty()) return std::nullopt;
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    return t.toUTC();
}

// Writes compact JSON on one line. With the replace handler, invalid UTF-8 becomes the replacement
// character; the default handler would throw, for example on a broken string echoed back in a
// "reqId".
std::string encode(const Json& j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

RelaySim::RelaySim(RelaySimOptions opts, QObject* parent)
    : QObject(parent), _opts(std::move(opts))
{
    // Reads _opts and not opts, which has been moved from. Since the world is built here, its data
    // can be queried without ever calling listen().
    _world = std::make_unique<relaysim::SimWorld>(_opts.seed, _opts.devices, _now(), _opts.user);
}

// The order matters. Screens go first because their frame callback uses the socket, and the file
// stores are detached because they live in _files and would keep callbacks to it. Signals are
// disconnected before abort(), otherwise "disconnected" could reach _onClosed and erase from
// _conns during this loop.
RelaySim::~RelaySim()
{
    _slowLink.reset();
    for (auto& c : _conns) {
        c->screen.reset();
        if (c->files) c->files->detach();
        c->ws->disconnect(this);
        c->ws->abort();
        delete c->ws;
    }
    _conns.clear();
}

// An injected clock, if there is one, replaces the system time for the history, the sessions and
// the server time in messages. Either way the result is in UTC.
QDateTime RelaySim::_now() const
{
    return _opts.now ? _opts.now().toUTC() : QDateTime::currentDateTimeUtc();
}

// Returns false and puts the reason in *error, which may be null. The security mode is fixed when
// the server is created, and the certificate and key are installed before it starts to listen.
bool RelaySim::listen(quint16 port, QString* error)
{
    const auto failed = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    const bool tls = !_opts.tlsCertFile.isEmpty() || !_opts.tlsKeyFile.isEmpty();
    _server = std::make_unique<QWebSocketServer>(
        QStringLiteral("relay-sim"), tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode);
    if (tls) {
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(_opts.tlsCertFile, QSsl::Pem);
        if (chain.isEmpty()) return failed(QStringLiteral("no PEM certificate in %1").arg(_opts.tlsCertFile));
        QFile keyFile(_opts.tlsKeyFile);
        if (!keyFile.open(QIODevice::ReadOnly)) return failed(QStringLiteral("cannot read %1").arg(_opts.tlsKeyFile));
        const QByteArray pem = keyFile.readAll();
        // QSslKey has to be told the algorithm and is null when the PEM data does not match it, so
        // RSA is tried first and then EC.
        QSslKey key(pem, QSsl::Rsa, QSsl::Pem);
        if (key.isNull()) key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
        if (key.isNull()) return failed(QStringLiteral("no PEM private key (RSA or EC) in %1").arg(_opts.tlsKeyFile));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificateChain(chain);
        config.setPrivateKey(key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);  // consoles are not asked for certificates
        _server->setSslConfiguration(config);
    }
    if (_opts.linkBitsPerSec > 0) {
        // The server itself listens on loopback; consoles reach it through the slow link.
        if (!_server->listen(QHostAddress::LocalHost, 0)) return failed(QStringLiteral("cannot listen on loopback"));
        // The inner server was given port 0, so its real port is known only now that it listens.
        // The requested address and port go to the slow link instead.
        _slowLink = std::make_unique<relaysim::SlowLink>(_opts.linkBitsPerSec, _server->serverPort());
        if (!_slowLink->listen(_opts.bind, port))
            return failed(QStringLiteral("cannot listen on %1:%2").arg(_opts.bind.toString()).arg(port));
    } else if (!_server->listen(_opts.bind, port)) {
        return failed(QStringLiteral("cannot listen on %1:%2").arg(_opts.bind.toString()).arg(port));
    }
    connect(_server.get(), &QWebSocketServer::newConnection, this, &RelaySim::_onNewConnection);
    return true;
}

quint16 RelaySim::port() const
{
    // With a slow link, its port is the one consoles must use; the server's own port is the hidden
    // loopback one. Before listen() the result is 0.
    if (_slowLink) return _slowLink->port();
    return _server ? _server->serverPort() : 0;
}

QUrl RelaySim::url() const
{
    QUrl u;
    const bool tls = _server && _server->secureMode() == QWebSocketServer::SecureMode;
    u.setScheme(tls ? QStringLiteral("wss") : QStringLiteral("ws"));
    QHostAddress host = _opts.bind;
    if (host == QHostAddress::LocalHost || host == QHostAddress::Any || host == QHostAddress::AnyIPv4)
        host = QHostAddress(QHostAddress::LocalHost);
    u.setHost(host.toString());
    u.setPort(port());
    return u;
}

int RelaySim::connectionCount() const
{
    return int(_conns.size());
}

// Callbacks capture the socket and look up its connection here, because a Conn is destroyed on
// closing while a timer or callback may still be pending. The pointer is only compared, never
// followed, and null means the connection is gone.
RelaySim::Conn* RelaySim::_connOf(QWebSocket* ws) const
{
    for (const auto& c : _conns)
        if (c->ws == ws) return c.get();
    return nullptr;
}

void RelaySim::_onNewConnection()
{
    // Runs until the queue is empty, since more than one connection may be waiting by the time the
    // signal is handled.
    while (QWebSocket* ws = _server->nextPendingConnection()) {
        ws->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
        ws->setMaxAllowedIncomingFrameSize(kMaxIncomingMessage);
        // Each message in one frame, as the relay sends it (the library
        // would cut a long text every 512 KiB).
        ws->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
        auto conn = std::make_unique<Conn>();
        conn->ws = ws;
        // Stored before the signals are connected, so that _connOf already finds the connection
        // when the first of them arrives.
        _conns.push_back(std::move(conn));
        connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) {
            if (Conn* c = _connOf(ws)) _onText(c, text);
        });
        connect(ws, &QWebSocket::binaryMessageReceived, this, [this, ws](const QByteArray& bytes) {
            if (Conn* c = _connOf(ws)) _onBinary(c, bytes);
        });
        // Drives file transfers: whenever the socket has passed on some bytes, the agent's files
        // get a chance to send more.
        connect(ws, &QWebSocket::bytesWritten, this, [this, ws] {
            if (Conn* c = _connOf(ws); c && c->files) c->files->pump();
        });
        connect(ws, &QWebSocket::disconnected, this, [this, ws] {
            if (Conn* c = _connOf(ws)) _onClosed(c);
        });
        if (_opts.closeAfterSec > 0) {
            // The socket is the timer's context, so the timer is dropped if the socket is deleted
            // first.
            QTimer::singleShot(_opts.closeAfterSec * 1000, ws, [ws] { ws->close(QWebSocketProtocol::CloseCodeGoingAway); });
        }
        emit connectionsChanged();
    }
}

// The session ends first, while the connection is still in the list, so that the device is
// released and the other consoles are told. The socket is deleted later because this runs inside
// its own signal. Erasing destroys *c, so c must not be used after that.
void RelaySim::_onClosed(Conn* c)
{
    if (!c->sessionDevice.isEmpty()) _endSession(c, QStringLiteral("viewer-disconnected"), false);
    QWebSocket* ws = c->ws;
    ws->disconnect(this);
    ws->deleteLater();
    std::erase_if(_conns, [c](const auto& p) { return p.get() == c; });
    emit connectionsChanged();
}

void RelaySim::_onBinary(Conn* c, const QByteArray& bytes)
{
    // Binary data counts only from a signed-in console with a session. It is counted even when the
    // agent has no file support, but then goes no further.
    if (!c->authed || c->sessionDevice.isEmpty()) return;
    ++_binaryReceived;
    if (c->files) {
        _applyFaults(c);
        c->files->handleBinary(bytes);
    }
}

// Text that is not a JSON object is dropped without an answer. Everything else is recorded before
// the signal is emitted, including messages sent before signing in, so a receiver finds the
// message already in _received. A missing or non-string type is treated as an empty one.
void RelaySim::_onText(Conn* c, const QString& text)
{
    const std::string utf8 = text.toStdString();
    Json msg = Json::parse(utf8, nullptr, false);
    if (msg.is_discarded() || !msg.is_object()) return;
    const auto t = msg.find("type");
    const std::string type = (t != msg.end() && t->is_string()) ? t->get<std::string>() : std::string();
    _received.push_back(msg);
    emit messageReceived(QString::fromStdString(type));
    // The signal's receivers may have dropped connections.
    if (!std::any_of(_conns.begin(), _conns.end(), [c](const auto& p) { return p.get() == c; })) return;
    _handle(c, msg, type);
}

// Dispatches one message by type. Requests are answered through _reply, which applies the
// simulated delay and dropping, while changes to the devices are announced with _pushList to every
// signed-in console.
void RelaySim::_handle(Conn* c, const Json& msg, const std::string& type)
{
    if (type == "auth") return _handleAuth(c, msg);
    if (!c->authed) return;  // nothing but "auth" before authentication

    const QDateTime now = _now();
    if (type == "list") {
        _reply(c, _listMessage(), msg);
    } else if (type == "sessions") {
        Json r = {{"type", "sessions"}};
        r["sessions"] = _world->sessionsJson(timeMember(msg, "from"), timeMember(msg, "to"),
                                             stringMember(msg, "deviceId"), now);
        _reply(c, std::move(r), msg);
    } else if (type == "events") {
        int limit = -1;
        if (const auto l = msg.find("limit"); l != msg.end() && l->is_number_integer()) limit = l->get<int>();
        Json r = {{"type", "events"}};
        r["events"] = _world->eventsJson(stringMember(msg, "deviceId"), limit);
        _reply(c, std::move(r), msg);
    } else if (type == "update-device") {
        // There is no direct answer: the console sees the change in the pushed list, which is sent
        // only if the update succeeded.
        if (_world->updateDevice(stringMember(msg, "id"), stringMember(msg, "displayName"),
                                 stringMember(msg, "client"), stringMember(msg, "note")))
            _pushList();
    } else if (type == "forget-device") {
        const QString id = stringMember(msg, "id");
        // Sessions on the device are ended before it is forgotten, so that the world still knows
        // it when the end is recorded. _endSession leaves the connection in _conns, which keeps
        // this loop valid.
        for (const auto& other : _conns)
            if (other->sessionDevice == id) _endSession(other.get(), QStringLiteral("agent-offline"), true);
        if (_world->forgetDevice(id)) _pushList();
    } else if (type == "connect") {
        _handleConnect(c, msg);
    } else if (type == "end-session") {
        if (!c->sessionDevice.isEmpty()) _endSession(c, QStringLiteral("viewer-ended"), false);
    } else if (type == "input") {
        if (c->screen) c->screen->applyInput(msg);
    } else if (type == "fs-list") {
        // Agents before 1.1 know nothing of files and never answer.
        if (!c->files) return;
        _applyFaults(c);
        Json r = {{"type", "fs-list-result"}};
        const Json listing = c->files->list(stringMember(msg, "path"));
        // The listing is merged into the reply member by member, so its fields stand beside "type"
        // and not in a nested object.
        for (const auto& [key, value] : listing.items()) r[key] = value;
        _reply(c, std::move(r), msg);
    } else if (type.rfind("file-", 0) == 0) {
        // The rfind test above, with position 0, matches only at the start of the type. As with
        // listings, an agent without file support stays silent.
        if (!c->files) return;
        _applyFaults(c);
        c->files->handleJson(msg);
    } else if (msg.contains("reqId")) {
        // An unknown request gets an error only if it carries a "reqId", since only then is the
        // sender able to match an answer to it.
        _reply(c, {{"type", "error"}, {"message", "nepoznat zahtev"}}, msg);
    }
}

void RelaySim::_handleAuth(Conn* c, const Json& msg)
{
    // A forced refusal takes the same path as a wrong password, so the console cannot tell them
    // apart.
    const bool ok = !_opts.refuseLogin && stringMember(msg, "user") == _opts.user
                    && stringMember(msg, "password") == _opts.password;
    if (!ok) {
        QPointer<QWebSocket> ws = c->ws;
        // A failed attempt also withdraws an earlier sign-in on this connection, so nothing but
        // "auth" is handled until it closes.
        c->authed = false;
        _reply(c, {{"type", "error"}, {"message", "Pogrešno korisničko ime ili lozinka"}}, msg);
        // Closed after the reply has gone out (the reply may be delayed).
        QTimer::singleShot(std::max(0, _opts.replyDelayMs), c->ws, [ws] {
            if (ws) ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("auth"));
        });
        return;
    }
    c->authed = true;
    c->user = stringMember(msg, "user");
    Json r = {{"type", "authed"}, {"serverTime", isoUtc(_now())}};
    // Both members are left out when no version is announced, so the console gets no update notice
    // to act on.
    if (!_opts.announceVersion.isEmpty()) {
        r["latest"] = {{"client", _opts.announceVersion.toStdString()}};
        r["downloadsPath"] = _opts.downloadsPath.toStdString();
    }
    _reply(c, std::move(r), msg);
}

// Everything that can refuse the request is checked before the current session is touched, so a
// failed switch leaves the console where it was. Asking again for the device already joined is
// simply confirmed and does not restart the session or its screen.
void RelaySim::_handleConnect(Conn* c, const Json& msg)
{
    const QString id = stringMember(msg, "id");
    if (!c->sessionDevice.isEmpty() && c->sessionDevice == id) {
        _reply(c, {{"type", "connected"}}, msg);  // already joined
        return;
    }
    const relaysim::SimDevice* d = _world->find(id);
    if (!d || !d->online) {
        _reply(c, {{"type", "error"}, {"message", "Uređaj nije online"}}, msg);
        return;
    }
    if (d->busy) {
        const QString text = QStringLiteral("Uređaj je zauzet (tehničar %1)").arg(d->technician);
        _reply(c, {{"type", "error"}, {"message", text.toStdString()}}, msg);
        return;
    }
    if (!c->sessionDevice.isEmpty()) _endSession(c, QStringLiteral("viewer-switched"), false);
    _world->startSession(id, c->user, _now());
    // Must be set before _attachFiles, which finds the device through it.
    c->sessionDevice = id;
    _attachFiles(c);
    _reply(c, {{"type", "connected"}}, msg);
    // Pushed at once even if the reply above is delayed: with a delay of 500 ms the new list
    // arrives before "connected".
    _pushList();
    _startScreen(c);
    emit sessionStarted(id);
}

// Creates a device's files on first use and keeps them in _files, so uploads are still there in
// the next session. The map keeps ownership, and an unknown device gives null.
relaysim::AgentFiles* RelaySim::_filesOf(const QString& deviceId)
{
    const relaysim::SimDevice* d = _world->find(deviceId);
    if (!d) return nullptr;
    auto& files = _files[d->id];
    if (!files) files = std::make_unique<relaysim::AgentFiles>(d->user, _now());
    return files.get();
}

// Called before each file message, so a change in _opts takes effect with the next message, even
// in the middle of a session. c->files must not be null.
void RelaySim::_applyFaults(Conn* c) const
{
    relaysim::AgentFiles::Faults& f = c->files->faults;
    f.neverAck = _opts.neverAck;
    f.neverOffer = _opts.neverOffer;
    f.shortFile = _opts.shortFile;
    f.tooMuchData = _opts.tooMuchData;
    f.errorHalfway = _opts.errorHalfway;
    f.listingError = _opts.listingError;
    c->files->scratchDir = _opts.uploadDir;
}

void RelaySim::addAgentFile(const QString& deviceId, const QString& path, qint64 size)
{
    // Works without a session, as the device's files are created here if needed. An unknown device
    // is ignored.
    if (relaysim::AgentFiles* files = _filesOf(deviceId)) files->addGeneratedFile(path, size);
}

std::optional<QByteArray> RelaySim::agentFileSha256(const QString& deviceId, const QString& path) const
{
    // Only looks and never creates, unlike _filesOf: a device whose files have not been used yet
    // gives nullopt.
    const auto it = _files.find(deviceId);
    if (it == _files.end()) return std::nullopt;
    return it->second->fileSha256(path);
}

QString RelaySim::agentScratchPath(const QString& deviceId, const QString& path) const
{
    const auto it = _files.find(deviceId);
    return it == _files.end() ? QString() : it->second->scratchPathOf(path);
}

void RelaySim::_attachFiles(Conn* c)
{
    const relaysim::SimDevice* d = _world->find(c->sessionDevice);
    // Versions are compared number by number, so 1.10 counts as newer than 1.9. Text without a
    // leading number gives an empty version, which is lower than 1.1 and leaves the agent without
    // files.
    if (!d || QVersionNumber::fromString(d->version) < QVersionNumber(1, 1)) return;
    relaysim::AgentFiles* files = _filesOf(d->id);
    QWebSocket* ws = c->ws;
    // The binary and queue-size callbacks use the socket directly, without a lookup, so the files
    // must be detached before the socket is deleted. _endSession and the destructor do that.
    files->attach({[this, ws](const Json& m) {
                       if (Conn* conn = _connOf(ws)) _send(conn, m);
                   },
                   [ws](const QByteArray& b) { ws->sendBinaryMessage(b); }, [ws] { return ws->bytesToWrite(); }});
    c->files = files;
}

void RelaySim::_startScreen(Conn* c)
{
    // A screen left from before is stopped first. If streaming is off, the pointer stays null and
    // "input" messages are ignored.
    c->screen.reset();
    if (!_opts.streamFrames) return;
    relaysim::AgentScreen::Settings s;
    // The limits are applied here as well because the options may be set by code that does not go
    // through the command line.
    s.size = QSize(std::max(16, _opts.frameWidth), std::max(16, _opts.frameHeight));
    s.fps = std::clamp(_opts.fps, 1, 240);
    s.quality = std::clamp(_opts.jpegQuality, 1, 100);
    s.now = [this] { return _now(); };
    QWebSocket* ws = c->ws;
    c->screen = std::make_unique<relaysim::AgentScreen>(s, [this, ws](const QByteArray& frame) {
        // A console that does not keep up gets fewer frames, never a backlog.
        if (ws->bytesToWrite() > 4 * frame.size()) return;
        // Reached only when at most four frames of this size are waiting: for a frame of 100 KB,
        // one is skipped once more than 400 KB are queued. Skipped frames are not counted as sent.
        ws->sendBinaryMessage(frame);
        ++_framesSent;
    });
    // Lets the simulated user send a file from the agent's side. Its size is 1572941 bytes, which
    // is 24 blocks of 64 KiB and 77 bytes, so it does not end on a block boundary.
    c->screen->onSendFile = [this, ws] {
        if (Conn* conn = _connOf(ws); conn && conn->files)
            conn->files->offerFromAgent(QStringLiteral("Snimak ekrana.png"), 1536 * 1024 + 77);
    };
    // The first frame goes out after "connected" (which may be delayed).
    QTimer::singleShot(std::max(0, _opts.replyDelayMs), c->screen.get(), &relaysim::AgentScreen::start);
}

void RelaySim::_endSession(Conn* c, const QString& reason, bool notifyAgentLeft)
{
    const QString id = c->sessionDevice;
    if (id.isEmpty()) return;
    // Cleared early, with the id kept in a copy, so that a repeated call returns at once. The
    // screen and the file callbacks are stopped before the end is recorded and announced.
    c->sessionDevice.clear();
    c->screen.reset();
    if (c->files) c->files->detach();
    c->files = nullptr;
    _world->endSession(id, reason, _now());
    // Sent directly and not through _reply: it answers no request, so it is neither delayed nor
    // dropped.
    if (notifyAgentLeft) _send(c, {{"type", "agent-disconnected"}});
    _pushList();
    emit sessionEnded(id);
}

// Copies "reqId" unchanged, whatever its JSON type, so the console can match the answer. Only
// replies that carry one are dropped by the fault option, so signing in without a "reqId" still
// works.
void RelaySim::_reply(Conn* c, Json msg, const Json& request)
{
    if (const auto r = request.find("reqId"); r != request.end()) {
        msg["reqId"] = *r;
        if (_opts.dropReplies) return;
    }
    if (_opts.replyDelayMs <= 0) return _send(c, msg);
    QWebSocket* ws = c->ws;
    // Captures the socket and not c, which may be destroyed before the timer fires. The message is
    // moved into the callback because the caller's copy will be gone by then.
    QTimer::singleShot(_opts.replyDelayMs, ws, [this, ws, msg = std::move(msg)] {
        if (Conn* conn = _connOf(ws)) _send(conn, msg);
    });
}

void RelaySim::_send(Conn* c, const Json& msg)
{
    c->ws->sendTextMessage(QString::fromStdString(encode(msg)));
}

Json RelaySim::_listMessage() const
{
    Json r = {{"type", "list"}, {"serverTime", isoUtc(_now())}};
    r["agents"] = _world->agentsJson();
    return r;
}

void RelaySim::_pushList()
{
    // Built once and sent unchanged to every signed-in console, including the one that caused the
    // change. Connections that have not signed in learn nothing about the devices.
    const Json list = _listMessage();
    for (const auto& c : _conns)
        if (c->authed) _send(c.get(), list);
}
