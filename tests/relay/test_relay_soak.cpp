// Churn against the relay simulator over real loopback: a thousand lost and
// re-opened connections and a hundred sessions opened and ended. The client
// runs on a manual clock, so each reconnect wait passes at once. Whatever
// the churn, the client holds one live socket and no retired ones, waits for
// no request, and keeps its device list between connections. Run under
// scripts/test --sanitize, LeakSanitizer also checks that nothing leaks.
#include "relay/relay_client.h"
#include "relay/web_socket.h"
#include "relay_sim.h"

#include <QtTest>

namespace {

constexpr int kConnectionCycles = 1000;
constexpr int kSessionCycles = 100;

QStringList idsOf(const std::vector<Device>& devices)
{
    QStringList ids;
    for (const Device& d : devices)
        ids.append(d.id);
    return ids;
}

}  // namespace

class RelaySoakTest : public QObject {
    Q_OBJECT

private slots:
    void churnLeavesNothingBehind()
    {
        RelaySimOptions options;
        options.user = QStringLiteral("tehničar");
        options.password = QStringLiteral("tajna");
        options.devices = 30;
        options.frameWidth = 64;
        options.frameHeight = 48;
        options.fps = 30;
        RelaySim sim(options);
        QVERIFY(sim.listen());
        ManualClock clock;
        RelayClient client(clock);

        client.connect(sim.url().toString(), options.user, options.password);
        QTRY_VERIFY(client.state() == RelayState::authed && !client.devices().empty());
        const QStringList devices = idsOf(client.devices());
        QCOMPARE(devices, sim.deviceIds());

        for (int i = 0; i < kConnectionCycles; ++i) {
            sim.dropAllConnections();
            QTRY_COMPARE(client.state(), RelayState::error);
            QCOMPARE(idsOf(client.devices()), devices);  // kept while the connection is down
            clock.advance(Millis(2000));  // the first retry after an authenticated connection
            QTRY_VERIFY(client.state() == RelayState::authed);
            if (i % 100 == 0 || i == kConnectionCycles - 1)
                QVERIFY2(sim.connectionCount() == 1, qPrintable(QString::number(i)));
        }
        QTRY_COMPARE(idsOf(client.devices()), devices);

        const QString device = sim.firstOnlineFreeDevice();
        QSignalSpy events(&client, &RelayClient::sessionEvents);
        QSignalSpy frames(&client, &RelayClient::frames);
        for (int i = 0; i < kSessionCycles; ++i) {
            client.connectToDevice(device);
            QTRY_COMPARE(events.count(), i + 1);
            QCOMPARE(events.last().at(0).value<SessionEvent>(), SessionEvent::connected);
            const int framesBefore = int(frames.count());
            QTRY_VERIFY(frames.count() > framesBefore);
            client.endSession();
            QTRY_COMPARE(sim.sessionDevice(), QString());
        }
        QVERIFY(!client.sessionOpen());

        // The retired sockets are gone once their close finished (the grace
        // period is on the manual clock): one live socket remains.
        clock.advance(Millis(10'000));
        QTRY_COMPARE(client.findChildren<WebSocket*>().size(), qsizetype(1));
        QCOMPARE(sim.connectionCount(), 1);
        QCOMPARE(client.state(), RelayState::authed);
        QCOMPARE(idsOf(client.devices()), devices);
    }
};

QTEST_MAIN(RelaySoakTest)
#include "test_relay_soak.moc"
