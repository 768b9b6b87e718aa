/*
 * Forwards calls from QML to the global formatting functions. The leading `::` is needed because
 * each method hides the global function of its name and would otherwise find itself.
 */
#include "core/format_qml.h"

#include "core/format.h"

#include <chrono>

using std::chrono::seconds;

QString Fmt::two(qint64 n) const { return ::two(n); }
QString Fmt::fmtTime(const QDateTime& t) const { return ::fmtTime(t); }
QString Fmt::fmtDate(const QDateTime& t) const { return ::fmtDate(t); }
QString Fmt::fmtDateTime(const QDateTime& t) const { return ::fmtDateTime(t); }
// Wrapping the count in `seconds` picks the overload that saturates when converting to
// milliseconds.
QString Fmt::fmtDuration(qint64 s) const { return ::fmtDuration(seconds(s)); }
QString Fmt::fmtAgo(const QDateTime& t, const QDateTime& now) const { return ::fmtAgo(t, now); }
QString Fmt::fmtHours(qint64 s) const { return ::fmtHours(seconds(s)); }
QString Fmt::fmtBytes(qint64 bytes) const { return ::fmtBytes(bytes); }
QString Fmt::fmtClock(qint64 s) const { return ::fmtClock(seconds(s)); }

// A number that matches no Period gives an empty label.
QString Fmt::periodLabel(int period) const { return ::periodLabel(Period(period)); }

QStringList Fmt::periodLabels() const
{
    QStringList labels;
    for (Period p : kAllPeriods)
        labels << ::periodLabel(p);
    return labels;
}
