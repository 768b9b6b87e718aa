/*
 * Writes dates, durations, sizes and fixed-decimal numbers using integer arithmetic throughout, so
 * no floating-point error reaches the text. Times are converted to local time before their fields
 * are read. Hours and scaled byte sizes go through fmtFixed, which does the rounding, while the
 * compact durations and the clock form cut off the remainder.
 */
#include "core/format.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kPow10[] = {1, 10, 100, 1000, 10000};

// Local calendar fields of t, whatever zone or offset it was made with.
QDateTime local(const QDateTime& t) { return t.toLocalTime(); }

}  // namespace

QString two(qint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

QString fmtTime(const QDateTime& t)
{
    if (!t.isValid())
        return QString();
    const QTime time = local(t).time();
    return two(time.hour()) + u':' + two(time.minute());
}

QString fmtDate(const QDate& d)
{
    if (!d.isValid())
        return QString();
    return two(d.day()) + u'.' + two(d.month()) + u'.' + QString::number(d.year()) + u'.';
}

QString fmtDate(const QDateTime& t)
{
    if (!t.isValid())
        return QString();
    return fmtDate(local(t).date());
}

QString fmtDateTime(const QDateTime& t)
{
    // Without this check an invalid time would come out as a single space.
    if (!t.isValid())
        return QString();
    return fmtDate(t) + u' ' + fmtTime(t);
}

QString fmtDuration(Millis d)
{
    const qint64 ms = std::max<qint64>(d.count(), 0);
    const qint64 s = ms / 1000;
    const qint64 m = s / 60;
    const qint64 h = m / 60;
    // Only the two largest units are written: 90 000 s is 25 h and gives "1 d 1 h", and any
    // minutes are dropped.
    if (h >= 24)
        return QStringLiteral("%1 d %2 h").arg(h / 24).arg(h % 24);
    if (h >= 1) {
        if (m % 60 == 0)
            return QStringLiteral("%1 h").arg(h);
        return QStringLiteral("%1 h %2 min").arg(h).arg(m % 60);
    }
    if (m >= 1)
        return QStringLiteral("%1 min").arg(m);
    return QStringLiteral("%1 s").arg(s);
}

QString fmtAgo(const QDateTime& t, const QDateTime& now)
{
    const qint64 d = t.msecsTo(now);
    constexpr qint64 minute = 60'000, hour = 60 * minute, day = 24 * hour;
    // A time later than `now` gives a negative difference and also ends here.
    if (d < minute)
        return QStringLiteral("upravo");
    // Tested before the calendar day, so 23:50 seen at 00:10 reads "pre 20 min" and not as
    // yesterday.
    if (d < hour)
        return QStringLiteral("pre %1 min").arg(d / minute);
    // startOfDay: the first instant of the date, also where 00:00 does not exist.
    const QDateTime midnight = local(now).date().startOfDay();
    if (t > midnight)
        return QStringLiteral("pre %1 h").arg(d / hour);
    if (t > midnight.addSecs(-86'400))
        return QStringLiteral("juče u ") + fmtTime(t);
    const qint64 days = d / day;
    if (days >= 7)
        return fmtDate(t);
    return QStringLiteral("pre %1 dana").arg(days);
}

Millis saturatedMillis(std::chrono::seconds s)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max() / 1000;
    // Clamped before the multiplication, which could otherwise overflow.
    return Millis(std::clamp<qint64>(s.count(), -most, most) * 1000);
}

qint64 addSaturated(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// Scales the quotient and the remainder separately, then rounds on what is left. For -1/8 with two
// decimals, the remainder 1 becomes 100, and 100 / 8 is 12 with 4 left; twice 4 reaches 8, so it
// rounds up to 13 and gives "-0,13".
QString fmtFixed(qint64 num, qint64 den, int decimals)
{
    // Keeps the index within kPow10.
    decimals = std::clamp(decimals, 0, 4);
    const qint64 scale = kPow10[decimals];
    const bool negative = num < 0;
    // Work on the magnitude, split so that nothing overflows for large counts.
    const quint64 mag = negative ? quint64(0) - quint64(num) : quint64(num);
    const quint64 q = mag / quint64(den);
    const quint64 r = mag % quint64(den);
    const quint64 fracScaled = r * quint64(scale);
    quint64 scaled = q * quint64(scale) + fracScaled / quint64(den);
    if (2 * (fracScaled % quint64(den)) >= quint64(den))
        ++scaled;  // half (or more) away from zero
    QString text = QString::number(scaled / quint64(scale));
    if (decimals > 0)
        text += u',' + QString::number(scaled % quint64(scale)).rightJustified(decimals, u'0');
    // A negative value that rounds to zero is written without the sign.
    if (negative && scaled != 0)
        text.prepend(u'-');
    return text;
}

QString fmtHours(Millis d)
{
    const qint64 seconds = d.count() / 1000;  // whole seconds, truncated
    return fmtFixed(seconds, 3600, 2) + QStringLiteral(" h");
}

QString fmtBytes(qint64 n)
{
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    int i = 0;
    qint64 divisor = 1;
    // v = n / 1024^i stays >= 1024 exactly when n >= 1024^(i+1).
    while (n / divisor >= 1024 && i < 4) {
        divisor *= 1024;
        ++i;
    }
    if (i == 0)
        return QString::number(n) + u' ' + QLatin1StringView(units[0]);
    // Chosen from the whole part before rounding: 10 239 bytes has whole part 9, so it keeps two
    // decimals and gives "10,00 KB".
    const int decimals = n / divisor < 10 ? 2 : 1;
    return fmtFixed(n, divisor, decimals) + u' ' + QLatin1StringView(units[i]);
}

QString fmtClock(Millis d)
{
    const qint64 s = std::max<qint64>(d.count(), 0) / 1000;
    return two(s / 3600) + u':' + two(s / 60 % 60) + u':' + two(s % 60);
}
