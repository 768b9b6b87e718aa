#pragma once
// Records the relay server sends: devices, session history, availability log.
// Immutable values read from JSON by fromJson; a required key that is missing
// or any key of the wrong type fails the whole record (no partial records),
// except an optional time, which is then simply absent.

#include "relay/wire_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

// An ISO-8601 date or date-time ("2025-03-05", "2025-03-05T08:07:09.123Z",
// "+01:00" / "+0100" offsets) as local time; no zone means local time.
// Anything else (absent, not a string, empty, unreadable) gives nothing. A
// local time of the repeated autumn hour is its first occurrence.
std::optional<QDateTime> parseTime(const Json* value);
std::optional<QDateTime> parseTime(const QString& text);

// Local times of one list after another. Turning a time into local time
// asks the system's zone on every call (on Linux a look at /etc/localtime
// each time), most of the cost of reading a long list; an instant that the
// previous list held is taken from there instead. Everything is forgotten
// when the system's zone or its offset now changes.
class LocalTimeMemo {
public:
    // Before each list: keeps only what the previous list read.
    void beginList();
    // parseTime, remembered.
    std::optional<QDateTime> parse(const Json* value);

private:
    std::unordered_map<qint64, QDateTime> _current;
    std::unordered_map<qint64, QDateTime> _previous;
    QByteArray _zone;
    int _offsetNow = 0;
};

// Serbian label of a session's end reason; unknown codes are shown as they are.
QString endReasonLabel(const std::optional<QString>& code);

struct Device {
    QString id;
    QString name;
    QString displayName;
    QString client;
    QString note;
    bool online = true;
    std::optional<QDateTime> onlineSince;
    std::optional<QDateTime> lastSeen;
    std::optional<QDateTime> firstSeen;
    bool busy = false;
    std::optional<QDateTime> sessionStart;
    std::optional<QString> technician;
    std::optional<QString> version;
    std::optional<QString> os;
    std::optional<QString> user;
    std::optional<QString> machine;
    std::optional<QString> ip;

    bool operator==(const Device&) const = default;

    // displayName when non-empty, otherwise name.
    const QString& title() const { return displayName.isEmpty() ? name : displayName; }

    // Nothing when the object breaks the rules; `error` then says why.
    // `times` (optional) remembers local times from one list to the next.
    static std::optional<Device> fromJson(const Json& object, QString* error = nullptr,
                                          LocalTimeMemo* times = nullptr);
};

// What the devices page's header counts over a whole list.
struct DeviceListStats {
    int total = 0;
    int online = 0;
    int offline = 0;
    int inSession = 0;
    int clients = 0;  // distinct non-empty client texts, compared exactly
};
DeviceListStats deviceListStats(const std::vector<Device>& devices);

struct SessionRecord {
    QString id;
    QString deviceId;
    QString deviceName;
    QString client;
    QString technician;
    QDateTime start;
    std::optional<QDateTime> end;
    qint64 durationSec = 0;
    std::optional<QString> endReason;
    bool active = false;

    bool operator==(const SessionRecord&) const = default;

    qint64 durationMs() const { return durationSec * 1000; }
    // client, or "Bez klijenta" when empty.
    QString clientOrDefault() const;
    // A copy showing the device's current title, and its client when the
    // record has none; the record itself when no device is given.
    SessionRecord withDevice(const Device* device) const;

    static std::optional<SessionRecord> fromJson(const Json& object, QString* error = nullptr);
};

struct RelayEvent {
    QDateTime ts;
    QString type;
    QString deviceId;
    std::optional<QString> technician;
    std::optional<qint64> durationSec;
    std::optional<qint64> onlineSec;
    std::optional<QString> reason;
    std::optional<QString> ip;

    static std::optional<RelayEvent> fromJson(const Json& object, QString* error = nullptr);
};

inline const QString kNoClient = QStringLiteral("Bez klijenta");
