// The relay simulator itself, where a fault in it would otherwise hide behind
// the console's own tests: a history that changes between runs, a refused
// sign-in that leaves the socket open, wrong session replies, frames that
// could be taken for transfer chunks.

#include "relay/records.h"
#include "relay_sim.h"
#include "sim_desktop.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <set>

using Json = RelaySim::Json;

namespace {

// Every simulator built through fixedOptions takes this instant as the current time, so exact
// stamps can be expected, such as the serverTime 2025-03-10T11:00:00.000Z after signing in.
const QDateTime kNow(QDate(2025, 3, 10), QTime(11, 0), Qt::UTC);

// Seed and clock are both pinned: the generated history depends on them, and a test that used the
// real time would see other dates on each run. The small frame size is the one
// framesAreJpegAndFollowInput expects after decoding.
RelaySimOptions fixedOptions(quint64 seed = 1)
{
    RelaySimOptions o;
    o.seed = seed;
    o.now = [] { return kNow; };
    o.frameWidth = 320;
    o.frameHeight = 180;
    return o;
}

// A bare WebSocket client that keeps everything the server sends.
class Console {
public:
    // Both handlers capture `this`, so a Console must stay where it was constructed. Opening is
    // asynchronous: nothing can be sent until waitOpen() or signIn() has seen the connection come
    // up.
    explicit Console(const QUrl& url)
    {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& t) {
            texts.push_back(Json::parse(t.toStdString(), nullptr, false));
        });
        QObject::connect(&ws, &QWebSocket::binaryMessageReceived, [this](const QByteArray& b) { frames << b; });
        ws.open(url);
    }
    bool waitOpen() { return QTest::qWaitFor([this] { return ws.state() == QAbstractSocket::ConnectedState; }, 5000); }
    void send(const Json& j) { ws.sendTextMessage(QString::fromStdString(j.dump())); }
    // The first message of `type` not yet taken, waiting up to 5 s for it.
    Json take(const std::string& type)
    {
        // Stays null when the 5 s run out, which is how callers tell a missing reply. The scan
        // starts at the oldest message and removes only the match; other types stay queued in
        // order, so a test can later check that `texts` holds nothing unexpected.
        Json found;
        (void)QTest::qWaitFor([&] {
            for (size_t i = 0; i < texts.size(); ++i) {
                if (texts[i].value("type", "") == type) {
                    found = texts[i];
                    texts.erase(texts.begin() + long(i));
                    return true;
                }
            }
            return false;
        }, 5000);
        return found;
    }
    // True only when "authed" arrives. A refused sign-in therefore costs the full 5 s wait, and
    // the "error" message stays queued for the caller. The content of "authed" is dropped here; a
    // test that needs it has to send "auth" itself.
    bool signIn(const char* user = "demo", const char* password = "demo")
    {
        if (!waitOpen()) return false;
        send({{"type", "auth"}, {"user", user}, {"password", password}});
        return !take("authed").is_null();
    }

    QWebSocket ws;
    std::vector<Json> texts;
    QList<QByteArray> frames;
};

// Text of a JSON string member, for comparisons ("" when not a string).
QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The result points into `list`, so the caller must keep that reply in a variable for as long as
// it uses the pointer. An unknown id gives nullptr.
const Json* deviceIn(const Json& list, const QString& id)
{
    for (const Json& d : list["agents"])
        if (d["id"] == id.toStdString()) return &d;
    return nullptr;
}

}  // namespace

// Each test builds its own simulator, or a bare SimDesktop in desktopAppliesInput, so no state
// passes from one test to the next. The first two tests never call listen(): they read the
// generated data directly from the object.
class TestRelaySim : public QObject {
    Q_OBJECT

private slots:
    void historyIsDeterministicAndCoversTheCases();
    void generatedRecordsPassTheConsolesRules();
    void refusedSignInIsReportedThenClosed_data();
    void refusedSignInIsReportedThenClosed();
    void requestsAreAnsweredWithTheirNumber();
    void sessionsStartOnlyOnOnlineFreeDevices();
    void sessionEndsAndGoesIntoHistory();
    void deviceLeavingDuringSessionTellsTheConsole();
    void framesAreJpegAndFollowInput();
    void desktopAppliesInput();
    void filesAreListedAndMoveBothWays();
};

void TestRelaySim::historyIsDeterministicAndCoversTheCases()
{
    // Two simulators with one seed must agree byte for byte in devices, sessions and events. The
    // third has another seed and must differ in its sessions, which shows that the seed is really
    // used.
    RelaySim a(fixedOptions(7)), b(fixedOptions(7)), other(fixedOptions(8));
    QCOMPARE(a.agentsJson().dump(), b.agentsJson().dump());
    QCOMPARE(a.sessionsJson().dump(), b.sessionsJson().dump());
    QCOMPARE(a.eventsJson().dump(), b.eventsJson().dump());
    QVERIFY(a.sessionsJson().dump() != other.sessionsJson().dump());

    const Json agents = a.agentsJson();
    QCOMPARE(int(agents.size()), 40);
    std::set<std::string> clients;
    int neverSeen = 0, busy = 0, withoutClient = 0;
    for (const Json& d : agents) {
        // A device without a client carries an empty string, not a missing member, whereas a
        // device never seen has no "lastSeen" at all.
        if (!d["client"].get<std::string>().empty()) clients.insert(d["client"]);
        else ++withoutClient;
        if (!d.contains("lastSeen")) ++neverSeen;
        if (d["busy"] == true) {
            ++busy;
            QVERIFY(d.contains("technician") && d.contains("sessionStart"));
        }
    }
    QCOMPARE(neverSeen, 1);
    QVERIFY(busy >= 1);
    QVERIFY(clients.size() >= 6);
    QVERIFY(withoutClient >= 1);

    const Json sessions = a.sessionsJson();
    // Starting from kNow lets std::min move only backwards. The check below then needs a session
    // that began on 9 January 2025 or earlier, 60 days before 10 March.
    QDateTime oldest = kNow;
    std::set<std::string> reasons;
    int active = 0;
    for (const Json& s : sessions) {
        oldest = std::min(oldest, QDateTime::fromString(QString::fromStdString(s["start"]), Qt::ISODateWithMs));
        if (s.contains("endReason")) reasons.insert(s["endReason"]);
        if (s["active"] == true) {
            ++active;
            QVERIFY(!s.contains("end"));
        }
    }
    // The device list and the history are two views of the same state: each device shown as busy
    // needs its one running session, and a running session has no "end" yet.
    QCOMPARE(active, busy);
    QVERIFY(oldest.daysTo(kNow) >= 60);
    QVERIFY(reasons.count("viewer-ended") && reasons.count("agent-offline"));
    QVERIFY(reasons.count("admin-kick"));  // a code the console does not know
    // Events run newest first.
    const Json events = a.eventsJson();
    QVERIFY(events.size() > 100);
    // Comparing the stamps as text gives their order in time, because they are ISO dates of equal
    // width in UTC.
    QVERIFY(events.front()["ts"].get<std::string>() >= events.back()["ts"].get<std::string>());
}

void TestRelaySim::generatedRecordsPassTheConsolesRules()
{
    RelaySim sim(fixedOptions(3));
    QString error;
    // The console's own parsers judge the generated records, and the parser's error text becomes
    // the failure message.
    for (const Json& d : sim.agentsJson()) QVERIFY2(Device::fromJson(d, &error), qPrintable(error));
    for (const Json& s : sim.sessionsJson()) QVERIFY2(SessionRecord::fromJson(s, &error), qPrintable(error));
    for (const Json& e : sim.eventsJson()) QVERIFY2(RelayEvent::fromJson(e, &error), qPrintable(error));
}

void TestRelaySim::refusedSignInIsReportedThenClosed_data()
{
    // The second row sends the right password, so only the switch can cause that refusal. Both
    // rows must look the same to the console.
    QTest::addColumn<bool>("refuseSwitch");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << false << "nope";
    QTest::newRow("refuse switch") << true << "demo";
}

void TestRelaySim::refusedSignInIsReportedThenClosed()
{
    QFETCH(bool, refuseSwitch);
    QFETCH(QString, password);
    RelaySimOptions o = fixedOptions();
    o.refuseLogin = refuseSwitch;
    RelaySim sim(o);
    QVERIFY(sim.listen());
    Console c(sim.url());
    QVERIFY(c.waitOpen());
    // Sent ahead of "auth" on purpose: messages on one socket keep their order, so an answer to it
    // would arrive before the error and still be queued at the end.
    c.send({{"type", "list"}});  // ignored before sign-in
    c.send({{"type", "auth"}, {"user", "demo"}, {"password", password.toStdString()}});
    const Json error = c.take("error");
    QVERIFY(QString::fromStdString(error.value("message", "")).contains("lozinka"));
    // Waiting for the close comes before the check for an empty queue, since after it no late
    // reply can arrive.
    QTRY_COMPARE(c.ws.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(c.texts.empty());  // the "list" sent before signing in got no answer
}

void TestRelaySim::requestsAreAnsweredWithTheirNumber()
{
    RelaySimOptions o = fixedOptions();
    o.announceVersion = "1.3.0";
    RelaySim sim(o);
    QVERIFY(sim.listen());
    Console c(sim.url());
    QVERIFY(c.waitOpen());
    // signIn() would throw away the "authed" message, and its members are what is checked next.
    c.send({{"type", "auth"}, {"user", "demo"}, {"password", "demo"}});
    const Json authed = c.take("authed");
    QCOMPARE(text(authed["serverTime"]), QStringLiteral("2025-03-10T11:00:00.000Z"));
    QCOMPARE(text(authed["latest"]["client"]), QStringLiteral("1.3.0"));
    QCOMPARE(text(authed["downloadsPath"]), QStringLiteral("/download/console"));

    const QString dev = sim.firstOnlineFreeDevice();
    // Microseconds appear in "from"/"to" when they are not zero.
    c.send({{"type", "sessions"}, {"from", "2025-03-01T00:00:00.000500Z"}, {"to", "2025-03-10T00:00:00.000Z"},
            {"deviceId", dev.toStdString()}, {"reqId", 4}});
    const Json sessions = c.take("sessions");
    QVERIFY(sessions["reqId"] == 4);
    for (const Json& s : sessions["sessions"]) {
        QCOMPARE(text(s["deviceId"]), dev);
        // The lower bound is 500 µs past midnight while the records count in milliseconds, so the
        // earliest stamp that may pass is .001. A record at .000 would show that the microseconds
        // were ignored.
        QVERIFY(s["start"] >= "2025-03-01T00:00:00.001Z" && s["start"] <= "2025-03-10T00:00:00.000Z");
    }
    c.send({{"type", "events"}, {"limit", 5}, {"reqId", 5}});
    const Json events = c.take("events");
    QVERIFY(events["reqId"] == 5);
    QCOMPARE(int(events["events"].size()), 5);

    // Options can be changed while the simulator runs. The "list" goes out after the numbered
    // request, so its reply marks the point where request 6 has been passed over, and an empty
    // queue then proves that it got no answer.
    sim.options().dropReplies = true;
    c.send({{"type", "events"}, {"limit", 5}, {"reqId", 6}});
    c.send({{"type", "list"}});  // commands without a number are still answered
    QVERIFY(!c.take("list").is_null());
    QVERIFY(c.texts.empty());
}

void TestRelaySim::sessionsStartOnlyOnOnlineFreeDevices()
{
    RelaySim sim(fixedOptions());
    QVERIFY(sim.listen());
    Console c(sim.url());
    QVERIFY(c.signIn());
    // Without a busy and an offline device the refusals below would be tried with empty ids and
    // prove nothing about those states.
    QVERIFY(!sim.firstBusyDevice().isEmpty() && !sim.firstOfflineDevice().isEmpty());

    c.send({{"type", "connect"}, {"id", sim.firstBusyDevice().toStdString()}});
    QVERIFY(QString::fromStdString(c.take("error").value("message", "")).contains("zauzet"));
    for (const QString& id : {sim.firstOfflineDevice(), sim.neverSeenDevice(), QStringLiteral("no-such-device")}) {
        c.send({{"type", "connect"}, {"id", id.toStdString()}});
        QVERIFY2(QString::fromStdString(c.take("error").value("message", "")).contains("nije online"), qPrintable(id));
    }
    // None of the refused requests may leave a session behind.
    QVERIFY(sim.sessionDevice().isEmpty());

    const QString dev = sim.firstOnlineFreeDevice();
    // The spy has to exist before the request is sent, or the signal could be missed.
    QSignalSpy started(&sim, &RelaySim::sessionStarted);
    c.send({{"type", "connect"}, {"id", dev.toStdString()}});
    QVERIFY(!c.take("connected").is_null());
    QCOMPARE(started.count(), 1);
    // The console did not ask for this list: the simulator sends it by itself once a session
    // starts.
    const Json list = c.take("list");
    const Json* d = deviceIn(list, dev);
    QVERIFY(d && (*d)["busy"] == true && (*d)["technician"] == "demo");

    // A second console finds the device busy with the first one's technician.
    Console other(sim.url());
    // Both consoles sign in as "demo", so the name in the refusal is that of the technician
    // holding the session, which here equals the one asking.
    QVERIFY(other.signIn());
    other.send({{"type", "connect"}, {"id", dev.toStdString()}});
    QVERIFY(QString::fromStdString(other.take("error").value("message", "")).contains("zauzet (tehničar demo)"));
}

void TestRelaySim::sessionEndsAndGoesIntoHistory()
{
    RelaySim sim(fixedOptions());
    QVERIFY(sim.listen());
    Console c(sim.url());
    QVERIFY(c.signIn());
    const QString dev = sim.firstOnlineFreeDevice();
    c.send({{"type", "connect"}, {"id", dev.toStdString()}});
    QVERIFY(!c.take("connected").is_null());
    // Takes away the list announcing the start of the session. Left in the queue, it would be
    // returned by the next take("list") and show the device as still busy.
    c.take("list");
    c.send({{"type", "end-session"}});
    const Json list = c.take("list");
    QVERIFY((*deviceIn(list, dev))["busy"] == false);
    QTRY_VERIFY(sim.sessionDevice().isEmpty());

    c.send({{"type", "sessions"}, {"deviceId", dev.toStdString()}, {"reqId", 1}});
    // Sessions run oldest first, so the one just ended is at the back; events run the other way,
    // which puts "session-end" at index 0 and "session-start" at 1 below.
    const Json last = c.take("sessions")["sessions"].back();
    QCOMPARE(text(last["technician"]), QStringLiteral("demo"));
    QCOMPARE(text(last["endReason"]), QStringLiteral("viewer-ended"));
    QVERIFY(last["active"] == false);
    c.send({{"type", "events"}, {"deviceId", dev.toStdString()}, {"limit", 2}, {"reqId", 2}});
    const Json events = c.take("events")["events"];
    QCOMPARE(text(events[0]["type"]), QStringLiteral("session-end"));
    QCOMPARE(text(events[1]["type"]), QStringLiteral("session-start"));
}

void TestRelaySim::deviceLeavingDuringSessionTellsTheConsole()
{
    RelaySim sim(fixedOptions());
    QVERIFY(sim.listen());
    Console c(sim.url());
    QVERIFY(c.signIn());
    const QString dev = sim.firstOnlineFreeDevice();
    c.send({{"type", "connect"}, {"id", dev.toStdString()}});
    QVERIFY(!c.take("connected").is_null());
    sim.setDeviceOnline(dev, false);
    QVERIFY(!c.take("agent-disconnected").is_null());
    QVERIFY(sim.sessionDevice().isEmpty());
    const Json last = sim.sessionsJson().back();
    QCOMPARE(text(last["endReason"]), QStringLiteral("agent-offline"));

    // Losing the console's connection ends a session as well.
    sim.setDeviceOnline(dev, true);
    // The same device is used again, which also shows that it is free once it has come back
    // online.
    c.send({{"type", "connect"}, {"id", dev.toStdString()}});
    QVERIFY(!c.take("connected").is_null());
    sim.dropAllConnections();
    // The connections go away only as events are processed, so the end reason is read after the
    // count has reached 0.
    QTRY_COMPARE(sim.connectionCount(), 0);
    QCOMPARE(text(sim.sessionsJson().back()["endReason"]), QStringLiteral("viewer-disconnected"));
}

void TestRelaySim::framesAreJpegAndFollowInput()
{
    RelaySim sim(fixedOptions());
    QVERIFY(sim.listen());
    Console c(sim.url());
    QVERIFY(c.signIn());
    c.send({{"type", "connect"}, {"id", sim.firstOnlineFreeDevice().toStdString()}});
    QTRY_VERIFY(c.frames.size() >= 3);
    for (const QByteArray& f : c.frames) {
        // FF D8 opens every JPEG. "RPF1" opens a transfer chunk, and both kinds travel as binary
        // messages, so the first bytes are what tells them apart.
        QVERIFY(f.startsWith("\xFF\xD8"));
        QVERIFY(!f.startsWith("RPF1"));
    }
    const QByteArray idle = c.frames.last();
    QImage before = QImage::fromData(idle, "JPEG");
    QCOMPARE(before.size(), QSize(320, 180));

    // Typing shows up in the next frames; the pointer follows moves.
    c.frames.clear();
    // Positions are fractions of the screen's width and height, so this is near the top right
    // corner at any frame size.
    c.send({{"type", "input"}, {"kind", "move"}, {"x", 0.9}, {"y", 0.1}});
    c.send({{"type", "input"}, {"kind", "text"}, {"text", "Zdravo čšž"}});
    // A frame drawn before the input may still arrive first, hence the repeated check. The size is
    // tested first because last() must not be called on an empty list.
    QTRY_VERIFY(c.frames.size() >= 2 && c.frames.last() != idle);
}

void TestRelaySim::desktopAppliesInput()
{
    relaysim::SimDesktop desk(QSize(1920, 1080));
    // Keys type into the notepad: Shift makes capitals, Backspace and Enter edit.
    const QString start = desk.notepadText();
    desk.key(160, true);
    desk.key('A', true);
    desk.key('A', false);
    desk.key(160, false);
    desk.key('B', true);
    desk.key('B', false);
    desk.text(QStringLiteral("čš"));
    for (int vk : {8, 13}) {
        desk.key(vk, true);
        desk.key(vk, false);
    }
    // Shift (160) with A gives "A", B without it "b", then "čš" is added as text. Backspace (8)
    // removes the "š" and Enter (13) adds the line break: "Abč\n".
    QCOMPARE(desk.notepadText(), start + QStringLiteral("Abč\n"));

    // A single click selects an icon, a second one soon after opens it.
    const double iconX = 72.0 / 1920, trashY = (24 + 4 * 120 + 40) / 1080.0;
    // The y position is 24 + 4 * 120 + 40 = 544 of 1080 pixels, about 0.504. The last argument is
    // the time of the event: the second press at 1300 follows the first by 300, close enough to
    // count as a double click.
    desk.pointer("down", iconX, trashY, 1000);
    desk.pointer("up", iconX, trashY, 1050);
    QCOMPARE(desk.selectedIcon(), QStringLiteral("Korpa"));
    QVERIFY(!desk.openWindows().contains("Korpa"));
    desk.pointer("down", iconX, trashY, 1300);
    desk.pointer("up", iconX, trashY, 1350);
    QCOMPARE(desk.openWindows().last(), QStringLiteral("Korpa"));

    // Held keys and buttons are shown and let go by release-all.
    desk.key(162, true);
    // No "up" follows, so the left button stays held together with Ctrl (162) until releaseAll().
    desk.pointer("down", 0.5, 0.5, 5000);
    QVERIFY(desk.statusLine().contains("Ctrl + levi taster"));
    desk.releaseAll();
    QVERIFY(desk.heldKeys().empty() && !desk.leftDown());
    QVERIFY2(desk.statusLine().contains("otpusti sve: Ctrl, levi taster"), qPrintable(desk.statusLine()));

    // The wheel scrolls the reader; turning it away from the user goes up.
    desk.wheel(-240);
    // A turn of 120 moves the reader by 3, and negative values go down: -240 gives 6, then +120
    // brings it back to 3.
    QCOMPARE(desk.readerScroll(), 6);
    desk.wheel(120);
    QCOMPARE(desk.readerScroll(), 3);
}

void TestRelaySim::filesAreListedAndMoveBothWays()
{
    RelaySimOptions o = fixedOptions();
    // Keeps screen frames out of the binary messages, so that what arrives there belongs to the
    // transfers.
    o.streamFrames = false;
    RelaySim sim(o);
    QVERIFY(sim.listen());
    QString dev;
    for (const Json& d : sim.agentsJson())
        if (dev.isEmpty() && d["online"] == true && d["busy"] == false && text(d["version"]).startsWith("1.2"))
            dev = text(d["id"]);
    QVERIFY(!dev.isEmpty());
    Console c(sim.url());
    QVERIFY(c.signIn());
    c.send({{"type", "connect"}, {"id", dev.toStdString()}});
    QVERIFY(!c.take("connected").is_null());

    const QString home = sim.agentHome(dev);
    c.send({{"type", "fs-list"}, {"reqId", 1}, {"path", ""}});
    // An empty path asks for the top level, where the first entry is the C: drive.
    QVERIFY(c.take("fs-list-result")["entries"][0]["path"] == "C:\\");
    c.send({{"type", "fs-list"}, {"reqId", 2}, {"path", (home + "\\Documents").toStdString()}});
    const Json docs = c.take("fs-list-result");
    QVERIFY(docs["reqId"] == 2);
    QCOMPARE(text(docs["parent"]), home);
    QCOMPARE(text(docs["entries"][0]["name"]), QStringLiteral("Računi"));  // folders first
    c.send({{"type", "fs-list"}, {"reqId", 3}, {"path", "Q:\\nema"}});
    // A folder that cannot be listed is reported inside the normal reply type, not as a separate
    // "error" message.
    QVERIFY(c.take("fs-list-result").contains("error"));

    // Upload 600000 bytes in 64 KiB chunks: acknowledged every 256 KiB, stored whole.
    QByteArray data(600000, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes and would make all 64 KiB chunks alike. The i / 1000
    // part sets them apart, byte 0 being 0 and byte 65536 being 65, so swapped or repeated chunks
    // are noticed.
    for (int i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 1000);
    // A chunk has an 8-byte header: "RPF1" and the transfer number, highest byte first, so
    // transfer 1 ends in 00 00 00 01. The payload follows directly.
    const auto chunk = [](quint32 tid, const QByteArray& payload) {
        QByteArray b("RPF1");
        b.append(char(tid >> 24)).append(char(tid >> 16)).append(char(tid >> 8)).append(char(tid));
        return b + payload;
    };
    c.send({{"type", "file-offer"}, {"tid", 1}, {"name", "a.bin"}, {"size", data.size()},
            {"dest", (home + "\\Downloads").toStdString()}});
    // The accept message is awaited before any data goes out, and it names the full path made from
    // the folder and the file name.
    const QString stored = text(c.take("file-accept")["path"]);
    QCOMPARE(stored, home + "\\Downloads\\a.bin");
    // Ten chunks: nine full ones and a last one of 10176 bytes, as mid() stops at the end of the
    // data.
    for (int off = 0; off < data.size(); off += 65536) c.ws.sendBinaryMessage(chunk(1, data.mid(off, 65536)));
    c.send({{"type", "file-end"}, {"tid", 1}});
    // Four chunks make 262144 bytes and eight make 524288. The remaining 75776 do not fill another
    // 256 KiB, and "file-done" confirms the whole file.
    QVERIFY(c.take("file-ack")["received"] == 262144);
    QVERIFY(c.take("file-ack")["received"] == 524288);
    QCOMPARE(text(c.take("file-done")["path"]), stored);
    QCOMPARE(sim.agentFile(dev, stored), std::optional<QByteArray>(data));

    // Download it again: offer, accept, chunks of the transfer, end.
    const auto download = [&](int tid, const QString& path, Json* offer) {
        // Chunks of an earlier download must not count towards this one.
        c.frames.clear();
        c.send({{"type", "file-get"}, {"tid", tid}, {"path", path.toStdString()}});
        *offer = c.take("file-offer");
        // Text and binary messages share one ordered connection, so once "file-end" has been
        // taken, every chunk sent before it is already in `frames`.
        c.send({{"type", "file-accept"}, {"tid", tid}});
        (void)c.take("file-end");
        QByteArray received;
        // A chunk with no payload is just the header, which makes it the prefix to match; mid(8)
        // then cuts it off.
        for (const QByteArray& b : c.frames)
            if (b.startsWith(chunk(quint32(tid), {}))) received += b.mid(8);
        return received;
    };
    Json offer;
    QCOMPARE(download(2, stored, &offer), data);
    QVERIFY(offer["size"] == data.size());

    // A folder comes as "<name>.zip" holding its files.
    const QByteArray zip = download(3, home + "\\Documents\\Računi", &offer);
    QCOMPARE(text(offer["name"]), QStringLiteral("Računi.zip"));
    // The offer already gives the size of the finished archive, not the sum of the files in it.
    QVERIFY(offer["size"] == zip.size());
    QVERIFY(zip.startsWith("PK\x03\x04"));
    // The end record of a zip without a comment is 22 bytes long and holds the total entry count
    // at offset 10, which is 12 bytes before the end. Only the low byte is read, enough for the 12
    // files expected.
    QCOMPARE(int(quint8(zip[zip.size() - 12])), 12);  // entries in the end record
}

QTEST_MAIN(TestRelaySim)
#include "test_relay_sim.moc"
