#pragma once
// A tiny scriptable relay for tests: a WebSocket server on 127.0.0.1 with a
// free port that records every message it receives and sends what the test
// tells it to. It answers nothing by itself, so every test states exactly
// what the server does.

#include "relay/wire_json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWebSocket;
class QWebSocketServer;

class FakeRelay : public QObject {
    Q_OBJECT
public:
    explicit FakeRelay(QObject* parent = nullptr);
    ~FakeRelay() override;

    QString url() const;  // ws://127.0.0.1:<port>
    quint16 port() const;

    // Connections accepted so far, and whether the newest is still open.
    int connectionCount() const { return _connections; }
    bool clientOpen() const;

    // Text messages received, in order (all connections), decoded where they
    // are JSON objects; binary messages separately.
    const QList<QString>& texts() const { return _texts; }
    QList<Json> messages() const;
    // Received messages of one "type".
    QList<Json> messagesOfType(const std::string& type) const;
    const QList<QByteArray>& binaries() const { return _binaries; }
    void clearReceived();

    // To the newest connection.
    // Messages longer than `bytes` go out in frames of that size (a relay or
    // proxy that fragments); by default each message is one frame.
    void setFrameSize(quint64 bytes);
    void sendJson(const Json& message);
    void sendText(const QString& text);
    void sendBinary(const QByteArray& bytes);
    // Closes the newest connection with a close handshake, or drops its TCP
    // connection without one.
    void closeClient();
    void dropClient();

signals:
    void received();

private:
    QWebSocketServer* _server;
    QPointer<QWebSocket> _client;
    int _connections = 0;
    QList<QString> _texts;
    QList<QByteArray> _binaries;
};
