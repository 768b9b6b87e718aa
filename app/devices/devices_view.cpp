/*
 * Turns device records into what the devices page shows: a status with its colour and label, a
 * line of text per device, the filtered and grouped list, and the wording for an empty page.
 * visibleDevices narrows the list first and groupDevices then sorts its result into groups. Both
 * hand on pointers into the caller's vector, so their results hold only while that vector is
 * neither changed nor destroyed.
 */
#include "devices/devices_view.h"

#include "core/format.h"
#include "controls/common.h"


#include <algorithm>
#include <map>

DeviceStatus deviceStatus(const Device& d)
{
    // Being offline outranks the busy flag: a device with busy set but online false counts as
    // offline, not as in a session.
    if (!d.online)
        return DeviceStatus::offline;
    return d.busy ? DeviceStatus::inSession : DeviceStatus::online;
}

QColor deviceStatusColor(DeviceStatus s)
{
    switch (s) {
    case DeviceStatus::inSession: return StatusColor::amber;
    case DeviceStatus::online: return StatusColor::green;
    case DeviceStatus::offline: break;
    }
    return StatusColor::grey;
}

QString deviceStatusLabel(DeviceStatus s)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a newly added status. Offline leaves through the break to the grey return below.
    switch (s) {
    case DeviceStatus::inSession: return QStringLiteral("U sesiji");
    case DeviceStatus::online: return QStringLiteral("Online");
    case DeviceStatus::offline: break;
    }
    return QStringLiteral("Offline");
}

QString deviceStatusText(const Device& d, const QDateTime& now)
{
    // The flag alone is not enough, since the duration needs a start time: a busy device without
    // sessionStart falls through to the online text.
    if (d.busy && d.sessionStart)
        return QStringLiteral("U sesiji: ") + d.technician.value_or(QStringLiteral("?")) + QStringLiteral(" · ")
               + fmtDuration(Millis(d.sessionStart->msecsTo(now)));
    if (d.online && d.onlineSince)
        return QStringLiteral("Online ") + fmtDuration(Millis(d.onlineSince->msecsTo(now))) + QStringLiteral(" (od ")
               + fmtTime(*d.onlineSince) + QStringLiteral(")");
    if (!d.lastSeen)
        return QStringLiteral("Nikad viđen");
    return QStringLiteral("Poslednji put viđen ") + fmtAgo(*d.lastSeen, now);
}

namespace {

// The query must arrive trimmed and lower-cased, as visibleDevices prepares it, because only the
// fields are lowered here.
bool matches(const Device& d, const QString& query)
{
    const QString fields[] = {d.title(), d.name, d.client, d.note, d.id, d.machine.value_or(QString()),
                              d.ip.value_or(QString())};
    return std::any_of(std::begin(fields), std::end(fields),
                       [&](const QString& f) { return f.toLower().contains(query); });
}

}  // namespace

std::vector<const Device*> visibleDevices(const std::vector<Device>& devices, const QString& search,
                                          DeviceFilter filter)
{
    const QString query = search.trimmed().toLower();
    std::vector<const Device*> out;
    for (const Device& d : devices) {
        if (filter == DeviceFilter::online && !d.online)
            continue;
        if (filter == DeviceFilter::offline && d.online)
            continue;
        // Search text made only of spaces trims to an empty query and hides nothing.
        if (!query.isEmpty() && !matches(d, query))
            continue;
        out.push_back(&d);
    }
    return out;
}

int DeviceGroup::onlineCount() const
{
    return int(std::count_if(devices.begin(), devices.end(), [](const Device* d) { return d->online; }));
}

QString DeviceGroup::countText() const
{
    return QString::number(onlineCount()) + QStringLiteral(" / ") + QString::number(devices.size())
           + QStringLiteral(" online");
}

std::vector<DeviceGroup> groupDevices(const std::vector<const Device*>& visible)
{
    // Exact grouping keeps "Acme" and "ACME" apart; the order ignores case.
    std::map<QString, DeviceGroup> byClient;
    for (const Device* d : visible) {
        // Devices with an empty client text share one group under kNoClient; a client whose text
        // equals that label joins the same group.
        const QString name = d->client.isEmpty() ? kNoClient : d->client;
        DeviceGroup& g = byClient[name];
        g.client = name;
        g.devices.push_back(d);
    }
    std::vector<DeviceGroup> groups;
    groups.reserve(byClient.size());
    for (auto& [name, g] : byClient)
        groups.push_back(std::move(g));
    // Names that differ only in case compare equal here, and the stable sort then keeps the map's
    // order: "ACME" stays ahead of "Acme", because C has a lower character code than c.
    std::stable_sort(groups.begin(), groups.end(), [](const DeviceGroup& a, const DeviceGroup& b) {
        const bool aNone = a.client == kNoClient;
        const bool bNone = b.client == kNoClient;
        // When just one of the two is the group without a client, a goes first exactly when b is
        // that group, which sends it to the end whatever its letters.
        if (aNone != bNone)
            return bNone;
        return a.client.toLower() < b.client.toLower();
    });
    for (DeviceGroup& g : groups) {
        std::stable_sort(g.devices.begin(), g.devices.end(), [](const Device* a, const Device* b) {
            // Online devices lead; within each half, equal lower-cased titles keep their order
            // from the device list.
            if (a->online != b->online)
                return a->online;
            return a->title().toLower() < b->title().toLower();
        });
    }
    return groups;
}

DevicesEmpty devicesEmptyState(RelayState state, bool haveDevices)
{
    // Devices exist but none is visible, so the text blames the filter rather than suggesting that
    // an agent be installed.
    if (state == RelayState::authed && haveDevices)
        return {QStringLiteral("devices"), QStringLiteral("Nema uređaja za ovaj filter"), QString()};
    if (state == RelayState::authed)
        return {QStringLiteral("devices"), QStringLiteral("Još nema uređaja"),
                QStringLiteral("Instaliraj agenta na računar koji treba da održavaš.")};
    // Any state other than authed ends here, whatever haveDevices says.
    return {QStringLiteral("cloud_off"), QStringLiteral("Nisi povezan na server"),
            QStringLiteral("Proveri podešavanja (adresa servera, token, ime tehničara).")};
}
