/*
 * Turns a list of devices into the flat rows of a grouped list model: a header per client,
 * followed by that client's devices. Each update first refreshes a cache of per-device facts
 * (lower-cased title and search text), then filters, groups and sorts pointers into that cache,
 * and finally hands the new rows to replaceRows along with a key and an equality test. The rows
 * share ownership of the facts, so a row stays readable after the cache has moved on. Views read
 * the result through data(), which words the status texts against the clock stored by the last
 * update.
 */
#include "pages/device_rows.h"

#include <QVariantMap>

#include <algorithm>

namespace {

// Prefixed to a header's key so that a client whose name equals some device's id does not get the
// same key as that device.
const QChar kGroupMark(0x01);

QString groupName(const Device& d) { return d.client.isEmpty() ? kNoClient : d.client; }

}  // namespace

DeviceFacts::DeviceFacts(const Device& d) : device(d), titleLower(d.title().toLower())
{
    // The fields the search looks in, each on its own line so that a query
    // never matches across two of them.
    const QString fields[] = {d.title(), d.name, d.client, d.note, d.id, d.machine.value_or(QString()),
                              d.ip.value_or(QString())};
    qsizetype size = 0;
    // One extra character per field for its line break. Lower-casing can change a text's length,
    // so the sum is only a reservation hint.
    for (const QString& f : fields)
        size += f.size() + 1;
    searchText.reserve(size);
    for (const QString& f : fields) {
        searchText += f.toLower();
        searchText += u'\n';
    }
}

// Expects a query that is already lower-cased, as update() passes it; only the fields are
// lower-cased here. An empty query matches every device.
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

// Pointer equality settles the rows whose facts were reused; otherwise the devices are compared by
// value. A header never equals a device row, and two headers also compare their counts, so a
// device going online changes its header too.
bool DeviceRows::sameRow(const Row& a, const Row& b)
{
    if (a.device || b.device)
        return a.device == b.device || (a.device && b.device && a.device->device == b.device->device);
    return a.client == b.client && a.online == b.online && a.count == b.count;
}

// Brings _facts in line with `devices`, building new facts only for devices that are new or
// changed. Returns false only when content and order are both the same; a mere reordering returns
// true.
bool DeviceRows::_refreshFacts(const std::vector<Device>& devices)
{
    const std::size_t n = devices.size();
    // The usual push: the same devices in the same order, most of them unchanged.
    std::size_t prefix = 0;
    while (prefix < n && prefix < _facts.size() && _facts[prefix]->device == devices[prefix])
        ++prefix;
    // Both sizes matter: when the last of three devices is removed, prefix and n are both 2 but
    // _facts still holds 3.
    if (prefix == n && n == _facts.size())
        return false;

    // Indexes the old facts past the common prefix by id. Going from A, B, C to A, C, B with B
    // changed, the prefix is 1, C is reused from index 2 and B is built anew.
    QHash<QString, std::size_t> previous;
    previous.reserve(qsizetype(_facts.size() - prefix));
    for (std::size_t k = prefix; k < _facts.size(); ++k)
        previous.insert(_facts[k]->device.id, k);
    std::vector<std::shared_ptr<const DeviceFacts>> next;
    next.reserve(n);
    for (std::size_t j = 0; j < n; ++j) {
        if (j < prefix) {
            next.push_back(_facts[j]);
            continue;
        }
        const auto it = previous.constFind(devices[j].id);
        if (it != previous.cend() && _facts[*it]->device == devices[j])
            next.push_back(_facts[*it]);
        else
            next.push_back(std::make_shared<const DeviceFacts>(devices[j]));
    }
    _facts = std::move(next);
    return true;
}

// Rebuilds the rows, or only announces new time texts when nothing but the clock moved. The result
// tells whether the devices changed: a new search or filter alone rebuilds the rows and still
// returns false.
bool DeviceRows::update(const std::vector<Device>& devices, const QString& search, DeviceFilter filter,
                        const QDateTime& now)
{
    const QString query = search.trimmed().toLower();
    const bool devicesChanged = _refreshFacts(devices);
    // Must be compared before _now is overwritten on the next line.
    const bool timeMoved = now != _now;
    _now = now;
    // _built makes the first call go through the full path even if its input equals the initial
    // state.
    if (_built && !devicesChanged && query == _query && filter == _filter) {
        _lastEdits = {};
        if (timeMoved && !_rows.empty()) {
            rowsChanged(0, int(_rows.size()) - 1);  // durations and "seen ago" texts
            _lastEdits.changed = 1;
        }
        return false;
    }
    _built = true;
    _query = query;
    _filter = filter;

    // The visible devices and their groups.
    using FactsPtr = const std::shared_ptr<const DeviceFacts>*;
    // These point at elements of _facts, which therefore must not be modified until the new rows
    // are built.
    std::vector<FactsPtr> visible;
    visible.reserve(_facts.size());
    for (const auto& f : _facts) {
        const Device& d = f->device;
        if ((filter == DeviceFilter::online && !d.online) || (filter == DeviceFilter::offline && d.online))
            continue;
        if (f->matchesSearch(query))
            visible.push_back(&f);
    }
    // Counts devices only, not the group headers.
    _visibleCount = int(visible.size());

    // Groups by exact client text, ordered by the lower-cased name with
    // "Bez klijenta" last (exact text breaks ties, so the order is total).
    QHash<QString, int> groupOf;
    std::vector<QString> groups;
    std::vector<int> groupIndex(visible.size());
    for (std::size_t v = 0; v < visible.size(); ++v) {
        const QString name = groupName((*visible[v])->device);
        auto it = groupOf.find(name);
        if (it == groupOf.end()) {
            it = groupOf.insert(name, int(groups.size()));
            groups.push_back(name);
        }
        groupIndex[v] = *it;
    }
    std::vector<int> groupOrder(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        groupOrder[g] = int(g);
    std::vector<QString> groupLower(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        groupLower[g] = groups[g].toLower();
    std::sort(groupOrder.begin(), groupOrder.end(), [&](int a, int b) {
        const bool aNone = groups[std::size_t(a)] == kNoClient;
        const bool bNone = groups[std::size_t(b)] == kNoClient;
        if (aNone != bNone)
            return bNone;
        if (const int c = groupLower[std::size_t(a)].compare(groupLower[std::size_t(b)]); c != 0)
            return c < 0;
        return groups[std::size_t(a)] < groups[std::size_t(b)];
    });
    // The inverse of groupOrder: from a group's index to its place. For groups C, A, B the order
    // is {1, 2, 0} and the rank {2, 0, 1}.
    std::vector<int> rank(groups.size());
    for (std::size_t r = 0; r < groupOrder.size(); ++r)
        rank[std::size_t(groupOrder[r])] = int(r);

    // Within a group: online first, then by title ignoring case; the id
    // breaks ties so that equal titles keep their places between updates.
    std::vector<std::pair<int, FactsPtr>> ordered(visible.size());
    for (std::size_t v = 0; v < visible.size(); ++v)
        ordered[v] = {rank[std::size_t(groupIndex[v])], visible[v]};
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        const DeviceFacts& fa = **a.second;
        const DeviceFacts& fb = **b.second;
        const Device& da = fa.device;
        const Device& db = fb.device;
        if (da.online != db.online)
            return da.online;
        if (const int c = fa.titleLower.compare(fb.titleLower); c != 0)
            return c < 0;
        return da.id < db.id;
    });

    std::vector<Row> next;
    // The upper bound is exact: one row per visible device and one header per group.
    next.reserve(ordered.size() + groups.size());
    std::size_t header = 0;
    for (std::size_t v = 0; v < ordered.size(); ++v) {
        if (v == 0 || ordered[v].first != ordered[v - 1].first) {
            // The header is remembered by index and its counts grow as its devices follow; a group
            // of three with two online ends as "2 / 3 online". Groups without a visible device get
            // no header, and the counts cover visible devices only.
            header = next.size();
            Row h;
            h.client = groups[std::size_t(groupOrder[std::size_t(ordered[v].first)])];
            h.key = kGroupMark + h.client;
            next.push_back(std::move(h));
        }
        Row r;
        r.device = *ordered[v].second;
        r.key = r.device->device.id;
        const bool online = r.device->device.online;
        next.push_back(std::move(r));
        Row& h = next[header];
        ++h.count;
        if (online)
            ++h.online;
    }
    replaceRows(_rows, std::move(next), [](const Row& r) -> const QString& { return r.key; }, &DeviceRows::sameRow);
    // sameRow does not look at the clock, so rows it calls equal still need their time texts
    // refreshed.
    if (timeMoved && !_rows.empty()) {
        rowsChanged(0, int(_rows.size()) - 1);
        ++_lastEdits.changed;
    }
    return devicesChanged;
}

// Gives an empty string for a row out of range, including -1.
QString DeviceRows::keyAt(int row) const
{
    return row >= 0 && row < int(_rows.size()) ? _rows[std::size_t(row)].key : QString();
}

// The list is flat: a valid parent has no children.
int DeviceRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant DeviceRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(_rows.size()))
        return {};
    const Row& row = _rows[std::size_t(index.row())];
    if (role == KindRole)
        return row.device ? QStringLiteral("device") : QStringLiteral("group");
    if (role != RowRole)
        return {};
    if (!row.device) {
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("group")},
                           {QStringLiteral("client"), row.client},
                           {QStringLiteral("icon"), row.client == kNoClient ? QStringLiteral("help_outline")
                                                                           : QStringLiteral("business")},
                           {QStringLiteral("countText"), QString::number(row.online) + QStringLiteral(" / ")
                                                             + QString::number(row.count)
                                                             + QStringLiteral(" online")}};
    }
    // Every status text uses the same _now, not the moment of the call, so texts move on only with
    // an update.
    const Device& d = row.device->device;
    const DeviceStatus st = deviceStatus(d);
    return QVariantMap{{QStringLiteral("kind"), QStringLiteral("device")},
                       {QStringLiteral("id"), d.id},
                       {QStringLiteral("title"), d.title()},
                       {QStringLiteral("online"), d.online},
                       {QStringLiteral("statusLabel"), deviceStatusLabel(st)},
                       {QStringLiteral("statusColor"), deviceStatusColor(st)},
                       {QStringLiteral("statusText"), deviceStatusText(d, _now)},
                       {QStringLiteral("note"), d.note},
                       {QStringLiteral("canConnect"), d.online && !d.busy}};
}

QHash<int, QByteArray> DeviceRows::roleNames() const { return {{KindRole, "kind"}, {RowRole, "row"}}; }
