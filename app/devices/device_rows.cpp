#include "devices/device_rows.h"

#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace {

// Most calls compare a group with itself: no call for those.
int compareGroups(const DeviceGroupKey& a, const DeviceGroupKey& b)
{
    return &a == &b ? 0 : compareDeviceGroups(a, b);
}

bool sortsBefore(const DeviceFacts* a, const DeviceFacts* b) { return deviceSortsBefore(*a, *b); }

}  // namespace

bool DeviceRows::sameRow(const Row& a, const Row& b)
{
    if (a.device || b.device)
        return a.device == b.device || (a.device && b.device && a.device->device == b.device->device);
    return a.group->name == b.group->name && a.online == b.online && a.count == b.count;
}

const QString& DeviceRows::rowKey(const Row& r) { return r.device ? r.device->device.id : r.group->key; }

bool DeviceRows::_refreshFacts(const std::vector<Device>& devices, std::vector<Change>& changes,
                               const std::vector<std::size_t>* changed, const DeviceOrder* made)
{
    // The facts of the device at `k`: as the connection made them, else new.
    const auto factsAt = [&](std::size_t k) {
        return made ? made->facts[k] : std::make_shared<const DeviceFacts>(devices[k], deviceGroup(_groups, devices[k]));
    };
    for (const std::size_t k : _freshPos) {
        if (k < _byPos.size())
            _byPos[k].fresh = false;
    }
    _freshPos.clear();
    std::vector<std::size_t> renewed;  // positions with new facts
    if (changed) {
        // Only the named devices: each gets new facts in its place, the old
        // ones kept until the rows no longer point at them.
        for (const std::size_t k : *changed) {
            auto fresh = factsAt(k);
            changes.push_back({_facts[k].get(), fresh.get()});
            _retired.push_back(std::exchange(_facts[k], std::move(fresh)));
        }
        _indexFacts(*changed, false);
        return !changes.empty();
    }
    const std::size_t n = devices.size();
    // The usual push: the same devices in the same order, a few of them changed.
    std::size_t same = 0;
    std::vector<std::shared_ptr<const DeviceFacts>> next;
    for (; same < n && same < _facts.size(); ++same) {
        const DeviceFacts& before = *_facts[same];
        if (before.device == devices[same])
            continue;
        if (before.device.id != devices[same].id)
            break;
        if (next.empty())
            next = _facts;
        next[same] = factsAt(same);
        changes.push_back({&before, next[same].get()});
        renewed.push_back(same);
    }
    if (same == n && n == _facts.size()) {
        if (next.empty())
            return false;
        _facts.swap(next);  // the previous facts live on in `next` until the rows are done
        _retired = std::move(next);
        _indexFacts(renewed, false);
        return true;
    }

    // Devices came, went or changed places: match them by id.
    changes.clear();
    renewed.clear();
    QHash<QString, std::size_t> previous;
    previous.reserve(qsizetype(_facts.size()));
    for (std::size_t k = 0; k < _facts.size(); ++k)
        previous.insert(_facts[k]->device.id, k);
    _uniqueIds = std::size_t(previous.size()) == _facts.size();
    std::vector<bool> kept(_facts.size(), false);
    QHash<QString, bool> seen;
    seen.reserve(qsizetype(n));
    next.clear();
    next.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Device& d = devices[k];
        if (seen.contains(d.id))
            _uniqueIds = false;
        seen.insert(d.id, true);
        const auto it = previous.constFind(d.id);
        if (it != previous.cend() && !kept[*it]) {
            kept[*it] = true;
            const auto& before = _facts[*it];
            if (before->device == d) {
                next.push_back(before);
                continue;
            }
            next.push_back(factsAt(k));
            changes.push_back({before.get(), next.back().get()});
            renewed.push_back(k);
            continue;
        }
        next.push_back(factsAt(k));
        changes.push_back({nullptr, next.back().get()});
        renewed.push_back(k);
    }
    for (std::size_t k = 0; k < _facts.size(); ++k) {
        if (!kept[k])
            changes.push_back({_facts[k].get(), nullptr});
    }
    _facts.swap(next);
    _retired = std::move(next);
    _indexFacts(renewed, true);
    return true;
}

void DeviceRows::_indexFacts(const std::vector<std::size_t>& fresh, bool whole)
{
    auto entryAt = [&](std::size_t k) {
        const DeviceFacts* f = _facts[k].get();
        return Entry{f, f->group.get(), 0, quint32(f->searchText.size()), f->device.online, false};
    };
    if (whole) {
        _byPos.clear();
        _byPos.reserve(_facts.size());
        for (std::size_t k = 0; k < _facts.size(); ++k)
            _byPos.push_back(entryAt(k));
    }
    for (const std::size_t k : fresh) {
        if (!whole)
            _byPos[k] = entryAt(k);
        _byPos[k].fresh = true;
    }
    _freshPos = fresh;
}

void DeviceRows::_takeOrder(const DeviceOrder& made)
{
    _order.clear();
    _order.reserve(made.sorted.size());
    quint32 from = 0;
    for (const quint32 k : made.sorted) {
        Entry e = _byPos[k];
        e.from = from;
        from += e.len;
        _order.push_back(e);
    }
    _retiredTexts = std::exchange(_texts, made.texts);  // shared, not copied
    _textsInOrder = true;
    _deadText = 0;
    if (from != quint32(_texts.size()))
        _compactTexts();  // not the texts of these facts (never expected): made here
}

bool DeviceRows::_shown(const DeviceFacts& f) const
{
    const bool online = f.device.online;
    if ((_filter == DeviceFilter::online && !online) || (_filter == DeviceFilter::offline && online))
        return false;
    return f.matchesSearch(_query);
}

DeviceRows::Entry DeviceRows::_entry(const DeviceFacts* f)
{
    const Entry e{f, f->group.get(), quint32(_texts.size()), quint32(f->searchText.size()), f->device.online, false};
    _texts += f->searchText;
    return e;
}

bool DeviceRows::_shown(const Entry& e) const
{
    if ((_filter == DeviceFilter::online && !e.online) || (_filter == DeviceFilter::offline && e.online))
        return false;
    if (_query.isEmpty())
        return true;
    if (_query.contains(u'\n'))
        return e.f->matchesSearch(_query);
    return QStringView(_texts).sliced(e.from, e.len).contains(_query);
}

void DeviceRows::_compactTexts()
{
    _texts.clear();
    _deadText = 0;
    qsizetype size = 0;
    for (const Entry& e : _order)
        size += e.f->searchText.size();
    _texts.reserve(size);
    for (Entry& e : _order)
        e = _entry(e.f);
    _textsInOrder = true;
}

bool DeviceRows::update(const std::vector<Device>& devices, const QString& search, DeviceFilter filter,
                        const QDateTime& now)
{
    _serial = 0;
    return _update(devices, search, filter, now, nullptr, nullptr);
}

bool DeviceRows::update(const DeviceTable& table, const QString& search, DeviceFilter filter, const QDateTime& now)
{
    static const std::vector<std::size_t> nothing;
    const std::vector<std::size_t>* changed = nullptr;
    if (_built && _serial != 0 && table.devices.size() == _facts.size()) {
        if (table.serial == _serial)
            changed = &nothing;  // the same list again (the 20 s redraw)
        else if (table.previousSerial == _serial && table.sameIds)
            changed = &table.changed;
    }
    _serial = table.serial;
    const bool made = table.order.facts.size() == table.devices.size();
    return _update(table.devices, search, filter, now, changed, made ? &table.order : nullptr);
}

bool DeviceRows::_update(const std::vector<Device>& devices, const QString& search, DeviceFilter filter,
                         const QDateTime& now, const std::vector<std::size_t>* changed, const DeviceOrder* made)
{
    const QString query = search.trimmed().toLower();
    std::vector<Change> changes;
    const bool devicesChanged = _refreshFacts(devices, changes, changed, made);
    const bool timeMoved = now != _now;
    _now = now;
    _merged = false;
    _lastEdits = {};
    const bool inputSame = query == _query && filter == _filter;
    if (_built && !devicesChanged && inputSame) {
        if (timeMoved && !_rows.empty()) {
            rowsChanged(0, int(_rows.size()) - 1);  // durations and "seen ago" texts
            _lastEdits.changed = 1;
        }
        return false;
    }

    const std::size_t mergeLimit = std::max<std::size_t>(kMaxEdits, _facts.size() / 50);
    if (_built && inputSame && _uniqueIds && made && !_rows.empty()) {
        // The connection's order as it is, the rows brought to it in one walk
        // (with no rows yet: all of them in one insert, below).
        _merged = true;
        _takeOrder(*made);
        _applyChanges(changes);
    } else if (_built && inputSame && _uniqueIds && changes.size() <= mergeLimit) {
        // A list without an order in which a few devices changed: each goes
        // to its new place on its own, so that the cost follows the change.
        _merged = true;
        for (const Change& c : changes)
            _merge(c);
    } else {
        if ((devicesChanged || !_built) && made) {
            // Sorted and indexed where the list was read: one pass. The
            // facts here equal the connection's, position by position.
            _takeOrder(*made);
        } else if (devicesChanged || !_built) {
            _order.clear();
            _order.reserve(_facts.size());
            for (const auto& f : _facts)
                _order.push_back(Entry{f.get(), f->group.get(), 0, 0, f->device.online, false});
            std::sort(_order.begin(), _order.end(),
                      [](const Entry& x, const Entry& y) { return deviceSortsBefore(*x.f, *y.f); });
            _compactTexts();
        }
        const bool wasBuilt = _built;
        _built = true;
        _setInput(query, filter, wasBuilt && !devicesChanged);
    }
    if (_release && (!_retired.empty() || !_retiredTexts.isNull()))
        _release(Retired{std::exchange(_retired, {}), std::exchange(_retiredTexts, {})});
    _retired.clear();
    _retiredTexts = QString();
    if (timeMoved && !_rows.empty()) {
        rowsChanged(0, int(_rows.size()) - 1);
        ++_lastEdits.changed;
    }
    if (devicesChanged)
        pruneDeviceGroups(_groups, _facts.size());
    return devicesChanged;
}

void DeviceRows::setInput(const QString& search, DeviceFilter filter)
{
    _merged = false;
    _lastEdits = {};
    const QString query = search.trimmed().toLower();
    if (_built && (query != _query || filter != _filter))
        _setInput(query, filter, true);
}

void DeviceRows::_setInput(const QString& query, DeviceFilter filter, bool sameRows)
{
    // A longer search text only hides rows: look among the shown ones.
    const bool narrowing = sameRows && filter == _filter && !_query.isEmpty() && query.contains(_query);
    _query = query;
    _filter = filter;
    _rebuildRows(narrowing, sameRows);
}

void DeviceRows::_rebuildRows(bool narrowing, bool inOrder)
{
    std::vector<Row> next;
    std::size_t header = 0;
    _visibleCount = 0;
    auto add = [&](const DeviceFacts* f, const DeviceGroupKey* group, bool online) {
        ++_visibleCount;
        if (next.empty() || compareGroups(*next[header].group, *group) != 0) {
            header = next.size();
            next.push_back(Row{nullptr, group, 0, 0});
        }
        next.push_back(Row{f, group, 0, 0});
        ++next[header].count;
        if (online)
            ++next[header].online;
    };
    if (narrowing && _rows.size() < _order.size() / 8) {
        // A longer text over a few shown rows: look only among those.
        for (const Row& r : _rows) {
            if (r.device && _shown(*r.device))
                add(r.device, r.group, r.device->device.online);
        }
    } else if (_textsInOrder && !_query.isEmpty() && !_query.contains(u'\n')) {
        // One scan over all search texts, which lie in the order of the
        // devices: each hit is within one device's text (every text ends in
        // a line break, the query holds none), and the scan goes on at the
        // next device's.
        next.reserve(_order.size() / 4 + 16);
        const QStringView texts(_texts);
        const bool wantOnline = _filter == DeviceFilter::online;
        std::size_t k = 0;
        for (qsizetype at = texts.indexOf(_query); at >= 0;) {
            while (k < _order.size() && qsizetype(_order[k].from) + _order[k].len <= at)
                ++k;
            if (k == _order.size())
                break;
            const Entry& e = _order[k];
            if (qsizetype(e.from) > at) {  // between texts (never expected)
                at = texts.indexOf(_query, e.from);
                continue;
            }
            ++k;
            if (_filter == DeviceFilter::all || e.online == wantOnline)
                add(e.f, e.group, e.online);
            at = texts.indexOf(_query, qsizetype(e.from) + e.len);
        }
    } else {
        next.reserve(_order.size() + 16);
        for (const Entry& e : _order) {
            if (_shown(e))
                add(e.f, e.group, e.online);
        }
    }
    if (!inOrder || _rows.empty()) {
        replaceRows(_rows, std::move(next), &DeviceRows::rowKey, &DeviceRows::sameRow, &DeviceRows::identical);
        return;
    }
    // Old and new rows are both in the order of `_order`: one walk tells
    // the rows that stay from those that go and come. A narrowing search
    // only hides rows, so a row that differs goes; otherwise the order says
    // which comes first. Past the edit limit the rows are written over.
    auto before = [](const Row& a, const Row& b) {
        if (const int c = compareGroups(*a.group, *b.group); c != 0)
            return c < 0;
        if (!a.device || !b.device)
            return !a.device && b.device;
        return compareDevicesInGroup(*a.device, *b.device) < 0;
    };
    const std::size_t oldCount = _rows.size();
    std::vector<int> to(oldCount, -1);
    std::size_t i = 0;
    std::size_t j = 0;
    int runs = 0;
    bool lastKept = true;  // whether the previous step kept a row
    bool lastOld = false;  // whether the previous step removed an old row
    while (i < oldCount && j < next.size()) {
        if (identical(_rows[i], next[j])) {
            to[i++] = int(j++);
            lastKept = true;
            continue;
        }
        const bool gone = narrowing || before(_rows[i], next[j]);
        if (lastKept || lastOld != gone)
            ++runs;
        lastKept = false;
        lastOld = gone;
        if (gone)
            ++i;
        else
            ++j;
        if (runs > kMaxEdits)
            return overwriteRows(_rows, std::move(next));
    }
    replaceMapped(_rows, std::move(next), to, &DeviceRows::sameRow);
}

void DeviceRows::_applyChanges(const std::vector<Change>& changes)
{
    // Each changed device's facts before, with those after (null: it went).
    using Became = std::pair<const DeviceFacts*, const DeviceFacts*>;
    std::vector<Became> became;
    became.reserve(changes.size());
    for (const Change& c : changes) {
        if (c.before)
            became.push_back({c.before, c.after});
    }
    std::sort(became.begin(), became.end());
    const auto changedTo = [&](const DeviceFacts* f) -> const Became* {
        const auto it = std::lower_bound(became.begin(), became.end(), Became{f, nullptr});
        return it != became.end() && it->first == f ? &*it : nullptr;
    };

    // The devices that did not change keep their facts and their order
    // among themselves: walking the new order, such a device is shown iff
    // it is the next unchanged device of the previous rows. Only changed
    // devices are searched again.
    const std::vector<Row>& old = _rows;
    const std::size_t oldCount = old.size();
    std::vector<int> to(oldCount, -1);  // where each old row goes
    std::vector<int> oldHeaders;
    std::vector<int> newHeaders;
    std::vector<std::pair<const DeviceFacts*, int>> oldChanged;  // facts after, old row
    std::vector<std::pair<const DeviceFacts*, int>> newChanged;  // facts, new row
    std::vector<Row> next = std::exchange(_spareRows, {});
    next.clear();
    next.reserve(oldCount + changes.size() + 16);
    std::size_t header = 0;
    std::size_t i = 0;
    std::size_t unchangedAt = oldCount;  // an old row known to be an unchanged device's
    // Steps over old rows that are headers or changed devices' rows, up to
    // the row of `until` (null: to the first unchanged device's row).
    auto skip = [&](const DeviceFacts* until) {
        while (i < oldCount && !(old[i].device && old[i].device == until)) {
            const Row& r = old[i];
            if (!r.device) {
                oldHeaders.push_back(int(i++));
            } else if (i == unchangedAt) {
                return;
            } else if (const Became* b = changedTo(r.device)) {
                oldChanged.push_back({b->second, int(i++)});
            } else {
                unchangedAt = i;
                return;
            }
        }
    };
    _visibleCount = 0;
    for (const Entry& e : _order) {
        bool shown;
        if (e.fresh) {
            shown = _shown(e);
        } else {
            skip(e.f);
            shown = i < oldCount && old[i].device == e.f;
        }
        if (!shown)
            continue;
        ++_visibleCount;
        if (next.empty() || compareGroups(*next[header].group, *e.group) != 0) {
            header = next.size();
            newHeaders.push_back(int(header));
            next.push_back(Row{nullptr, e.group, 0, 0});
        }
        const int j = int(next.size());
        next.push_back(Row{e.f, e.group, 0, 0});
        ++next[header].count;
        if (e.online)
            ++next[header].online;
        if (e.fresh)
            newChanged.push_back({e.f, j});
        else
            to[i++] = j;
    }
    skip(nullptr);
    if (i < oldCount) {
        // An unchanged device the order did not meet where the rows had it
        // (never expected): the rows made again and matched by key.
        return _rebuildRows(false, false);
    }

    // Headers of the same group stay (their counts may change).
    std::size_t h = 0;
    for (const int o : oldHeaders) {
        const DeviceGroupKey& g = *old[std::size_t(o)].group;
        while (h < newHeaders.size() && compareGroups(*next[std::size_t(newHeaders[h])].group, g) < 0)
            ++h;
        if (h < newHeaders.size() && compareGroups(*next[std::size_t(newHeaders[h])].group, g) == 0)
            to[std::size_t(o)] = newHeaders[h++];
    }
    // A changed device's row goes where its new facts are shown, if they are.
    std::sort(newChanged.begin(), newChanged.end());
    for (const auto& [after, row] : oldChanged) {
        const auto it = std::lower_bound(newChanged.begin(), newChanged.end(), std::pair{after, -1});
        if (after && it != newChanged.end() && it->first == after)
            to[std::size_t(row)] = it->second;
    }
    replaceMapped(_rows, std::move(next), to, &DeviceRows::sameRow);
    _spareRows = std::move(next);  // its rows were moved, its memory is kept
}

int DeviceRows::_lowerBound(const Row& probe, int hole) const
{
    // Headers sort before their group's devices.
    auto before = [&](const Row& r) {
        if (const int c = compareGroups(*r.group, *probe.group); c != 0)
            return c < 0;
        if (!r.device || !probe.device)
            return !r.device && probe.device;
        return compareDevicesInGroup(*r.device, *probe.device) < 0;
    };
    int lo = 0;
    int hi = int(_rows.size()) - (hole >= 0 ? 1 : 0);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int at = hole >= 0 && mid >= hole ? mid + 1 : mid;
        if (before(_rows[std::size_t(at)]))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int DeviceRows::_headerRow(const DeviceGroupKey& group) const
{
    return _lowerBound(Row{nullptr, &group, 0, 0}, -1);
}

void DeviceRows::_insertRows(int at, std::initializer_list<Row> rows)
{
    beginInsertRows(QModelIndex(), at, at + int(rows.size()) - 1);
    _rows.insert(_rows.begin() + at, rows);
    endInsertRows();
    ++_lastEdits.inserted;
}

void DeviceRows::_removeRows(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
    _rows.erase(_rows.begin() + first, _rows.begin() + last + 1);
    endRemoveRows();
    ++_lastEdits.removed;
}

void DeviceRows::_merge(const Change& c)
{
    // The order of all devices: a changed device usually keeps its place (a
    // new note, last seen), else it moves only as far as it must.
    auto entryBefore = [](const Entry& e, const DeviceFacts* f) { return sortsBefore(e.f, f); };
    auto beforeEntry = [](const DeviceFacts* f, const Entry& e) { return sortsBefore(f, e.f); };
    _textsInOrder = false;  // a new text goes at the end, an old one stays where it was
    if (c.before) {
        const auto from = std::lower_bound(_order.begin(), _order.end(), c.before, entryBefore);
        _deadText += from->len;
        if (!c.after) {
            _order.erase(from);
        } else if (!sortsBefore(c.before, c.after) && !sortsBefore(c.after, c.before)) {
            *from = _entry(c.after);
        } else {
            const auto to = std::upper_bound(_order.begin(), _order.end(), c.after, beforeEntry);
            if (to > from) {
                std::rotate(from, from + 1, to);
                *(to - 1) = _entry(c.after);
            } else {
                std::rotate(to, from, from + 1);
                *to = _entry(c.after);
            }
        }
    } else if (c.after) {
        const Entry e = _entry(c.after);
        _order.insert(std::upper_bound(_order.begin(), _order.end(), c.after, beforeEntry), e);
    }
    if (_deadText > _texts.size() / 2)
        _compactTexts();

    const bool wasShown = c.before && _shown(*c.before);
    const bool shown = c.after && _shown(*c.after);
    _visibleCount += int(shown) - int(wasShown);
    // The device's current row, taken out of the order while it finds its place.
    int hole = wasShown ? _lowerBound(Row{c.before, c.before->group.get(), 0, 0}, -1) : -1;
    Q_ASSERT(hole < 0 || _rows[std::size_t(hole)].device == c.before);
    const bool sameGroup = wasShown && shown && compareGroups(*c.before->group, *c.after->group) == 0;

    if (wasShown && !sameGroup) {
        // It leaves its group; the header goes with the group's last device.
        const int h = _headerRow(*c.before->group);
        Row& header = _rows[std::size_t(h)];
        --header.count;
        header.online -= c.before->device.online ? 1 : 0;
        if (header.count == 0) {
            if (!shown)
                return _removeRows(h, hole);  // the header is right above its only row
            _removeRows(h, h);
            --hole;
        } else {
            _changed(h);
            if (!shown)
                return _removeRows(hole, hole);
        }
    } else if (sameGroup && c.before->device.online != c.after->device.online) {
        const int h = _headerRow(*c.after->group);
        _rows[std::size_t(h)].online += c.after->device.online ? 1 : -1;
        _changed(h);
    }
    if (!shown)
        return;

    const Row placed{c.after, c.after->group.get(), 0, 0};
    if (!sameGroup) {
        // It joins a group: an existing header counts it, or a new header
        // comes with it.
        const int k = _lowerBound(Row{nullptr, c.after->group.get(), 0, 0}, hole);
        const int at = hole >= 0 && k >= hole ? k + 1 : k;  // the row now at virtual place k
        const bool exists = at < int(_rows.size()) && !_rows[std::size_t(at)].device
                            && compareGroups(*_rows[std::size_t(at)].group, *c.after->group) == 0;
        const int online = c.after->device.online ? 1 : 0;
        if (exists) {
            _rows[std::size_t(at)].count += 1;
            _rows[std::size_t(at)].online += online;
            _changed(at);
        } else if (hole < 0) {
            return _insertRows(at, {Row{nullptr, c.after->group.get(), online, 1}, placed});
        } else {
            _insertRows(at, {Row{nullptr, c.after->group.get(), online, 1}});
            if (at <= hole)
                ++hole;
        }
    }
    const int k = _lowerBound(placed, hole);
    if (hole < 0)
        return _insertRows(k, {placed});
    const int dest = k <= hole ? k : k + 1;
    if (dest != hole && dest != hole + 1) {
        beginMoveRows(QModelIndex(), hole, hole, QModelIndex(), dest);
        if (hole < k)
            std::rotate(_rows.begin() + hole, _rows.begin() + hole + 1, _rows.begin() + k + 1);
        else
            std::rotate(_rows.begin() + k, _rows.begin() + hole, _rows.begin() + hole + 1);
        endMoveRows();
        ++_lastEdits.moved;
    }
    _rows[std::size_t(k)] = placed;
    _changed(k);
}

void DeviceRows::_changed(int row)
{
    rowsChanged(row, row);
    ++_lastEdits.changed;
}

QString DeviceRows::keyAt(int row) const
{
    return row >= 0 && row < int(_rows.size()) ? rowKey(_rows[std::size_t(row)]) : QString();
}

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
        const DeviceGroupKey& g = *row.group;
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("group")},
                           {QStringLiteral("client"), g.name},
                           {QStringLiteral("icon"), g.none ? QStringLiteral("help_outline")
                                                           : QStringLiteral("business")},
                           {QStringLiteral("countText"), QString::number(row.online) + QStringLiteral(" / ")
                                                             + QString::number(row.count)
                                                             + QStringLiteral(" online")}};
    }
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
