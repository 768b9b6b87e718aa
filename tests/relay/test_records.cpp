// Records read from the relay's JSON: defaults, fallbacks, number truncation,
// whole-record failure on a wrong type, and the ISO time parser.
// Runs with TZ=Europe/Belgrade (CET, CEST from the last Sunday of March).
// Kept whole (it is long): the cases are tables over one reader each.
#include "relay/records.h"

#include <QtTest>

namespace {

// Turns a literal into the object a reader takes. A literal that is not a JSON object is a mistake
// in the test itself, so qFatal ends the whole run instead of letting a reader's failure case pass
// for the wrong reason.
Json parse(const char* text)
{
    auto o = wire::decodeObject(QByteArray(text));
    if (!o)
        qFatal("test JSON is not an object: %s", text);
    return *o;
}

// Without a time spec QDateTime is local time, so what this means depends on TZ: the expected
// values hold only when the process runs in Belgrade time.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// The same fields as an instant in UTC. parseTime answers in local time, so the tests compare the
// two as milliseconds since the epoch.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot
// with the same name without the ending runs once per row, fetching the columns by name and type.
// A failed QVERIFY or QCOMPARE returns from the slot, so an optional checked with QVERIFY may be
// dereferenced on the lines after it.
class RecordsTest : public QObject {
    Q_OBJECT
private slots:
    // ---- Device ---------------------------------------------------------------

    void deviceWithOnlyIdTakesEveryDefault()
    {
        QString error;
        auto d = Device::fromJson(parse(R"({"id":"pc-7"})"), &error);
        QVERIFY2(d, qPrintable(error));
        QCOMPARE(d->id, u"pc-7"_qs);
        // The missing name is filled from the id, while displayName stays empty; title() then
        // passes over the empty displayName and returns the name.
        QCOMPARE(d->name, u"pc-7"_qs);
        QCOMPARE(d->title(), u"pc-7"_qs);
        QCOMPARE(d->displayName, QString());
        QCOMPARE(d->client, QString());
        QCOMPARE(d->note, QString());
        // The two flags default in opposite ways: a device is online unless the relay says
        // otherwise, and busy only when it says so.
        QVERIFY(d->online);
        QVERIFY(!d->busy);
        // These stay absent optionals, unlike client and note above, which become empty strings.
        QVERIFY(!d->onlineSince && !d->lastSeen && !d->firstSeen && !d->sessionStart);
        QVERIFY(!d->technician && !d->version && !d->os && !d->user && !d->machine && !d->ip);
    }

    // Each value differs from the default, so a key that was skipped or stored in the wrong field
    // shows up.
    void deviceReadsEveryKey()
    {
        auto d = Device::fromJson(parse(R"({
            "id":"a1","name":"KASA-1","displayName":"Kasa 1","client":"Pekara Žito","note":"prizemlje",
            "online":false,"lastSeen":"2025-03-05T08:07:09Z","firstSeen":"2024-01-02",
            "busy":true,"sessionStart":"2025-03-05T09:00:00+01:00","technician":"marko",
            "version":"3.1.0","os":"Windows 11","user":"ana","machine":"DESKTOP-1","ip":"10.0.0.5"})"));
        QVERIFY(d);
        QCOMPARE(d->name, u"KASA-1"_qs);
        QCOMPARE(d->title(), u"Kasa 1"_qs);
        QCOMPARE(d->client, u"Pekara Žito"_qs);
        QCOMPARE(d->note, u"prizemlje"_qs);
        QVERIFY(!d->online);
        QVERIFY(d->busy);
        // All times come out in local time: 08:07:09Z is 09:07:09 in winter. The bare date becomes
        // local midnight, and the +01:00 text keeps its digits because that is Belgrade's winter
        // offset.
        QCOMPARE(*d->lastSeen, local(2025, 3, 5, 9, 7, 9));
        QCOMPARE(*d->firstSeen, local(2024, 1, 2));
        QCOMPARE(*d->sessionStart, local(2025, 3, 5, 9, 0));
        QCOMPARE(*d->technician, u"marko"_qs);
        QCOMPARE(*d->version, u"3.1.0"_qs);
        QCOMPARE(*d->os, u"Windows 11"_qs);
        QCOMPARE(*d->user, u"ana"_qs);
        QCOMPARE(*d->machine, u"DESKTOP-1"_qs);
        QCOMPARE(*d->ip, u"10.0.0.5"_qs);
    }

    void deviceTitle_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::newRow("display name wins") << QByteArray(R"({"id":"x","name":"N","displayName":"D"})") << "D";
        QTest::newRow("empty display name") << QByteArray(R"({"id":"x","name":"N","displayName":""})") << "N";
        QTest::newRow("null display name") << QByteArray(R"({"id":"x","name":"N","displayName":null})") << "N";
        // Null counts as absent, so the name falls back to the id. An empty name in the next row
        // is a value of its own and is kept, which leaves the title empty as well.
        QTest::newRow("null name gives id") << QByteArray(R"({"id":"x","name":null})") << "x";
        QTest::newRow("empty name stays empty") << QByteArray(R"({"id":"x","name":""})") << "";
    }
    void deviceTitle()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        auto d = Device::fromJson(parse(json.constData()));
        QVERIFY(d);
        QCOMPARE(d->title(), title);
    }

    void deviceOnlineSince_data()
    {
        QTest::addColumn<QByteArray>("json");
        // An optional cannot be a plain column here, so an invalid QDateTime stands for no time.
        QTest::addColumn<QDateTime>("since");  // invalid: absent
        QTest::newRow("onlineSince wins")
            << QByteArray(R"({"id":"x","onlineSince":"2025-03-05T10:00:00","connectedAt":"2025-03-05T09:00:00"})")
            << local(2025, 3, 5, 10);
        QTest::newRow("connectedAt when onlineSince absent")
            << QByteArray(R"({"id":"x","connectedAt":"2025-03-05T09:00:00"})") << local(2025, 3, 5, 9);
        QTest::newRow("connectedAt when onlineSince null")
            << QByteArray(R"({"id":"x","onlineSince":null,"connectedAt":"2025-03-05T09:00:00"})")
            << local(2025, 3, 5, 9);
        // The choice between the keys depends on onlineSince being there and not null, not on
        // whether it can be read. Here "soon" is taken, gives no time, and the readable 09:00 of
        // connectedAt is ignored.
        QTest::newRow("unreadable onlineSince does not fall back")
            << QByteArray(R"({"id":"x","onlineSince":"soon","connectedAt":"2025-03-05T09:00:00"})") << QDateTime();
        QTest::newRow("neither") << QByteArray(R"({"id":"x"})") << QDateTime();
    }
    void deviceOnlineSince()
    {
        QFETCH(QByteArray, json);
        QFETCH(QDateTime, since);
        auto d = Device::fromJson(parse(json.constData()));
        QVERIFY(d);
        // Presence is compared first, so the value below is dereferenced only when both sides have
        // one.
        QCOMPARE(d->onlineSince.has_value(), since.isValid());
        if (since.isValid())
            QCOMPARE(*d->onlineSince, since);
    }

    void deviceFailsWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Each row has one bad key, so the key named in the error shows which check refused the
        // record.
        QTest::addColumn<QString>("key");  // named in the error text
        QTest::newRow("id missing") << QByteArray(R"({"name":"N"})") << "id";
        QTest::newRow("id null") << QByteArray(R"({"id":null})") << "id";
        QTest::newRow("id number") << QByteArray(R"({"id":7})") << "id";
        QTest::newRow("name number") << QByteArray(R"({"id":"x","name":7})") << "name";
        QTest::newRow("client array") << QByteArray(R"({"id":"x","client":["a"]})") << "client";
        // There is no conversion between JSON types: neither the text "true" nor the number 1 is
        // taken for a boolean, and one such optional key fails the whole device.
        QTest::newRow("online text") << QByteArray(R"({"id":"x","online":"true"})") << "online";
        QTest::newRow("online number") << QByteArray(R"({"id":"x","online":1})") << "online";
        QTest::newRow("busy number") << QByteArray(R"({"id":"x","busy":0})") << "busy";
        QTest::newRow("technician number") << QByteArray(R"({"id":"x","technician":5})") << "technician";
        QTest::newRow("ip object") << QByteArray(R"({"id":"x","ip":{}})") << "ip";
    }
    void deviceFailsWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QString error;
        QVERIFY(!Device::fromJson(parse(json.constData()), &error));
        // The key is looked for together with its quotes, so "id" is not found inside a longer
        // name such as "deviceId".
        QVERIFY2(error.contains(u'"' + key + u'"'), qPrintable(error));
    }

    // A time key of the wrong JSON type is no time, like an unreadable text;
    // only a required time ("start", "ts") that cannot be read fails its record.
    void optionalTimeOfWrongTypeIsNoTime_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("device lastSeen number") << QByteArray(R"({"id":"x","lastSeen":1741161600})");
        QTest::newRow("device onlineSince boolean") << QByteArray(R"({"id":"x","onlineSince":true})");
        QTest::newRow("device sessionStart object") << QByteArray(R"({"id":"x","busy":true,"sessionStart":{}})");
        QTest::newRow("device firstSeen array") << QByteArray(R"({"id":"x","firstSeen":["2025-03-05"]})");
        // connectedAt has no field of its own; its value shows up in onlineSince, which is where
        // the test looks for it.
        QTest::newRow("device connectedAt number") << QByteArray(R"({"id":"x","connectedAt":5})");
        QTest::newRow("session end number")
            << QByteArray(R"({"id":"s","deviceId":"d","start":"2025-03-05","end":1741161600})");
    }
    void optionalTimeOfWrongTypeIsNoTime()
    {
        QFETCH(QByteArray, json);
        const Json object = parse(json.constData());
        QString error;
        // One table serves two readers. Only the session row has a deviceId, and it returns early
        // because the checks below are for a Device.
        if (object.contains("deviceId")) {
            const auto s = SessionRecord::fromJson(object, &error);
            QVERIFY2(s, qPrintable(error));
            QVERIFY(!s->end);
            QCOMPARE(s->start, local(2025, 3, 5));
            return;
        }
        const auto d = Device::fromJson(object, &error);
        QVERIFY2(d, qPrintable(error));
        // No row gives a readable time, so all four fields must be empty whichever key the row
        // sets. The id check after it shows the rest of the record survived.
        QVERIFY(!d->lastSeen && !d->onlineSince && !d->sessionStart && !d->firstSeen);
        QCOMPARE(d->id, u"x"_qs);
    }

    void onlineSinceOfWrongTypeDoesNotFallBack()
    {
        // The number 7 is no time, yet it is present and not null, so connectedAt is not
        // consulted, just as with an unreadable text.
        const auto d = Device::fromJson(parse(R"({"id":"x","onlineSince":7,"connectedAt":"2025-03-05T09:00:00"})"));
        QVERIFY(d);
        QVERIFY(!d->onlineSince);
    }

    void recordsRejectWhatIsNotAnObject()
    {
        QString error;
        // These values are built directly because parse() stops the run on anything but an object.
        // The array holds the text "id", which must not be mistaken for the key. The calls after
        // it leave out the error pointer, which is optional.
        QVERIFY(!Device::fromJson(Json::array({"id"}), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!SessionRecord::fromJson(Json("x")));
        QVERIFY(!RelayEvent::fromJson(Json()));
    }

    // ---- SessionRecord --------------------------------------------------------

    void sessionDefaults()
    {
        auto s = SessionRecord::fromJson(parse(R"({"id":"s1","deviceId":"d1","start":"2025-03-05T08:00:00Z"})"));
        QVERIFY(s);
        // A session without deviceName shows its deviceId instead, as a device without a name
        // shows its id.
        QCOMPARE(s->deviceName, u"d1"_qs);
        QCOMPARE(s->client, QString());
        // The label for a missing client is supplied only on reading through clientOrDefault().
        // The field itself stays empty, and withDevice() relies on that to know it may fill in the
        // device's client.
        QCOMPARE(s->clientOrDefault(), u"Bez klijenta"_qs);
        QCOMPARE(s->technician, QString());
        QCOMPARE(s->start, local(2025, 3, 5, 9));
        QVERIFY(!s->end);
        // A session has a plain number here, so an absent duration cannot be told from 0; a
        // RelayEvent keeps the difference.
        QCOMPARE(s->durationSec, 0);
        QVERIFY(!s->endReason);
        QVERIFY(!s->active);
    }

    void sessionReadsEveryKey()
    {
        auto s = SessionRecord::fromJson(parse(R"({"id":"s1","deviceId":"d1","deviceName":"Kasa",
            "client":"Apoteka","technician":"marko","start":"2025-03-05T08:00:00Z",
            "end":"2025-03-05T08:45:00Z","durationSec":2700,"endReason":"viewer-ended","active":true})"));
        QVERIFY(s);
        QCOMPARE(s->deviceName, u"Kasa"_qs);
        QCOMPARE(s->clientOrDefault(), u"Apoteka"_qs);
        QCOMPARE(s->technician, u"marko"_qs);
        QCOMPARE(*s->end, local(2025, 3, 5, 9, 45));
        QCOMPARE(s->durationSec, 2700);
        // The duration is kept in whole seconds and multiplied on request: 2700 s gives 2,700,000
        // ms.
        QCOMPARE(s->durationMs(), 2'700'000);
        QCOMPARE(*s->endReason, u"viewer-ended"_qs);
        // The flag comes from its own key and is not worked out from the end time: this session
        // has an end and is still active.
        QVERIFY(s->active);
    }

    // Both records read durationSec by the same number rules and differ only in what absence
    // gives, so one table checks them together.
    void durationTruncatesAnyNumber_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("session");  // SessionRecord: absent gives 0
        QTest::addColumn<bool>("eventHasIt");  // RelayEvent: absent stays absent
        QTest::newRow("integer") << QByteArray("42") << qint64(42) << true;
        QTest::newRow("fraction") << QByteArray("125.9") << qint64(125) << true;
        // Truncation goes toward zero: -125.9 gives -125, where rounding down would give -126.
        QTest::newRow("negative fraction toward zero") << QByteArray("-125.9") << qint64(-125) << true;
        QTest::newRow("exponent") << QByteArray("1.5e3") << qint64(1500) << true;
        // This is the largest unsigned 64-bit number. A plain cast to qint64 would turn it into
        // -1, so the reader has to clamp it to the maximum.
        QTest::newRow("unsigned above int64") << QByteArray("18446744073709551615")
                                              << std::numeric_limits<qint64>::max() << true;
        // Converting a double outside the range of qint64 is undefined in C++, so the limits must
        // be checked before the conversion, here and for the negative row.
        QTest::newRow("huge float clamps") << QByteArray("1e300") << std::numeric_limits<qint64>::max() << true;
        QTest::newRow("huge negative clamps") << QByteArray("-1e300") << std::numeric_limits<qint64>::min() << true;
        QTest::newRow("null") << QByteArray("null") << qint64(0) << false;
        QTest::newRow("absent") << QByteArray() << qint64(0) << false;
    }
    void durationTruncatesAnyNumber()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, session);
        QFETCH(bool, eventHasIt);
        // An empty value leaves the key out altogether. For 42 the session text ends in
        // "start":"2025-03-05","durationSec":42}, which is why the literals below have no closing
        // brace of their own.
        const QByteArray extra = value.isEmpty() ? QByteArray() : ",\"durationSec\":" + value;
        auto s = SessionRecord::fromJson(
            parse(R"({"id":"s","deviceId":"d","start":"2025-03-05")" + extra + "}"));
        QVERIFY(s);
        QCOMPARE(s->durationSec, session);
        auto e = RelayEvent::fromJson(parse(R"({"ts":"2025-03-05","type":"online")" + extra + "}"));
        QVERIFY(e);
        // For null and for an absent key the event has no duration at all, while the session above
        // reads 0.
        QCOMPARE(e->durationSec.has_value(), eventHasIt);
        if (eventHasIt)
            QCOMPARE(*e->durationSec, session);
    }

    void sessionFailsWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        // The three required keys in good order but without braces. The rows below that use it add
        // one bad key and the closing brace, so only that key can fail the record.
        const QByteArray ok = R"("id":"s","deviceId":"d","start":"2025-03-05T08:00:00Z")";
        QTest::newRow("start missing") << QByteArray(R"({"id":"s","deviceId":"d"})") << "start";
        QTest::newRow("start null") << QByteArray(R"({"id":"s","deviceId":"d","start":null})") << "start";
        QTest::newRow("start unreadable") << QByteArray(R"({"id":"s","deviceId":"d","start":"juče"})") << "start";
        QTest::newRow("start empty") << QByteArray(R"({"id":"s","deviceId":"d","start":""})") << "start";
        QTest::newRow("start number") << QByteArray(R"({"id":"s","deviceId":"d","start":1741161600})") << "start";
        QTest::newRow("id missing") << QByteArray(R"({"deviceId":"d","start":"2025-03-05"})") << "id";
        QTest::newRow("deviceId missing") << QByteArray(R"({"id":"s","start":"2025-03-05"})") << "deviceId";
        QTest::newRow("deviceId number") << QByteArray(R"({"id":"s","deviceId":3,"start":"2025-03-05"})") << "deviceId";
        QTest::newRow("durationSec text") << "{" + ok + R"(,"durationSec":"10"})" << "durationSec";
        // A boolean is not counted as a number, so true is refused and not read as 1.
        QTest::newRow("durationSec bool") << "{" + ok + R"(,"durationSec":true})" << "durationSec";
        QTest::newRow("active text") << "{" + ok + R"(,"active":"true"})" << "active";
        QTest::newRow("endReason number") << "{" + ok + R"(,"endReason":3})" << "endReason";
        QTest::newRow("client bool") << "{" + ok + R"(,"client":false})" << "client";
    }
    void sessionFailsWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QString error;
        QVERIFY(!SessionRecord::fromJson(parse(json.constData()), &error));
        QVERIFY2(error.contains(u'"' + key + u'"'), qPrintable(error));
    }

    void sessionUnreadableEndIsJustAbsent()
    {
        // The same kind of text in "start" would fail the record; "end" is optional, so it is
        // simply left out.
        auto s = SessionRecord::fromJson(parse(R"({"id":"s","deviceId":"d","start":"2025-03-05","end":"later"})"));
        QVERIFY(s);
        QVERIFY(!s->end);
    }

    // Two rules are tabled: the session's own client wins unless it is empty, and the device name
    // is always replaced by the device's title().
    void withDevice_data()
    {
        QTest::addColumn<QString>("sessionClient");
        QTest::addColumn<QString>("deviceClient");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("deviceName");
        QTest::newRow("empty client takes the device's") << "" << "Pekara" << "Kasa 1" << "Pekara" << "Kasa 1";
        QTest::newRow("own client stays") << "Apoteka" << "Pekara" << "Kasa 1" << "Apoteka" << "Kasa 1";
        // With no client on either side the result stays empty, and with an empty displayName the
        // title is the device's name, KASA-1.
        QTest::newRow("title falls back to name") << "" << "" << "" << "" << "KASA-1";
    }
    void withDevice()
    {
        QFETCH(QString, sessionClient);
        QFETCH(QString, deviceClient);
        QFETCH(QString, displayName);
        QFETCH(QString, client);
        QFETCH(QString, deviceName);
        SessionRecord s;
        s.id = "s1";
        s.deviceId = "d1";
        s.deviceName = "old name";
        s.client = sessionClient;
        s.technician = "marko";
        s.start = local(2025, 3, 5, 8);
        s.durationSec = 90;
        s.endReason = "agent-offline";
        Device d;
        d.id = "d1";
        d.name = "KASA-1";
        d.displayName = displayName;
        d.client = deviceClient;

        // The result is a separate record. Everything not taken from the device must match the
        // original.
        const SessionRecord w = s.withDevice(&d);
        QCOMPARE(w.client, client);
        QCOMPARE(w.deviceName, deviceName);
        QCOMPARE(w.id, s.id);
        QCOMPARE(w.technician, s.technician);
        QCOMPARE(w.start, s.start);
        QCOMPARE(w.durationSec, s.durationSec);
        QCOMPARE(w.endReason, s.endReason);

        // A null device is allowed and changes nothing. This would also fail if the call above had
        // altered s itself, since the old name would be gone.
        const SessionRecord same = s.withDevice(nullptr);
        QCOMPARE(same.deviceName, u"old name"_qs);
        QCOMPARE(same.client, sessionClient);
    }

    // ---- RelayEvent -------------------------------------------------------------

    void eventReadsKeys()
    {
        auto e = RelayEvent::fromJson(parse(R"({"ts":"2025-03-05T08:00:00Z","type":"offline","deviceId":"d1",
            "technician":"marko","onlineSec":3600.7,"reason":"timeout","ip":"10.0.0.5"})"));
        QVERIFY(e);
        QCOMPARE(e->ts, local(2025, 3, 5, 9));
        QCOMPARE(e->type, u"offline"_qs);
        QCOMPARE(e->deviceId, u"d1"_qs);
        QCOMPARE(*e->technician, u"marko"_qs);
        QVERIFY(!e->durationSec);
        // Fractions are cut here as in durationSec: 3600.7 gives 3600.
        QCOMPARE(*e->onlineSec, 3600);
        QCOMPARE(*e->reason, u"timeout"_qs);
        QCOMPARE(*e->ip, u"10.0.0.5"_qs);

        // Only ts and type are required. Unlike in a session, a missing deviceId is accepted and
        // reads as an empty string.
        auto bare = RelayEvent::fromJson(parse(R"({"ts":"2025-03-05","type":"online"})"));
        QVERIFY(bare);
        QCOMPARE(bare->deviceId, QString());
        QVERIFY(!bare->technician && !bare->onlineSec && !bare->reason && !bare->ip);
    }

    void eventFailsWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("ts missing") << QByteArray(R"({"type":"online"})") << "ts";
        QTest::newRow("ts unreadable") << QByteArray(R"({"ts":"x","type":"online"})") << "ts";
        QTest::newRow("ts number") << QByteArray(R"({"ts":1741161600,"type":"online"})") << "ts";
        QTest::newRow("ts boolean") << QByteArray(R"({"ts":false,"type":"online"})") << "ts";
        QTest::newRow("type missing") << QByteArray(R"({"ts":"2025-03-05"})") << "type";
        QTest::newRow("type number") << QByteArray(R"({"ts":"2025-03-05","type":1})") << "type";
        // A number written as text is not converted. An optional key that is there with the wrong
        // type fails the event, although leaving it out would be fine.
        QTest::newRow("onlineSec text") << QByteArray(R"({"ts":"2025-03-05","type":"a","onlineSec":"5"})") << "onlineSec";
        QTest::newRow("reason number") << QByteArray(R"({"ts":"2025-03-05","type":"a","reason":5})") << "reason";
    }
    void eventFailsWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QString error;
        QVERIFY(!RelayEvent::fromJson(parse(json.constData()), &error));
        QVERIFY2(error.contains(u'"' + key + u'"'), qPrintable(error));
    }

    // ---- parseTime ----------------------------------------------------------------

    void parseTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");  // invalid: no time
        QTest::newRow("Z in winter") << "2025-03-05T08:07:09.123Z" << utc(2025, 3, 5, 8, 7, 9, 123);
        QTest::newRow("lower-case z") << "2025-03-05t08:07:09z" << utc(2025, 3, 5, 8, 7, 9);
        QTest::newRow("Z in summer") << "2025-07-05T08:07:09Z" << utc(2025, 7, 5, 8, 7, 9);
        QTest::newRow("+hh:mm") << "2025-03-05T08:07:09+01:00" << utc(2025, 3, 5, 7, 7, 9);
        QTest::newRow("+hhmm") << "2025-03-05T08:07:09+0100" << utc(2025, 3, 5, 7, 7, 9);
        QTest::newRow("+hh") << "2025-03-05T08:07:09+01" << utc(2025, 3, 5, 7, 7, 9);
        // UTC is the written time minus the offset, so a negative offset adds: 08:07:09 plus 2:30
        // is 10:37:09.
        QTest::newRow("-hh:mm half hour") << "2025-03-05T08:07:09-02:30" << utc(2025, 3, 5, 10, 37, 9);
        // 23:30 plus one hour is 00:30 on 6 March, so the date has to move along with the time.
        QTest::newRow("offset crosses the date") << "2025-03-05T23:30:00-01:00" << utc(2025, 3, 6, 0, 30);
        QTest::newRow("date only is local midnight") << "2025-03-05" << local(2025, 3, 5);
        QTest::newRow("no seconds, local") << "2025-03-05T08:07" << local(2025, 3, 5, 8, 7);
        QTest::newRow("blank instead of T") << "2025-03-05 08:07:09" << local(2025, 3, 5, 8, 7, 9);
        QTest::newRow("one fraction digit") << "2025-03-05T08:07:09.5" << local(2025, 3, 5, 8, 7, 9, 500);
        // Digits past the third are dropped and not rounded: .123999 gives 123 ms, not 124.
        QTest::newRow("micro seconds cut to ms") << "2025-03-05T08:07:09.123999Z" << utc(2025, 3, 5, 8, 7, 9, 123);
        // The digits are a decimal fraction and not a count of milliseconds: ,25 is 250 ms, as .5
        // above is 500 ms.
        QTest::newRow("comma fraction") << "2025-03-05T08:07:09,25Z" << utc(2025, 3, 5, 8, 7, 9, 250);
        QTest::newRow("leap day") << "2024-02-29T12:00:00Z" << utc(2024, 2, 29, 12);
        // Belgrade changes to summer time at 01:00 UTC that day. The result is shown as 03:30
        // local, but the instant must not shift when converted.
        QTest::newRow("UTC into the DST change") << "2025-03-30T01:30:00Z" << utc(2025, 3, 30, 1, 30);
        // 02:30 occurs twice on this date in Belgrade. The written offset settles which one is
        // meant, so local rules must play no part.
        QTest::newRow("offset without time zone local") << "2025-10-26T02:30:00+02:00" << utc(2025, 10, 26, 0, 30);

        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("words") << "juče" << QDateTime();
        QTest::newRow("no day") << "2025-03" << QDateTime();
        // Fields have fixed widths, and blanks at either end are not trimmed, as the next two rows
        // show.
        QTest::newRow("short fields") << "2025-3-5" << QDateTime();
        QTest::newRow("leading blank") << " 2025-03-05" << QDateTime();
        QTest::newRow("trailing blank") << "2025-03-05 " << QDateTime();
        // The right shape is not enough: the date must exist in the calendar and the clock fields
        // must be in range. Nothing is carried over into the next month or hour.
        QTest::newRow("February 30") << "2025-02-30" << QDateTime();
        QTest::newRow("month 13") << "2025-13-01" << QDateTime();
        QTest::newRow("hour 25") << "2025-03-05T25:00" << QDateTime();
        QTest::newRow("minute 60") << "2025-03-05T08:60" << QDateTime();
        // A time needs at least hours and minutes; only the seconds may be left out.
        QTest::newRow("hour only") << "2025-03-05T08" << QDateTime();
        QTest::newRow("T alone") << "2025-03-05T" << QDateTime();
        QTest::newRow("empty fraction") << "2025-03-05T08:07:09." << QDateTime();
        QTest::newRow("dangling sign") << "2025-03-05T08:07:09+" << QDateTime();
        QTest::newRow("offset minutes 60") << "2025-03-05T08:07:09+01:60" << QDateTime();
        QTest::newRow("text after Z") << "2025-03-05T08:07:09Zx" << QDateTime();
        // A zone is accepted only after a time, since a bare date always means local midnight.
        QTest::newRow("zone on date only") << "2025-03-05Z" << QDateTime();
    }
    void parseTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        // The leading colons are needed because this slot has the same name and would hide the
        // free function.
        const auto t = ::parseTime(text);
        QCOMPARE(t.has_value(), instant.isValid());
        if (t) {
            QCOMPARE(t->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
            // The result is in local time even when the text had a Z or an offset.
            QCOMPARE(t->timeSpec(), Qt::LocalTime);
        }
        // The same through a JSON value.
        const Json value = text.toStdString();
        // The overload for JSON values must accept and refuse the same texts; only presence is
        // compared here.
        QCOMPARE(::parseTime(&value).has_value(), instant.isValid());
    }

    void parseTimeOfWhatIsNotAText()
    {
        // The cast selects the overload that takes a JSON value. A null pointer gives no time, as
        // for a key that is not there.
        QVERIFY(!::parseTime(static_cast<const Json*>(nullptr)));
        // Numbers are not read as times, whatever their size; only a JSON text can give one.
        for (const Json& v : {Json(1741161600), Json(1.5), Json(true), Json(nullptr), Json::object(), Json::array()})
            QVERIFY(!::parseTime(&v));
    }

    void localTimesAroundDaylightSaving_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");
        // 02:30 does not exist in Belgrade on 30 March 2025: read with the
        // winter offset it is 01:30 UTC, shown as 03:30 summer time.
        QTest::newRow("skipped hour") << "2025-03-30T02:30:00" << utc(2025, 3, 30, 1, 30);
        // The offset is still +01:00 here, so this is 00:59:59 UTC. The next row, 03:00:00 at
        // +02:00, is 01:00:00 UTC: two hours apart in digits but one second apart in time.
        QTest::newRow("just before the jump") << "2025-03-30T01:59:59" << utc(2025, 3, 30, 0, 59, 59);
        QTest::newRow("just after the jump") << "2025-03-30T03:00:00" << utc(2025, 3, 30, 1, 0);
        QTest::newRow("summer") << "2025-07-01T12:00:00" << utc(2025, 7, 1, 10, 0);
        // Midnight comes before the jump, so the winter offset applies and the instant is 23:00
        // UTC on the day before.
        QTest::newRow("date of the jump") << "2025-03-30" << utc(2025, 3, 29, 23, 0);
    }
    void localTimesAroundDaylightSaving()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        const auto t = ::parseTime(text);
        QVERIFY(t);
        // QDateTime can be invalid for a local time that was skipped, so having a value does not
        // by itself prove that the time is usable.
        QVERIFY(t->isValid());
        QCOMPARE(t->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    }

    // 02:30 happens twice in Belgrade on 27 October 2024. Whatever was read
    // before, the answer is the first occurrence (summer time, +02:00).
    void repeatedAutumnHourIsTheFirstOccurrence_data()
    {
        QTest::addColumn<QString>("before");  // parsed first, to disturb any cached offset
        QTest::newRow("nothing before") << QString();
        QTest::newRow("after a winter time") << "2024-10-27T03:30:00";
        QTest::newRow("after a summer time") << "2024-10-27T01:30:00";
        QTest::newRow("after a January time") << "2024-01-15T02:30:00";
        QTest::newRow("after the same text") << "2024-10-27T02:30:00";
    }
    void repeatedAutumnHourIsTheFirstOccurrence()
    {
        QFETCH(QString, before);
        if (!before.isEmpty())
            QVERIFY(::parseTime(before));
        // Each round ends by reading a winter time, so the second and third rounds read the
        // repeated hour straight after one.
        for (int i = 0; i < 3; ++i) {
            const auto t = ::parseTime(u"2024-10-27T02:30:00"_qs);
            QVERIFY(t);
            // At +02:00, 02:30 is 00:30 UTC; the second occurrence, at +01:00, would be 01:30 UTC.
            // The offset of 7200 seconds is checked too, so that the shown zone agrees with the
            // instant.
            QCOMPARE(t->toMSecsSinceEpoch(), utc(2024, 10, 27, 0, 30).toMSecsSinceEpoch());
            QCOMPARE(t->offsetFromUtc(), 7200);
            const auto w = ::parseTime(u"2024-10-27T03:30:00"_qs);  // after the hour: winter
            QVERIFY(w);
            QCOMPARE(w->toMSecsSinceEpoch(), utc(2024, 10, 27, 2, 30).toMSecsSinceEpoch());
        }
        // Both ends of the repeated hour follow the same rule: its last millisecond is
        // 00:59:59.999 UTC, just before the clocks go back, and its start is 00:00 UTC.
        const auto last = ::parseTime(u"2024-10-27T02:59:59.999"_qs);
        QVERIFY(last);
        QCOMPARE(last->toMSecsSinceEpoch(), utc(2024, 10, 27, 0, 59, 59, 999).toMSecsSinceEpoch());
        const auto first = ::parseTime(u"2024-10-27T02:00:00"_qs);
        QVERIFY(first);
        QCOMPARE(first->toMSecsSinceEpoch(), utc(2024, 10, 27, 0, 0).toMSecsSinceEpoch());
    }

    // The connection reads the times of one list after another through a
    // memo: every answer must be parseTime's, whatever was read before, in
    // whichever order; the same digits with and without a zone are other
    // instants.
    void rememberedTimesAreParseTimesAnswers()
    {
        // The list mixes near-duplicates on purpose. 08:07:09Z and 09:07:09+01:00 are one instant,
        // while 08:07:09 without a zone is an hour earlier, so a memo that ignored the zone would
        // answer wrongly. Unreadable texts are included because "no time" must be remembered
        // correctly as well.
        const QStringList texts{u"2025-03-05T08:07:09Z"_qs,     u"2025-03-05T08:07:09"_qs,
                                u"2025-03-05T09:07:09+01:00"_qs, u"2025-03-05"_qs,
                                u"2025-03-05T00:00"_qs,          u"2024-10-27T02:30:00"_qs,
                                u"2024-10-27T03:30:00"_qs,       u"2024-10-27T00:30:00Z"_qs,
                                u"2025-03-30T02:30:00"_qs,       u"2025-03-30"_qs,
                                u"2025-02-30"_qs,                u"juče"_qs,
                                QString()};
        std::vector<Json> values;
        for (const QString& t : texts)
            values.push_back(t.toStdString());
        values.push_back(Json(1741161600));
        values.push_back(Json(true));
        // One memo serves all the lists, so what an earlier list left behind can affect a later
        // one, and that is what is being tested.
        LocalTimeMemo memo;
        // A failed QCOMPARE returns only from this lambda, so the loops go on with the remaining
        // values. Presence is compared first, which makes it sound to dereference expected
        // whenever got has a value.
        auto check = [&](const Json& v) {
            const auto expected = ::parseTime(&v);
            const auto got = memo.parse(&v);
            QCOMPARE(got.has_value(), expected.has_value());
            if (got) {
                QCOMPARE(got->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
                QCOMPARE(got->offsetFromUtc(), expected->offsetFromUtc());
                QCOMPARE(got->timeSpec(), Qt::LocalTime);
            }
        };
        // The middle list runs backwards: with 15 values, i = 0 picks index 14. Each value is thus
        // read after different neighbours.
        for (int list = 0; list < 3; ++list) {
            memo.beginList();
            for (std::size_t i = 0; i < values.size(); ++i)
                check(values[list == 1 ? values.size() - 1 - i : i]);
            // Every second value is asked for again without a new beginList(), so repeats within
            // one list are covered too.
            for (std::size_t i = 0; i < values.size(); i += 2)  // again within the list
                check(values[i]);
        }
    }

    void sessionStartInTheSkippedHourIsKept()
    {
        // start is required, so treating the skipped 02:30 as unreadable would lose the whole
        // session. It is kept as 03:30 summer time.
        auto s = SessionRecord::fromJson(parse(R"({"id":"s","deviceId":"d","start":"2025-03-30T02:30:00"})"));
        QVERIFY(s);
        QCOMPARE(s->start, local(2025, 3, 30, 3, 30));
    }

    // ---- endReasonLabel -----------------------------------------------------------

    void endReasonLabel_data()
    {
        QTest::addColumn<QString>("code");  // null QString: absent
        QTest::addColumn<QString>("label");
        QTest::newRow("viewer-ended") << "viewer-ended" << "završio tehničar";
        QTest::newRow("viewer-disconnected") << "viewer-disconnected" << "prekid veze (tehničar)";
        QTest::newRow("viewer-switched") << "viewer-switched" << "prešao na drugi uređaj";
        QTest::newRow("agent-offline") << "agent-offline" << "uređaj otišao offline";
        QTest::newRow("agent-reconnected") << "agent-reconnected" << "uređaj se ponovo povezao";
        QTest::newRow("server-shutdown") << "server-shutdown" << "restart servera";
        QTest::newRow("server-restart") << "server-restart" << "pad servera";
        // A code with no label is shown unchanged, so a reason the table does not know still
        // reaches the user.
        QTest::newRow("unknown code as is") << "power-cut" << "power-cut";
        QTest::newRow("empty code as is") << "" << "";
        QTest::newRow("absent") << QString() << "";
    }
    void endReasonLabel()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        // A null QString becomes an absent optional, while the empty code stays a present, empty
        // string. Both end in an empty label, but by different ways through the function.
        const std::optional<QString> c = code.isNull() ? std::nullopt : std::optional<QString>(code);
        QCOMPARE(::endReasonLabel(c), label);
    }
};

// The guiless main creates only a QCoreApplication, so the tests run without a display. The moc
// include has to follow because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(RecordsTest)
#include "test_records.moc"
