// The device detail page's info card and statistics, and the events page's
// filters and time-line texts.
#include "devices/device_detail_page.h"
#include "devices/events_page.h"
#include "devices/event_tile.h"

#include <QtTest>

namespace {

// A fixed "now" handed to the functions under test, so that durations and the 30-day window come
// out the same on every run.
const QDateTime kNow(QDate(2025, 3, 31), QTime(12, 0));

// Builds an event with only time, type and device set; the other fields keep their defaults, which
// the "bare" rows rely on. The single-digit day, month, hour and minute show whether the texts pad
// with zeros.
RelayEvent makeEvent(QString type, QString deviceId = QStringLiteral("d1"))
{
    RelayEvent e;
    e.ts = QDateTime(QDate(2025, 3, 5), QTime(8, 7));
    e.type = std::move(type);
    e.deviceId = std::move(deviceId);
    return e;
}

// Turns each row into "label=value", so one comparison covers labels, values, their order and any
// row too many.
QStringList labels(const QVariantList& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.toMap().value("label").toString() + "=" + r.toMap().value("value").toString();
    return out;
}

}  // namespace

class DevicePagesTest : public QObject {
    Q_OBJECT
private slots:
    void statusLine_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("hasSessionStart");
        QTest::addColumn<bool>("hasOnlineSince");
        QTest::addColumn<bool>("hasLastSeen");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("text");
        // With everything known the session wins over both other times: 5400 s before noon is 1 h
        // 30 min.
        QTest::newRow("in session") << true << true << true << true << true << "U sesiji"
                                    << "U sesiji (ana) · 1 h 30 min";
        // Without a session start the pill still shows the session, but the text falls back to the
        // online time: 08:00 to 12:00 is 4 h.
        QTest::newRow("busy without start falls through") << true << true << false << true << true << "U sesiji"
                                                           << "Online od 31.03.2025. 08:00 (4 h)";
        QTest::newRow("online") << true << false << false << true << false << "Online"
                                << "Online od 31.03.2025. 08:00 (4 h)";
        QTest::newRow("online, start not known") << true << false << false << false << false << "Online" << "Online";
        // The last-seen time is used for an online device only when its online start is missing;
        // the "in session" row has both and leaves it out.
        QTest::newRow("online, start not known, seen") << true << false << false << false << true << "Online"
                                                       << "Online · poslednji put viđen 30.03.2025. 22:05";
        QTest::newRow("offline never seen") << false << false << false << false << false << "Offline" << "Offline";
        QTest::newRow("offline seen") << false << false << false << false << true << "Offline"
                                      << "Offline · poslednji put viđen 30.03.2025. 22:05";
    }
    void statusLine()
    {
        QFETCH(bool, online);
        QFETCH(bool, busy);
        QFETCH(bool, hasSessionStart);
        QFETCH(bool, hasOnlineSince);
        QFETCH(bool, hasLastSeen);
        Device d;
        d.id = d.name = QStringLiteral("d1");
        d.online = online;
        d.busy = busy;
        // Set for every row, so the rows without a session also check that the name stays out of
        // their texts.
        d.technician = QStringLiteral("ana");
        if (hasSessionStart)
            d.sessionStart = kNow.addSecs(-5400);
        if (hasOnlineSince)
            d.onlineSince = QDateTime(QDate(2025, 3, 31), QTime(8, 0));
        if (hasLastSeen)
            d.lastSeen = QDateTime(QDate(2025, 3, 30), QTime(22, 5));
        const auto t = deviceInfoTexts(d, kNow);
        // QTEST compares with the named column of the current row, so these two columns need no
        // QFETCH.
        QTEST(t.pillLabel, "pill");
        QTEST(t.statusText, "text");
    }

    void propertyRowsLeaveOutEmptyValues()
    {
        Device d;
        d.id = QStringLiteral("abc");
        d.name = QStringLiteral("DESKTOP-1");
        d.user = QStringLiteral("ana");
        d.os = QString();  // present but empty: left out
        auto rows = labels(deviceInfoTexts(d, kNow).rows);
        // A missing client is shown with a placeholder, unlike the empty system, which gets no
        // row. With no machine name the user stands alone, without the " / " separator.
        QCOMPARE(rows, (QStringList{QString::fromUtf8("Klijent=— (nije dodeljen)"), "Ime iz instalacije=DESKTOP-1",
                                    QString::fromUtf8("Računar / korisnik=ana"), "ID=abc"}));
        // The same device is filled in further, so the placeholder must give way to the client's
        // name.
        d.machine = QStringLiteral("PC7");
        d.client = QStringLiteral("Alfa");
        d.firstSeen = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
        rows = labels(deviceInfoTexts(d, kNow).rows);
        QVERIFY(rows.contains(QString::fromUtf8("Računar / korisnik=PC7 / ana")));
        QVERIFY(rows.contains("Klijent=Alfa"));
        QVERIFY(rows.contains(QString::fromUtf8("Prvi put viđen=02.01.2024. 03:04")));
    }

    void thirtyDayWindowExcludesItsStart()
    {
        auto s = [](QDateTime start, qint64 sec) {
            SessionRecord r;
            r.start = start;
            r.durationSec = sec;
            return r;
        };
        // 2592000 s is exactly 30 days, so the first session falls outside the window and the
        // second, one second later, inside. The window holds 20 + 3 = 23 s, while the total still
        // counts all three: 123 s.
        const auto stats = supportTimeStats({s(kNow.addSecs(-2592000), 100), s(kNow.addSecs(-2591999), 20),
                                        s(kNow.addDays(-1), 3)},
                                       kNow);
        QCOMPARE(stats.sessions30, 2);
        QCOMPARE(stats.seconds30, 23);
        QCOMPARE(stats.secondsTotal, 123);
    }

    void existingClientsAreDistinctAndSorted()
    {
        // The fourth device keeps an empty client, which must not become an entry in the list;
        // "beta" occurs twice and is expected once.
        std::vector<Device> devices(4);
        devices[0].client = "beta";
        devices[1].client = "Alfa";
        devices[2].client = "beta";
        QCOMPARE(existingClients(devices), (QStringList{"Alfa", "beta"}));
        QVERIFY(existingClients(std::vector<Device>(2)).isEmpty());
    }

    void eventTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withDetails");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("text");
        QTest::newRow("online") << "online" << true << "wifi" << "Došao online (IP 10.0.0.7)";
        QTest::newRow("online bare") << "online" << false << "wifi" << "Došao online";
        // 7200 s reads as 2 h, and the reason code agent-offline set below is shown as a phrase in
        // the page's language.
        QTest::newRow("offline") << "offline" << true << "wifi_off"
                                 << "Otišao offline — bio online 2 h (uređaj otišao offline)";
        QTest::newRow("offline bare") << "offline" << false << "wifi_off" << "Otišao offline";
        QTest::newRow("start") << "session-start" << true << "login" << "Sesija počela — ana";
        // A missing technician is shown as "?", so the sentence stays whole.
        QTest::newRow("start bare") << "session-start" << false << "login" << "Sesija počela — ?";
        // 61 s reads as 1 min: the odd second is dropped. The bare row below expects a missing
        // duration to read as 0 s.
        QTest::newRow("end") << "session-end" << true << "logout"
                             << "Sesija završena — ana, trajala 1 min (uređaj otišao offline)";
        QTest::newRow("end bare") << "session-end" << false << "logout" << "Sesija završena — ?, trajala 0 s";
        // An unknown type is shown as its raw text with the info icon, even when it begins with
        // "session-" and details are present.
        QTest::newRow("other session kind") << "session-transfer" << true << "info" << "session-transfer";
    }
    void eventTexts()
    {
        QFETCH(QString, type);
        QFETCH(bool, withDetails);
        RelayEvent e = makeEvent(type);
        // All details are set whatever the type, so each row also checks that its text takes only
        // its own: the online text shows the IP but no technician.
        if (withDetails) {
            e.ip = QStringLiteral("10.0.0.7");
            e.onlineSec = 7200;
            e.reason = QStringLiteral("agent-offline");
            e.technician = QStringLiteral("ana");
            e.durationSec = 61;
        }
        const auto t = eventTileTexts(e);
        QTEST(t.icon, "icon");
        QTEST(t.text, "text");
        QCOMPARE(t.time, QStringLiteral("05.03.2025. 08:07"));
    }

    void eventFiltersByKindAndTitle()
    {
        // Besides the usual types there are session-x, an unknown session kind, and reboot, which
        // belongs to neither availability nor sessions.
        const std::vector<RelayEvent> events{makeEvent("online", "d1"), makeEvent("session-start", "d2"),
                                             makeEvent("offline", "gone"), makeEvent("session-x", "d1"),
                                             makeEvent("reboot", "d2")};
        // d1 and d2 share one title; "gone" is no longer listed and keeps its id.
        const TitleOf titleOf = [](const QString& id) { return id == "gone" ? id : QStringLiteral("Kasa"); };
        // Choices are titles, not ids: five events on three device ids give two entries.
        QCOMPARE(eventDeviceChoices(events, titleOf), (QStringList{"Kasa", "gone"}));

        // The filter returns pointers to events, so the types are copied out to compare contents
        // and order instead of addresses.
        auto types = [](const std::vector<const RelayEvent*>& v) {
            QStringList out;
            for (auto* e : v)
                out << e->type;
            return out;
        };
        // nullopt means no limit by device, so the event of the unlisted device stays in.
        QCOMPARE(types(filterEvents(events, EventKind::availability, std::nullopt, titleOf)),
                 (QStringList{"online", "offline"}));
        // session-x is included, so an unknown session kind still counts as a session here
        // although its tile shows only the raw type.
        QCOMPARE(types(filterEvents(events, EventKind::sessions, std::nullopt, titleOf)),
                 (QStringList{"session-start", "session-x"}));
        // The title selects d1 and d2 together and drops only the event of "gone". The reboot
        // event appears under this kind alone.
        QCOMPARE(types(filterEvents(events, EventKind::all, QStringLiteral("Kasa"), titleOf)),
                 (QStringList{"online", "session-start", "session-x", "reboot"}));
    }
};

QTEST_GUILESS_MAIN(DevicePagesTest)
#include "test_device_pages.moc"
