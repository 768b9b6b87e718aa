/*
 * Sums sessions in one pass into maps keyed by name, then derives the sorted views and bar shares
 * from the finished totals. The views hold pointers into those maps, so all adding has to be over
 * before they are built.
 */
#include "history/report_aggregate.h"

#include "core/format.h"

#include <QTextBoundaryFinder>

#include <algorithm>

void Agg::add(const SessionRecord& session, bool nested)
{
    ++count;
    totalSec = addSaturated(totalSec, session.durationSec);
    if (!last || session.start > *last)
        last = session.start;
    // The inner call leaves `nested` false, so grouping stops one level down.
    if (nested)
        devices[session.deviceName].add(session);
}

namespace {

template <typename Out>
std::vector<Out> byTotalDescending(const std::map<QString, Agg>& groups)
{
    std::vector<Out> ordered;
    ordered.reserve(groups.size());
    // Bound by reference so that &agg is the address of the map's own element; a copy's address
    // would dangle after the loop.
    for (const auto& [name, agg] : groups)
        ordered.push_back(Out{name, &agg});
    std::sort(ordered.begin(), ordered.end(),
              [](const Out& a, const Out& b) { return a.agg->totalSec > b.agg->totalSec; });
    return ordered;
}

}  // namespace

void aggregateReport(const std::vector<SessionRecord>& sessions, ReportData& out)
{
    // Drops the sums of an earlier call, which would otherwise be added to again.
    out = ReportData{};
    for (const auto& s : sessions) {
        out.byClient[s.clientOrDefault()].add(s, true);
        out.byTechnician[s.technician].add(s);
        out.totalSec = addSaturated(out.totalSec, s.durationSec);
    }
    out.sessionCount = int(sessions.size());

    std::vector<NamedAgg> clients = byTotalDescending<NamedAgg>(out.byClient);
    // The largest client fills the bar; never divide by less than one second.
    const qint64 reference = clients.empty() ? 1 : std::max<qint64>(1, clients.front().agg->totalSec);
    // Totals of 7200 and 1800 seconds give shares 1.0 and 0.25; when every total is 0, the
    // reference is 1 and the shares are 0.
    for (const auto& c : clients)
        out.clients.push_back(ClientGroup{c.name, c.agg,
                                          std::clamp(double(c.agg->totalSec) / double(reference), 0.0, 1.0),
                                          byTotalDescending<NamedAgg>(c.agg->devices)});
    out.technicians = byTotalDescending<NamedAgg>(out.byTechnician);
}

QString avatarLetter(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // Cutting at a grapheme boundary keeps a letter together with its combining marks or surrogate
    // pair.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}
