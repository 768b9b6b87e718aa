// The relay connection's send budget on real loopback sockets: what it counts
// as not yet sent (Qt's buffer and the kernel's queue) and when it wakes a
// waiting upload, also while small messages keep being written.
#include "platform/socket_queue.h"
#include "files/socket_pacer.h"
#include "relay/web_socket.h"

#include <QAbstractSocket>
#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {

// A peer that reads everything it is sent and drops it.
struct ReadingPeer {
    QWebSocketServer server{QStringLiteral("peer"), QWebSocketServer::NonSecureMode};
    qint64 received = 0;

    bool connect(WebSocket& client)
    {
        if (!server.listen(QHostAddress::LocalHost))
            return false;
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            QWebSocket* ws = server.nextPendingConnection();
            ws->setParent(&server);
            QObject::connect(ws, &QWebSocket::binaryMessageReceived, ws, [this](const QByteArray& b) { received += b.size(); });
            QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [this](const QString& t) { received += t.size(); });
        });
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
        return QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10'000);
    }
};

// A peer that answers the WebSocket handshake and then reads nothing more,
// with a small receive buffer: what the client sends afterwards stays on the
// client's side, first in the kernel's queue, then in Qt's buffer.
struct StuckPeer {
    QTcpServer server;
    QTcpSocket* socket = nullptr;

    bool connect(WebSocket& client)
    {
        if (!server.listen(QHostAddress::LocalHost))
            return false;
#ifdef Q_OS_UNIX
        const int size = 16 * 1024;
        ::setsockopt(int(server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
#endif
        QByteArray request;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&] {
                request += socket->readAll();
                if (!request.contains("\r\n\r\n"))
                    return;
                socket->disconnect();
                socket->setReadBufferSize(1);
                const QByteArray key = request.mid(request.indexOf("Sec-WebSocket-Key: ") + 19).split('\r').first();
                const QByteArray accept =
                    QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
                socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
            });
        });
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
        return QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10'000);
    }
};

}  // namespace

class SocketPacerTest : public QObject {
    Q_OBJECT

private slots:
    void countsQtsBufferAndTheKernelsQueue()
    {
        WebSocket client;
        StuckPeer peer;
        QVERIFY(peer.connect(client));
        SocketPacer pacer([&] { return &client; });
        QCOMPARE(pacer.queuedBytes(), 0);

        const qint64 sent = 4 * 1024 * 1024;
        client.sendBinary(QByteArray(sent, 'x'));
        QVERIFY(pacer.queuedBytes() >= sent);  // all still in Qt's buffer
        // Let Qt hand what the kernel takes to the kernel.
        qint64 before = -1;
        QVERIFY(QTest::qWaitFor([&] {
            const qint64 now = client.bytesToWrite();
            return std::exchange(before, now) == now && now < sent;
        }, 10'000));
#ifdef Q_OS_LINUX
        const qint64 inKernel = socketQueue::unsentBytes(client.tcp()->socketDescriptor());
        QVERIFY2(inKernel > 0, "the peer reads nothing, so the kernel must hold unsent bytes");
        QCOMPARE(pacer.queuedBytes(), client.bytesToWrite() + inKernel);
        // Only what the peer's small receive buffer took has left.
        QVERIFY2(pacer.queuedBytes() > sent - 512 * 1024, qPrintable(QString::number(pacer.queuedBytes())));
#endif
    }

    // What has left the socket is counted to the byte, frames included,
    // with messages sent from the pacer's wake-ups as an upload sends them:
    // the link's rate, and with it the uploads' budget, follows from it.
    void countsWhatHasLeft()
    {
        WebSocket client;
        ReadingPeer peer;
        QVERIFY(peer.connect(client));
        SocketPacer pacer([&] { return &client; });
        const std::int64_t before = pacer.queue().departed;
        const QByteArray message(256 * 1024, 'x');
        const int messages = 8;
        int sent = 0;
        std::function<void()> sendNext = [&] {
            client.sendBinary(message);
            if (++sent < messages)
                pacer.whenDrained(sendNext);
        };
        sendNext();
        QVERIFY(QTest::qWaitFor([&] { return peer.received == messages * message.size(); }, 10'000));
        QVERIFY(QTest::qWaitFor([&] { return pacer.queue().queued == 0; }, 10'000));
        // Each message went out with a frame header of 10 bytes and a mask of 4.
        QCOMPARE(pacer.queue().departed - before, messages * (message.size() + 14));
    }

    void wakesOnceWhatWasQueuedHasLeft()
    {
        WebSocket client;
        ReadingPeer peer;
        QVERIFY(peer.connect(client));
        SocketPacer pacer([&] { return &client; });
        client.sendBinary(QByteArray(1024 * 1024, 'x'));
        int wakes = 0;
        pacer.whenDrained([&] { ++wakes; });
        QVERIFY(QTest::qWaitFor([&] { return wakes > 0; }, 10'000));
        QVERIFY(QTest::qWaitFor([&] { return peer.received == 1024 * 1024; }, 10'000));
        QTest::qWait(20);
        QCOMPARE(wakes, 1);
    }

    void wakesWhileSmallMessagesKeepBeingWritten()
    {
        // Mouse moves write to the socket all the time during an upload; each
        // write must not put off the look at the kernel's queue.
        WebSocket client;
        ReadingPeer peer;
        QVERIFY(peer.connect(client));
        SocketPacer pacer([&] { return &client; });
        bool woken = false;
        pacer.whenDrained([&] { woken = true; });
        QElapsedTimer t;
        t.start();
        while (!woken && t.elapsed() < 2'000) {
            client.sendText(QByteArrayLiteral("{\"type\":\"input\"}"));
            QCoreApplication::processEvents();
        }
        QVERIFY(woken);
    }

    // While the kernel holds bytes that do not leave (the peer stopped
    // reading), the pacer looks at the queue less and less often instead of
    // every millisecond, and wakes nobody.
    void aStalledKernelQueueIsLookedAtLessOften()
    {
        WebSocket client;
        StuckPeer peer;
        QVERIFY(peer.connect(client));
        SocketPacer pacer([&] { return &client; });
        client.sendBinary(QByteArray(64 * 1024, 'x'));
        QVERIFY(QTest::qWaitFor([&] { return client.bytesToWrite() == 0; }, 10'000));
#ifdef Q_OS_LINUX
        // Stalled: the kernel's queue no longer moves (the peer's side takes
        // what its buffer holds a moment after the last write).
        qint64 before = -1;
        QVERIFY(QTest::qWaitFor([&] {
            QTest::qWait(100);
            const qint64 now = pacer.queuedBytes();
            return std::exchange(before, now) == now;
        }, 10'000));
        QVERIFY(pacer.queuedBytes() > 0);
        bool woken = false;
        pacer.whenDrained([&] { woken = true; });
        QTest::qWait(1'000);
        QVERIFY(!woken);
        // 1, 2, 4 … 64 ms, then every 64 ms: about 20 looks in a second, not 1,000.
        QVERIFY2(pacer.kernelLooks() <= 30, qPrintable(QString::number(pacer.kernelLooks())));
        QVERIFY(pacer.kernelLooks() >= 5);
#endif
    }

    void withoutASocketWakesInTheNextTurn()
    {
        SocketPacer pacer([] { return nullptr; });
        QCOMPARE(pacer.queuedBytes(), 0);
        bool woken = false;
        pacer.whenDrained([&] { woken = true; });
        QVERIFY(!woken);
        QVERIFY(QTest::qWaitFor([&] { return woken; }, 1'000));
    }
};

QTEST_MAIN(SocketPacerTest)
#include "test_socket_pacer.moc"
