// The relay connection's life (open, authenticate, fail, back off, stop) and
// the dispatch of incoming messages, against a scripted server over real
// loopback; every wait and time-out runs on a manual clock.
// Kept whole (it is long): every case shares the scripted server and the
// manual clock, and the cases follow the connection's life in order.
#include "fake_relay.h"
#include "files/file_transfer.h"
#include "relay/web_socket.h"
#include "relay_fixture.h"

#include <QTcpServer>
#include <QtTest>

namespace {

// A loopback address where nothing listens.
QString deadUrl()
{
    // Port 0 lets the system pick a free port. The number is read while the probe still listens,
    // because a closed server reports port 0; once it is closed, a connect to that port is
    // refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("ws://127.0.0.1:%1").arg(port);
}

// Puts a running transfer straight into the manager, with no offer or accept exchanged. The
// returned pointer shares ownership, so a test can still read the status and error after the
// session has ended.
FileTransferPtr runningTransfer(FileTransferManager& files, std::int64_t tid)
{
    auto t = std::make_shared<FileTransfer>();
    t->tid = tid;
    t->status = TransferStatus::running;
    files._insert(t);
    return t;
}

// Unpacks the first argument of each recorded signal in the order of emission. Comparing the whole
// list checks the order of events and also that no extra one came.
QList<SessionEvent> sessionEventsOf(const QSignalSpy& spy)
{
    QList<SessionEvent> out;
    for (const auto& args : spy)
        out.append(args.at(0).value<SessionEvent>());
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in `_data`
// supplies the rows for the slot of the same name. The cases build their own client and clock, so
// the request numbers and the back-off start afresh in each. The helper below is not a slot, so it
// is not run as a case.
class RelayConnectionTest : public QObject {
    Q_OBJECT

    // After a failure the next attempt starts exactly `ms` later.
    static void expectRetryAfter(ManualClock& clock, RelayClient& client, qint64 ms)
    {
        // The client must already be in the error state, so callers first wait for the failure
        // with QTRY_COMPARE. Both edges are checked: for 2000 ms the state is still error at 1999
        // and connecting at 2000. A failed QCOMPARE returns from this helper only, and the calling
        // test goes on.
        QCOMPARE(client.state(), RelayState::error);
        clock.advance(Millis(ms - 1));
        QCOMPARE(client.state(), RelayState::error);
        clock.advance(Millis(1));
        QCOMPARE(client.state(), RelayState::connecting);
    }

private slots:
    // Follows one login step by step: the socket opens, the credentials go out, "authed" arrives,
    // and only then is the device list requested.
    void loginSendsAuthAndAsksForTheList()
    {
        RelayFixture f;
        bool done = false;
        f.client.connect(f.server.url(), QStringLiteral("tehničar"), QStringLiteral("tajna"), [&] { done = true; });
        QCOMPARE(f.client.state(), RelayState::connecting);
        QVERIFY(f.waitForTexts(1));
        QCOMPARE(f.server.texts().at(0), QStringLiteral(R"({"type":"auth","user":"tehničar","password":"tajna"})"));
        // The callback given to connect reports that the opening is over, not that the login
        // succeeded: the state is still connecting until "authed" arrives.
        QTRY_VERIFY(done);
        QCOMPARE(f.client.state(), RelayState::connecting);

        // The manual clock does not move by itself, so a server time 90 seconds ahead gives an
        // offset of exactly 90,000 ms, with no allowance for the time the message takes.
        const QDateTime serverNow = f.clock.now().addSecs(90);
        f.server.sendJson(Json{{"type", "authed"},
                               {"serverTime", serverNow.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                               {"latest", {{"client", "1.3.0"}}},
                               {"downloadsPath", "/preuzmi/Remote.exe"}});
        QVERIFY(f.waitForState(RelayState::authed));
        // The count covers everything sent since the start: the "auth" text is number 0 and the
        // list request number 1.
        QVERIFY(f.waitForTexts(2));
        QCOMPARE(f.server.texts().at(1), QStringLiteral(R"({"type":"list"})"));
        QCOMPARE(f.client.clockOffsetMs(), 90'000);
        QCOMPARE(f.client.now(), serverNow);
        QCOMPARE(f.client.latestClient(), std::optional<QString>(QStringLiteral("1.3.0")));
        // The announced path is joined to the host and port of the relay address, with "ws" turned
        // into "http".
        QCOMPARE(f.client.updateUrl(),
                 std::optional<QString>(QStringLiteral("http://127.0.0.1:%1/preuzmi/Remote.exe").arg(f.server.port())));
    }

    void authedAnnouncesTheLatestVersion_data()
    {
        // The expected values are optionals, so a row can tell a missing value from an empty text.
        QTest::addColumn<QString>("authed");
        QTest::addColumn<std::optional<QString>>("latestClient");
        QTest::addColumn<std::optional<QString>>("updatePath");
        const auto none = std::optional<QString>();
        QTest::newRow("client and path") << R"({"type":"authed","latest":{"client":"1.3.0"},"downloadsPath":"/d/x.exe"})"
                                         << std::optional(QStringLiteral("1.3.0")) << std::optional(QStringLiteral("/d/x.exe"));
        // When "latest" is not an object, the path is ignored as well, although it is well formed.
        // The row without "latest" behaves the same way.
        QTest::newRow("latest not an object") << R"({"type":"authed","latest":"1.3.0","downloadsPath":"/d/x.exe"})"
                                              << none << none;
        QTest::newRow("no latest") << R"({"type":"authed","downloadsPath":"/d/x.exe"})" << none << none;
        // An empty version counts as none, but the path beside it is kept: the two values are
        // judged separately once "latest" is an object.
        QTest::newRow("empty client") << R"({"type":"authed","latest":{"client":""},"downloadsPath":"/d/x.exe"})"
                                      << none << std::optional(QStringLiteral("/d/x.exe"));
        QTest::newRow("no path") << R"({"type":"authed","latest":{"client":"1.3.0"},"downloadsPath":""})"
                                 << std::optional(QStringLiteral("1.3.0")) << none;
        // This row has no "downloadsPath", so it shows only that a number is not taken as a
        // version.
        QTest::newRow("client not a text") << R"({"type":"authed","latest":{"client":13}})" << none << none;
    }

    void authedAnnouncesTheLatestVersion()
    {
        QFETCH(QString, authed);
        QFETCH(std::optional<QString>, latestClient);
        QFETCH(std::optional<QString>, updatePath);
        RelayFixture f;
        // The decoded row is dereferenced without a check, so each row must hold a valid JSON
        // object.
        QVERIFY(f.login(*wire::decodeObject(authed.toUtf8())));
        QCOMPARE(f.client.latestClient(), latestClient);
        // The server listens on a different port in each run, so the expected address is put
        // together here and not in the rows.
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(f.server.port());
        QCOMPARE(f.client.updateUrl(), updatePath ? std::optional(base + *updatePath) : std::nullopt);
        QCOMPARE(f.client.clockOffsetMs(), 0);  // no "serverTime": the offset stays
    }

    void backoffIsTwoFourEightFifteenThenThirty()
    {
        ManualClock clock;
        RelayClient client(clock);
        QSignalSpy errors(&client, &RelayClient::errors);
        client.connect(deadUrl(), QStringLiteral("u"), QStringLiteral("p"));
        // Each round waits in real time for the refused connection, then moves the manual clock
        // through the pause. The last two 30000 entries show that the wait stays at its ceiling
        // and does not grow further.
        for (qint64 wait : {2000, 4000, 8000, 15000, 30000, 30000, 30000}) {
            QTRY_COMPARE(client.state(), RelayState::error);
            expectRetryAfter(clock, client, wait);
            // A failed check inside the helper does not end this function, so without this test
            // the loop would go on from a wrong state and report misleading failures.
            if (QTest::currentTestFailed())
                return;
        }
        // The eighth attempt has just started, so this also shows that the text of the last
        // failure is kept while the client tries again.
        QVERIFY(client.lastError()->startsWith(QStringLiteral("Ne mogu da se povežem na server: ")));
        QTRY_COMPARE(errors.count(), 7);

        // A new connect starts the count again.
        client.connect(deadUrl(), QStringLiteral("u"), QStringLiteral("p"));
        // The new connect replaces an attempt that was due a 30-second wait; the pause below is
        // back to 2 seconds.
        QTRY_COMPARE(client.state(), RelayState::error);
        expectRetryAfter(clock, client, 2000);
    }

    // Tells apart what resets the back-off from what does not: an opened socket leaves the count
    // as it is, a completed login sets it back. The waits are therefore 2, 4 and again 2 seconds.
    void authedResetsTheBackoff()
    {
        RelayFixture f;
        QVERIFY(f.login());
        f.server.dropClient();  // lost without a close handshake: the end of the stream, no text
        QTRY_COMPARE(f.client.state(), RelayState::error);
        QCOMPARE(f.client.lastError(), std::nullopt);
        expectRetryAfter(f.clock, f.client, 2000);
        // The clock has only started the second attempt; the server must have accepted it before
        // there is a client to close.
        QTRY_COMPARE(f.server.connectionCount(), 2);
        f.server.closeClient();  // closed before "authed": a second failed attempt
        QTRY_COMPARE(f.client.state(), RelayState::error);
        expectRetryAfter(f.clock, f.client, 4000);
        // This login makes the third connection. Without the reset, the loss after it would be the
        // third failure in a row and wait 8 seconds instead of 2.
        QVERIFY(f.loginAgain());
        QCOMPARE(f.server.connectionCount(), 3);
        f.server.dropClient();
        QTRY_COMPARE(f.client.state(), RelayState::error);
        expectRetryAfter(f.clock, f.client, 2000);
    }

    void openingGivesUpAfterTenSeconds()
    {
        QTcpServer silent;  // accepts the connection, never answers the handshake
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        ManualClock clock;
        RelayClient client(clock);
        client.connect(QStringLiteral("ws://127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("u"),
                       QStringLiteral("p"));
        // Makes sure the TCP connection exists before the clock moves, so that the time runs out
        // in the WebSocket handshake and not before it.
        QTRY_VERIFY(silent.hasPendingConnections());
        // The limit is exact: at 9999 ms the client is still connecting, and one millisecond later
        // it has failed.
        clock.advance(Millis(9999));
        QCOMPARE(client.state(), RelayState::connecting);
        clock.advance(Millis(1));
        QCOMPARE(client.state(), RelayState::error);
        QCOMPARE(client.lastError(),
                 std::optional<QString>(QStringLiteral("Ne mogu da se povežem na server: server se nije javio za 10 sekundi")));
        // Running out of time counts as an ordinary failure, so the first back-off step follows.
        expectRetryAfter(clock, client, 2000);
    }

    void unusableAddressFailsAndStreamsArriveLater()
    {
        ManualClock clock;
        RelayClient client(clock);
        QSignalSpy errors(&client, &RelayClient::errors);
        QSignalSpy changed(&client, &RelayClient::changed);
        // The scheme is not a WebSocket one, so the attempt fails inside connect itself. The
        // checks below therefore use QCOMPARE and need no turn of the event loop.
        client.connect(QStringLiteral("http://relay.example"), QStringLiteral("u"), QStringLiteral("p"));
        QCOMPARE(client.state(), RelayState::error);
        QVERIFY(client.lastError()->startsWith(QStringLiteral("Ne mogu da se povežem na server: ")));
        QCOMPARE(changed.count(), 2);  // connecting, error
        // The stream event comes in a later turn of the event loop.
        QCOMPARE(errors.count(), 0);
        QTRY_COMPARE(errors.count(), 1);
        // The late event carries the same text that was stored at once, so a listener and a reader
        // of lastError see the same reason.
        QCOMPARE(errors.at(0).at(0).toString(), *client.lastError());
    }

    // The rows compare whole texts: a different capital letter or one extra mark turns a final
    // refusal into an ordinary failure that is tried again.
    void refusedCredentialsStopRetrying_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stops");
        QTest::newRow("lozinka") << QStringLiteral("pogrešno korisničko ime ili lozinka") << true;
        QTest::newRow("pogrešan token") << QStringLiteral("pogrešan token") << true;
        QTest::newRow("invalid token") << QStringLiteral("invalid token") << true;
        QTest::newRow("case differs") << QStringLiteral("Invalid token") << false;
        QTest::newRow("token inside a longer text") << QStringLiteral("pogrešan token!") << false;
    }

    void refusedCredentialsStopRetrying()
    {
        QFETCH(QString, message);
        QFETCH(bool, stops);
        RelayFixture f;
        QSignalSpy errors(&f.client, &RelayClient::errors);
        f.client.connect(f.server.url(), QStringLiteral("u"), QStringLiteral("p"));
        // The error has to come after "auth" was sent and before "authed", because this case is
        // about a refused login.
        QVERIFY(f.waitForTexts(1));
        f.server.sendJson(Json{{"type", "error"}, {"message", message.toStdString()}});
        QTRY_COMPARE(f.client.lastErrorText(), message);
        QCOMPARE(f.client.state(), RelayState::connecting);  // an "error" alone never changes the state
        // The refusal takes effect only when the connection ends. The client remembers it from the
        // message and decides at the close whether to stop or to retry.
        f.server.closeClient();
        if (stops) {
            QTRY_COMPARE(f.client.state(), RelayState::disconnected);
            // Two minutes is four times the longest back-off, so a retry that was still scheduled
            // would have fired by now.
            f.clock.advance(Millis(120'000));
            QCOMPARE(f.client.state(), RelayState::disconnected);
            QCOMPARE(f.server.connectionCount(), 1);
        } else {
            QTRY_COMPARE(f.client.state(), RelayState::error);
            expectRetryAfter(f.clock, f.client, 2000);
        }
        // The close brings no text of its own here, so the server's message stays readable after
        // the connection is gone.
        QCOMPARE(f.client.lastErrorText(), message);
        // The stream delivers its events in a later turn, hence the wait. A count of one shows
        // that the close did not add a second error.
        QTRY_COMPARE(errors.count(), 1);
    }

    // The same text can mean different things: "uređaj je zauzet" ends a session that is open, but
    // is a plain error when there is none.
    void errorMessages_data()
    {
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("text");
        const auto busy = std::optional<QString>(QStringLiteral("uređaj je zauzet"));
        const auto offline = std::optional<QString>(QStringLiteral("uređaj nije online"));
        QTest::newRow("busy, no session") << busy << false << false << *busy;
        QTest::newRow("busy, session") << busy << true << true << *busy;
        QTest::newRow("offline, session") << offline << true << true << *offline;
        QTest::newRow("other, session") << std::optional<QString>(QStringLiteral("nešto drugo")) << true << false
                                        << QStringLiteral("nešto drugo");
        // The refusal texts are matched with regard to case, so this one is reported as an error
        // and the session stays open.
        QTest::newRow("capitalised busy, session") << std::optional<QString>(QStringLiteral("Zauzet")) << true
                                                   << false << QStringLiteral("Zauzet");
        // An error without a message still has to show something, so the fallback text "greška" is
        // expected.
        QTest::newRow("no message") << std::optional<QString>() << false << false << QStringLiteral("greška");
    }

    void errorMessages()
    {
        QFETCH(std::optional<QString>, message);
        QFETCH(bool, session);
        QFETCH(bool, refused);
        QFETCH(QString, text);
        RelayFixture f;
        QVERIFY(f.login());
        if (session)
            f.client.connectToDevice(QStringLiteral("a"));
        // The spies are created after the login and after the session is opened; otherwise the
        // signals of those steps would be counted too.
        QSignalSpy errors(&f.client, &RelayClient::errors);
        QSignalSpy events(&f.client, &RelayClient::sessionEvents);
        QSignalSpy changed(&f.client, &RelayClient::changed);
        // The key is added only when the row has a text, so the "no message" row sends an object
        // without it, not one with a null.
        Json error{{"type", "error"}};
        if (message)
            error["message"] = message->toStdString();
        f.server.sendJson(error);
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), text);
        QCOMPARE(f.client.lastErrorText(), text);
        QCOMPARE(f.client.state(), RelayState::authed);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sessionEventsOf(events), refused ? QList<SessionEvent>{SessionEvent::refused} : QList<SessionEvent>{});
        // A refusal closes the session but not the connection. For "busy, session" this gives true
        // and not true, so the session must be closed; for "other, session" it must still be open.
        QCOMPARE(f.client.sessionOpen(), session && !refused);
    }

    void listReplacesDevicesAndBadListsAreDropped()
    {
        RelayFixture f;
        QVERIFY(f.login());
        QSignalSpy changed(&f.client, &RelayClient::changed);
        f.server.sendJson(RelayFixture::agents({"a", "b"}));
        // The login asked for the list, but the scripted server answers only when told to, so the
        // devices come from this message alone.
        QTRY_COMPARE(f.client.devices().size(), std::size_t(2));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.client.deviceById(QStringLiteral("b"))->name, QStringLiteral("PC-b"));
        QCOMPARE(f.client.deviceById(QStringLiteral("c")), nullptr);

        // Three lists of the wrong shape follow: one without "agents", one where it is an object
        // and not an array, and one where a single entry has a number for its id. The last shows
        // that one bad entry discards the whole list, since the valid "c" does not appear either.
        f.server.sendJson(Json{{"type", "list"}});
        f.server.sendJson(Json{{"type", "list"}, {"agents", {{"id", "c"}}}});
        f.server.sendJson(Json{{"type", "list"}, {"agents", Json::array({{{"id", "c"}}, {{"id", 5}}})}});
        // Text that is not JSON, JSON that is not an object and an unknown type must be skipped
        // without ending the connection.
        f.server.sendText(QStringLiteral("{not json"));
        f.server.sendText(QStringLiteral("[1,2]"));
        f.server.sendJson(Json{{"type", "no-such-type"}});
        // Nothing visible happens when a message is dropped, so there is no state to wait for. The
        // marker sent behind the messages shows that they have been handled.
        QVERIFY(f.roundTrip());
        QCOMPARE(f.client.devices().size(), std::size_t(2));
        QCOMPARE(f.client.devices().at(0).id, QStringLiteral("a"));
        QCOMPARE(f.client.state(), RelayState::authed);
        QCOMPARE(changed.count(), 2);  // the good list and the sync marker's error
    }

    // A relay or proxy that cuts messages into small frames, inside letters
    // at times: the list arrives whole, and so does what follows it.
    void aListCutInsideLettersArrives()
    {
        RelayFixture f;
        QVERIFY(f.login());
        // Seven bytes do not line up with the letters: "č" takes two bytes in UTF-8 and the emoji
        // four, so some frames end inside one. Decoding each frame separately would damage those
        // letters; the message has to be joined first.
        f.server.setFrameSize(7);
        Json list = RelayFixture::agents({"č-1", "ž-2", "حاسوب-3"});
        list["agents"][0]["name"] = "Računar Đorđa 😀";
        f.server.sendJson(list);
        f.server.sendJson(Json{{"type", "error"}, {"message", "Uređaj nije online"}});
        QTRY_COMPARE(f.client.devices().size(), std::size_t(3));
        QCOMPARE(f.client.deviceById(QStringLiteral("č-1"))->name, QStringLiteral("Računar Đorđa 😀"));
        QTRY_COMPARE(f.client.lastErrorText(), QStringLiteral("Uređaj nije online"));
        QCOMPARE(f.client.state(), RelayState::authed);
        // Still the first connection: the cut letters were not taken for a protocol error that
        // would close it and start a retry.
        QCOMPARE(f.server.connectionCount(), 1);
    }

    // A list large enough to be read off the UI thread keeps its place among
    // the messages around it, and the end of the stream comes after it.
    void aLargeListKeepsItsPlaceAmongTheMessages()
    {
        RelayFixture f;
        QVERIFY(f.login());
        Json big{{"type", "list"}, {"agents", Json::array()}};
        for (int i = 0; i < 4000; ++i)
            big["agents"].push_back(Json{{"id", "pc-" + std::to_string(i)}, {"name", "Racunar " + std::to_string(i)}});
        // Guards the premise of the test: if the list were smaller than the threshold, it would be
        // read the ordinary way and the checks on order would prove nothing.
        QVERIFY(qsizetype(wire::encode(big).size()) >= MessageReader::kReadAsideFrom);

        f.server.sendJson(big);
        // The small list is quick to read and could overtake the big one. If it did, the big list
        // would be applied last and 4000 devices would remain instead of one.
        f.server.sendJson(RelayFixture::agents({"after"}));
        QVERIFY(f.roundTrip());
        QCOMPARE(f.client.devices().size(), std::size_t(1));
        QCOMPARE(f.client.devices().at(0).id, QStringLiteral("after"));

        // Now the close follows directly. Had the end of the stream been handled first, the state
        // would be error while the device list still held only "after".
        f.server.sendJson(big);
        f.server.closeClient();
        QTRY_COMPARE(f.client.state(), RelayState::error);
        QCOMPARE(f.client.devices().size(), std::size_t(4000));
    }

    // A big fleet's list (10,000 devices, over 800 kB, in several frames) comes
    // through whole, and what follows it too.
    void aFleetOfTenThousandComesThrough()
    {
        RelayFixture f;
        QVERIFY(f.login());
        Json big{{"type", "list"}, {"agents", Json::array()}};
        for (int i = 0; i < 10000; ++i)
            big["agents"].push_back(Json{{"id", "pc-" + std::to_string(i)},
                                         {"name", "Računar " + std::to_string(i)},
                                         {"client", "Klijent " + std::to_string(i % 4)},
                                         {"online", i % 5 != 0},
                                         {"note", ""}});
        // Keeps the message at the size the test is about, should the entries above be shortened.
        QVERIFY(wire::encode(big).size() > 800'000);
        f.server.sendJson(big);
        f.server.sendJson(Json{{"type", "error"}, {"message", "after"}});
        // This time-out is real time, not the manual clock, and is longer than the default 5
        // seconds because the list takes a while to build and read. The error was sent after the
        // list, so once it shows, the list has been handled.
        QTRY_COMPARE_WITH_TIMEOUT(f.client.lastError(), std::optional<QString>(QStringLiteral("after")), 30000);
        QCOMPARE(f.client.devices().size(), std::size_t(10000));
        QCOMPARE(f.client.state(), RelayState::authed);
    }

    // A reply over the size limit fails only the request that waited for
    // it, with a clear text, wherever its "reqId" stands; a list over the
    // limit is dropped (the devices shown stay). The connection stays, and
    // the replies after them arrive.
    void anOversizeReplyFailsOnlyItsRequest()
    {
        RelayFixture f;
        // The small limit keeps the test quick: a few hundred kilobytes are enough to go over it.
        f.client._setMessageLimit(256 * 1024);
        QVERIFY(f.login());
        f.server.sendJson(RelayFixture::agents({"a"}));
        QTRY_COMPARE(f.client.devices().size(), std::size_t(1));

        // The replies are keyed by request, since the order in which they come back is not what is
        // checked. The loop number equals the "reqId", because numbering starts at 1 in a new
        // client.
        std::map<int, Result<Json>> replies;
        for (int n = 1; n <= 3; ++n)
            f.client._request(Json{{"type", "sessions"}}, nullptr,
                              [&replies, n](Result<Json> r) { replies.emplace(n, std::move(r)); });
        // Five texts: "auth", "list" and the three requests. Replies sent earlier could arrive
        // before the requests they belong to.
        QVERIFY(f.waitForTexts(5));
        Json sessions = Json::array();
        for (int i = 0; i < 8000; ++i)
            sessions.push_back(Json{{"id", "s-" + std::to_string(i)}, {"deviceId", "a"}, {"durationSec", i}});
        QVERIFY(wire::encode(sessions).size() > 256 * 1024);
        // Keys are written in the order given here, so this reply has its "reqId" behind the large
        // array and the next one has it in front. The client must find the number in both places
        // without accepting the message.
        f.server.sendJson(Json{{"type", "sessions"}, {"sessions", sessions}, {"reqId", 2}});
        f.server.sendJson(Json{{"reqId", 1}, {"type", "sessions"}, {"sessions", sessions}});
        Json list{{"type", "list"}, {"agents", Json::array()}};
        for (int i = 0; i < 8000; ++i)
            list["agents"].push_back(Json{{"id", "pc-" + std::to_string(i)}, {"name", "Racunar " + std::to_string(i)}});
        f.server.sendJson(list);
        QVERIFY(wire::encode(list).size() > 256 * 1024);
        // The small reply comes last, so its arrival shows that the three large messages before it
        // left the stream readable.
        f.server.sendJson(Json{{"type", "sessions"}, {"sessions", Json::array()}, {"reqId", 3}});

        QTRY_COMPARE(replies.size(), std::size_t(3));
        for (int n : {1, 2}) {
            QVERIFY(!replies.at(n).ok());
            // The text names the limit and not the size of the reply: 256 * 1024 bytes is shown as
            // 256,0 KB, with a decimal comma.
            QCOMPARE(replies.at(n).failure().text(), QStringLiteral("odgovor servera je prevelik (preko 256,0 KB)"));
        }
        QVERIFY(replies.at(3).ok());
        QCOMPARE(f.client.state(), RelayState::authed);
        QCOMPARE(f.server.connectionCount(), 1);
        QVERIFY(f.server.clientOpen());
        // Still the single "a" from the start, not the 8000 devices of the dropped list.
        QCOMPARE(f.client.devices().size(), std::size_t(1));
    }

    // A long text of two-byte letters comes through wherever its letters
    // fall (the scripted server, like the relay, sends a message in one
    // frame; cut every 512 KiB, one letter would be split between frames).
    void aLongTextOfLettersComesThrough_data()
    {
        // The text before the first letter, {"type":"error","message":", is 27 bytes, so with
        // shift 0 each two-byte letter starts at an odd offset; one more "a" moves them all to
        // even ones. With odd offsets, a letter covers bytes 524,287 and 524,288 and so lies
        // across the 512 KiB mark.
        QTest::addColumn<int>("shift");
        QTest::newRow("letters at odd offsets") << 0;
        QTest::newRow("letters at even offsets") << 1;
    }
    void aLongTextOfLettersComesThrough()
    {
        QFETCH(int, shift);
        RelayFixture f;
        QVERIFY(f.login());
        // 400,000 letters make 800,000 bytes, so the text goes well past 512 KiB.
        const QString letters(400'000, QChar(u'ž'));
        f.server.sendJson(Json{{"type", "error"}, {"message", std::string(std::size_t(shift), 'a') + letters.toStdString()}});
        f.server.sendJson(Json{{"type", "error"}, {"message", "after"}});
        QTRY_COMPARE(f.client.lastError(), std::optional<QString>(QStringLiteral("after")));
        QCOMPARE(f.client.state(), RelayState::authed);
        QCOMPARE(f.server.connectionCount(), 1);
    }

    // A reply whose number is waiting goes to its callback and nowhere else, even when its type
    // would otherwise change the devices or the last error.
    void replyIsMatchedByReqIdBeforeItsType()
    {
        RelayFixture f;
        QVERIFY(f.login());
        f.server.sendJson(RelayFixture::agents({"a", "b"}));
        QTRY_COMPARE(f.client.devices().size(), std::size_t(2));
        QSignalSpy errors(&f.client, &RelayClient::errors);
        QSignalSpy changed(&f.client, &RelayClient::changed);

        std::vector<Result<Json>> replies;
        auto collect = [&](Result<Json> r) { replies.push_back(std::move(r)); };
        f.client._request(Json{{"type", "probe"}}, nullptr, collect);
        f.client._request(Json{{"type", "probe"}, {"x", 1}}, nullptr, collect);
        // The two requests follow "auth" and "list", so they are texts 2 and 3. The client adds
        // "reqId" behind the caller's own fields.
        QVERIFY(f.waitForTexts(4));
        QCOMPARE(f.server.texts().at(2), QStringLiteral(R"({"type":"probe","reqId":1})"));
        QCOMPARE(f.server.texts().at(3), QStringLiteral(R"({"type":"probe","x":1,"reqId":2})"));

        // Both types are chosen because they would leave a trace if handled by type: the error
        // would set lastError, and the empty list would remove both devices.
        const Json errorReply{{"type", "error"}, {"message", "uređaj je zauzet"}, {"reqId", 1}};
        const Json listReply{{"type", "list"}, {"agents", Json::array()}, {"reqId", 2}};
        f.server.sendJson(errorReply);
        f.server.sendJson(listReply);
        QTRY_COMPARE(replies.size(), std::size_t(2));
        // An answer of type "error" is still a delivered reply: the callback receives it as a
        // value, and it is up to the caller to read the type.
        QCOMPARE(replies.at(0).value(), errorReply);
        QCOMPARE(replies.at(1).value(), listReply);
        QCOMPARE(f.client.devices().size(), std::size_t(2));
        QCOMPARE(f.client.lastError(), std::nullopt);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(changed.count(), 0);

        // A number that matches nothing is handled by its type.
        f.server.sendJson(Json{{"type", "list"}, {"agents", Json::array({{{"id", "z"}}})}, {"reqId", 99}});
        QTRY_COMPARE(f.client.devices().size(), std::size_t(1));
        QCOMPARE(f.client.devices().at(0).id, QStringLiteral("z"));
    }

    void requestTimesOutAfterFifteenSecondsAndALateReplyIsDispatched()
    {
        RelayFixture f;
        QVERIFY(f.login());
        std::optional<Result<Json>> reply;
        f.client._request(Json{{"type", "probe"}}, nullptr, [&](Result<Json> r) { reply = std::move(r); });
        QVERIFY(f.waitForTexts(3));
        f.clock.advance(Millis(14'999));
        // Results are delivered in a later turn of the event loop, so a time-out that fired too
        // early would show only after some turns have run.
        QTest::qWait(20);
        QVERIFY(!reply);
        f.clock.advance(Millis(1));
        QTRY_VERIFY(reply.has_value());
        QVERIFY(!reply->ok());
        QCOMPARE(reply->failure().text(), QStringLiteral("TimeoutException: server ne odgovara"));

        // Number 1 is no longer waiting once it has timed out, so this message is treated like one
        // that was not asked for, and its list replaces the devices.
        f.server.sendJson(Json{{"type", "list"}, {"agents", Json::array({{{"id", "late"}}})}, {"reqId", 1}});
        QTRY_COMPARE(f.client.devices().size(), std::size_t(1));
        QCOMPARE(f.client.devices().at(0).id, QStringLiteral("late"));
    }

    void requestNumbersContinueAcrossReconnects()
    {
        RelayFixture f;
        std::vector<Result<Json>> replies;
        auto collect = [&](Result<Json> r) { replies.push_back(std::move(r)); };
        // The callback is called even when there is no connection, but in a later turn and with a
        // failure. That the next request gets number 1 shows that this one used none.
        f.client._request(Json{{"type", "probe"}}, nullptr, collect);  // not connected: no number used
        QTRY_COMPARE(replies.size(), std::size_t(1));
        QCOMPARE(replies.at(0).failure().text(), QStringLiteral("Bad state: nije povezan na server"));

        QVERIFY(f.login());
        f.client._request(Json{{"type", "a"}}, nullptr, collect);
        f.client._request(Json{{"type", "b"}}, nullptr, collect);
        QVERIFY(f.waitForTexts(4));
        QCOMPARE(f.server.messages().at(2)["reqId"], 1);
        QCOMPARE(f.server.messages().at(3)["reqId"], 2);

        // The loss fails both requests without moving the clock, so callers do not have to sit out
        // the 15 seconds.
        f.server.dropClient();  // waiting requests fail at once
        QTRY_COMPARE(replies.size(), std::size_t(3));
        QCOMPARE(replies.at(1).failure(), Failure::state(QStringLiteral("veza prekinuta")));
        QCOMPARE(replies.at(2).failure().text(), QStringLiteral("Bad state: veza prekinuta"));

        f.clock.advance(Millis(2000));
        QVERIFY(f.loginAgain());
        f.client._request(Json{{"type", "c"}}, nullptr, collect);
        // The server's texts add up over both connections: auth, list, a, b, then auth, list, c.
        // That makes seven, with the last at index 6.
        QVERIFY(f.waitForTexts(7));
        // Going on with 3 instead of starting at 1 keeps a number from meaning two different
        // requests within one client.
        QCOMPARE(f.server.messages().at(6)["reqId"], 3);
    }

    void replyIsNotDeliveredToADeadContext()
    {
        RelayFixture f;
        QVERIFY(f.login());
        bool called = false;
        // The context stands for a window that may close while its request is on the way; the
        // reply is tied to its lifetime.
        auto* context = new QObject;
        f.client._request(Json{{"type", "probe"}}, context, [&](Result<Json>) { called = true; });
        QVERIFY(f.waitForTexts(3));
        // It is deleted after the request went out and before the reply is sent, so the request is
        // still waiting when its receiver disappears.
        delete context;
        f.server.sendJson(Json{{"type", "probe"}, {"reqId", 1}});
        QVERIFY(f.roundTrip());
        // The round trip shows that the reply was read; the short wait gives a queued delivery the
        // turns it would need to run.
        QTest::qWait(10);
        QVERIFY(!called);
    }

    void transferMessagesOnlyDuringASession()
    {
        RelayFixture f;
        QVERIFY(f.login());
        const Json offer{{"type", "file-offer"}, {"tid", 5}, {"name", "a.txt"}, {"size", 3}};
        // Without a session, the offer and the listing result are both dropped, and the server
        // gets no "file-error" in return.
        f.server.sendJson(offer);
        f.server.sendJson(Json{{"type", "fs-list-result"}, {"reqId", 1}, {"entries", Json::array()}});
        QVERIFY(f.roundTrip());
        QVERIFY(f.server.messagesOfType("file-error").isEmpty());

        f.client.connectToDevice(QStringLiteral("a"));
        f.server.sendJson(offer);
        // The very same offer is answered now, so it is the open session that makes the
        // difference. No transfer has the number 5, and the answer repeats that number so that the
        // other side can tell which one is meant.
        QTRY_COMPARE(f.server.messagesOfType("file-error").size(), 1);
        QCOMPARE(f.server.texts().last(), QStringLiteral(R"({"type":"file-error","tid":5,"error":"nepoznat prenos"})"));
    }

    void binaryMessagesAreFramesOnlyDuringASession()
    {
        RelayFixture f;
        QVERIFY(f.login());
        QSignalSpy frames(&f.client, &RelayClient::frames);
        // The space after \xd8 ends the escape. A letter such as "b" directly behind it would be
        // read as another hexadecimal digit.
        f.server.sendBinary(QByteArray("\xff\xd8 before the session"));
        QVERIFY(f.roundTrip());
        QTest::qWait(10);
        QCOMPARE(frames.count(), 0);

        f.client.connectToDevice(QStringLiteral("a"));
        const QByteArray jpeg("\xff\xd8\xff\xe0 a frame");
        f.server.sendBinary(jpeg);
        // Chunks share the binary channel with the frames and are told apart by their header.
        // These two, one of them with no data behind the header, belong to no transfer and must
        // not turn up as frames.
        f.server.sendBinary(chunk::header(7) + QByteArray("chunk of no transfer"));
        f.server.sendBinary(chunk::header(8));
        // The length is given because the text contains zero bytes; without it the array would end
        // after "RPF1". These seven bytes are passed on as a frame, so beginning with those four
        // letters is not enough to count as a chunk.
        f.server.sendBinary(QByteArray("RPF1\0\0\0", 7));
        QVERIFY(f.roundTrip());
        QTRY_COMPARE(frames.count(), 2);
        // The count is checked again after a pause, to catch a chunk that was passed on late as a
        // third frame.
        QTest::qWait(10);
        QCOMPARE(frames.count(), 2);
        QCOMPARE(frames.at(0).at(0).toByteArray(), jpeg);
        QCOMPARE(frames.at(1).at(0).toByteArray(), QByteArray("RPF1\0\0\0", 7));
    }

    void sessionEndsWhenConnectedAgentLeaves()
    {
        RelayFixture f;
        QVERIFY(f.login());
        QSignalSpy events(&f.client, &RelayClient::sessionEvents);
        f.client.connectToDevice(QStringLiteral("a"));
        const auto transfer = runningTransfer(f.client.files(), 1);
        // Separates the moment the session was requested from the moment the device answered, so
        // that connectedAt can be matched to the second one.
        f.clock.advance(Millis(1234));
        QSignalSpy changed(&f.client, &RelayClient::changed);
        f.server.sendJson(Json{{"type", "connected"}});
        QTRY_COMPARE(events.count(), 1);
        QCOMPARE(f.client.connectedAt(), std::optional<QDateTime>(f.clock.now()));
        QCOMPARE(changed.count(), 0);  // an event, not a change of state
        f.server.sendJson(Json{{"type", "agent-disconnected"}});
        QTRY_COMPARE(events.count(), 2);
        QCOMPARE(sessionEventsOf(events), (QList<SessionEvent>{SessionEvent::connected, SessionEvent::deviceLeft}));
        // When the device leaves, the session and its transfers end, while the transfer's error
        // names the device and not the server as the cause.
        QVERIFY(!f.client.sessionOpen());
        QCOMPARE(transfer->status, TransferStatus::failed);
        QCOMPARE(transfer->error, std::optional<QString>(QStringLiteral("uređaj je prekinuo vezu")));
    }

    // The counterpart of the device leaving: here the connection itself is lost, so the event is
    // connectionLost and the transfer's error speaks of the server.
    void lossDuringASessionEndsIt()
    {
        RelayFixture f;
        QVERIFY(f.login());
        QSignalSpy events(&f.client, &RelayClient::sessionEvents);
        f.client.connectToDevice(QStringLiteral("a"));
        const auto transfer = runningTransfer(f.client.files(), 1);
        f.server.dropClient();
        QTRY_COMPARE(events.count(), 1);
        QCOMPARE(sessionEventsOf(events), QList<SessionEvent>{SessionEvent::connectionLost});
        QVERIFY(!f.client.sessionOpen());
        QCOMPARE(f.client.state(), RelayState::error);
        QCOMPARE(transfer->error, std::optional<QString>(QStringLiteral("veza sa serverom je prekinuta")));
    }

    // A stream error on the live socket (a broken TLS record, a network
    // failure) is a loss with the socket's reason; a peer that closes the
    // connection is a loss without one. Qt reports the first through the
    // socket's error signal, which a loopback test cannot provoke for real.
    void streamErrorIsALossWithItsReason_data()
    {
        // The error code travels as an int and is turned back into the enum where the signal is
        // emitted.
        QTest::addColumn<int>("socketError");
        QTest::addColumn<bool>("withReason");
        QTest::newRow("network failure") << int(QAbstractSocket::NetworkError) << true;
        QTest::newRow("TLS failure") << int(QAbstractSocket::SslInternalError) << true;
        QTest::newRow("peer closed") << int(QAbstractSocket::RemoteHostClosedError) << false;
    }

    void streamErrorIsALossWithItsReason()
    {
        QFETCH(int, socketError);
        QFETCH(bool, withReason);
        RelayFixture f;
        QVERIFY(f.login());
        // The sockets are children of the client, so they can be found without access to its
        // members. The state check picks the one in use, and the test stops here if there is none.
        WebSocket* live = nullptr;
        for (WebSocket* socket : f.client.findChildren<WebSocket*>())
            if (socket->state() == QAbstractSocket::ConnectedState)
                live = socket;
        QVERIFY(live);
        // Signals are public in Qt, so the test can emit this one on the socket's behalf. The
        // slots run before emit returns, which is why the state is compared next without waiting.
        emit live->errorOccurred(QAbstractSocket::SocketError(socketError));
        if (withReason) {
            QCOMPARE(f.client.state(), RelayState::error);
            QVERIFY2(f.client.lastErrorText().startsWith(QStringLiteral("Veza: ")), qPrintable(f.client.lastErrorText()));
            // A second report of the same loss (the close that follows) is not a second failure.
            f.server.dropClient();
            // The close needs real time to travel over loopback. If it counted as a new loss, its
            // missing reason would replace the "Veza: " text.
            QTest::qWait(50);
            QVERIFY(f.client.lastErrorText().startsWith(QStringLiteral("Veza: ")));
        } else {
            // Only the close that follows counts, and it carries no reason of the socket.
            QCOMPARE(f.client.state(), RelayState::authed);
            f.server.dropClient();
            QTRY_COMPARE(f.client.state(), RelayState::error);
            QVERIFY(!f.client.lastErrorText().startsWith(QStringLiteral("Veza: ")));
        }
    }

    // A stop asked for by the user is not a failure: transfers end with their own text, but no
    // session event, error or retry follows.
    void disconnectStopsForGoodWithoutFailing()
    {
        RelayFixture f;
        QVERIFY(f.login());
        f.server.sendJson(RelayFixture::agents({"a"}));
        QTRY_COMPARE(f.client.devices().size(), std::size_t(1));
        f.client.connectToDevice(QStringLiteral("a"));
        const auto transfer = runningTransfer(f.client.files(), 1);
        QSignalSpy events(&f.client, &RelayClient::sessionEvents);
        QSignalSpy errors(&f.client, &RelayClient::errors);
        bool done = false;
        f.client.disconnect([&] { done = true; });
        // State, devices, session and transfers are all settled before disconnect returns. Only
        // the closing of the socket is left for later, and the callback reports it.
        QCOMPARE(f.client.state(), RelayState::disconnected);
        QVERIFY(f.client.devices().empty());
        QVERIFY(!f.client.sessionOpen());
        QCOMPARE(transfer->error, std::optional<QString>(QStringLiteral("veza je prekinuta")));
        QTRY_VERIFY(done);
        QTRY_VERIFY(!f.server.clientOpen());  // the server saw the close
        // Longer than the longest back-off, so a retry left behind would have connected again and
        // raised the count below.
        f.clock.advance(Millis(120'000));
        QTest::qWait(20);
        QCOMPARE(f.client.state(), RelayState::disconnected);
        QCOMPARE(f.server.connectionCount(), 1);
        QCOMPARE(events.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(f.client.lastError(), std::nullopt);
    }

    void disconnectWhileOpeningStopsEverything()
    {
        RelayFixture f;
        bool opened = false, closed = false;
        f.client.connect(f.server.url(), QStringLiteral("u"), QStringLiteral("p"), [&] { opened = true; });
        // No turn of the event loop has run since connect, so the socket is still opening when it
        // is given up.
        f.client.disconnect([&] { closed = true; });
        QCOMPARE(f.client.state(), RelayState::disconnected);
        // Both callbacks must come, so code that waits for the opening is not left hanging by the
        // disconnect.
        QTRY_VERIFY(opened && closed);  // the abandoned open still completes
        f.clock.advance(Millis(120'000));
        QTest::qWait(50);
        QCOMPARE(f.client.state(), RelayState::disconnected);
        // No "auth" text went out, so the abandoned socket did not log in after the stop.
        QVERIFY(f.server.texts().isEmpty());
        QCOMPARE(f.client.lastError(), std::nullopt);
    }

    void reconnectWhileOpeningAbandonsTheFirstSocket()
    {
        RelayFixture f;
        f.client.connect(f.server.url(), QStringLiteral("u"), QStringLiteral("p"));
        // The second call comes before the first socket could open. From here on only the new
        // credentials count.
        f.client.connect(f.server.url(), QStringLiteral("u2"), QStringLiteral("p2"));
        QVERIFY(f.waitForTexts(1));
        // Leaves time for the first socket to send its own "auth", which would show up as a second
        // text.
        QTest::qWait(50);
        QCOMPARE(f.server.texts().size(), 1);
        QCOMPARE(f.server.texts().at(0), QStringLiteral(R"({"type":"auth","user":"u2","password":"p2"})"));
        QCOMPARE(f.client.state(), RelayState::connecting);
    }

    // Dispose goes further than disconnect: the file manager is disposed too, and even the changed
    // signal stays silent, since those who listen may be going away as well.
    void disposeClosesEverything()
    {
        RelayFixture f;
        QVERIFY(f.login());
        f.client.connectToDevice(QStringLiteral("a"));
        const auto transfer = runningTransfer(f.client.files(), 1);
        QSignalSpy changed(&f.client, &RelayClient::changed);
        QSignalSpy errors(&f.client, &RelayClient::errors);
        f.client.dispose();
        // The close reaches the server only when the event loop runs, so the client object has to
        // live on until then.
        QTRY_VERIFY(!f.server.clientOpen());
        f.clock.advance(Millis(120'000));
        QTest::qWait(20);
        QCOMPARE(f.server.connectionCount(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(transfer->error, std::optional<QString>(QStringLiteral("aplikacija je zatvorena")));
        QVERIFY(f.client.files().isDisposed());
    }
};

// Supplies main with an application object, which the sockets and the signals delivered later need
// for their event loop.
QTEST_MAIN(RelayConnectionTest)
#include "test_relay_connection.moc"
