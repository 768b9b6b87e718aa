// Session history at scale: 100,000 sessions aggregated for the report page
// and filtered, totalled and grouped by day for the sessions page, each
// reported as a ratio to one plain pass over the same records (the baseline,
// measured in the same run). Then the path of a "sessions" reply as the
// console meets it, with 10,000 devices listed: the JSON parsed and the
// records read and joined to their devices (both on reading threads), the
// join by a scan of the device list as it once was (measured on a slice and
// scaled), and what is left on the UI thread: the page's figures and its rows
// model filled, and filled again with the same rows (a reload).
// Usage: history_bench [sessions] [repeats] [devices]
#include "relay/message_reader.h"
#include "relay/records.h"
#include "relay/wire_json.h"
#include "history/report_aggregate.h"
#include "history/session_history.h"
#include "history/sessions_page.h"

#include <QCoreApplication>
#include <QRandomGenerator>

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
    return 0;
}
