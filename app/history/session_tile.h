#pragma once
// Texts of one session as a list item (sessions page, device detail page).

#include "relay/records.h"

#include <QString>
#include <QVariantMap>

struct SessionTileTexts {
    QString timeRange;  // "05.03.2024. 08:07 → 09:10", "… → u toku"
    QString title;      // first line
    QString subtitle;   // second line, parts joined by " · "
    QString duration;   // right side: fmtDuration of durationSec
    QString pill;       // right side of a running session: "u toku · " + duration; else empty
    bool active = false;
};

// Start, then the end as a time alone on the same day of the month and with
// its date otherwise; " → u toku" while the session runs.
QString sessionTimeRange(const SessionRecord& session);

SessionTileTexts sessionTileTexts(const SessionRecord& session, bool showDevice);

// The same as a map for QML delegates (keys: timeRange, title, subtitle,
// duration, pill, active).
QVariantMap sessionTileMap(const SessionRecord& session, bool showDevice);
