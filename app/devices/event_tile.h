#pragma once
// Texts and look of one availability or session event on the time line
// (events page, device detail page).

#include "relay/records.h"

#include <QString>
#include <QVariantMap>

struct EventTileTexts {
    QString icon;   // Material icon name
    QString color;  // status colour role: "green", "grey", "amber", "primary", "outline"
    QString text;
    QString time;   // fmtDateTime(ts)
};

EventTileTexts eventTileTexts(const RelayEvent& event);

// As a map for QML delegates (keys: icon, color, text, time, heading); an
// empty heading means none.
QVariantMap eventTileMap(const RelayEvent& event, const QString& heading);
// What tells one event from another in a list (events carry no id): time,
// kind and device.
QString eventKey(const RelayEvent& event);
