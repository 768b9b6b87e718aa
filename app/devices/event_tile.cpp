/*
 * Turns one relay event into the icon, colour role, sentence and time of its tile, choosing by the
 * event's type string. eventTileMap repackages those texts for QML and adds the caller's heading,
 * while eventKey builds the key by which a list recognises the event. Nothing is kept between
 * calls.
 */
#include "devices/event_tile.h"

#include "core/format.h"

#include <chrono>

namespace {

// The suffix brings its own leading space, so callers append it directly; without a reason it is
// empty and leaves no stray brackets.
QString reasonSuffix(const std::optional<QString>& reason)
{
    return reason ? QStringLiteral(" (") + endReasonLabel(reason) + QStringLiteral(")") : QString();
}

QString technicianOrUnknown(const RelayEvent& e) { return e.technician.value_or(QStringLiteral("?")); }

}  // namespace

EventTileTexts eventTileTexts(const RelayEvent& e)
{
    EventTileTexts t;
    t.time = fmtDateTime(e.ts);
    if (e.type == QLatin1String("online")) {
        t.icon = QStringLiteral("wifi");
        t.color = QStringLiteral("green");
        t.text = QStringLiteral("Došao online");
        if (e.ip)
            t.text += QStringLiteral(" (IP ") + *e.ip + QStringLiteral(")");
    } else if (e.type == QLatin1String("offline")) {
        t.icon = QStringLiteral("wifi_off");
        t.color = QStringLiteral("grey");
        t.text = QStringLiteral("Otišao offline");
        // An unknown online time drops the phrase altogether, whereas a session end below counts a
        // missing duration as 0 seconds.
        if (e.onlineSec)
            t.text += QStringLiteral(" — bio online ") + fmtDuration(std::chrono::seconds(*e.onlineSec));
        t.text += reasonSuffix(e.reason);
    } else if (e.type == QLatin1String("session-start")) {
        t.icon = QStringLiteral("login");
        t.color = QStringLiteral("amber");
        t.text = QStringLiteral("Sesija počela — ") + technicianOrUnknown(e);
    } else if (e.type == QLatin1String("session-end")) {
        t.icon = QStringLiteral("logout");
        t.color = QStringLiteral("primary");
        t.text = QStringLiteral("Sesija završena — ") + technicianOrUnknown(e) + QStringLiteral(", trajala ")
                 + fmtDuration(std::chrono::seconds(e.durationSec.value_or(0))) + reasonSuffix(e.reason);
    } else {
        // A type not handled above still gets a tile, with its raw type string as the text.
        t.icon = QStringLiteral("info");
        t.color = QStringLiteral("outline");
        t.text = e.type;
    }
    return t;
}

QVariantMap eventTileMap(const RelayEvent& event, const QString& heading)
{
    const EventTileTexts t = eventTileTexts(event);
    return {{QStringLiteral("icon"), t.icon}, {QStringLiteral("color"), t.color},
            {QStringLiteral("text"), t.text}, {QStringLiteral("time"), t.time},
            {QStringLiteral("heading"), heading}};
}

QString eventKey(const RelayEvent& event)
{
    // Two events of the same type and device within the same millisecond get equal keys. Changing
    // a part of the key changes the identity of rows already shown.
    return QString::number(event.ts.toMSecsSinceEpoch()) + u'|' + event.type + u'|' + event.deviceId;
}
