#include "relay/message_reader.h"

#include <QHash>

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
    for (const Json& element : *agents) {
        auto device = Device::fromJson(element, nullptr, &memory.times);
        if (!device)
            return nullptr;
        if (const Device* p = previousOf(*device, devices.size(), previous))
            shareTexts(*device, *p);
        // A repeated id finds its first record, as a scan of the list would.
        if (!table->byId.contains(device->id))
            table->byId.insert(device->id, devices.size());
        devices.push_back(std::move(*device));
    }
    memory.previous = table;
    return table;
}

MessageReader::Message readText(const QString& text, MessageReader::ListMemory& memory)
{
    MessageReader::Message m;
    m.json = wire::decodeObject(text.toUtf8());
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

}  // namespace

MessageReader::MessageReader(QObject* receiver, Handler handler)
    : _receiver(receiver), _handler(std::move(handler))
{
}

void MessageReader::text(const QString& text)
{
    // The memo of list times is the reading thread's while a reading is under
    // way, so then even a small text goes there.
    if (_waiting.empty() && _readingsUnderWay == 0 && text.size() < kReadAsideFrom) {
        Message m = readText(text, _lists);
        _handler(m);
        return;
    }
    _readAside(text);
}

void MessageReader::binary(const QByteArray& bytes)
{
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

void MessageReader::_readAside(const QString& text)
{
    _waiting.push_back({});
    ++_readingsUnderWay;
    _thread.run(
        _receiver, [text, memory = &_lists] { return readText(text, *memory); },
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

DeviceList MessageReader::readListNow(const Json& message)
{
    Q_ASSERT(_readingsUnderWay == 0);
    return readDevices(message, _lists);
}
