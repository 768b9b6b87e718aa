// The relay connection against the project's relay simulator over real
// loopback: login, refusal, reconnection and the session events. The client
// runs on a manual clock, so reconnect waits pass at once.
#include "relay/relay_client.h"
#include "relay_sim.h"

#include <QtTest>

namespace {

// Puts a real RelayClient and an in-process RelaySim on the two ends of a loopback socket, so a
// test can compare what the client believes with what the simulator saw. Peer owns both, and
// login() has to succeed before a test uses the device list or opens a session. Messages travel in
// real time through Qt's event loop, which is why results are awaited with QTRY macros; retry
// delays move only when a test advances the clock. Signal spies are attached before the action
// whose signals they record.
RelaySimOptions smallSim()
{
    RelaySimOptions o;
    o.user = QStringLiteral("tehničar");
    o.password = QStringLiteral("tajna");
    o.devices = 12;
    o.frameWidth = 320;
    o.frameHeight = 200;
    o.fps = 20;
    return o;
}

struct Peer {
    explicit Peer(RelaySimOptions options = smallSim()) : sim(std::move(options)) { QVERIFY(sim.listen()); }
    void connect(const QString& password = QStringLiteral("tajna"))
    {
        client.connect(sim.url().toString(), QStringLiteral("tehničar"), password);
    }
    bool login()
    {
        connect();
        // Being authed is not enough: the device list comes in a later message, and tests read it
        // straight after login. Gives false after 5 s of real time, so a simulator without devices
        // could never pass.
        return QTest::qWaitFor([&] { return client.state() == RelayState::authed && !client.devices().empty(); }, 5000);
    }
    QStringList deviceIds() const
    {
        QStringList ids;
        for (const Device& d : client.devices())
            ids.append(d.id);
        return ids;
    }

    RelaySim sim;
    ManualClock clock;
    // Declared after the clock it is built on, so it is constructed later and destroyed first.
    RelayClient client{clock};
};

// The spied signal must carry a SessionEvent as its first argument. Comparing the whole list, not
// just the last entry, also catches an extra or repeated event.
QList<SessionEvent> eventsOf(const QSignalSpy& spy)
{
    QList<SessionEvent> out;
    for (const auto& args : spy)
        out.append(args.at(0).value<SessionEvent>());
    return out;
}

}  // namespace

class RelayEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void loginBringsTheDeviceList()
    {
        Peer p;
        QVERIFY(p.login());
        QCOMPARE(p.deviceIds(), p.sim.deviceIds());
        QCOMPARE(p.client.lastError(), std::nullopt);
        const auto auth = p.sim.receivedMessages().at(0);
        QVERIFY(auth["type"] == "auth");
        // The client asks for the list by itself; login() only passes the credentials.
        QVERIFY(p.sim.receivedMessages().at(1)["type"] == "list");
    }

    void refusedLoginStopsForGood()
    {
        Peer p;
        QSignalSpy errors(&p.client, &RelayClient::errors);
        p.connect(QStringLiteral("pogrešna"));
        QTRY_COMPARE(p.client.state(), RelayState::disconnected);
        QVERIFY(p.client.lastErrorText().contains(QStringLiteral("lozinka")));
        QTRY_COMPARE(errors.count(), 1);
        // A lost connection is retried after 2 s, so two minutes would bring out any retry. The
        // short real wait then gives such an attempt time to reach the simulator.
        p.clock.advance(Millis(120'000));
        QTest::qWait(50);
        QCOMPARE(p.client.state(), RelayState::disconnected);
        QCOMPARE(p.sim.connectionCount(), 0);
    }

    void reconnectsAfterALossKeepingTheList()
    {
        Peer p;
        QVERIFY(p.login());
        const QStringList before = p.deviceIds();
        QSignalSpy changed(&p.client, &RelayClient::changed);
        p.sim.dropAllConnections();
        QTRY_COMPARE(p.client.state(), RelayState::error);
        QCOMPARE(p.deviceIds(), before);  // the last list stays visible meanwhile
        p.clock.advance(Millis(2000));
        // Compared without waiting: the retry has to start inside advance() itself.
        QCOMPARE(p.client.state(), RelayState::connecting);
        QTRY_COMPARE(p.client.state(), RelayState::authed);
        QCOMPARE(p.deviceIds(), before);
        // Authenticated again: the next loss waits 2 s again.
        p.sim.dropAllConnections();
        QTRY_COMPARE(p.client.state(), RelayState::error);
        // Tests the exact edge: 1999 ms is still too early, and 1 ms more makes 2000. If the wait
        // had grown after the first loss, the client would stay in error and the last check would
        // time out.
        p.clock.advance(Millis(1999));
        QCOMPARE(p.client.state(), RelayState::error);
        p.clock.advance(Millis(1));
        QTRY_COMPARE(p.client.state(), RelayState::authed);
    }

    void sessionConnectsStreamsAndEnds()
    {
        Peer p;
        QVERIFY(p.login());
        QSignalSpy events(&p.client, &RelayClient::sessionEvents);
        QSignalSpy frames(&p.client, &RelayClient::frames);
        const QString id = p.sim.firstOnlineFreeDevice();
        p.client.connectToDevice(id);
        QTRY_COMPARE(eventsOf(events), QList<SessionEvent>{SessionEvent::connected});
        // Exact equality works because the manual clock stands still unless a test advances it.
        QCOMPARE(p.client.connectedAt(), std::optional<QDateTime>(p.clock.now()));
        QTRY_VERIFY(frames.count() > 0);
        QVERIFY(frames.at(0).at(0).toByteArray().startsWith("\xff\xd8"));  // a JPEG
        p.client.endSession();
        // The end of the session has to travel to the simulator first, so its side is polled
        // before the client's is checked.
        QTRY_COMPARE(p.sim.sessionDevice(), QString());
        QVERIFY(!p.client.sessionOpen());
    }

    void busyAndOfflineDevicesRefuse_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("word");
        QTest::newRow("busy") << true << QStringLiteral("zauzet");
        QTest::newRow("offline") << false << QStringLiteral("nije online");
    }

    void busyAndOfflineDevicesRefuse()
    {
        QFETCH(bool, busy);
        QFETCH(QString, word);
        Peer p;
        QVERIFY(p.login());
        QSignalSpy events(&p.client, &RelayClient::sessionEvents);
        p.client.connectToDevice(busy ? p.sim.firstBusyDevice() : p.sim.firstOfflineDevice());
        QTRY_COMPARE(eventsOf(events), QList<SessionEvent>{SessionEvent::refused});
        QVERIFY(p.client.lastErrorText().contains(word));
        QVERIFY(!p.client.sessionOpen());
        // A refusal ends the session attempt, not the login.
        QCOMPARE(p.client.state(), RelayState::authed);
    }

    void deviceLeavingEndsTheSession()
    {
        Peer p;
        QVERIFY(p.login());
        QSignalSpy events(&p.client, &RelayClient::sessionEvents);
        const QString id = p.sim.firstOnlineFreeDevice();
        p.client.connectToDevice(id);
        // Wait for the connected event before taking the device offline; otherwise the request
        // could meet an offline device and be refused.
        QTRY_COMPARE(events.count(), 1);
        p.sim.setDeviceOnline(id, false);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QTRY_COMPARE(eventsOf(events), (QList<SessionEvent>{SessionEvent::connected, SessionEvent::deviceLeft}));
        QVERIFY(!p.client.sessionOpen());
        // The pushed list shows the device offline.
        QTRY_VERIFY(p.client.deviceById(id) && !p.client.deviceById(id)->online);
    }

    void historyRequests()
    {
        Peer p;
        QVERIFY(p.login());
        // Empty means no answer yet, which keeps a missing reply apart from one that failed.
        std::optional<Result<std::vector<SessionRecord>>> sessions;
        std::optional<Result<std::vector<RelayEvent>>> events;
        p.client.fetchSessions({}, {}, {}, this, [&](auto r) { sessions = std::move(r); });
        p.client.fetchEvents(50, {}, this, [&](auto r) { events = std::move(r); });
        QTRY_VERIFY(sessions && events);
        QVERIFY(sessions->ok());
        QVERIFY(events->ok());
        QVERIFY(!sessions->value().empty());
        QVERIFY(std::is_sorted(sessions->value().begin(), sessions->value().end(),
                               [](const SessionRecord& a, const SessionRecord& b) { return a.start > b.start; }));
        // The limit is an upper bound, so fewer events, or none, also pass.
        QVERIFY(events->value().size() <= 50);
    }
};

// Provides main() with the application object that the event loop needs. The .moc include must
// follow because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(RelayEndToEndTest)
#include "test_relay_e2e.moc"
