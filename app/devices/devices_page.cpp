/*
 * Keeps a device list's rows, header cards, filter labels and empty state in step with a relay
 * connection. A relay signal, the periodic timer or a new relay leads to a full rebuild, while a
 * search or filter edit reuses the devices the rows already hold. Both paths end in the header
 * refresh, which compares the new values with the stored ones to decide whether to signal. The
 * rows must be brought up to date first, since the empty state is read from their count.
 */
#include "devices/devices_page.h"

#include "relay/relay_client.h"
#include "controls/common.h"

#include <QVariantMap>

#include <algorithm>

namespace {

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
    // The job owns the retired facts and empties them when it runs, which is why the lambda is
    // mutable: a const capture could not be reset there.
    _rows.setRelease([this](DeviceRows::Retired retired) {
        _release.post([retired = std::move(retired)]() mutable { retired = {}; });
    });
    rebuild();
}

DevicesPageModel::~DevicesPageModel() = default;

void DevicesPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    if (_relay)
        QObject::disconnect(_relay, nullptr, this, nullptr);
    _relay = relay;
    // The old timer goes before a new one is made on the new relay's clock; with a null relay none
    // is left running.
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
    _inputEdited();
}

void DevicesPageModel::setFilter(int filter)
{
    // Out-of-range values are clamped before the comparison, so 7 becomes 2 and does nothing when
    // filter 2 is already set.
    const auto f = DeviceFilter(std::clamp(filter, 0, 2));
    if (_filter == f)
        return;
    _filter = f;
    _inputEdited();
}

void DevicesPageModel::_inputEdited()
{
    // The devices are those of the last rebuild: every change of the
    // connection rebuilds at once.
    _inputChanged = true;
    _rows.setInput(_search, _filter);
    _refreshHeader(false);
}

bool DevicesPageModel::canRefresh() const
{
    return _relay && _relay->state() == RelayState::authed;
}

void DevicesPageModel::refreshList()
{
    if (_relay)
        _relay->refreshList();
}

void DevicesPageModel::rebuild()
{
    static const std::vector<Device> none;
    const QDateTime now = _relay ? _relay->now() : Clock::system().now();
    if (_relay && _relay->deviceTable())
        _refreshHeader(_rows.update(*_relay->deviceTable(), _search, _filter, now));
    else
        _refreshHeader(_rows.update(none, _search, _filter, now));
}

void DevicesPageModel::_refreshHeader(bool devicesChanged)
{
    static const std::vector<Device> none;
    const std::vector<Device>& devices = _relay ? _relay->devices() : none;
    const RelayState state = _relay ? _relay->state() : RelayState::disconnected;
    // A keystroke leaves this false, so the cards are not made again.
    bool header = _firstBuild || devicesChanged;
    if (header) {
        // Counted with the list on the reading thread.
        const DeviceListStats s = _relay && _relay->deviceTable() ? _relay->deviceTable()->stats : DeviceListStats{};
        QVariantList stats{
            statCard(QStringLiteral("Online sada"), s.online, QStringLiteral("wifi"), StatusColor::green),
            statCard(QStringLiteral("Offline"), s.offline, QStringLiteral("wifi_off"), StatusColor::grey),
            statCard(QStringLiteral("U sesiji"), s.inSession, QStringLiteral("support_agent"), StatusColor::amber),
            statCard(QStringLiteral("Klijenata"), s.clients, QStringLiteral("business"), QVariant())};
        QStringList segments{QStringLiteral("Svi (%1)").arg(s.total), QStringLiteral("Online (%1)").arg(s.online),
                             QStringLiteral("Offline (%1)").arg(s.offline)};
        // Changed devices need not change the header: after a mere rename the counts, and so the
        // cards and labels, come out equal.
        header = _firstBuild || stats != _stats || segments != _segments;
        _stats = std::move(stats);
        _segments = std::move(segments);
    }
    const DevicesEmpty empty = devicesEmptyState(state, !devices.empty());
    const bool isEmpty = _rows.rowCount() == 0;
    const bool refresh = canRefresh();
    // These can change without any device differing, for example when a search hides the last row
    // or the relay leaves the authed state.
    if (empty.title != _empty.title || isEmpty != _wasEmpty || refresh != _couldRefresh)
        header = true;
    _empty = empty;
    _wasEmpty = isEmpty;
    _couldRefresh = refresh;
    _firstBuild = false;
    // Only what the header and the empty state show: the rows signal their own
    // changes, and re-reading equal cards would rebuild them for nothing.
    if (header || _inputChanged)
        emit changed();
    _inputChanged = false;
}
