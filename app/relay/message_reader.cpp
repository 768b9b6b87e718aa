#include "relay/message_reader.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// The previous record of the same device, if any: usually at the same place.
const Device* previousOf(const Device& d, std::size_t at, const DeviceTable& previous)
{
    if (at < previous.devices.size() && previous.devices[at].id == d.id)
        return &previous.devices[at];
    return previous.find(d.id);
}

template <typename Text>
void share(Text& text, const Text& same)
{
    if (text == same)
        text = same;
}

// Equal texts take the previous record's copy: comparing two records is then
// mostly comparing pointers, on the UI thread.
void shareTexts(Device& d, const Device& p)
{
    d.id = p.id;
    share(d.name, p.name);
    share(d.displayName, p.displayName);
    share(d.client, p.client);
    share(d.note, p.note);
    share(d.technician, p.technician);
    share(d.version, p.version);
    share(d.os, p.os);
    share(d.user, p.user);
    share(d.machine, p.machine);
    share(d.ip, p.ip);
}

// The list's facts and order: an unchanged device keeps its facts from the
// previous list; when only a few devices changed in place, the previous
// order without them is merged with them sorted, instead of sorting all.
void makeOrder(DeviceTable& table, const DeviceTable& previous, const std::vector<const Device*>& before,
               DeviceGroups& groups)
{
    const std::vector<Device>& devices = table.devices;
    DeviceOrder& order = table.order;
    const bool previousOrdered = previous.order.facts.size() == previous.devices.size();
    order.facts.reserve(devices.size());
    for (std::size_t k = 0; k < devices.size(); ++k) {
        const Device* p = before[k];
        if (p && previousOrdered && *p == devices[k])
            order.facts.push_back(previous.order.facts[std::size_t(p - previous.devices.data())]);
        else
            order.facts.push_back(std::make_shared<const DeviceFacts>(devices[k], deviceGroup(groups, devices[k])));
    }
    pruneDeviceGroups(groups, devices.size());

    const auto& facts = order.facts;
    const auto less = [&](quint32 a, quint32 b) { return deviceSortsBefore(*facts[a], *facts[b]); };
    if (table.sameIds && previousOrdered && table.changed.size() < devices.size() / 4) {
        std::vector<bool> changed(devices.size(), false);
        for (const std::size_t k : table.changed)
            changed[k] = true;
        std::vector<quint32> kept;
        kept.reserve(devices.size());
        for (const quint32 k : previous.order.sorted) {
            if (!changed[k])
                kept.push_back(k);
        }
        std::vector<quint32> moved(table.changed.begin(), table.changed.end());
        std::sort(moved.begin(), moved.end(), less);
        order.sorted.resize(devices.size());
        std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), order.sorted.begin(), less);
    } else {
        order.sorted.resize(devices.size());
        for (std::size_t k = 0; k < devices.size(); ++k)
            order.sorted[k] = quint32(k);
        std::sort(order.sorted.begin(), order.sorted.end(), less);
    }

    qsizetype size = 0;
    for (const auto& f : facts)
        size += f->searchText.size();
    order.texts.reserve(size);
    for (const quint32 k : order.sorted)
        order.texts += facts[k]->searchText;
}

// A list that does not fit the records is dropped whole: the previous
// devices stay visible.
DeviceList readDevices(const Json& message, MessageReader::ListMemory& memory)
{
    const Json* agents = wire::member(message, "agents");
    if (!agents || !agents->is_array())
        return nullptr;
    auto table = std::make_shared<DeviceTable>();
    std::vector<Device>& devices = table->devices;
    devices.reserve(agents->size());
    table->byId.reserve(qsizetype(agents->size()));
    memory.times.beginList();
    static const DeviceTable none;
    const DeviceTable& previous = memory.previous ? *memory.previous : none;
    static std::atomic<quint64> serials{0};
    table->serial = ++serials;
    table->previousSerial = previous.serial;
    bool sameIds = memory.previous && previous.devices.size() == agents->size();
    std::vector<const Device*> before;  // each device's previous record, if any
    before.reserve(agents->size());
    for (const Json& element : *agents) {
        auto device = Device::fromJson(element, nullptr, &memory.times);
        if (!device)
            return nullptr;
        const std::size_t at = devices.size();
        const Device* p = previousOf(*device, at, previous);
        before.push_back(p);
        if (p)
            shareTexts(*device, *p);
        // The texts shared, comparing with the record at the same place is cheap.
        sameIds = sameIds && p == &previous.devices[at];
        if (sameIds && !(*device == *p))
            table->changed.push_back(at);
        // A repeated id finds its first record, as a scan of the list would.
        if (!table->byId.contains(device->id))
            table->byId.insert(device->id, devices.size());
        devices.push_back(std::move(*device));
    }
    table->sameIds = sameIds;
    if (!sameIds)
        table->changed.clear();
    table->stats = deviceListStats(devices);
    makeOrder(*table, previous, before, memory.groups);
    memory.previous = table;
    return table;
}

MessageReader::Message readText(const QByteArray& text, MessageReader::ListMemory& memory, qsizetype limit)
{
    MessageReader::Message m;
    if (text.size() > limit) {
        m.oversize = true;
        m.reqId = MessageReader::topLevelInteger(text, "reqId");
        return m;
    }
    m.json = wire::decodeObject(text);
    if (!m.json)
        return m;
    const Json* type = wire::member(*m.json, "type");
    if (type && type->is_string() && type->get_ref<const std::string&>() == "list") {
        m.devices = readDevices(*m.json, memory);
        // Read, the records are no longer needed, unless the list may be the
        // reply to a request (which gets the message as it came); taking them
        // out here frees them on the thread that read them.
        if (!wire::member(*m.json, "reqId"))
            m.json->erase("agents");
    }
    return m;
}

// A scan over JSON text that builds nothing: the position moves past
// whitespace, strings and whole values; any misfit stops it.
struct JsonScan {
    QByteArrayView text;
    qsizetype at = 0;

    bool atEnd() const { return at >= text.size(); }
    char peek() const { return atEnd() ? 0 : text[at]; }
    void space()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at;
    }
    bool take(char c)
    {
        space();
        if (peek() != c)
            return false;
        ++at;
        return true;
    }
    // A string at the position (after its opening quote is seen); its raw
    // text between the quotes in `raw` (escapes left as they are).
    bool string(QByteArrayView* raw = nullptr)
    {
        if (!take('"'))
            return false;
        const qsizetype from = at;
        while (!atEnd()) {
            const char c = peek();
            if (c == '\\') {
                at += 2;
                continue;
            }
            if (c == '"') {
                if (raw)
                    *raw = text.sliced(from, at - from);
                ++at;
                return true;
            }
            ++at;
        }
        return false;
    }
    // Any value; nested ones by counting brackets outside strings.
    bool value()
    {
        space();
        const char c = peek();
        if (c == '"')
            return string();
        if (c == '{' || c == '[') {
            int depth = 0;
            while (!atEnd()) {
                const char d = peek();
                if (d == '"') {
                    if (!string())
                        return false;
                    continue;
                }
                ++at;
                if (d == '{' || d == '[')
                    ++depth;
                else if ((d == '}' || d == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        // A number or a literal: up to the next separator.
        const qsizetype from = at;
        while (!atEnd() && peek() != ',' && peek() != '}' && peek() != ']' && peek() != ' '
               && peek() != '\t' && peek() != '\n' && peek() != '\r')
            ++at;
        return at > from;
    }
};

}  // namespace

std::optional<qint64> MessageReader::topLevelInteger(QByteArrayView text, QByteArrayView key)
{
    JsonScan scan{text};
    if (!scan.take('{'))
        return std::nullopt;
    if (scan.take('}'))
        return std::nullopt;
    for (;;) {
        QByteArrayView name;
        if (!scan.string(&name) || !scan.take(':'))
            return std::nullopt;
        scan.space();
        const qsizetype from = scan.at;
        if (!scan.value())
            return std::nullopt;
        if (name == key) {
            bool ok = false;
            const qint64 n = text.sliced(from, scan.at - from).toLongLong(&ok);
            if (ok)
                return n;
        }
        if (scan.take('}'))
            return std::nullopt;
        if (!scan.take(','))
            return std::nullopt;
    }
}

MessageReader::MessageReader(QObject* receiver, Handler handler)
    : _receiver(receiver), _handler(std::move(handler))
{
}

void MessageReader::text(const QByteArray& text)
{
    // The memo of list times is the reading thread's while a reading is under
    // way, so then even a small text goes there.
    if (_waiting.empty() && _readingsUnderWay == 0 && text.size() < kReadAsideFrom) {
        Message m = readText(text, _lists, _limit);
        _handler(m);
        return;
    }
    _readAside(text);
}

void MessageReader::binary(const QByteArray& bytes)
{
    if (bytes.size() > _limit)
        return;
    Message m;
    m.binary = true;
    m.bytes = bytes;
    if (_waiting.empty()) {
        _handler(m);
        return;
    }
    _waiting.push_back({std::move(m), true, {}});
}

void MessageReader::after(std::function<void()> action)
{
    if (_waiting.empty()) {
        action();
        return;
    }
    _waiting.push_back({{}, true, std::move(action)});
}

void MessageReader::_readAside(const QByteArray& text)
{
    _waiting.push_back({});
    ++_readingsUnderWay;
    _thread.run(
        _receiver, [text, memory = &_lists, limit = _limit] { return readText(text, *memory, limit); },
        [this, generation = _generation](Message m) {
            --_readingsUnderWay;
            if (generation != _generation)
                return;
            // Readings come back in the order they were posted: this one is
            // the first text still waiting for its reading.
            for (Waiting& w : _waiting) {
                if (!w.ready) {
                    w.message = std::move(m);
                    w.ready = true;
                    break;
                }
            }
            _handleReady();
        });
}

void MessageReader::_handleReady()
{
    const quint64 generation = _generation;
    while (!_waiting.empty() && _waiting.front().ready) {
        Waiting w = std::move(_waiting.front());
        _waiting.pop_front();
        if (w.action)
            w.action();
        else
            _handler(w.message);
        // The handler closed the connection: what waited is gone.
        if (generation != _generation)
            return;
    }
}

void MessageReader::drop()
{
    _waiting.clear();
    ++_generation;
}

void MessageReader::retire(DeviceList list)
{
    if (!list)
        return;
    _thread.post([list = std::move(list)]() mutable { list.reset(); });
}

DeviceList MessageReader::readListNow(const Json& message)
{
    Q_ASSERT(_readingsUnderWay == 0);
    return readDevices(message, _lists);
}
