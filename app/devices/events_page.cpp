#include "devices/events_page.h"

#include "devices/event_tile.h"
#include "relay/relay_client.h"
#include "history/sessions_page.h"

#include <set>

QStringList eventDeviceChoices(const std::vector<RelayEvent>& events, const TitleOf& titleOf)
{
    std::set<QString> titles;
    for (const auto& e : events)
        titles.insert(titleOf(e.deviceId));
    return QStringList(titles.begin(), titles.end());
}

std::vector<const RelayEvent*> filterEvents(const std::vector<RelayEvent>& events, EventKind kind,
                                            const std::optional<QString>& deviceTitle, const TitleOf& titleOf)
{
    std::vector<const RelayEvent*> shown;
    for (const auto& e : events) {
        if (kind == EventKind::availability && e.type != QLatin1String("online") && e.type != QLatin1String("offline"))
            continue;
        if (kind == EventKind::sessions && !e.type.startsWith(QLatin1String("session")))
            continue;
        if (deviceTitle && titleOf(e.deviceId) != *deviceTitle)
            continue;
        shown.push_back(&e);
    }
    return shown;
}

EventsPageModel::EventsPageModel(QObject* parent) : QObject(parent) {}

void EventsPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    if (_relay)
        QObject::disconnect(_relay, nullptr, this, nullptr);
    _relay = relay;
    if (_relay)
        connect(_relay, &RelayClient::changed, this, &EventsPageModel::_followTitles);
    emit relayChanged();
    _load();
}

void EventsPageModel::_followTitles()
{
    // A new device list: the rows follow a renamed device, looked up once
    // per device shown, not per event.
    if (!_relay || _relay->deviceTable() == _titlesOf)
        return;
    _titlesOf = _relay->deviceTable();
    for (auto it = _titles.cbegin(); it != _titles.cend(); ++it) {
        if (title(it.key()) != it.value()) {
            _recompute();
            return;
        }
    }
}

void EventsPageModel::setKind(EventKind kind)
{
    _kind = kind;
    _recompute();
}

QVariant EventsPageModel::device() const { return toVariant(_device); }

void EventsPageModel::setDevice(const QVariant& device)
{
    _device = optionalText(device);
    _recompute();
}

void EventsPageModel::reload() { _load(); }

QString EventsPageModel::title(const QString& deviceId) const
{
    const Device* d = _relay ? _relay->deviceById(deviceId) : nullptr;
    return d ? d->title() : deviceId;
}

void EventsPageModel::_load()
{
    if (!_relay)
        return;
    const int seq = ++_loadSeq;
    _state = LoadState::loading;
    _error.clear();
    emit changed();
    _relay->fetchEvents(2000, std::nullopt, this, [this, seq](Result<std::vector<RelayEvent>> result) {
        if (seq != _loadSeq)
            return;
        if (result) {
            _events = result.take();
            _state = LoadState::done;
        } else {
            _events.clear();
            _error = result.failure().text();
            _state = LoadState::failed;
        }
        _recompute();
    });
}

void EventsPageModel::_recompute()
{
    // Each device's title looked up once; kept to tell a rename.
    _titles.clear();
    if (_relay)
        _titlesOf = _relay->deviceTable();
    const TitleOf titleOf = [this](const QString& id) {
        const auto it = _titles.constFind(id);
        return it != _titles.cend() ? *it : *_titles.insert(id, title(id));
    };
    _deviceChoices = eventDeviceChoices(_events, titleOf);
    std::vector<KeyedRows::Row> rows;
    for (const RelayEvent* e : filterEvents(_events, _kind, _device, titleOf))
        rows.push_back({eventKey(*e), eventTileMap(*e, _device ? QString() : titleOf(e->deviceId))});
    _rows.replace(std::move(rows));
    emit changed();
}
