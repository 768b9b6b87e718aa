// What the console's requests and commands put on the wire (exact text, so
// the order of keys is checked too) and how replies become records.
#include "relay_fixture.h"

#include <QtTest>

namespace {

// Drives a RelayClient against the fixture's server, which records the texts it receives and sends
// back the replies a test writes by hand. The login takes the first two texts, so a test's own
// messages start at index 2. A request test waits for its text to arrive, answers with the same
// reqId, counted from 1, and then waits for the callback. The tests for commands check only the
// texts and the client's own state, since those messages carry no reqId.
Json session(const char* id, const char* deviceId, const char* start, Json extra = Json::object())
{
    Json s{{"id", id}, {"deviceId", deviceId}, {"start", start}};
    // An extra field with the key of a fixed one replaces it.
    for (const auto& [k, v] : extra.items())
        s[k] = v;
    return s;
}

}  // namespace

class RelayRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void fetchSessionsMessages_data()
    {
        // The type must match the one in QFETCH exactly, std::optional included, or Qt Test aborts
        // the run.
        QTest::addColumn<std::optional<QString>>("deviceId");
        QTest::addColumn<std::optional<QDateTime>>("from");
        QTest::addColumn<std::optional<QDateTime>>("to");
        QTest::addColumn<QString>("expected");
        // Local times in Belgrade: winter is UTC+1, summer UTC+2.
        const QDateTime winter(QDate(2025, 3, 1), QTime(0, 0));
        const QDateTime summer(QDate(2025, 7, 31), QTime(23, 59, 59, 999));
        // Absent arguments leave their keys out of the message; they are not sent as null.
        QTest::newRow("no arguments") << std::optional<QString>() << std::optional<QDateTime>()
                                      << std::optional<QDateTime>() << QStringLiteral(R"({"type":"sessions","reqId":1})");
        // Midnight on 1 March less one hour is 23:00 on 28 February, and the last millisecond of
        // 31 July less two hours is 21:59:59.999 on the same day.
        QTest::newRow("period") << std::optional<QString>() << std::optional(winter) << std::optional(summer)
                                << QStringLiteral(R"({"type":"sessions","from":"2025-02-28T23:00:00.000Z",)"
                                                  R"("to":"2025-07-31T21:59:59.999Z","reqId":1})");
        // The device comes first among the arguments but after the period on the wire, with reqId
        // last.
        QTest::newRow("device and period")
            << std::optional(QStringLiteral("pc-7")) << std::optional(winter) << std::optional(summer)
            << QStringLiteral(R"({"type":"sessions","from":"2025-02-28T23:00:00.000Z",)"
                              R"("to":"2025-07-31T21:59:59.999Z","deviceId":"pc-7","reqId":1})");
        QTest::newRow("device only") << std::optional(QStringLiteral("pc-7")) << std::optional<QDateTime>()
                                     << std::optional<QDateTime>()
                                     << QStringLiteral(R"({"type":"sessions","deviceId":"pc-7","reqId":1})");
    }

    void fetchSessionsMessages()
    {
        QFETCH(std::optional<QString>, deviceId);
        QFETCH(std::optional<QDateTime>, from);
        QFETCH(std::optional<QDateTime>, to);
        QFETCH(QString, expected);
        RelayFixture f;
        QVERIFY(f.login());
        f.client.fetchSessions(deviceId, from, to, nullptr, [](auto) {});
        QVERIFY(f.waitForTexts(3));
        QCOMPARE(f.server.texts().at(2), expected);
    }

    void sessionsAreSortedNewestFirstAndShowTheCurrentDevice()
    {
        RelayFixture f;
        QVERIFY(f.login());
        // The device has both a name and a displayName, so the checks below can tell which of them
        // becomes its title.
        f.server.sendJson(Json{{"type", "list"},
                               {"agents", Json::array({{{"id", "pc-1"}, {"name", "PC1"}, {"displayName", "Recepcija"},
                                                        {"client", "Apoteka"}}})}});
        // The list must be in place before the reply comes, as the records take titles and clients
        // from it.
        QTRY_COMPARE(f.client.devices().size(), std::size_t(1));

        std::optional<Result<std::vector<SessionRecord>>> reply;
        f.client.fetchSessions({}, {}, {}, nullptr, [&](auto r) { reply = std::move(r); });
        QVERIFY(f.waitForTexts(3));
        // Sent in the order 1, 3, 2 March, so neither keeping the server's order nor reversing it
        // gives the expected s2, s3, s1.
        f.server.sendJson(Json{
            {"type", "sessions"},
            {"reqId", 1},
            {"sessions", Json::array({session("s1", "pc-1", "2025-03-01T08:00:00Z"),
                                      session("s2", "gone", "2025-03-03T08:00:00Z",
                                              {{"deviceName", "Stari"}, {"client", "Pekara"}}),
                                      session("s3", "pc-1", "2025-03-02T08:00:00Z", {{"client", "Drugi"}})})}});
        QTRY_VERIFY(reply.has_value());
        QVERIFY(reply->ok());
        const auto& records = reply->value();
        QCOMPARE(records.size(), std::size_t(3));
        QCOMPARE(records[0].id, QStringLiteral("s2"));
        QCOMPARE(records[1].id, QStringLiteral("s3"));
        QCOMPARE(records[2].id, QStringLiteral("s1"));
        // A device no longer listed keeps the record's own name and client.
        QCOMPARE(records[0].deviceName, QStringLiteral("Stari"));
        QCOMPARE(records[0].client, QStringLiteral("Pekara"));
        // A listed device lends its title, and its client only when the record has none.
        QCOMPARE(records[1].deviceName, QStringLiteral("Recepcija"));
        QCOMPARE(records[1].client, QStringLiteral("Drugi"));
        // This record has no client of its own, so the device's is used.
        QCOMPARE(records[2].client, QStringLiteral("Apoteka"));
    }

    void badRepliesFailTheRequest_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("sessions missing") << QStringLiteral(R"({"type":"sessions","reqId":1})");
        QTest::newRow("sessions not an array") << QStringLiteral(R"({"type":"sessions","reqId":1,"sessions":{}})");
        // One bad element fails the whole reply; the element before it is not delivered alone. The
        // reply has no type either, so reqId must be enough to find the request.
        QTest::newRow("an element without start")
            << QStringLiteral(R"({"reqId":1,"sessions":[{"id":"s","deviceId":"d","start":"2025-03-01"},)"
                              R"({"id":"t","deviceId":"d"}]})");
        // An error that carries a reqId belongs to that request and must reach its callback.
        QTest::newRow("an error reply") << QStringLiteral(R"({"type":"error","message":"ne","reqId":1})");
    }

    void badRepliesFailTheRequest()
    {
        QFETCH(QString, reply);
        RelayFixture f;
        QVERIFY(f.login());
        std::optional<Result<std::vector<SessionRecord>>> result;
        f.client.fetchSessions({}, {}, {}, nullptr, [&](auto r) { result = std::move(r); });
        QVERIFY(f.waitForTexts(3));
        f.server.sendText(reply);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->ok());
        QCOMPARE(result->failure().kind, Failure::Kind::format);
        QVERIFY(!result->failure().text().isEmpty());
        // The failure stays with the request: the connection's own error is untouched.
        QCOMPARE(f.client.lastError(), std::nullopt);
    }

    void fetchEventsMessagesAndReply()
    {
        RelayFixture f;
        QVERIFY(f.login());
        std::optional<Result<std::vector<RelayEvent>>> all;
        f.client.fetchEvents(2000, {}, nullptr, [&](auto r) { all = std::move(r); });
        // Sent before the first is answered, so it gets the next reqId. Its own reply never comes,
        // which must not hold up the first.
        f.client.fetchEvents(1000, QStringLiteral("pc-1"), nullptr, [](auto) {});
        QVERIFY(f.waitForTexts(4));
        QCOMPARE(f.server.texts().at(2), QStringLiteral(R"({"type":"events","limit":2000,"reqId":1})"));
        QCOMPARE(f.server.texts().at(3), QStringLiteral(R"({"type":"events","deviceId":"pc-1","limit":1000,"reqId":2})"));
        f.server.sendText(QStringLiteral(R"({"type":"events","reqId":1,"events":[)"
                                         R"({"ts":"2025-03-02T08:00:00Z","type":"offline","deviceId":"b"},)"
                                         R"({"ts":"2025-03-03T08:00:00Z","type":"online","deviceId":"a"}]})"));
        QTRY_VERIFY(all.has_value());
        QVERIFY(all->ok());
        QCOMPARE(all->value().size(), std::size_t(2));
        // The older event comes first here, so sorting newest first, as sessions are, would swap
        // the two.
        QCOMPARE(all->value()[0].deviceId, QStringLiteral("b"));  // the server's order
    }

    void commandsOnTheWire()
    {
        RelayFixture f;
        QVERIFY(f.login());
        // The client name is passed before the display name but follows it on the wire. Its
        // trailing space must arrive unchanged.
        f.client.updateDevice(QStringLiteral("pc-1"), QStringLiteral("Apoteka "), QStringLiteral("Kasa"),
                              QStringLiteral("zvati pre 9h"));
        f.client.forgetDevice(QStringLiteral("pc-2"));
        f.client.refreshList();
        QVERIFY(f.waitForTexts(5));
        QCOMPARE(f.server.texts().at(2), QStringLiteral(R"({"type":"update-device","id":"pc-1","displayName":"Kasa",)"
                                                        R"("client":"Apoteka ","note":"zvati pre 9h"})"));
        QCOMPARE(f.server.texts().at(3), QStringLiteral(R"({"type":"forget-device","id":"pc-2"})"));
        QCOMPARE(f.server.texts().at(4), QStringLiteral(R"({"type":"list"})"));
    }

    void sessionCommands()
    {
        RelayFixture f;
        QVERIFY(f.login());
        f.client.sendInput(Json{{"kind", "move"}});  // no session: dropped
        f.client.endSession();                        // no session: nothing
        // Attached after the two calls without a session, so it counts only what follows.
        QSignalSpy changed(&f.client, &RelayClient::changed);
        f.client.connectToDevice(QStringLiteral("pc-1"));
        QCOMPARE(changed.count(), 1);
        // The session is open on the client's side at once, before the server has answered. That
        // is why the input below is sent although no reply to the connect ever comes.
        QCOMPARE(f.client.sessionDeviceId(), std::optional<QString>(QStringLiteral("pc-1")));
        f.client.sendInput(Json{{"kind", "move"}, {"x", 0.5}, {"y", 1}});
        f.client.endSession();
        // A second end does nothing: the count of 2 below is one change for the connect and one
        // for the first end, and only one end-session goes out.
        f.client.endSession();
        f.client.sendInput(Json{{"kind", "key"}});  // after the end: dropped
        QCOMPARE(changed.count(), 2);
        QVERIFY(!f.client.sessionOpen());
        // A dropped message leaves nothing to wait for. Texts arrive in order, so once this later
        // exchange is through, anything sent before it has been recorded.
        QVERIFY(f.roundTrip());
        QCOMPARE(f.server.texts().mid(2, 3),
                 (QList<QString>{QStringLiteral(R"({"type":"connect","id":"pc-1"})"),
                                 QStringLiteral(R"({"type":"input","kind":"move","x":0.5,"y":1})"),
                                 QStringLiteral(R"({"type":"end-session"})")}));
        // Two from the login, the three above and one from the round trip make 6; a dropped input
        // that got through would make it 7.
        QCOMPARE(f.server.texts().size(), 6);  // + the sync point's list
    }

    void endSessionAbortsTransfers()
    {
        RelayFixture f;
        QVERIFY(f.login());
        f.client.connectToDevice(QStringLiteral("pc-1"));
        // The test keeps its own share of the transfer, so its status can still be read after the
        // session has ended.
        auto t = std::make_shared<FileTransfer>();
        t->tid = 4;
        // Put straight into the transfer list, so no file and no server exchange are needed.
        f.client.files()._insert(t);
        f.client.endSession();
        // Checked without waiting: transfers are failed inside endSession() itself.
        QCOMPARE(t->status, TransferStatus::failed);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("sesija je završena")));
    }

    void connectIsSentWhileStillConnecting()
    {
        RelayFixture f;
        // Connects directly instead of through login(), because the test needs the time before the
        // server has answered the auth.
        f.client.connect(f.server.url(), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(f.waitForTexts(1));
        QCOMPARE(f.client.state(), RelayState::connecting);
        f.client.connectToDevice(QStringLiteral("pc-1"));
        QVERIFY(f.waitForTexts(2));
        // The command follows the auth text at once and is not held back until the client is
        // authed.
        QCOMPARE(f.server.texts().at(1), QStringLiteral(R"({"type":"connect","id":"pc-1"})"));
    }

    void commandsWithoutASocketAreDropped()
    {
        RelayFixture f;
        f.client.refreshList();
        f.client.updateDevice(QStringLiteral("a"), {}, {}, {});
        f.client.forgetDevice(QStringLiteral("a"));
        f.client.connectToDevice(QStringLiteral("a"));  // the session screen waits
        QVERIFY(f.client.sessionOpen());
        f.client.sendInput(Json{{"kind", "move"}});
        // A null transfer must be tolerated here too.
        f.client.files().cancel(nullptr);
        f.client.endSession();
        QVERIFY(f.login());
        // Had an earlier command been queued, it would show up before the auth or raise the count
        // above the login's two texts. The name also shows that letters outside ASCII are sent as
        // they are, not as escapes.
        QCOMPARE(f.server.texts().at(0), QStringLiteral(R"({"type":"auth","user":"tehničar","password":"tajna"})"));
        QCOMPARE(f.server.texts().size(), 2);
    }
};

QTEST_MAIN(RelayRequestsTest)
#include "test_relay_requests.moc"
