// The four history pages' view models against the relay simulator over a
// real loopback WebSocket: load, data, error and empty states, filters,
// the CSV copy and the device actions.
#include "core/clock.h"
#include "devices/device_detail_page.h"
#include "devices/events_page.h"
#include "history/report_page.h"
#include "history/sessions_page.h"
#include "platform/clipboard.h"
#include "relay/relay_client.h"
#include "relay_sim.h"

#include <QSignalSpy>
#include <QtTest>

// Each test runs against a new simulator and client made by init, with time taken from a manual
// clock standing at Monday, 31 March 2025, 15:00. That fixes the bounds of the periods, and a
// timeout is reached by advancing the clock instead of waiting. Page models are locals of the
// tests, so they are gone before cleanup destroys the client they point to.
class HistoryPagesLiveTest : public QObject {
    Q_OBJECT

    ManualClock clock{QDateTime(QDate(2025, 3, 31), QTime(15, 0))};
    // Declared after the clock because the simulator's time callback and the client both use it;
    // members are destroyed in reverse order, so the clock outlives them.
    std::unique_ptr<RelaySim> sim;
    std::unique_ptr<RelayClient> relay;
    MemoryClipboard clipboard;

    // Keeps the order of arrival, so last() is the newest request of that type. The list is empty
    // until the simulator has received one, so callers wait for a finished load or for the size
    // before taking an element.
    QList<RelaySim::Json> sent(const std::string& type) const
    {
        QList<RelaySim::Json> out;
        for (const auto& m : sim->receivedMessages())
            if (m.value("type", "") == type)
                out << m;
        return out;
    }

private slots:
    // Returns once the client is logged in and holds a device list, so a test can use devices and
    // send requests straight away.
    void init()
    {
        RelaySimOptions opts;
        // The simulator reads the same manual clock as the client, in UTC, so both sides agree on
        // what "now" is.
        opts.now = [this] { return clock.now().toUTC(); };
        opts.streamFrames = false;
        sim = std::make_unique<RelaySim>(opts);
        QVERIFY(sim->listen());
        relay = std::make_unique<RelayClient>(clock);
        relay->connect(sim->url().toString(), "demo", "demo");
        QTRY_COMPARE(relay->state(), RelayState::authed);
        QTRY_VERIFY(!relay->devices().empty());
        setClipboardAdapter(&clipboard);
    }

    // The client goes before the server it is connected to, and the clipboard adapter is unplugged
    // so that nothing later in the process copies into this object.
    void cleanup()
    {
        setClipboardAdapter(nullptr);
        relay.reset();
        sim.reset();
    }

    void sessionsPageLoadsFiltersAndCopies()
    {
        SessionsPageModel page;
        QCOMPARE(page.period(), int(Period::week));
        page.setRelay(relay.get());
        // Setting the relay starts the load within the call, so the loading state can be checked
        // without waiting. Afterwards two things are awaited: done means the reply is in, settled
        // means the worker's filtered result has reached the page.
        QCOMPARE(page.state(), LoadState::loading);
        QTRY_COMPARE(page.state(), LoadState::done);
        QTRY_VERIFY(page.settled());
        QVERIFY(!page.empty());
        QVERIFY(page.rows()->rowCount() > int(page.shown().size()));  // day headers among the rows
        QCOMPARE(page.countText(), QString::number(page.shown().size()));

        // The request carried the week's bounds; newest first.
        const auto req = sent("sessions").last();
        QVERIFY(req.contains("from"));
        // The current week is open at its end, so the key is left out altogether; a null value
        // would fail here.
        QVERIFY(!req.contains("to"));
        for (std::size_t i = 1; i < page.shown().size(); ++i)
            QVERIFY(page.shown()[i - 1]->start >= page.shown()[i]->start);

        // Filters are applied on the page's worker; the newest one wins.
        const QString client = page.clientChoices().first();
        // Two changes follow each other without returning to the event loop. The first makes the
        // page unsettled at once, and the result that finally shows must belong to the second.
        page.setClient(page.clientChoices().last());
        QVERIFY(!page.settled());
        page.setClient(client);
        QTRY_VERIFY(page.settled());
        QVERIFY(!page.shown().empty());
        // The comparison uses the client name with its default, since the choice may be the entry
        // that stands for sessions without a client.
        for (const auto* s : page.shown())
            QCOMPARE(s->clientOrDefault(), client);

        QSignalSpy snack(&page, &SessionsPageModel::snack);
        page.copyCsv();
        QCOMPARE(snack.count(), 1);
        QCOMPARE(snack.first().first().toString(), QStringLiteral("CSV kopiran — nalepi u Excel"));
        // The text ends with a line feed, so the empty last part is dropped; what remains is the
        // header and one line per shown session.
        const QStringList lines = clipboard.text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), int(page.shown().size()) + 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("Klijent;Uređaj;")));

        // A filter value that is not among the choices stays in force.
        page.setClient(QStringLiteral("Nema takvog klijenta"));
        QTRY_VERIFY(page.settled());
        QVERIFY(page.empty());
        QVERIFY(!page.canCopy());
        QCOMPARE(page.rows()->rowCount(), 0);
        // A new period loads again but keeps the client filter, so the page is still empty even
        // over the whole history. An invalid QVariant is what lifts the filter.
        page.setPeriod(int(Period::all));
        QTRY_COMPARE(page.state(), LoadState::done);
        QTRY_VERIFY(page.settled());
        QVERIFY(page.empty());
        page.setClient(QVariant());
        QTRY_VERIFY(page.settled());
        QVERIFY(!page.empty());
    }

    void failedLoadCountsNothingAndReloadRecovers()
    {
        SessionsPageModel page;
        page.setRelay(relay.get());
        QTRY_COMPARE(page.state(), LoadState::done);
        QTRY_VERIFY(page.settled());
        const QString before = page.countText();

        // From here the simulator takes requests without answering, which leaves the reload
        // pending until the client's own timeout.
        sim->options().dropReplies = true;
        page.reload();
        QCOMPARE(page.state(), LoadState::loading);
        QCOMPARE(page.countText(), before);  // the figures keep the previous result meanwhile
        // The first request came from setRelay, the second from reload. Waiting for it proves that
        // the request arrived and went unanswered before time is moved.
        QTRY_COMPARE(sent("sessions").size(), 2);
        clock.advance(Millis(15000));
        QTRY_COMPARE(page.state(), LoadState::failed);  // replies arrive in a later turn
        QCOMPARE(page.errorText(), QStringLiteral("TimeoutException: server ne odgovara"));
        // Once the load has failed the old count is dropped, unlike during loading, so stale
        // figures do not stand beside an error.
        QCOMPARE(page.countText(), QStringLiteral("0"));
        QVERIFY(!page.canCopy());

        sim->options().dropReplies = false;
        page.reload();
        QTRY_COMPARE(page.state(), LoadState::done);
        QTRY_VERIFY(page.settled());
        // The clock is just 15 seconds further on, within the same week, so the recovered load
        // must give the same count.
        QCOMPARE(page.countText(), before);
    }

    void reportAggregatesThePeriod()
    {
        ReportPageModel page;
        QCOMPARE(page.subtitle(), QStringLiteral("Vreme podrške po klijentima — ovaj mesec"));
        page.setRelay(relay.get());
        QTRY_COMPARE(page.state(), LoadState::done);
        QTRY_VERIFY(page.settled());
        QVERIFY(page.clients()->count() > 0);
        // Shares are relative to the largest client, which comes first, so the first row has a
        // full bar.
        QCOMPARE(page.clients()->at(0).value("share").toDouble(), 1.0);
        QCOMPARE(page.clientCountText(), QString::number(page.clients()->count()));

        page.setPeriod(int(Period::lastMonth));
        QCOMPARE(page.subtitle(), QStringLiteral("Vreme podrške po klijentima — prošli mesec"));
        QTRY_COMPARE(page.state(), LoadState::done);
        QTRY_VERIFY(page.settled());
        const auto req = sent("sessions").last();
        // The bounds are local midnights sent in UTC. In winter Belgrade is one hour ahead, so 1
        // February 00:00 becomes 31 January 23:00Z, and the end, 1 March 00:00, becomes 28
        // February 23:00Z.
        QCOMPARE(QString::fromStdString(req["from"].get<std::string>()), QStringLiteral("2025-01-31T23:00:00.000Z"));
        QCOMPARE(QString::fromStdString(req["to"].get<std::string>()), QStringLiteral("2025-02-28T23:00:00.000Z"));

        QSignalSpy snack(&page, &ReportPageModel::snack);
        page.copyCsv();
        QCOMPARE(snack.first().first().toString(), QStringLiteral("CSV svih sesija kopiran"));
    }

    void eventsFilterByKindAndDevice()
    {
        EventsPageModel page;
        page.setRelay(relay.get());
        QTRY_COMPARE(page.state(), LoadState::done);
        QTRY_VERIFY(page.settled());
        QCOMPARE(sent("events").last()["limit"].get<int>(), 2000);
        QVERIFY(page.rows()->count() > 0);
        QVERIFY(!page.rows()->at(0).value("heading").toString().isEmpty());

        page.setKind(EventKind::availability);
        QTRY_VERIFY(page.settled());
        // Rows do not expose their kind here, so the icon tells it: availability events show one
        // of these two.
        for (int r = 0; r < page.rows()->count(); ++r)
            QVERIFY(QStringList({"wifi", "wifi_off"}).contains(page.rows()->at(r).value("icon").toString()));

        // The device filter is added to the kind filter still in force. With one device chosen the
        // row's heading is empty, while it was filled when the events of all devices were listed.
        page.setDevice(page.deviceChoices().first());
        QTRY_VERIFY(page.settled());
        QVERIFY(page.rows()->count() > 0);
        QVERIFY(page.rows()->at(0).value("heading").toString().isEmpty());
    }

    void deviceDetailFollowsTheListAndActs()
    {
        // An offline device is needed because it can be forgotten but not connected to, and both
        // flags are checked below.
        const QString id = sim->firstOfflineDevice();
        DeviceDetailPageModel page;
        page.setDeviceId(id);
        page.setRelay(relay.get());
        QVERIFY(page.exists());
        QVERIFY(page.canForget());
        QVERIFY(!page.canConnect());
        QTRY_COMPARE(page.state(), LoadState::done);
        QVERIFY(page.hasResult());
        // The request for one device asks for at most 1000 events, half of what the events page
        // asks for.
        QCOMPARE(sent("events").last()["limit"].get<int>(), 1000);

        QSignalSpy snack(&page, &DeviceDetailPageModel::snack);
        page.saveEdit(QString(), QStringLiteral(" Alfa "), QStringLiteral("nova\nbeleška"));
        // The message appears within the call, before the simulator is known to have received the
        // update.
        QCOMPARE(snack.first().first().toString(), QStringLiteral("Sačuvano"));
        QTRY_COMPARE(sent("update-device").size(), 1);
        const auto update = sent("update-device").first();
        // Comparing the dumped text fixes the order of the keys as well as the values. The null
        // display name goes out as an empty string, the spaces around the client are kept, and the
        // line break in the note is escaped.
        QCOMPARE(QString::fromStdString(update.dump()),
                 QStringLiteral(R"({"type":"update-device","id":"%1","displayName":"","client":" Alfa ","note":"nova\nbeleška"})")
                     .arg(id));
        QTRY_COMPARE(page.client(), QStringLiteral(" Alfa "));

        QSignalSpy close(&page, &DeviceDetailPageModel::closeRequested);
        page.forget();
        // The request to close is emitted inside forget(), whereas the device disappears from the
        // list later, hence the wait below.
        QCOMPARE(close.count(), 1);
        QTRY_VERIFY(!page.exists());  // the next list no longer holds it
    }
};

QTEST_MAIN(HistoryPagesLiveTest)
#include "test_history_pages_live.moc"
