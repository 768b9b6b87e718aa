/*
 * Runs a WebSocket server on the loopback interface from construction on, driven by the Qt event
 * loop. Messages from every accepted socket are appended to two shared logs, one for text and one
 * for binary, and received() is emitted after the append, so a slot already finds the new message
 * there. Sending, closing and the frame size act on the newest socket alone and do nothing when
 * there is none.
 */
#include "fake_relay.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

FakeRelay::FakeRelay(QObject* parent)
    : QObject(parent), _server(new QWebSocketServer(QStringLiteral("fake-relay"), QWebSocketServer::NonSecureMode, this))
{
    // Port 0 lets the system pick a free port, so port() and url() have a usable value only after
    // this call.
    _server->listen(QHostAddress::LocalHost, 0);
    connect(_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = _server->nextPendingConnection()) {
            socket->setParent(this);
            // Each message in one frame, as the relay sends it (the library
            // would cut a long text every 512 KiB).
            socket->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
            ++_connections;
            // A reconnect redirects later sends here. An older socket that is still open keeps
            // adding to the logs.
            _client = socket;
            connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                _texts.append(text);
                emit received();
            });
            connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
                _binaries.append(bytes);
                emit received();
            });
            // Deleting the socket also nulls _client if it still points to it, which the null
            // checks in the send methods rely on.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FakeRelay::~FakeRelay() = default;

quint16 FakeRelay::port() const { return _server->serverPort(); }

QString FakeRelay::url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(port()); }

bool FakeRelay::clientOpen() const { return _client && _client->state() == QAbstractSocket::ConnectedState; }

QList<Json> FakeRelay::messages() const
{
    QList<Json> out;
    // Texts that do not decode to an object are skipped, so an index here can differ from the one
    // in texts().
    for (const QString& text : _texts)
        if (auto object = wire::decodeObject(text.toUtf8()))
            out.append(*object);
    return out;
}

QList<Json> FakeRelay::messagesOfType(const std::string& type) const
{
    QList<Json> out;
    for (const Json& m : messages())
        if (m.value("type", std::string()) == type)
            out.append(m);
    return out;
}

void FakeRelay::clearReceived()
{
    _texts.clear();
    _binaries.clear();
}

void FakeRelay::setFrameSize(quint64 bytes)
{
    if (_client)
        _client->setOutgoingFrameSize(bytes);
}

void FakeRelay::sendJson(const Json& message) { sendText(QString::fromUtf8(wire::encodeBytes(message))); }

void FakeRelay::sendText(const QString& text)
{
    if (_client)
        _client->sendTextMessage(text);
}

void FakeRelay::sendBinary(const QByteArray& bytes)
{
    if (_client)
        _client->sendBinaryMessage(bytes);
}

void FakeRelay::closeClient()
{
    if (_client)
        _client->close();
}

void FakeRelay::dropClient()
{
    if (_client)
        _client->abort();
}
