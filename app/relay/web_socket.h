#pragma once
// The client side of one WebSocket connection (ws:// or wss://), made here
// rather than taken from the library so that the UI thread never holds a
// large message at once:
//
//  - a text is handed on as the UTF-8 bytes that came, never decoded here
//    (the relay's JSON is parsed straight from them, a large one on the
//    reading thread);
//  - what the socket holds is read at most 1 MiB a turn of the event loop,
//    so a 20 MB device list costs the UI thread a copy in small pieces;
//  - a text cut between frames inside a letter is whole once its last frame
//    is in (the library refused such a text and dropped the connection).
//
// Certificates of wss servers are checked against the trusted authorities;
// `sslErrors` is reported and never ignored, so an untrusted server fails
// the open. Pings are answered; a close from the server is answered, then
// the connection ends.
//
// Destroy it with deleteLater while it may be reading: its signals are
// emitted from inside the reading.

#include "relay/ws_frames.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QUrl>

class WebSocket : public QObject {
    Q_OBJECT
public:
    explicit WebSocket(QObject* parent = nullptr);
    ~WebSocket() override;

    // Messages over this many bytes end the connection (close code 1009).
    void setMaxIncomingMessageBytes(qint64 bytes) { _maxMessage = bytes; }

    // Connects and sends the opening handshake; `connected` follows its
    // answer, or `errorOccurred` says why not.
    void open(const QUrl& url);
    // Sends a close (1000); the connection ends when the server answers.
    void close();
    // Ends the connection at once.
    void abort();

    QAbstractSocket::SocketState state() const { return _state; }
    QString errorString() const { return _errorString; }

    // One message in one frame; nothing while not connected.
    void sendText(const QByteArray& utf8);
    void sendBinary(const QByteArray& bytes);
    // Bytes handed over and not yet given to the operating system.
    qint64 bytesToWrite() const;
    // The TCP (or TLS) socket under it, while there is one.
    QAbstractSocket* tcp() const { return _tcp; }

    // What is read a turn at most.
    static constexpr qint64 kReadPiece = 1024 * 1024;
    void _setReadPiece(qint64 bytes) { _readPiece = bytes; }  // tests

signals:
    void connected();
    void disconnected();
    void errorOccurred(QAbstractSocket::SocketError error);
    void sslErrors(const QList<QSslError>& errors);
    void textReceived(const QByteArray& utf8);
    void binaryReceived(const QByteArray& bytes);
    void bytesWritten(qint64 bytes);

private:
    void _sendHandshake();
    void _onReadyRead();
    bool _readHandshake();
    void _readFrames();
    void _onEvent(ws::FrameReader::Event& event);
    void _failProtocol(quint16 code, const QString& text);
    void _onTcpDisconnected();
    void _sendFrame(ws::Opcode opcode, QByteArrayView payload);

    QAbstractSocket* _tcp = nullptr;
    QAbstractSocket::SocketState _state = QAbstractSocket::UnconnectedState;
    QString _errorString;
    QUrl _url;
    QByteArray _key;        // Sec-WebSocket-Key sent
    QByteArray _response;   // the handshake's answer, until its end
    qint64 _maxMessage = 256LL * 1024 * 1024;
    ws::FrameReader _frames{_maxMessage};
    bool _closeSent = false;
    bool _drainQueued = false;
    qint64 _readPiece = kReadPiece;
};
