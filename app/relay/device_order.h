#pragma once
// What the device list is ordered and searched by: facts made once per
// version of a device, and a list's order, made where the list is read (the
// reading thread), so that showing a whole new list sorts nothing and
// lower-cases nothing on the UI thread.
//
// The order: client groups ("Bez klijenta" last, then by name ignoring
// case), within a group online first, then by title ignoring case, then id.

#include "relay/records.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// A client group as the order reads it, one per exact client text.
struct DeviceGroupKey {
    QString name;   // the client, or "Bez klijenta"
    QString lower;  // for the order, which ignores case
    QString key;    // the header row's key: the name after a 0x01 character
    bool none = false;  // "Bez klijenta" goes last
};

// The groups met so far, by client text (shared from list to list).
using DeviceGroups = QHash<QString, std::shared_ptr<const DeviceGroupKey>>;
std::shared_ptr<const DeviceGroupKey> deviceGroup(DeviceGroups& groups, const Device& d);
// Forgets groups no device uses any more, once they far outnumber `devices`.
void pruneDeviceGroups(DeviceGroups& groups, std::size_t devices);

// One version of a device with what the order and the search read, made
// once per version: unchanged devices keep theirs from list to list.
struct DeviceFacts {
    Device device;
    std::shared_ptr<const DeviceGroupKey> group;
    // Lower-cased title, for the order within a group.
    QString titleLower;
    // The searched texts in lower case, one per line (see matchesSearch).
    QString searchText;

    DeviceFacts(const Device& d, std::shared_ptr<const DeviceGroupKey> group);
    // `query` is trimmed and lower-case already.
    bool matchesSearch(const QString& query) const;
};

// <0, 0, >0 as group `a` goes before, with or after `b`.
int compareDeviceGroups(const DeviceGroupKey& a, const DeviceGroupKey& b);
// The same for two devices of one group.
int compareDevicesInGroup(const DeviceFacts& a, const DeviceFacts& b);
// Whether `a` goes before `b` in the list (a total order for distinct ids).
bool deviceSortsBefore(const DeviceFacts& a, const DeviceFacts& b);

// A whole list's facts and order. Empty for a list read without it (tests
// that build tables directly): whoever shows it then makes its own.
struct DeviceOrder {
    std::vector<std::shared_ptr<const DeviceFacts>> facts;  // in the list's order
    std::vector<quint32> sorted;  // positions in `facts`, in the order above
    QString texts;                // the search texts in that order, one after the other
};
