// Session history at scale: 100,000 sessions aggregated for the report page
// and filtered, totalled and grouped by day for the sessions page, each
// reported as a ratio to one plain pass over the same records (the baseline,
// measured in the same run). Then the path of a "sessions" reply as the
// console meets it, with 10,000 devices listed: the JSON parsed and the
// records read and joined to their devices (both on reading threads), the
// join by a scan of the device list as it once was (measured on a slice and
// scaled), and what is left on the UI thread: the page's figures and its rows
// model filled, and filled again with the same rows (a reload).
//
// Then the whole path through the real page models as a user meets it: a
// connection that knows the devices is handed the relay's reply (as the
// socket hands it over) for the sessions page, the report page and the
// events page (`events` events). A 1 ms probe timer on the UI thread notes
// every gap in the event loop: the worst gap is the longest stretch the UI
// thread was held; the first rows shown and all rows in are timed from the
// handover. The UI thread's CPU for the whole reply (a round without the
// probe) is compared with the plain pass over the same records, and with
// the same work done in one stretch on the UI thread (as the pages once did).
// Usage: history_bench [sessions] [repeats] [devices] [events] [rounds]
#include "core/clock.h"
#include "devices/event_tile.h"
#include "devices/events_page.h"
#include "history/report_page.h"
#include "relay/message_reader.h"
#include "relay/relay_client.h"
#include "relay/records.h"
#include "relay/wire_json.h"
#include "history/report_aggregate.h"
#include "history/session_history.h"
#include "history/sessions_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

std::vector<SessionRecord> makeSessions(int n)
{
    QRandomGenerator rng(42);
    const QDateTime newest(QDate(2025, 3, 31), QTime(18, 0));
    std::vector<SessionRecord> out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        SessionRecord s;
        s.id = QString::number(i);
        const int device = int(rng.bounded(400));
        s.deviceId = QStringLiteral("dev-%1").arg(device);
        s.deviceName = QStringLiteral("RACUNAR-%1").arg(device);
        s.client = device % 9 == 0 ? QString() : QStringLiteral("Klijent %1").arg(device % 40);
        s.technician = QStringLiteral("tehnicar%1").arg(rng.bounded(12));
        // Newest first, about one session every 4 minutes.
        s.start = newest.addSecs(-qint64(i) * 240 - qint64(rng.bounded(200)));
        s.durationSec = qint64(rng.bounded(7200));
        s.end = s.start.addSecs(s.durationSec);
        out.push_back(std::move(s));
    }
    return out;
}

double medianMs(int repeats, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Notes how long the UI thread's event loop went without running: a 1 ms
// timer that fires whenever the loop gets to it.
class LoopProbe {
public:
    LoopProbe()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _worst = std::max(_worst, now - _last);
            _last = now;
            const double cpu = threadCpuMs();
            _worstCpu = std::max(_worstCpu, cpu - _lastCpu);
            _lastCpu = cpu;
        });
    }
    void start()
    {
        _clock.start();
        _last = 0;
        _worst = 0;
        _lastCpu = threadCpuMs();
        _worstCpu = 0;
        _timer.start();
    }
    // The longest gap, less the timer's own interval.
    double stop()
    {
        _timer.stop();
        const qint64 now = _clock.nsecsElapsed();
        _worst = std::max(_worst, now - _last);
        _worstCpu = std::max(_worstCpu, threadCpuMs() - _lastCpu);
        return std::max(0.0, double(_worst) / 1e6 - 1.0);
    }
    // The most UI-thread CPU spent between two turns (what the gap was
    // made of, without the time the thread waited for a core).
    double worstCpu() const { return _worstCpu; }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _worst = 0;
    double _lastCpu = 0;
    double _worstCpu = 0;
};

struct PathFigures {
    double worstMs = 0;   // longest stretch the UI thread was held (wall clock)
    double worstCpuMs = 0;  // most UI-thread CPU between two turns of its loop
    double firstMs = 0;   // handover to the first rows in the page's model
    double allMs = 0;     // handover to every row in
    double uiCpuMs = 0;   // UI thread CPU from the handover until all rows are in
    int rows = 0;
};

// A connection, authenticated with no socket, that knows `devices`.
std::unique_ptr<RelayClient> connection(ManualClock& clock, const Json& devices)
{
    auto relay = std::make_unique<RelayClient>(clock);
    relay->_onText(QByteArrayLiteral("{\"type\":\"authed\"}"));
    relay->_takeList(devices);
    return relay;
}

// One reply through the page `Page` (made anew): the reply handed over as
// the socket would, then the loop runs until the page has settled.
template <typename Page, typename RowsOf>
PathFigures throughPage(ManualClock& clock, const Json& devices, const QByteArray& reply, bool probe, RowsOf rowsOf)
{
    auto relay = connection(clock, devices);
    Page page;
    page.setRelay(relay.get());  // its request is the connection's first (reqId 1)
    QCoreApplication::processEvents();
    QAbstractItemModel* rows = rowsOf(page);
    PathFigures f;
    QElapsedTimer since;
    bool first = false;
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, &page, [&] {
        if (!first) {
            first = true;
            f.firstMs = double(since.nsecsElapsed()) / 1e6;
        }
    });
    QEventLoop loop;
    QObject::connect(&page, &Page::settledChanged, &loop, [&] {
        if (page.settled() && page.state() == LoadState::done)
            loop.quit();
    });
    LoopProbe loopProbe;
    if (probe)
        loopProbe.start();
    const double cpu0 = threadCpuMs();
    since.start();
    relay->_onText(reply);
    QTimer::singleShot(60000, &loop, [&] {
        std::fprintf(stderr, "no reply applied within 60 s\n");
        std::exit(1);
    });
    loop.exec();
    f.allMs = double(since.nsecsElapsed()) / 1e6;
    f.uiCpuMs = threadCpuMs() - cpu0;
    if (probe) {
        f.worstMs = loopProbe.stop();
        f.worstCpuMs = loopProbe.worstCpu();
    }
    f.rows = rows->rowCount();
    return f;
}

// Rounds of one path: the worst stall and the first / all rows times from
// rounds with the probe, the UI CPU from rounds without it (medians).
template <typename Page, typename RowsOf>
void reportPath(const char* what, int rounds, double plain, double oneStretch, ManualClock& clock,
                const Json& devices, const QByteArray& reply, RowsOf rowsOf)
{
    std::vector<double> worst, worstCpu, firstRows, all, cpu;
    int rows = 0;
    for (int r = 0; r < rounds; ++r) {
        const PathFigures probed = throughPage<Page>(clock, devices, reply, true, rowsOf);
        worst.push_back(probed.worstMs);
        worstCpu.push_back(probed.worstCpuMs);
        firstRows.push_back(probed.firstMs);
        all.push_back(probed.allMs);
        const PathFigures quiet = throughPage<Page>(clock, devices, reply, false, rowsOf);
        cpu.push_back(quiet.uiCpuMs);
        rows = quiet.rows;
    }
    std::sort(worst.begin(), worst.end());
    std::printf("  %s (%d rows, median of %d rounds):\n", what, rows, rounds);
    std::printf("    UI thread held at most        %8.2f ms  (wall clock, median; worst round %.2f ms; goal 16 ms)\n",
                median(worst), worst.back());
    std::printf("    its longest stretch of work   %8.2f ms  (UI CPU between two turns, median; worst round %.2f ms)\n",
                median(worstCpu), *std::max_element(worstCpu.begin(), worstCpu.end()));
    std::printf("      round by round:");
    for (double ms : worstCpu)
        std::printf(" %.2f", ms);
    std::printf(" ms\n");
    std::printf("    UI thread CPU, whole reply    %8.2f ms  %6.2fx the plain pass (goal 5x)\n", median(cpu),
                median(cpu) / plain);
    std::printf("      the same work in one stretch on the UI thread: %8.2f ms  %6.2fx\n", oneStretch,
                oneStretch / plain);
    std::printf("    first rows in the model       %8.2f ms  after the handover\n", median(firstRows));
    std::printf("    all rows in                   %8.2f ms  after the handover\n", median(all));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 15;
    const auto sessions = makeSessions(n);

    volatile qint64 sink = 0;
    // Baseline: one pass reading the fields every page reads.
    const double plain = medianMs(repeats, [&] {
        qint64 total = 0;
        for (const auto& s : sessions)
            total += s.durationSec + s.start.date().day() + s.client.size() + s.deviceName.size();
        sink = total;
    });
    const double report = medianMs(repeats, [&] {
        ReportData r;
        aggregateReport(sessions, r);
        sink = r.totalSec;
    });
    const double sessionsPage = medianMs(repeats, [&] {
        const auto clients = sessionClientChoices(sessions);
        const auto technicians = sessionTechnicianChoices(sessions);
        const auto shown = filterSessions(sessions, {});
        const auto totals = sessionTotals(shown);
        const auto days = groupByDay(shown);
        sink = totals.totalSec + qint64(days.size()) + clients.size() + technicians.size();
    });

    std::printf("sessions: %d, repeats: %d (median)\n", n, repeats);
    std::printf("plain pass (baseline): %8.2f ms  1.00x\n", plain);
    std::printf("report aggregation:    %8.2f ms  %5.2fx\n", report, report / plain);
    std::printf("sessions page:         %8.2f ms  %5.2fx\n", sessionsPage, sessionsPage / plain);

    // ---- the reply path ----
    const int deviceCount = argc > 3 ? std::atoi(argv[3]) : 10000;
    DeviceTable table;
    for (int i = 0; i < deviceCount; ++i) {
        Device d;
        d.id = QStringLiteral("ag-%1").arg(100000 + i);
        d.name = QStringLiteral("RACUNAR-%1").arg(i);
        d.client = QStringLiteral("Klijent %1").arg(i % 40);
        table.byId.insert(d.id, table.devices.size());
        table.devices.push_back(std::move(d));
    }
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        const SessionRecord& s = sessions[std::size_t(i)];
        list.push_back(Json{{"id", s.id.toStdString()},
                            {"deviceId", QStringLiteral("ag-%1").arg(100000 + (i * 7919) % deviceCount).toStdString()},
                            {"technician", s.technician.toStdString()},
                            {"start", s.start.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                            {"end", s.end->toUTC().toString(Qt::ISODateWithMs).toStdString()},
                            {"durationSec", s.durationSec}});
    }
    const QByteArray text = wire::encodeBytes(Json{{"type", "sessions"}, {"reqId", 1}, {"sessions", list}});
    std::optional<Json> reply;
    const double parse = medianMs(std::max(1, repeats / 5), [&] { reply = wire::decodeObject(text); });
    const Json& records = (*reply)["sessions"];
    std::vector<SessionRecord> joined;
    const double readJoin = medianMs(std::max(1, repeats / 5), [&] {
        joined.clear();
        joined.reserve(records.size());
        for (const Json& e : records)
            joined.push_back(SessionRecord::fromJson(e)->withDevice(
                table.find(QString::fromStdString(e["deviceId"].get<std::string>()))));
    });
    // The scan per record, on a slice, scaled to the whole reply.
    const int slice = std::min(n, 2000);
    const double scanSlice = medianMs(3, [&] {
        qint64 found = 0;
        for (int i = 0; i < slice; ++i) {
            const auto record = SessionRecord::fromJson(records[std::size_t(i)]);
            const auto it = std::find_if(table.devices.begin(), table.devices.end(),
                                         [&](const Device& d) { return d.id == record->deviceId; });
            found += it != table.devices.end();
        }
        sink = found;
    });
    const double scanJoin = scanSlice * double(n) / double(slice);

    // The UI thread once the records are in: the sessions page's figures and rows.
    SessionDayRows rows;
    auto showAll = [&] {
        const auto clients = sessionClientChoices(joined);
        const auto technicians = sessionTechnicianChoices(joined);
        const auto shown = filterSessions(joined, {});
        const auto totals = sessionTotals(shown);
        rows.show(groupByDay(shown));
        sink = totals.totalSec + clients.size() + technicians.size();
    };
    std::vector<double> firstShow, reloadShow;
    for (int r = 0; r < std::max(1, repeats / 5); ++r) {
        rows.show({});
        firstShow.push_back(medianMs(1, showAll));
        reloadShow.push_back(medianMs(1, showAll));
    }
    std::sort(firstShow.begin(), firstShow.end());
    std::sort(reloadShow.begin(), reloadShow.end());
    const double first = firstShow[firstShow.size() / 2];
    const double again = reloadShow[reloadShow.size() / 2];

    std::printf("\nreply of %d sessions (%.1f MB), %d devices listed (median of %d):\n", n,
                double(text.size()) / 1e6, deviceCount, std::max(1, repeats / 5));
    std::printf("  reading thread: JSON parsed     %8.2f ms  %6.2fx\n", parse, parse / plain);
    std::printf("  reading thread: read + join     %8.2f ms  %6.2fx (device index)\n", readJoin, readJoin / plain);
    std::printf("  before: join by list scan      ~%8.0f ms  %6.0fx (from %d records, scaled)\n", scanJoin,
                scanJoin / plain, slice);
    std::printf("  UI thread: page filled          %8.2f ms  %6.2fx (one stretch)\n", first, first / plain);
    std::printf("  UI thread: same rows again      %8.2f ms  %6.2fx (a reload, rows in place)\n", again,
                again / plain);

    // ---- through the real page models ----
    const int eventCount = argc > 4 ? std::atoi(argv[4]) : 20000;
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 5;
    Json agents = Json::array();
    for (const Device& d : table.devices)
        agents.push_back(Json{{"id", d.id.toStdString()}, {"name", d.name.toStdString()},
                              {"client", d.client.toStdString()}, {"online", false}});
    const Json devicesJson{{"type", "list"}, {"agents", agents}};
    // What the socket hands over: the text of the frame, as it came.
    const QByteArray sessionsReply = text;
    ManualClock clock(QDateTime(QDate(2025, 3, 31), QTime(19, 0)));

    // The same work as the sessions page once did it, in one stretch.
    SessionDayRows stretchRows;
    const double sessionsStretch = medianMs(std::max(1, repeats / 5), [&] {
        stretchRows.show({});
        const auto clients = sessionClientChoices(joined);
        const auto technicians = sessionTechnicianChoices(joined);
        const auto shown = filterSessions(joined, {});
        const auto totals = sessionTotals(shown);
        stretchRows.show(groupByDay(shown));
        sink = totals.totalSec + clients.size() + technicians.size();
    });
    const double reportStretch = medianMs(std::max(1, repeats / 5), [&] {
        ReportData r;
        aggregateReport(joined, r);
        sink = r.totalSec;
    });

    std::printf("\nthrough the page models: a reply handed over to a connection that knows %d devices\n",
                deviceCount);
    // The probe on a loop with nothing to do, for as long as a reply takes:
    // the gaps a busy machine alone makes (the thread waiting for a core).
    {
        std::vector<double> idle;
        for (int r = 0; r < rounds; ++r) {
            LoopProbe loopProbe;
            loopProbe.start();
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
            idle.push_back(loopProbe.stop());
        }
        std::printf("  idle loop, the same probe (1 s): held at most %8.2f ms (wall clock, median of %d)\n",
                    median(idle), rounds);
    }
    reportPath<SessionsPageModel>("sessions page", rounds, plain, sessionsStretch, clock,
                                  devicesJson, sessionsReply, [](SessionsPageModel& p) { return p.rows(); });
    reportPath<ReportPageModel>("report page", rounds, plain, reportStretch, clock, devicesJson, sessionsReply,
                                [](ReportPageModel& p) { return p.clients(); });

    // The events page: `eventCount` events, newest first, with their plain pass.
    Json events = Json::array();
    std::vector<RelayEvent> eventRecords;
    const QDateTime newestEvent(QDate(2025, 3, 31), QTime(18, 0));
    static const char* const kinds[] = {"online", "offline", "session-start", "session-end"};
    for (int i = 0; i < eventCount; ++i) {
        const QDateTime ts = newestEvent.addSecs(-qint64(i) * 30);
        Json e{{"ts", ts.toUTC().toString(Qt::ISODateWithMs).toStdString()},
               {"type", kinds[i % 4]},
               {"deviceId", QStringLiteral("ag-%1").arg(100000 + (i * 7919) % deviceCount).toStdString()}};
        if (i % 4 >= 2)
            e["technician"] = "tehnicar" + std::to_string(i % 12);
        if (i % 4 == 3)
            e["durationSec"] = (i * 37) % 7200;
        eventRecords.push_back(*RelayEvent::fromJson(e));
        events.push_back(std::move(e));
    }
    const double eventsPlain = medianMs(repeats, [&] {
        qint64 total = 0;
        for (const auto& e : eventRecords)
            total += e.ts.date().day() + e.type.size() + e.deviceId.size() + e.durationSec.value_or(0);
        sink = total;
    });
    KeyedRows stretchEvents;
    const double eventsStretch = medianMs(std::max(1, repeats / 5), [&] {
        stretchEvents.replace({});
        const TitleOf titleOf = [&](const QString& id) {
            const Device* d = table.find(id);
            return d ? d->title() : id;
        };
        const auto choices = eventDeviceChoices(eventRecords, titleOf);
        std::vector<KeyedRows::Row> rows;
        for (const RelayEvent* e : filterEvents(eventRecords, EventKind::all, std::nullopt, titleOf))
            rows.push_back({eventKey(*e), eventTileMap(*e, titleOf(e->deviceId))});
        stretchEvents.replace(std::move(rows));
        sink = choices.size();
    });
    const QByteArray eventsReply = wire::encodeBytes(Json{{"type", "events"}, {"reqId", 1}, {"events", events}});
    std::printf("  events plain pass (baseline): %8.2f ms over %d events\n", eventsPlain, eventCount);
    reportPath<EventsPageModel>("events page", rounds, eventsPlain, eventsStretch, clock, devicesJson, eventsReply,
                                [](EventsPageModel& p) { return p.rows(); });
    return 0;
}
