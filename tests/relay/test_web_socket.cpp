// The console's WebSocket client against the library's server on loopback:
// the handshake, messages both ways (a text cut inside a letter, a large
// one read a piece a turn), ping, both closes, and handshakes refused.
#include "relay/web_socket.h"

#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

namespace {

// A server with one client at a time; what it received, in order.
struct Server {
    QWebSocketServer server{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
    QPointer<QWebSocket> peer;
    QStringList texts;
    QList<QByteArray> binaries;
    QList<QByteArray> pongs;
    int closeCode = -1;

    Server()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            peer = server.nextPendingConnection();
            peer->setParent(&server);
            QObject::connect(peer, &QWebSocket::textMessageReceived, &server, [this](const QString& t) { texts << t; });
            QObject::connect(peer, &QWebSocket::binaryMessageReceived, &server,
                             [this](const QByteArray& b) { binaries << b; });
            QObject::connect(peer, &QWebSocket::pong, &server,
                             [this](quint64, const QByteArray& payload) { pongs << payload; });
            QObject::connect(peer, &QWebSocket::disconnected, &server,
                             [this, p = peer.data()] { closeCode = int(p->closeCode()); });
        });
    }
    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }
};

// What the client reported, in order.
struct Client {
    WebSocket socket;
    QStringList events;
    QList<QByteArray> texts;
    Client()
    {
        QObject::connect(&socket, &WebSocket::connected, &socket, [this] { events << "connected"; });
        QObject::connect(&socket, &WebSocket::disconnected, &socket, [this] { events << "disconnected"; });
        QObject::connect(&socket, &WebSocket::errorOccurred, &socket, [this] { events << "error"; });
        QObject::connect(&socket, &WebSocket::textReceived, &socket, [this](const QByteArray& t) {
            events << "text";
            texts << t;
        });
        QObject::connect(&socket, &WebSocket::binaryReceived, &socket, [this] { events << "binary"; });
    }
    bool open(const QUrl& url)
    {
        socket.open(url);
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10'000);
    }
    // Open, and the server holds its side of the connection.
    bool openOn(const Server& server, const QString& path = QStringLiteral("/"))
    {
        return open(server.url(path)) && QTest::qWaitFor([&] { return !server.peer.isNull(); }, 10'000);
    }
};

// A plain TCP server that answers every handshake with `answer` (the
// accept key computed when `answer` holds "%ACCEPT%").
struct HttpServer {
    QTcpServer server;
    explicit HttpServer(QByteArray answer)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, answer] {
            QTcpSocket* s = server.nextPendingConnection();
            auto request = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, request, answer] {
                *request += s->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                const QByteArray key = request->mid(request->indexOf("Sec-WebSocket-Key: ") + 19).split('\r').first();
                const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                                   QCryptographicHash::Sha1)
                                              .toBase64();
                s->write(QByteArray(answer).replace("%ACCEPT%", accept));
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.serverPort())); }
};

}  // namespace

class WebSocketTest : public QObject {
    Q_OBJECT

private slots:
    void messagesGoBothWays()
    {
        Server server;
        Client client;
        QVERIFY(client.openOn(server, QStringLiteral("/ws?x=1")));
        QCOMPARE(server.peer->requestUrl().path(), QStringLiteral("/ws"));
        QCOMPARE(server.peer->requestUrl().query(), QStringLiteral("x=1"));
        // Small messages go at once (no waiting for the last one's
        // acknowledgement: an upload crawled at 3 MiB/s without it).
        QCOMPARE(client.socket.tcp()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
        QCOMPARE(client.socket.tcp()->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);

        client.socket.sendText(QStringLiteral("{\"ime\":\"Đorđe\"}").toUtf8());
        client.socket.sendBinary(QByteArray(100'000, 'b'));
        client.socket.sendText(QByteArray());
        QTRY_COMPARE(server.texts.size(), 2);
        QCOMPARE(server.texts, (QStringList{QStringLiteral("{\"ime\":\"Đorđe\"}"), QString()}));
        QTRY_COMPARE(server.binaries.size(), 1);
        QCOMPARE(server.binaries.first(), QByteArray(100'000, 'b'));

        server.peer->sendTextMessage(QStringLiteral("Računar"));
        server.peer->sendBinaryMessage("jpeg");
        QTRY_COMPARE(client.events, (QStringList{"connected", "text", "binary"}));
        QCOMPARE(client.texts.first(), QStringLiteral("Računar").toUtf8());
    }

    // A text the server cuts into frames of 1,000 bytes, inside letters at
    // times, arrives whole and as it was sent (the library's own client
    // refused it: close code 1007, and the connection dropped).
    void aTextCutInsideLettersArrivesWhole()
    {
        Server server;
        Client client;
        QVERIFY(client.openOn(server));
        server.peer->setOutgoingFrameSize(1000);
        QString text;
        for (int i = 0; i < 20'000; ++i)
            text += QStringLiteral("č%1 حاسوب 😀 ").arg(i);
        server.peer->sendTextMessage(text);
        QTRY_COMPARE_WITH_TIMEOUT(client.texts.size(), 1, 20'000);
        QCOMPARE(client.texts.first(), text.toUtf8());
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(client.events, (QStringList{"connected", "text"}));
    }

    // A large message is copied out of the socket a piece a turn: between
    // two pieces the event loop runs, with the rest still in the socket.
    void aLargeMessageIsReadAPieceATurn()
    {
        Server server;
        Client client;
        QVERIFY(client.openOn(server));
        server.peer->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
        client.socket._setReadPiece(4096);
        const QByteArray big(256 * 1024, 'd');
        server.peer->sendBinaryMessage(big);
        server.peer->flush();
        QThread::msleep(50);  // the kernel carries it over to the client's side
        qint64 leftForLater = 0;
        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
            ++turns;
            leftForLater = std::max(leftForLater, client.socket.tcp()->bytesAvailable());
        });
        ticker.start(0);
        QTRY_COMPARE_WITH_TIMEOUT(client.events.count("binary"), 1, 20'000);
        QVERIFY2(leftForLater > 0, "all that had come was read in one turn");
        QVERIFY2(turns >= 16, qPrintable(QString::number(turns)));
    }

    void pingsAreAnswered()
    {
        Server server;
        Client client;
        QVERIFY(client.openOn(server));
        server.peer->ping("zdravo");
        QTRY_COMPARE(server.pongs, QList<QByteArray>{"zdravo"});
        QCOMPARE(client.events, QStringList{"connected"});
    }

    // Closed from this side: the close handshake ends with code 1000.
    void closingSaysSo()
    {
        Server server;
        Client client;
        QVERIFY(client.openOn(server));
        client.socket.close();
        QCOMPARE(client.socket.state(), QAbstractSocket::ClosingState);
        QTRY_COMPARE(client.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(server.closeCode, 1000);
        QCOMPARE(client.events, (QStringList{"connected", "disconnected"}));
    }

    // Closed by the server after two messages: both come first, then the end.
    void theServersCloseComesAfterItsMessages()
    {
        Server server;
        Client client;
        QVERIFY(client.openOn(server));
        server.peer->sendTextMessage(QStringLiteral("prva"));
        server.peer->sendTextMessage(QStringLiteral("druga"));
        server.peer->close(QWebSocketProtocol::CloseCodeGoingAway);
        QTRY_COMPARE(client.events, (QStringList{"connected", "text", "text", "disconnected"}));
        QCOMPARE(client.texts, (QList<QByteArray>{"prva", "druga"}));
        QTRY_COMPARE(server.closeCode, int(QWebSocketProtocol::CloseCodeGoingAway));
    }

    // Servers that do not open a WebSocket: the open fails with why.
    void refusedHandshakesFailTheOpen_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                   << QStringLiteral("server nije otvorio WebSocket vezu (HTTP/1.1 404 Not Found)");
        QTest::newRow("wrong key") << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                                 "Connection: Upgrade\r\nSec-WebSocket-Accept: abc=\r\n\r\n")
                                   << QStringLiteral("server nije ispravno otvorio WebSocket vezu");
        QTest::newRow("no upgrade") << QByteArray("HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n"
                                                  "Sec-WebSocket-Accept: %ACCEPT%\r\n\r\n")
                                    << QStringLiteral("server nije ispravno otvorio WebSocket vezu");
        QTest::newRow("an extension never asked for")
            << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: %ACCEPT%\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n")
            << QStringLiteral("server nije ispravno otvorio WebSocket vezu");
        QTest::newRow("endless headers") << QByteArray("HTTP/1.1 101 OK\r\n") + QByteArray(20'000, 'h')
                                         << QStringLiteral("server nije odgovorio kao WebSocket server");
    }
    void refusedHandshakesFailTheOpen()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        HttpServer server(answer);
        Client client;
        client.socket.open(server.url());
        QTRY_VERIFY(client.events.contains("error"));
        QCOMPARE(client.events.first(), QStringLiteral("error"));
        QCOMPARE(client.socket.errorString(), error);
        QVERIFY(client.socket.state() != QAbstractSocket::ConnectedState);
    }

    // An accepted handshake in mixed case, with a frame in the same packet.
    void aFrameRightAfterTheHandshakeIsRead()
    {
        HttpServer server("HTTP/1.1 101 Switching Protocols\r\nupgrade: WebSocket\r\nCONNECTION: keep-alive, Upgrade\r\n"
                          "sec-websocket-accept: %ACCEPT%\r\n\r\n\x81\x05Hello");
        Client client;
        client.socket.open(server.url());
        QTRY_COMPARE(client.events, (QStringList{"connected", "text"}));
        QCOMPARE(client.texts.first(), QByteArray("Hello"));
    }
};

QTEST_GUILESS_MAIN(WebSocketTest)
#include "test_web_socket.moc"
