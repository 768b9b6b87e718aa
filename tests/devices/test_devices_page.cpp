// The devices page: statistics, search, filter, grouping and order, the
// tiles' status texts and the empty states, computed without a window.
#include "devices/devices_page.h"
#include "devices/devices_view.h"
#include "relay/relay_client.h"
#include "controls/common.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Fixed "now" at noon that every time in the status cases is counted back from, so clock times in
// expected texts are exact: 120 minutes ago is 10:00, 3 minutes ago is 11:57.
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0));

// Builds a device with only the fields given here set. An empty name falls back to the id, so a
// nameless device still has a title.
Device dev(QString id, QString client, bool online, QString name = {})
{
    Device d;
    d.id = id;
    d.name = name.isEmpty() ? id : name;
    d.client = client;
    d.online = online;
    return d;
}

// A small fleet: two clients differing only in case, one without a client.
std::vector<Device> fleet()
{
    std::vector<Device> v;
    // Inserted out of order on purpose of the ordering cases: within "acme" the result is a3
    // (Beta), a1 (Zeta), a2 (alpha), because online devices come before offline ones and names
    // decide only inside each half.
    v.push_back(dev("a1", "acme", true, "Zeta"));
    v.push_back(dev("a2", "acme", false, "alpha"));
    v.push_back(dev("a3", "acme", true, "Beta"));
    v.push_back(dev("b1", "ACME", false, "Kasa"));
    v.push_back(dev("n1", "", true, "Laptop"));
    v.push_back(dev("z1", "Zora", true, "Server"));
    // back() is the device pushed just above, so these assignments must stay directly after their
    // push_back.
    v.back().ip = QStringLiteral("10.20.30.40");
    v.back().note = QStringLiteral("Rezervni disk");
    v.push_back(dev("c1", "Beograd Trade", false, "Recepcija"));
    // Differs from the name "Recepcija", which lets the search cases tell a match on the display
    // name from a match on the installation name.
    v.back().displayName = QStringLiteral("Prijem");
    v.back().machine = QStringLiteral("DESKTOP-77");
    v.back().busy = false;
    return v;
}

// "client:id,id|client:id" for the grouped, ordered result.
QString layout(const std::vector<DeviceGroup>& groups)
{
    QStringList out;
    for (const DeviceGroup& g : groups) {
        // Groups hold pointers to devices, so the devices must outlive this call. With no groups
        // at all the result is an empty string, which is what the "nothing matches" row expects.
        QStringList ids;
        for (const Device* d : g.devices)
            ids << d->id;
        out << g.client + ":" + ids.join(',');
    }
    return out.join('|');
}

}  // namespace

// Feeds hand-made devices through the page's free functions and compares their plain results: a
// list is filtered by visibleDevices, then grouped and ordered by groupDevices, while status
// texts, colours and empty states are computed from single values. Only the last test uses the
// model itself, on a manual clock. QtTest runs each private slot as a test, and a slot ending in
// _data supplies the rows for the slot of the same name without that ending.
class DevicesPageTest : public QObject {
    Q_OBJECT
private slots:
    void statsCountTheWholeList()
    {
        auto v = fleet();
        // a1 is online, so it counts both as online and as in session: 4 online and 3 offline
        // already make up the 7, and the 1 in session is part of the 4.
        v[0].busy = true;
        const DeviceListStats s = deviceListStats(v);
        QCOMPARE(s.total, 7);
        QCOMPARE(s.online, 4);
        QCOMPARE(s.offline, 3);
        QCOMPARE(s.inSession, 1);
        // "acme" and "ACME" are two clients; the empty client is none.
        QCOMPARE(s.clients, 4);
    }

    void visibleAndGrouped_data()
    {
        QTest::addColumn<QString>("search");
        // The filter travels as an int, and QtTest needs the streamed value and the QFETCH type to
        // match the column type. Hence the int(...) casts in the rows and the cast back to
        // DeviceFilter in the test.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("expected");

        // "ACME" and "acme" tie when case is ignored; the expected order puts "ACME" first
        // although the fleet lists "acme" first.
        QTest::newRow("all: case-insensitive group order, exact groups, no client last, online first")
            << "" << int(DeviceFilter::all)
            << "ACME:b1|acme:a3,a1,a2|Beograd Trade:c1|Zora:z1|Bez klijenta:n1";
        QTest::newRow("online only drops groups without online devices")
            << "" << int(DeviceFilter::online) << "acme:a3,a1|Zora:z1|Bez klijenta:n1";
        QTest::newRow("offline only") << "" << int(DeviceFilter::offline) << "ACME:b1|acme:a2|Beograd Trade:c1";
        QTest::newRow("first two parts of an IP") << "10.20" << int(DeviceFilter::all) << "Zora:z1";
        QTest::newRow("capitals and blanks around match the client") << "  ACM  " << int(DeviceFilter::all)
                                                                      << "ACME:b1|acme:a3,a1,a2";
        QTest::newRow("display name is the title") << "prijem" << int(DeviceFilter::all) << "Beograd Trade:c1";
        QTest::newRow("installation name still searched") << "recepcija" << int(DeviceFilter::all)
                                                          << "Beograd Trade:c1";
        QTest::newRow("machine") << "desktop-77" << int(DeviceFilter::all) << "Beograd Trade:c1";
        QTest::newRow("note") << "rezervni" << int(DeviceFilter::all) << "Zora:z1";
        QTest::newRow("id") << "n1" << int(DeviceFilter::all) << "Bez klijenta:n1";
        // Both conditions must hold: "acme" also matches a2 and b1, but they are offline, so the
        // whole "ACME" group disappears.
        QTest::newRow("search and filter combine") << "acme" << int(DeviceFilter::online) << "acme:a3,a1";
        QTest::newRow("nothing matches") << "xyz" << int(DeviceFilter::all) << "";
        QTest::newRow("blank query is no query") << "   " << int(DeviceFilter::offline)
                                                 << "ACME:b1|acme:a2|Beograd Trade:c1";
    }

    void visibleAndGrouped()
    {
        QFETCH(QString, search);
        QFETCH(int, filter);
        QFETCH(QString, expected);
        // Kept in a named variable because the groups refer to devices by pointer until layout()
        // has read the ids.
        const auto v = fleet();
        QCOMPARE(layout(groupDevices(visibleDevices(v, search, DeviceFilter(filter)))), expected);
    }

    void noClientGroupComesLastWhateverTheNames()
    {
        // The device without a client is first in the input, and the other names sort around its
        // label: "Bez" is a prefix of "Bez klijenta", "zzz" is late in the alphabet and "ž" lies
        // outside ASCII. Neither input order nor name order would put it last.
        std::vector<Device> v{dev("1", "", true), dev("2", "zzz", true), dev("3", "Bez", true),
                              dev("4", "ž klijent", true)};
        const auto groups = groupDevices(visibleDevices(v, {}, DeviceFilter::all));
        QCOMPARE(groups.back().client, QStringLiteral("Bez klijenta"));
        QCOMPARE(groups.back().devices.front()->id, QStringLiteral("1"));
    }

    void groupHeaderCountsVisibleDevicesOnly()
    {
        // Three online and one offline in one group: the online filter hides the fourth, so the
        // second number drops from 4 to 3.
        std::vector<Device> v{dev("1", "K", true), dev("2", "K", true), dev("3", "K", true), dev("4", "K", false)};
        const auto online = groupDevices(visibleDevices(v, {}, DeviceFilter::online));
        QCOMPARE(online.size(), size_t(1));
        QCOMPARE(online[0].countText(), QStringLiteral("3 / 3 online"));
        const auto all = groupDevices(visibleDevices(v, {}, DeviceFilter::all));
        QCOMPARE(all[0].countText(), QStringLiteral("3 / 4 online"));
    }

    void statusText_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("sessionStartMinAgo");  // -1 = absent
        QTest::addColumn<QString>("technician");       // "" = absent
        QTest::addColumn<int>("onlineSinceMinAgo");
        QTest::addColumn<int>("lastSeenMinAgo");
        QTest::addColumn<QString>("expected");

        QTest::newRow("in a session") << true << true << 5 << "Marko" << 60 << -1 << "U sesiji: Marko · 5 min";
        QTest::newRow("in a session, technician unknown") << true << true << 5 << "" << -1 << -1
                                                          << "U sesiji: ? · 5 min";
        // A session text needs the start time as well as the busy flag; a technician's name alone
        // is not enough.
        QTest::newRow("busy without session start falls through to online")
            << true << true << -1 << "Marko" << 120 << -1 << "Online 2 h (od 10:00)";
        // onlineSince takes precedence over lastSeen, which is also set here and would give 1
        // minute.
        QTest::newRow("online with onlineSince") << true << false << -1 << "" << 3 << 1 << "Online 3 min (od 11:57)";
        QTest::newRow("online without onlineSince, last seen") << true << false << -1 << "" << -1 << 3
                                                               << "Poslednji put viđen pre 3 min";
        QTest::newRow("never seen") << true << false << -1 << "" << -1 << -1 << "Nikad viđen";
        // For an offline device onlineSince is ignored even when set, and a lastSeen of 0 minutes
        // reads as "upravo" rather than as a number.
        QTest::newRow("offline, seen recently") << false << false << -1 << "" << 30 << 0
                                                << "Poslednji put viđen upravo";
    }

    void statusText()
    {
        QFETCH(bool, online);
        QFETCH(bool, busy);
        QFETCH(int, sessionStartMinAgo);
        QFETCH(QString, technician);
        QFETCH(int, onlineSinceMinAgo);
        QFETCH(int, lastSeenMinAgo);
        QFETCH(QString, expected);
        Device d = dev("x", "", online);
        d.busy = busy;
        // Zero is a real value meaning "right now", so only negative numbers leave a field unset.
        // A 5 gives 11:55.
        if (sessionStartMinAgo >= 0)
            d.sessionStart = kNow.addSecs(-60 * sessionStartMinAgo);
        if (!technician.isEmpty())
            d.technician = technician;
        if (onlineSinceMinAgo >= 0)
            d.onlineSince = kNow.addSecs(-60 * onlineSinceMinAgo);
        if (lastSeenMinAgo >= 0)
            d.lastSeen = kNow.addSecs(-60 * lastSeenMinAgo);
        QCOMPARE(deviceStatusText(d, kNow), expected);
    }

    void tileStatusAndColour()
    {
        Device busy = dev("1", "", true);
        busy.busy = true;
        QCOMPARE(deviceStatusLabel(deviceStatus(busy)), QStringLiteral("U sesiji"));
        QCOMPARE(deviceStatusColor(deviceStatus(busy)), StatusColor::amber);
        QCOMPARE(deviceStatusLabel(deviceStatus(dev("2", "", true))), QStringLiteral("Online"));
        QCOMPARE(deviceStatusColor(deviceStatus(dev("2", "", true))), StatusColor::green);
        Device offlineBusy = dev("3", "", false);
        offlineBusy.busy = true;  // not online wins
        QCOMPARE(deviceStatusLabel(deviceStatus(offlineBusy)), QStringLiteral("Offline"));
        QCOMPARE(deviceStatusColor(deviceStatus(offlineBusy)), StatusColor::grey);
    }

    void emptyStates()
    {
        // The flag separates the two connected cases: true gives the text about the filter, false
        // the one about having no devices yet.
        QCOMPARE(devicesEmptyState(RelayState::authed, true).title, QStringLiteral("Nema uređaja za ovaj filter"));
        const DevicesEmpty none = devicesEmptyState(RelayState::authed, false);
        QCOMPARE(none.title, QStringLiteral("Još nema uređaja"));
        QCOMPARE(none.subtitle, QStringLiteral("Instaliraj agenta na računar koji treba da održavaš."));
        // The flag stays true here, yet the filter text does not appear: without an authenticated
        // connection the state decides first.
        for (RelayState s : {RelayState::disconnected, RelayState::connecting, RelayState::error}) {
            const DevicesEmpty e = devicesEmptyState(s, true);
            QCOMPARE(e.icon, QStringLiteral("cloud_off"));
            QCOMPARE(e.title, QStringLiteral("Nisi povezan na server"));
            QCOMPARE(e.subtitle, QStringLiteral("Proveri podešavanja (adresa servera, token, ime tehničara)."));
        }
    }

    // Without a connection: segments count nothing, the page says so and the
    // refresh button is off; the 20-second timer redraws.
    void modelWithoutConnection()
    {
        // Declared in order of dependence: the relay uses the clock and the model is given the
        // relay, and locals are destroyed in reverse.
        ManualClock clock;
        RelayClient relay(clock);
        DevicesPageModel model;
        model.setRelay(&relay);
        QCOMPARE(model.segments(), (QStringList{"Svi (0)", "Online (0)", "Offline (0)"}));
        QVERIFY(model.empty());
        QCOMPARE(model.emptyTitle(), QStringLiteral("Nisi povezan na server"));
        QVERIFY(!model.canRefresh());
        QCOMPARE(model.stats().size(), 4);
        // The 20 s redraw runs on the relay's clock; when it changes nothing
        // the header is not told to re-read its cards.
        QSignalSpy redraws(&model, &DevicesPageModel::changed);
        const int timers = clock.pendingTimers();
        QVERIFY(timers >= 1);
        QCOMPARE(clock.msUntilNext(), 20'000);
        // Spans three 20-second periods, so the silence is checked over repeated ticks, not just
        // the first.
        clock.advance(Millis(60'000));
        QCOMPARE(redraws.count(), 0);
        model.setRelay(nullptr);  // the page goes away: its timer with it
        // Compared with the earlier count instead of zero, since other timers may be pending on
        // the same clock.
        QCOMPARE(clock.pendingTimers(), timers - 1);
        model.setSearch(QStringLiteral("x"));  // the search property notifies
        // The spy counts from its creation, so a total of 1 also covers the detaching of the relay
        // above.
        QCOMPARE(redraws.count(), 1);
    }
};

// Runs with a QCoreApplication only, so no display is needed, but nothing here may create a
// widget. The .moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(DevicesPageTest)
#include "test_devices_page.moc"
