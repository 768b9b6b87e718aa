/*
 * Turns a list of session records into filter values, matching records, sums, day groups and their
 * header texts. filterSessions hands out pointers into the caller's list, and sessionTotals and
 * groupByDay work on those pointers, so the list must stay alive and unchanged as long as their
 * results are used. Nothing is kept between calls.
 */
#include "history/session_history.h"

#include "core/format.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <set>

namespace {

// The set drops repeats and sorts in one go: keys b, a, b come back as a, b.
QStringList sortedDistinct(const std::vector<SessionRecord>& sessions, QString (*key)(const SessionRecord&))
{
    std::set<QString> seen;  // QString's operator< is plain UTF-16 code order
    for (const auto& s : sessions)
        seen.insert(key(s));
    return QStringList(seen.begin(), seen.end());
}

}  // namespace

QStringList sessionClientChoices(const std::vector<SessionRecord>& sessions)
{
    return sortedDistinct(sessions, [](const SessionRecord& s) { return s.clientOrDefault(); });
}

QStringList sessionTechnicianChoices(const std::vector<SessionRecord>& sessions)
{
    return sortedDistinct(sessions, [](const SessionRecord& s) { return s.technician; });
}

std::vector<const SessionRecord*> filterSessions(const std::vector<SessionRecord>& sessions,
                                                 const SessionFilters& filters)
{
    std::vector<const SessionRecord*> shown;
    shown.reserve(sessions.size());
    for (const auto& s : sessions) {
        if (filters.client && *filters.client != s.clientOrDefault())
            continue;
        if (filters.technician && *filters.technician != s.technician)
            continue;
        shown.push_back(&s);
    }
    return shown;
}

SessionTotals sessionTotals(const std::vector<const SessionRecord*>& shown)
{
    SessionTotals t;
    t.count = int(shown.size());
    for (const auto* s : shown)
        t.totalSec = addSaturated(t.totalSec, s->durationSec);
    if (t.count > 0) {
        // Rounded down, also for a negative total (durations are never negative on the wire).
        t.averageSec = t.totalSec / t.count;
        // Division truncates toward zero, so a negative total with a remainder needs one less: -7
        // over 2 gives -3, then -4.
        if (t.totalSec % t.count != 0 && t.totalSec < 0)
            --t.averageSec;
    }
    return t;
}

std::vector<SessionDay> groupByDay(const std::vector<const SessionRecord*>& shown)
{
    std::vector<SessionDay> days;
    // Holds positions rather than pointers, since push_back may move the days. A day that comes up
    // again later in the list joins its first group.
    QHash<QDate, std::size_t> indexOfDay;
    for (const auto* s : shown) {
        const QDate day = s->start.date();
        auto it = indexOfDay.constFind(day);
        std::size_t index;
        if (it == indexOfDay.cend()) {
            index = days.size();
            indexOfDay.insert(day, index);
            days.push_back(SessionDay{day, {}, 0});
        } else {
            index = *it;
        }
        days[index].sessions.push_back(s);
        days[index].totalSec = addSaturated(days[index].totalSec, s->durationSec);
    }
    return days;
}

QString dayHeaderTitle(const QDate& day)
{
    static const char* const names[] = {"ponedeljak", "utorak", "sreda", "četvrtak", "petak", "subota", "nedelja"};
    const int dow = day.dayOfWeek();  // 1 = Monday
    // dayOfWeek gives 0 for an invalid date; the range test then leaves the name empty instead of
    // reading before the array.
    const QString name = dow >= 1 && dow <= 7 ? QString::fromUtf8(names[dow - 1]) : QString();
    return name + QStringLiteral(", ") + fmtDate(day);
}

QString dayHeaderSummary(const SessionDay& day)
{
    return dayHeaderSummary(int(day.sessions.size()), day.totalSec);
}

QString dayHeaderSummary(int count, qint64 totalSec)
{
    return QString::number(count) + QStringLiteral(" · ") + fmtDuration(std::chrono::seconds(totalSec));
}
