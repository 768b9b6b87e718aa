/*
 * Gives each reporting period its label and its time range, worked out from the local date of
 * `now`. A range without a second value has no upper limit.
 */
#include "core/period.h"

QString periodLabel(Period period)
{
    switch (period) {
    case Period::today: return QStringLiteral("Danas");
    case Period::yesterday: return QStringLiteral("Juče");
    case Period::week: return QStringLiteral("Poslednjih 7 dana");
    case Period::month: return QStringLiteral("Ovaj mesec");
    case Period::lastMonth: return QStringLiteral("Prošli mesec");
    case Period::all: return QStringLiteral("Sve");
    }
    return QString();
}

PeriodRange periodRange(Period period, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    // startOfDay: the first instant of the date, also where 00:00 does not exist.
    const QDateTime midnight = today.startOfDay();
    const QDate firstOfMonth(today.year(), today.month(), 1);
    const QDateTime first = firstOfMonth.startOfDay();
    switch (period) {
    case Period::today: return {midnight, std::nullopt};
    case Period::yesterday: return {midnight.addSecs(-86'400), midnight};
    // Today counts as one of the seven days: on 10 March the range starts on 4 March.
    case Period::week: return {midnight.addSecs(-518'400), std::nullopt};  // six days back
    case Period::month: return {first, std::nullopt};
    // Stepping back from the first of the month avoids short-month trouble and crosses the year:
    // any day in January gives 1 December to 1 January.
    case Period::lastMonth: return {firstOfMonth.addMonths(-1).startOfDay(), first};
    case Period::all: break;
    }
    return {};
}
