#pragma once
// The reporting period a technician picks on the sessions and report pages,
// and the time bounds of the server request it stands for.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace PeriodNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(Period)

// Order matters: the period picker lists them in this order.
// QML reads lower-case values only through the enum's name:
// Period.Period.week (Qt reads Period.week only for capitalised values).
enum class Period { today, yesterday, week, month, lastMonth, all };
Q_ENUM_NS(Period)
}  // namespace PeriodNs

using Period = PeriodNs::Period;

inline constexpr std::array<Period, 6> kAllPeriods = {
    Period::today, Period::yesterday, Period::week, Period::month, Period::lastMonth, Period::all,
};

// "Danas", "Juče", "Poslednjih 7 dana", "Ovaj mesec", "Prošli mesec", "Sve".
QString periodLabel(Period period);

// Bounds of a period in local time; an absent bound is left out of the request.
struct PeriodRange {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    bool operator==(const PeriodRange&) const = default;
};

// Days are counted back from today's midnight in exact seconds (86 400 per
// day), not in calendar steps, so across a daylight-saving change "yesterday"
// starts at 23:00 or 01:00. Months start at the first day's 00:00.
PeriodRange periodRange(Period period, const QDateTime& now);
