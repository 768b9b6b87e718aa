// The sessions page's numbers: filters, totals, billing hours, the average,
// the day grouping (also across midnight and daylight-saving changes, with
// times as the relay sends them), and the session tile's texts.
#include "core/clock.h"
#include "core/format.h"
#include "core/period.h"
#include "relay/wire_json.h"
#include "history/session_history.h"
#include "history/session_tile.h"

#include <QtTest>

#include <limits>

namespace {

// Local time, as QDateTime takes it without a zone, so dates and clock times in the expected texts
// can be read straight from the arguments.
QDateTime at(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// The id also gives the device its id and name, so session "a" is shown as "PC a". The end is
// derived from the duration; tests that need a running session or an extreme duration change the
// fields afterwards.
SessionRecord session(QString id, QDateTime start, qint64 seconds, QString client = {}, QString technician = {})
{
    SessionRecord s;
    s.id = id;
    s.deviceId = QStringLiteral("dev-") + id;
    s.deviceName = QStringLiteral("PC ") + id;
    s.client = std::move(client);
    s.technician = std::move(technician);
    s.start = start;
    s.end = start.addSecs(seconds);
    s.durationSec = seconds;
    return s;
}

}  // namespace

// The tests follow the path of the page: records go through filterSessions, and its result goes on
// to sessionTotals or groupByDay. The filter returns pointers to the records, not copies, so the
// vector passed in must stay alive and unchanged while the result or the day groups are in use.
// That is why the records are held in a named local variable throughout.
class SessionHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void totalsBillingAndFlooredAverage()
    {
        std::vector<SessionRecord> all{session("a", at(2025, 3, 5, 9, 0), 600),
                                       session("b", at(2025, 3, 5, 8, 0), 1200),
                                       session("c", at(2025, 3, 4, 8, 0), 1860)};
        // The sum is 600 + 1200 + 1860 = 3660 s. That is 1 h 1 min as a duration, 3660 / 3600 =
        // 1.0166 or 1,02 as billing hours, and 3660 / 3 = 1220 s on average.
        const auto t = sessionTotals(filterSessions(all, {}));
        QCOMPARE(t.count, 3);
        QCOMPARE(fmtDuration(std::chrono::seconds(t.totalSec)), QStringLiteral("1 h 1 min"));
        QCOMPARE(fmtHours(std::chrono::seconds(t.totalSec)), QStringLiteral("1,02 h"));
        QCOMPARE(t.averageSec, 1220);  // 20 min 20 s, shown in whole minutes
        QCOMPARE(fmtDuration(std::chrono::seconds(t.averageSec)), QStringLiteral("20 min"));
        // No sessions give an average of 0 instead of a division by zero.
        QCOMPARE(sessionTotals({}).averageSec, 0);
    }

    void filtersAndChoices()
    {
        std::vector<SessionRecord> all{session("a", at(2025, 3, 5, 9, 0), 60, "Beta", "marko"),
                                       session("b", at(2025, 3, 5, 8, 0), 60, "", "ana"),
                                       session("c", at(2025, 3, 4, 8, 0), 60, "Alfa", ""),
                                       session("d", at(2025, 3, 4, 7, 0), 60, "", "marko")};
        // Names are sorted and listed once, though two sessions have no client. The entry for
        // those comes last, outside the alphabetical order. Technicians have no such substitute
        // name: the empty one stays empty and sorts first.
        QCOMPARE(sessionClientChoices(all), (QStringList{"Alfa", "Beta", "Bez klijenta"}));
        QCOMPARE(sessionTechnicianChoices(all), (QStringList{"", "ana", "marko"}));

        // Reduces a filter result to its ids, so that a comparison checks both which sessions
        // matched and their order.
        auto ids = [](const std::vector<const SessionRecord*>& v) {
            QStringList out;
            for (auto* s : v)
                out << s->id;
            return out;
        };
        // nullopt leaves a field unrestricted. The client is matched by its shown name, so "Bez
        // klijenta" finds the sessions with an empty one.
        QCOMPARE(ids(filterSessions(all, {QStringLiteral("Bez klijenta"), std::nullopt})), (QStringList{"b", "d"}));
        // An empty string is a real filter value, distinct from nullopt: it finds the session
        // without a technician.
        QCOMPARE(ids(filterSessions(all, {std::nullopt, QString()})), (QStringList{"c"}));
        // Both conditions must hold: b and d have no client, b and d differ in technician, so d
        // remains.
        QCOMPARE(ids(filterSessions(all, {QStringLiteral("Bez klijenta"), QStringLiteral("marko")})),
                 (QStringList{"d"}));
        // A stale filter stays in force and simply matches nothing.
        QVERIFY(filterSessions(all, {QStringLiteral("Gama"), std::nullopt}).empty());
    }

    void daysInListOrderWithSerbianNames()
    {
        // The input is newest first, and the groups keep that order. Session b runs from 23:30 on
        // Sunday to 00:15 on Monday but counts wholly towards Sunday, so that day has 2700 + 60 =
        // 2760 s, or 46 min.
        std::vector<SessionRecord> all{session("a", at(2025, 3, 10, 9, 0), 600),   // Monday
                                       session("b", at(2025, 3, 9, 23, 30), 2700), // Sunday
                                       session("c", at(2025, 3, 9, 8, 0), 60)};
        const auto days = groupByDay(filterSessions(all, {}));
        QCOMPARE(days.size(), std::size_t(2));
        QCOMPARE(dayHeaderTitle(days[0].day), QStringLiteral("ponedeljak, 10.03.2025."));
        QCOMPARE(dayHeaderTitle(days[1].day), QStringLiteral("nedelja, 09.03.2025."));
        QCOMPARE(days[1].sessions.size(), std::size_t(2));
        QCOMPARE(days[1].sessions[0]->id, QStringLiteral("b"));
        QCOMPARE(dayHeaderSummary(days[1]), QStringLiteral("2 · 46 min"));
        QCOMPARE(dayHeaderTitle(QDate(2025, 3, 13)), QStringLiteral("četvrtak, 13.03.2025."));
    }

    // Sessions as the relay sends them (UTC) in Europe/Belgrade (the tests'
    // zone): each belongs to the local date of its start, on both sides of
    // the spring and the autumn change, also where the UTC date differs.
    void dayGroupsAcrossMidnightAndDaylightSaving_data()
    {
        // In 2025 the clocks change at 01:00 UTC on 30 March and on 26 October. Belgrade is one
        // hour ahead of UTC in winter and two in summer, so 22:30Z is 23:30 on 29 March but
        // already 00:30 of the next day on 30 March.
        QTest::addColumn<QString>("startUtc");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("dayTitle");
        QTest::addColumn<bool>("endShowsDate");
        QTest::newRow("Saturday 23:30 CET") << "2025-03-29T22:30:00.000Z" << qint64(600) << "subota, 29.03.2025." << false;
        // 22:50Z is 23:50 local time, and 30 minutes later it is 00:20 on Sunday: the group stays
        // with the start while the end shows its own date.
        QTest::newRow("over midnight into the change") << "2025-03-29T22:50:00.000Z" << qint64(1800)
                                                       << "subota, 29.03.2025." << true;
        QTest::newRow("Sunday 00:10 CET, UTC still Saturday") << "2025-03-29T23:10:00.000Z" << qint64(60)
                                                              << "nedelja, 30.03.2025." << false;
        QTest::newRow("Sunday 03:30 CEST, just after the change") << "2025-03-30T01:30:00.000Z" << qint64(60)
                                                                  << "nedelja, 30.03.2025." << false;
        QTest::newRow("Monday 00:30 CEST, UTC still Sunday") << "2025-03-30T22:30:00.000Z" << qint64(60)
                                                             << "ponedeljak, 31.03.2025." << false;
        QTest::newRow("Sunday 00:30 CEST, autumn") << "2025-10-25T22:30:00.000Z" << qint64(60)
                                                   << "nedelja, 26.10.2025." << false;
        // Local 02:30 occurs twice on this day. 01:30Z is the second time, after the change, and
        // both belong to the same date.
        QTest::newRow("Sunday 02:30 CET, the hour that repeats") << "2025-10-26T01:30:00.000Z" << qint64(60)
                                                                 << "nedelja, 26.10.2025." << false;
        QTest::newRow("Sunday 23:30 CET, over midnight") << "2025-10-26T22:30:00.000Z" << qint64(3600)
                                                         << "nedelja, 26.10.2025." << true;
        QTest::newRow("Monday 00:30 CET, UTC still Sunday") << "2025-10-26T23:30:00.000Z" << qint64(60)
                                                            << "ponedeljak, 27.10.2025." << false;
    }
    void dayGroupsAcrossMidnightAndDaylightSaving()
    {
        QFETCH(QString, startUtc);
        QFETCH(qint64, seconds);
        QFETCH(QString, dayTitle);
        QFETCH(bool, endShowsDate);
        // In another zone the expected dates below would be wrong, so a run with the wrong zone
        // stops here with a clear cause.
        QCOMPARE(QDateTime(QDate(2025, 3, 30), QTime(12, 0)).offsetFromUtc(), 7200);  // the zone has the change
        // The trailing Z makes this a UTC time, so the end computed from it is written in UTC as
        // well, in the form the wire uses.
        const QDateTime start = QDateTime::fromString(startUtc, Qt::ISODateWithMs);
        const Json wire{{"id", "s1"},
                        {"deviceId", "d1"},
                        {"technician", "ana"},
                        {"start", startUtc.toStdString()},
                        {"end", start.addSecs(seconds).toString(Qt::ISODateWithMs).toStdString()},
                        {"durationSec", seconds}};
        // The record is read from JSON and not built by the helper, because the step from UTC to
        // the local date is part of what is tested.
        const auto record = SessionRecord::fromJson(wire);
        QVERIFY(record);
        std::vector<SessionRecord> all{*record};
        const auto days = groupByDay(filterSessions(all, {}));
        QCOMPARE(days.size(), std::size_t(1));
        QCOMPARE(dayHeaderTitle(days[0].day), dayTitle);
        QCOMPARE(dayHeaderSummary(days[0]), QString(QStringLiteral("1 · ") + fmtDuration(std::chrono::seconds(seconds))));
        // The tile names the end's date when the session ends on another day.
        const QString end = sessionTimeRange(*record).section(QStringLiteral(" → "), 1);
        // Only the text after the arrow is searched, since the start's date is in the range in any
        // case.
        QCOMPARE(end.contains(fmtDate(record->end->date())), endShowsDate);

        // The clock seam: on that local day, "Danas" asks from its local midnight.
        ManualClock clock(record->start);
        // The clock stands at the session's own start, so today must be the day of its group. On
        // 30 March at 03:30 local midnight lies before the change, just two and a half hours back,
        // so it cannot be found by subtracting the time of day as elapsed hours.
        const PeriodRange today = periodRange(Period::today, clock.now());
        QVERIFY(today.from);
        QCOMPARE(today.from->date(), days[0].day);
        QCOMPARE(today.from->time(), QTime(0, 0));
        QVERIFY(*today.from <= record->start);
    }

    void tileTexts()
    {
        SessionRecord overnight = session("a", at(2025, 3, 9, 23, 30), 2700, "", "ana");
        overnight.endReason = QStringLiteral("viewer-ended");
        QCOMPARE(sessionTimeRange(overnight), QStringLiteral("09.03.2025. 23:30 → 10.03.2025. 00:15"));
        // With true the title names the device and client and the subtitle starts with the time
        // range. With false, used for sameDay below, the range moves up into the title and the
        // subtitle keeps the technician.
        const auto t = sessionTileTexts(overnight, true);
        QCOMPARE(t.title, QStringLiteral("PC a · Bez klijenta"));
        QCOMPARE(t.subtitle,
                 QStringLiteral("09.03.2025. 23:30 → 10.03.2025. 00:15 · tehničar: ana · završio tehničar"));
        QCOMPARE(t.duration, QStringLiteral("45 min"));
        // A session that has ended has no pill; its length is in the duration text.
        QVERIFY(t.pill.isEmpty());

        SessionRecord sameDay = session("b", at(2025, 3, 9, 8, 7), 3600, "Alfa", "marko");
        QCOMPARE(sessionTileTexts(sameDay, false).title, QStringLiteral("09.03.2025. 08:07 → 09:07"));
        QCOMPARE(sessionTileTexts(sameDay, false).subtitle, QStringLiteral("tehničar: marko"));

        SessionRecord running = session("c", at(2025, 3, 9, 8, 0), 125, "Alfa", "marko");
        // The helper sets an end, so it has to be taken away here, and the session marked active,
        // to get a running one.
        running.end.reset();
        running.active = true;
        running.endReason = QStringLiteral("viewer-ended");  // ignored while running
        const auto r = sessionTileTexts(running, true);
        QCOMPARE(r.timeRange, QStringLiteral("09.03.2025. 08:00 → u toku"));
        QCOMPARE(r.subtitle, QStringLiteral("09.03.2025. 08:00 → u toku · tehničar: marko"));
        // 125 s are cut to whole minutes, giving 2 min.
        QCOMPARE(r.pill, QStringLiteral("u toku · 2 min"));
    }

    // The end's date shows whenever the session ends on another day, also on
    // the same day number of another month or year.
    void tileShowsTheEndDateOnAnotherDay_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("range");
        QTest::newRow("same day") << at(2025, 3, 9, 8, 7) << qint64(3600) << u"09.03.2025. 08:07 → 09:07"_qs;
        QTest::newRow("next day") << at(2025, 3, 9, 23, 30) << qint64(2700)
                                  << u"09.03.2025. 23:30 → 10.03.2025. 00:15"_qs;
        QTest::newRow("next month, same day number")
            << at(2025, 2, 9, 10, 0) << qint64(28 * 86400) << u"09.02.2025. 10:00 → 09.03.2025. 10:00"_qs;
        QTest::newRow("next year, same day and month")
            << at(2024, 3, 9, 10, 0) << qint64(365 * 86400) << u"09.03.2024. 10:00 → 09.03.2025. 10:00"_qs;
    }
    void tileShowsTheEndDateOnAnotherDay()
    {
        QFETCH(QDateTime, start);
        QFETCH(qint64, seconds);
        QFETCH(QString, range);
        QCOMPARE(sessionTimeRange(session("a", start, seconds)), range);
    }

    // A duration far beyond any real one neither wraps into garbage on the
    // tile nor in the totals: it is held at the longest one written.
    void hugeDurationsSaturate()
    {
        // This is the longest time a signed 64-bit count of milliseconds can hold:
        // 9223372036854775 s are 106751991167 days and 25975 s, which is 7 whole hours.
        const QString longest = u"106751991167 d 7 h"_qs;
        // Built with zero seconds and changed afterwards, so the helper does not compute an end
        // from the huge value.
        SessionRecord huge = session("a", at(2025, 3, 9, 8, 0), 0);
        // The value fits in 64 bits as seconds but would overflow when multiplied by 1000.
        huge.durationSec = qint64(1'000'000'000'000'000'000);
        QCOMPARE(sessionTileTexts(huge, true).duration, longest);
        // At the other extreme, the most negative duration is shown as zero and not as a negative
        // time.
        QCOMPARE(fmtDuration(std::chrono::seconds(std::numeric_limits<qint64>::min())), u"0 s"_qs);

        SessionRecord huge2 = huge;
        huge2.id = QStringLiteral("b");
        huge2.durationSec = std::numeric_limits<qint64>::max();
        const std::vector<SessionRecord> all{huge, huge2, session("c", at(2025, 3, 9, 7, 0), 60)};
        const auto t = sessionTotals(filterSessions(all, {}));
        // Adding 10^18 to the largest value would wrap to a negative sum; the total stays at the
        // maximum instead. The positive average below confirms that it is taken from the held
        // total.
        QCOMPARE(t.totalSec, std::numeric_limits<qint64>::max());
        QCOMPARE(fmtDuration(std::chrono::seconds(t.totalSec)), longest);
        QVERIFY(t.averageSec > 0);
        const auto days = groupByDay(filterSessions(all, {}));
        QCOMPARE(days.size(), std::size_t(1));
        // The day group adds up its own total, so it needs the same limit as sessionTotals; the
        // summary still counts three sessions.
        QCOMPARE(days[0].totalSec, std::numeric_limits<qint64>::max());
        QCOMPARE(dayHeaderSummary(days[0]), u"3 · "_qs + longest);
    }
};

QTEST_GUILESS_MAIN(SessionHistoryTest)
#include "test_session_history.moc"
