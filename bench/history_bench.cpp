// Session history at scale: 100,000 sessions aggregated for the report page
// and filtered, totalled and grouped by day for the sessions page, each
// reported as a ratio to one plain pass over the same records (the baseline,
// measured in the same run). Usage: history_bench [sessions] [repeats]
#include "relay/records.h"
#include "history/report_aggregate.h"
#include "history/session_history.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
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
    return 0;
}
