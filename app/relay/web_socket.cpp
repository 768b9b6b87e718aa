/*
 * Speaks the client side of the WebSocket protocol over a plain or TLS socket. open() starts the
 * connection, _sendHandshake() asks for the upgrade, and _readHandshake() checks the answer before
 * any byte is treated as a frame. After that, _readFrames() feeds the input in pieces to the frame
 * reader, whose events _onEvent() turns into signals or protocol replies. The shared _state
 * decides what is allowed at each moment: data is sent only while connected, and every way of
 * ending moves it on before the socket is closed.
 */
#include "relay/web_socket.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace {

// The handshake's answer ends within this many bytes, or it is no answer.
constexpr qsizetype kMaxResponseBytes = 16 * 1024;

const QByteArray kAcceptGuid = QByteArrayLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");

// The answer a server must give to our key: the SHA-1 of the key's Base64 text (not of the decoded
// bytes) followed by the fixed GUID, again in Base64. The 20-byte hash makes 28 characters.
QByteArray acceptFor(const QByteArray& key)
{
    return QCryptographicHash::hash(key + kAcceptGuid, QCryptographicHash::Sha1).toBase64();
}

// Looks for one entry in a comma-separated header value: "keep-alive, Upgrade" splits into
// "keep-alive" and " Upgrade", and the second matches "upgrade" once trimmed and compared without
// case.
bool hasToken(const QByteArray& list, const QByteArray& token)
{
    for (const QByteArray& part : list.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

WebSocket::WebSocket(QObject* parent) : QObject(parent) {}

// The socket is a child, so QObject's destructor deletes it after this class's own members are
// gone; a signal it sent then would reach a half-destroyed object.
WebSocket::~WebSocket()
{
    if (_tcp)
        QObject::disconnect(_tcp, nullptr, this, nullptr);
}

void WebSocket::open(const QUrl& url)
{
    // Drops a previous connection first, which emits disconnected() if that one had not ended. The
    // resets below keep its error, partial answer and partial frames out of the new connection.
    abort();
    _url = url;
    _errorString.clear();
    _response.clear();
    _closeSent = false;
    _frames = ws::FrameReader(_maxMessage);
    const bool secure = url.scheme().compare(u"wss", Qt::CaseInsensitive) == 0;
    if (secure) {
        auto* tls = new QSslSocket(this);
        QObject::connect(tls, &QSslSocket::sslErrors, this, &WebSocket::sslErrors);
        // With TLS the request waits for encrypted(), not connected(): at connected() only the TCP
        // link exists and the TLS negotiation is still to come.
        QObject::connect(tls, &QSslSocket::encrypted, this, &WebSocket::_sendHandshake);
        _tcp = tls;
    } else {
        _tcp = new QTcpSocket(this);
        QObject::connect(_tcp, &QAbstractSocket::connected, this, &WebSocket::_sendHandshake);
    }
    // Set once the connection exists (before, the socket has no descriptor
    // to set them on): small messages (input, acknowledgements) go at once
    // instead of waiting for the peer's acknowledgement of the last one,
    // and a peer that vanished is noticed by the system in the end.
    QObject::connect(_tcp, &QAbstractSocket::connected, this, [this] {
        _tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        _tcp->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    });
    QObject::connect(_tcp, &QIODevice::readyRead, this, &WebSocket::_onReadyRead);
    QObject::connect(_tcp, &QIODevice::bytesWritten, this, &WebSocket::bytesWritten);
    QObject::connect(_tcp, &QAbstractSocket::disconnected, this, &WebSocket::_onTcpDisconnected);
    QObject::connect(_tcp, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // Copied before the signal goes out, so that a listener can already read the text.
        _errorString = _tcp->errorString();
        emit errorOccurred(error);
    });
    _state = QAbstractSocket::ConnectingState;
    // A port in the address wins; otherwise wss uses 443 and any other scheme 80.
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (secure)
        static_cast<QSslSocket*>(_tcp)->connectToHostEncrypted(url.host(), port);
    else
        _tcp->connectToHost(url.host(), port);
}

void WebSocket::_sendHandshake()
{
    // Sixteen random bytes become 24 Base64 characters. The key is kept in _key because the
    // server's answer is checked against it.
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(nonce.begin(), nonce.end());
    _key = nonce.toBase64();

    QByteArray target = _url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (_url.hasQuery())
        target += '?' + _url.query(QUrl::FullyEncoded).toUtf8();
    // QUrl gives an IPv6 host without brackets, but the Host header needs them: "::1" becomes
    // "[::1]". The port is added only when the address names one, as in "[::1]:8080".
    QByteArray host = _url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (_url.port() != -1)
        host += ':' + QByteArray::number(_url.port());

    QByteArray request;
    request += "GET " + target + " HTTP/1.1\r\n";
    request += "Host: " + host + "\r\n";
    request += "Upgrade: websocket\r\n";
    request += "Connection: Upgrade\r\n";
    request += "Sec-WebSocket-Key: " + _key + "\r\n";
    request += "Sec-WebSocket-Version: 13\r\n";
    request += "\r\n";
    _tcp->write(request);
}

void WebSocket::_onReadyRead()
{
    // The read that completes the handshake may have frames right behind it, so on success control
    // goes on to read them; another readyRead might not come for bytes already here.
    if (_state == QAbstractSocket::ConnectingState) {
        if (!_readHandshake())
            return;
    }
    // A read already queued takes what came too: one piece a turn.
    if (!_drainQueued)
        _readFrames();
}

bool WebSocket::_readHandshake()
{
    // Byte by byte up to the blank line: what follows it is already frames.
    while (_tcp->bytesAvailable() > 0 && !_response.endsWith("\r\n\r\n")) {
        char c;
        if (_tcp->read(&c, 1) != 1)
            break;
        _response.append(c);
        if (_response.size() > kMaxResponseBytes) {
            _failProtocol(0, QStringLiteral("server nije odgovorio kao WebSocket server"));
            return false;
        }
    }
    // The answer is still incomplete. What has come stays in _response and the next readyRead
    // continues from there.
    if (!_response.endsWith("\r\n\r\n"))
        return false;

    // Splitting at "\n" leaves a "\r" on the lines, which trimmed() removes. "HTTP/1.1 101
    // Switching Protocols" gives "HTTP/1.1" and "101" as the first two parts; the rest of the line
    // is not checked.
    const QList<QByteArray> lines = _response.chopped(4).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || status[1] != "101") {
        const QByteArray said = lines.first().trimmed().left(80);
        _failProtocol(0, QStringLiteral("server nije otvorio WebSocket vezu (%1)").arg(QString::fromLatin1(said)));
        return false;
    }
    QByteArray upgrade, connection, accept, extensions;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade")
            upgrade = value;
        else if (name == "connection")
            connection = value;
        else if (name == "sec-websocket-accept")
            accept = value;
        else if (name == "sec-websocket-extensions")
            extensions = value;
    }
    // The request offered no extensions, so a server that names one would use frames this side did
    // not agree to; the connection is refused.
    if (upgrade.compare("websocket", Qt::CaseInsensitive) != 0 || !hasToken(connection, "upgrade")
        || accept != acceptFor(_key) || !extensions.isEmpty()) {
        _failProtocol(0, QStringLiteral("server nije ispravno otvorio WebSocket vezu"));
        return false;
    }
    _response.clear();
    _state = QAbstractSocket::ConnectedState;
    // A listener of connected() may delete this object, or close, abort or reopen the connection.
    // The frames are read only if the object still exists and is still connected.
    const QPointer<WebSocket> guard(this);
    emit connected();
    return guard && _state == QAbstractSocket::ConnectedState;
}

void WebSocket::_readFrames()
{
    _drainQueued = false;
    if (!_tcp || _state == QAbstractSocket::UnconnectedState)
        return;
    // Takes at most _readPiece bytes. If that were 100 and 250 bytes waited, three turns would
    // read 100, 100 and 50.
    const QByteArray piece = _tcp->read(std::min(_readPiece, _tcp->bytesAvailable()));
    if (piece.isEmpty())
        return;
    const QPointer<WebSocket> guard(this);
    const bool ok = _frames.feed(piece, [this](ws::FrameReader::Event& event) { _onEvent(event); });
    if (!guard)
        return;
    if (!ok) {
        _failProtocol(_frames.closeCode(), _frames.error());
        return;
    }
    // More waits: read it in a later turn, so that one turn never copies
    // more than a piece.
    if (_tcp && _tcp->bytesAvailable() > 0 && !_drainQueued && _state != QAbstractSocket::UnconnectedState) {
        _drainQueued = true;
        QMetaObject::invokeMethod(this, &WebSocket::_readFrames, Qt::QueuedConnection);
    }
}

void WebSocket::_onEvent(ws::FrameReader::Event& event)
{
    switch (event.opcode) {
    case ws::Opcode::text:
        emit textReceived(event.payload);
        break;
    case ws::Opcode::binary:
        emit binaryReceived(event.payload);
        break;
    case ws::Opcode::ping:
        // A pong must carry the ping's own payload, so it goes back unchanged.
        _sendFrame(ws::Opcode::pong, event.payload);
        break;
    case ws::Opcode::pong:
        break;
    case ws::Opcode::close:
        // The server ends the connection: answered with its own code, then
        // the TCP connection is closed once the answer is out.
        _frames.stop();
        // If our close frame went out earlier, this one is the reply to it and gets no second
        // answer. Otherwise only the first two bytes, the status code, are returned; an empty
        // payload is answered with an empty one.
        if (!_closeSent) {
            _sendFrame(ws::Opcode::close, event.payload.left(2));
            _closeSent = true;
        }
        // Set before disconnectFromHost(), which can report the end within the call when nothing
        // is left to write; set afterwards, it would overwrite the unconnected state.
        _state = QAbstractSocket::ClosingState;
        _tcp->disconnectFromHost();
        break;
    case ws::Opcode::continuation:
        break;
    }
    // A listener that closed or aborted the connection stops the reading.
    if (_state != QAbstractSocket::ConnectedState)
        _frames.stop();
}

// A `code` of 0 means that no close frame is sent, as during the handshake, when the server has
// not yet agreed to frames. The error is emitted before the socket is closed, so listeners hear
// the reason first.
void WebSocket::_failProtocol(quint16 code, const QString& text)
{
    _errorString = text;
    if (code != 0 && _state == QAbstractSocket::ConnectedState && !_closeSent) {
        _sendFrame(ws::Opcode::close, ws::closePayload(code));
        _closeSent = true;
    }
    // Remembered before _state changes, because it chooses the error: a failed handshake is
    // reported as a refused connection.
    const bool opening = _state == QAbstractSocket::ConnectingState;
    _state = QAbstractSocket::ClosingState;
    const QPointer<WebSocket> guard(this);
    emit errorOccurred(opening ? QAbstractSocket::ConnectionRefusedError : QAbstractSocket::UnknownSocketError);
    if (guard && _tcp)
        _tcp->disconnectFromHost();
}

void WebSocket::_onTcpDisconnected()
{
    // Whatever came before the end is read first: the end comes after it.
    const QPointer<WebSocket> guard(this);
    // No later turn is waited for here, so the pieces are read in a loop. A close frame among them
    // changes _state and ends the loop, leaving the bytes behind it unread.
    while (guard && _tcp && _state == QAbstractSocket::ConnectedState && _tcp->bytesAvailable() > 0)
        _readFrames();
    if (!guard)
        return;
    _drainQueued = false;
    _state = QAbstractSocket::UnconnectedState;
    emit disconnected();
}

// An open connection only gets the close frame here; the socket is not closed yet and
// disconnected() comes later. While still connecting there is nobody to send a frame to, so the
// attempt is aborted.
void WebSocket::close()
{
    if (_state == QAbstractSocket::ConnectedState) {
        _sendFrame(ws::Opcode::close, ws::closePayload(ws::kCloseNormal));
        _closeSent = true;
        _state = QAbstractSocket::ClosingState;
        return;
    }
    if (_state == QAbstractSocket::ConnectingState)
        abort();
}

void WebSocket::abort()
{
    if (!_tcp)
        return;
    // _tcp is cleared first, so that a nested call finds no socket. Our connections are cut before
    // tcp->abort(), which would otherwise run _onTcpDisconnected(); disconnected() is emitted
    // below instead, and only if the end was not already reported. deleteLater() allows a call
    // from within one of the socket's own signals.
    QAbstractSocket* tcp = std::exchange(_tcp, nullptr);
    const bool wasOpen = _state != QAbstractSocket::UnconnectedState;
    _state = QAbstractSocket::UnconnectedState;
    QObject::disconnect(tcp, nullptr, this, nullptr);
    tcp->abort();
    tcp->deleteLater();
    if (wasOpen)
        emit disconnected();
}

// Outside the connected state the message is dropped without notice, not queued for later.
void WebSocket::sendText(const QByteArray& utf8)
{
    if (_state == QAbstractSocket::ConnectedState)
        _sendFrame(ws::Opcode::text, utf8);
}

void WebSocket::sendBinary(const QByteArray& bytes)
{
    if (_state == QAbstractSocket::ConnectedState)
        _sendFrame(ws::Opcode::binary, bytes);
}

// Checks only that a socket exists, because close and pong frames come here directly; the state is
// the callers' concern. The protocol wants client frames masked with a fresh key, hence a new
// random number for each.
void WebSocket::_sendFrame(ws::Opcode opcode, QByteArrayView payload)
{
    if (_tcp)
        _tcp->write(ws::encodeFrame(opcode, payload, QRandomGenerator::global()->generate()));
}

// Counts encoded bytes, frame headers included, that the socket has not yet written out.
qint64 WebSocket::bytesToWrite() const { return _tcp ? _tcp->bytesToWrite() : 0; }
