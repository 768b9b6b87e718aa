#pragma once
// How the console writes dates, times, durations and sizes: day first,
// 24-hour clock, decimal comma. Pure functions that never fail; every page
// formats through them (QML through the Fmt singleton, format_qml.h).
//
// Rounding: wherever a value is written with a fixed number of decimals, it
// is rounded from its exact decimal value and an exact half goes away from
// zero (54 s is 0,015 h and is written "0,02 h").

#include "core/clock.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <chrono>

// n padded on the left with "0" to at least two characters ("05", "123").
QString two(qint64 n);

// "08:07" (local time; an invalid time gives "").
QString fmtTime(const QDateTime& t);
// "05.03.2024." (day.month.year. with the closing point; invalid gives "").
QString fmtDate(const QDateTime& t);
QString fmtDate(const QDate& d);
// "05.03.2024. 08:07"
QString fmtDateTime(const QDateTime& t);

// Compact duration: "59 s", "1 min", "1 h", "1 h 1 min", "1 d 0 h".
// A negative duration counts as zero.
QString fmtDuration(Millis d);

// How long before `now` the time t was: "upravo", "pre 5 min", "pre 3 h",
// "juče u 14:05", "pre 6 dana" or the date once a week has passed.
QString fmtAgo(const QDateTime& t, const QDateTime& now);

// Whole seconds of d as hours with two decimals: "1,50 h".
QString fmtHours(Millis d);

// A byte count in B, KB, MB, GB or TB (1024 steps): "1023 B", "1,50 KB",
// "10,0 KB", "1024,0 TB".
QString fmtBytes(qint64 n);

// "01:02:05"; hours are not wrapped at 24 ("100:00:00"). Negative gives zero.
QString fmtClock(Millis d);

// Whole seconds (a record's duration) as milliseconds, saturated at the
// longest Millis holds: a damaged record's 1e18 s prints as the longest
// duration the formatters can write, never as a wrapped, negative count.
Millis saturatedMillis(std::chrono::seconds s);
inline QString fmtDuration(std::chrono::seconds d) { return fmtDuration(saturatedMillis(d)); }
inline QString fmtHours(std::chrono::seconds d) { return fmtHours(saturatedMillis(d)); }
inline QString fmtClock(std::chrono::seconds d) { return fmtClock(saturatedMillis(d)); }
// a + b, held at the ends of qint64 instead of wrapping (totals of durations).
qint64 addSaturated(qint64 a, qint64 b);

// num / den written with `decimals` decimals and a decimal comma, exactly
// rounded (halves away from zero); den must be positive. Shared with the CSV
// export. fmtFixed(2700, 3600, 2) == "0,75".
QString fmtFixed(qint64 num, qint64 den, int decimals);
