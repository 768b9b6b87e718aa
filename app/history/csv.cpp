#include "history/csv.h"

#include "core/format.h"

namespace {

// Wrapped in double quotes with inner quotes doubled; ";" and line breaks
// stay inside the quotes.
QString quoted(const QString& value)
{
    QString text = value;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString dateTime(const QDateTime& t) { return fmtDate(t) + u' ' + fmtTime(t); }

}  // namespace

QString sessionsCsv(const std::vector<SessionRecord>& sessions)
{
    QString csv = QStringLiteral(
        "Klijent;Uređaj;Tehničar;Početak;Kraj;Trajanje (min);Trajanje (h);Razlog završetka\n");
    for (const SessionRecord& s : sessions) {
        const QStringList fields = {
            quoted(s.client),  // as stored: an empty client stays empty here
            quoted(s.deviceName),
            quoted(s.technician),
            quoted(dateTime(s.start)),
            quoted(s.end ? dateTime(*s.end) : QStringLiteral("u toku")),
            fmtFixed(s.durationSec, 60, 1),
            fmtFixed(s.durationSec, 3600, 2),
            quoted(endReasonLabel(s.endReason)),
        };
        csv += fields.join(u';') + u'\n';
    }
    return csv;
}
