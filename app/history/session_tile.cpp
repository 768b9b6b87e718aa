/*
 * Builds the texts of one session for a list item. sessionTileTexts takes the time range from
 * sessionTimeRange and places it by showDevice, and sessionTileMap repacks the result under the
 * key names that QML reads.
 */
#include "history/session_tile.h"

#include "core/format.h"

#include <QStringList>

#include <chrono>

QString sessionTimeRange(const SessionRecord& session)
{
    const QString from = fmtDateTime(session.start) + QStringLiteral(" → ");
    if (!session.end)
        return from + QStringLiteral("u toku");
    // A session ending on the same local day shows the end time alone; on
    // any other day (also the same day number of another month) its date too.
    if (session.end->toLocalTime().date() == session.start.toLocalTime().date())
        return from + fmtTime(*session.end);
    return from + fmtDateTime(*session.end);
}

SessionTileTexts sessionTileTexts(const SessionRecord& session, bool showDevice)
{
    SessionTileTexts t;
    t.active = session.active;
    t.timeRange = sessionTimeRange(session);
    // The range appears in one line only: with the device shown it opens the subtitle, otherwise
    // it is the title itself.
    t.title = showDevice ? session.deviceName + QStringLiteral(" · ") + session.clientOrDefault() : t.timeRange;

    QStringList parts;
    if (showDevice)
        parts << t.timeRange;
    parts << QStringLiteral("tehničar: ") + session.technician;
    // A running session gets no reason, even if one is set.
    if (!session.active && session.endReason)
        parts << endReasonLabel(session.endReason);
    t.subtitle = parts.join(QStringLiteral(" · "));

    t.duration = fmtDuration(std::chrono::seconds(session.durationSec));
    // The pill repeats the duration, so it is filled after it and stays empty for a finished
    // session.
    if (session.active)
        t.pill = QStringLiteral("u toku · ") + t.duration;
    return t;
}

QVariantMap sessionTileMap(const SessionRecord& session, bool showDevice)
{
    const SessionTileTexts t = sessionTileTexts(session, showDevice);
    return {{QStringLiteral("timeRange"), t.timeRange}, {QStringLiteral("title"), t.title},
            {QStringLiteral("subtitle"), t.subtitle},   {QStringLiteral("duration"), t.duration},
            {QStringLiteral("pill"), t.pill},           {QStringLiteral("active"), t.active}};
}
