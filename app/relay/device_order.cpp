#include "relay/device_order.h"

#include <algorithm>
#include <iterator>

namespace {

const QChar kGroupMark(0x01);

}  // namespace

std::shared_ptr<const DeviceGroupKey> deviceGroup(DeviceGroups& groups, const Device& d)
{
    const QString& name = d.client.isEmpty() ? kNoClient : d.client;
    auto it = groups.find(name);
    if (it == groups.end()) {
        auto g = std::make_shared<DeviceGroupKey>();
        g->name = name;
        g->lower = name.toLower();
        g->key = kGroupMark + name;
        g->none = name == kNoClient;
        it = groups.insert(name, std::move(g));
    }
    return *it;
}

void pruneDeviceGroups(DeviceGroups& groups, std::size_t devices)
{
    if (groups.size() <= 2 * qsizetype(devices) + 64)
        return;
    // Only the owner of `groups` hands out its keys, so a key held by the
    // table alone stays unused.
    for (auto it = groups.begin(); it != groups.end();)
        it = it->use_count() == 1 ? groups.erase(it) : std::next(it);
}

DeviceFacts::DeviceFacts(const Device& d, std::shared_ptr<const DeviceGroupKey> g)
    : device(d), group(std::move(g)), titleLower(d.title().toLower())
{
    // The fields the search looks in, each on its own line so that a query
    // never matches across two of them.
    const QString fields[] = {d.title(), d.name, d.client, d.note, d.id, d.machine.value_or(QString()),
                              d.ip.value_or(QString())};
    qsizetype size = 0;
    for (const QString& f : fields)
        size += f.size() + 1;
    searchText.reserve(size);
    for (const QString& f : fields) {
        searchText += f.toLower();
        searchText += u'\n';
    }
}

bool DeviceFacts::matchesSearch(const QString& query) const
{
    if (query.isEmpty())
        return true;
    // A query holding a line break (pasted) could span two fields: check each.
    if (query.contains(u'\n')) {
        const Device& d = device;
        const QString fields[] = {d.title(), d.name, d.client, d.note, d.id, d.machine.value_or(QString()),
                                  d.ip.value_or(QString())};
        return std::any_of(std::begin(fields), std::end(fields),
                           [&](const QString& f) { return f.toLower().contains(query); });
    }
    return searchText.contains(query);
}

int compareDeviceGroups(const DeviceGroupKey& a, const DeviceGroupKey& b)
{
    if (&a == &b)
        return 0;
    if (a.none != b.none)
        return a.none ? 1 : -1;
    if (const int c = a.lower.compare(b.lower); c != 0)
        return c;
    return a.name.compare(b.name);
}

// Within a group: online first, then by title ignoring case; the id breaks
// ties so that equal titles keep their places between updates.
int compareDevicesInGroup(const DeviceFacts& a, const DeviceFacts& b)
{
    if (a.device.online != b.device.online)
        return a.device.online ? -1 : 1;
    if (const int c = a.titleLower.compare(b.titleLower); c != 0)
        return c;
    return a.device.id.compare(b.device.id);
}

bool deviceSortsBefore(const DeviceFacts& a, const DeviceFacts& b)
{
    if (const int c = compareDeviceGroups(*a.group, *b.group); c != 0)
        return c < 0;
    return compareDevicesInGroup(a, b) < 0;
}
