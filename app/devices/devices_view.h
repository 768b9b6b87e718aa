#pragma once
// What the devices page shows, computed from the device list, the connection
// state, the search text, the filter and the relay's "now". Pure functions so
// that every count, grouping and text is tested without a window.

#include "relay/records.h"
#include "core/relay_types.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <vector>

enum class DeviceFilter { all, online, offline };

enum class DeviceStatus { inSession, online, offline };

DeviceStatus deviceStatus(const Device& d);
QColor deviceStatusColor(DeviceStatus s);
// "U sesiji", "Online", "Offline".
QString deviceStatusLabel(DeviceStatus s);
// The tile's second line: session, online time, or when last seen.
QString deviceStatusText(const Device& d, const QDateTime& now);

// The devices that pass the filter and the trimmed, lower-cased query, in list order.
std::vector<const Device*> visibleDevices(const std::vector<Device>& devices, const QString& search,
                                          DeviceFilter filter);

struct DeviceGroup {
    QString client;  // "Bez klijenta" for devices without a client
    std::vector<const Device*> devices;  // online first, then by title ignoring case
    int onlineCount() const;
    // "x / y online"
    QString countText() const;
};
// Groups by exact client text, ordered by lower-cased name, "Bez klijenta" last.
std::vector<DeviceGroup> groupDevices(const std::vector<const Device*>& visible);

struct DevicesEmpty {
    QString icon;  // Material icon name
    QString title;
    QString subtitle;
};
// The empty state shown when nothing is visible.
DevicesEmpty devicesEmptyState(RelayState state, bool haveDevices);
