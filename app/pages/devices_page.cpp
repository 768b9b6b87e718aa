/*
 * Turns the relay's device list into ready-made values for the view: statistic cards, filter
 * labels, grouped rows and the empty state. Relay changes, a periodic timer, the search text and
 * the filter all lead to rebuild(), which computes everything anew and emits changed() once at the
 * end. Without a relay the page behaves as if disconnected with an empty list.
 */
#include "pages/devices_page.h"

#include "relay_client.h"
#include "widgets/common.h"

#include <QVariantMap>

#include <algorithm>

namespace {

// The status texts depend on the current time, so they are made again every 20 s even when the
// relay reports nothing.
constexpr Millis kRedrawPeriod{20'000};

QVariantMap statCard(const QString& label, int value, const QString& icon, const QVariant& color)
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), QString::number(value)},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("color"), color}};  // undefined = the theme's primary colour
}

}  // namespace

DevicesPageModel::DevicesPageModel(QObject* parent) : QObject(parent)
{
    // Gives the cards, labels and empty state their values before a relay is set.
    rebuild();
}

DevicesPageModel::~DevicesPageModel() = default;

void DevicesPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    // From here on the old relay must not trigger rebuild() any more; its connections to other
    // objects stay.
    if (_relay)
        QObject::disconnect(_relay, nullptr, this, nullptr);
    _relay = relay;
    // The old timer was made with the old relay's clock, so it goes even when no new relay
    // follows.
    _refreshTimer.reset();
    if (_relay) {
        connect(_relay, &RelayClient::changed, this, &DevicesPageModel::rebuild);
        _refreshTimer = std::make_unique<Timer>(_relay->clock());
        _refreshTimer->startPeriodic(kRedrawPeriod, [this] { rebuild(); });
    }
    emit relayChanged();
    rebuild();
}

void DevicesPageModel::setSearch(const QString& text)
{
    if (_search == text)
        return;
    _search = text;
    rebuild();
}

void DevicesPageModel::setFilter(int filter)
{
    // Numbers out of range are clamped before the cast, so 7 becomes 2 and -1 becomes 0.
    const auto f = DeviceFilter(std::clamp(filter, 0, 2));
    if (_filter == f)
        return;
    _filter = f;
    rebuild();
}

bool DevicesPageModel::canRefresh() const
{
    return _relay && _relay->state() == RelayState::authed;
}

// Passes the request on in any relay state; the authed check is canRefresh()'s alone.
void DevicesPageModel::refreshList()
{
    if (_relay)
        _relay->refreshList();
}

void DevicesPageModel::rebuild()
{
    static const std::vector<Device> none;
    const std::vector<Device>& devices = _relay ? _relay->devices() : none;
    const RelayState state = _relay ? _relay->state() : RelayState::disconnected;
    const QDateTime now = _relay ? _relay->now() : Clock::system().now();

    // Counted over the whole list, before search and filter, so the numbers stay put while the
    // user types.
    const DeviceListStats s = deviceListStats(devices);
    _stats = {statCard(QStringLiteral("Online sada"), s.online, QStringLiteral("wifi"), StatusColor::green),
              statCard(QStringLiteral("Offline"), s.offline, QStringLiteral("wifi_off"), StatusColor::grey),
              statCard(QStringLiteral("U sesiji"), s.inSession, QStringLiteral("support_agent"), StatusColor::amber),
              statCard(QStringLiteral("Klijenata"), s.clients, QStringLiteral("business"), QVariant())};
    _segments = {QStringLiteral("Svi (%1)").arg(s.total), QStringLiteral("Online (%1)").arg(s.online),
                 QStringLiteral("Offline (%1)").arg(s.offline)};

    _rows.clear();
    // Each header row comes directly before its own devices: two groups with 2 and 1 devices give
    // five rows.
    for (const DeviceGroup& g : groupDevices(visibleDevices(devices, _search, _filter))) {
        _rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("group")},
                                 {QStringLiteral("client"), g.client},
                                 {QStringLiteral("icon"), g.client == kNoClient ? QStringLiteral("help_outline")
                                                                                : QStringLiteral("business")},
                                 {QStringLiteral("countText"), g.countText()}});
        for (const Device* d : g.devices) {
            const DeviceStatus st = deviceStatus(*d);
            _rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("device")},
                                     {QStringLiteral("id"), d->id},
                                     {QStringLiteral("title"), d->title()},
                                     {QStringLiteral("online"), d->online},
                                     {QStringLiteral("statusLabel"), deviceStatusLabel(st)},
                                     {QStringLiteral("statusColor"), deviceStatusColor(st)},
                                     {QStringLiteral("statusText"), deviceStatusText(*d, now)},
                                     {QStringLiteral("note"), d->note},
                                     {QStringLiteral("canConnect"), d->online && !d->busy}});
        }
    }
    // Looks at the whole list, not at the rows: with 5 devices and a search that matches none, the
    // second argument is still true.
    _empty = devicesEmptyState(state, !devices.empty());
    emit changed();
}
