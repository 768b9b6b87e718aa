/*
 * Supplies the texts, figures and tile rows for one device's page. Setting the relay or the device
 * id starts a load, which fetches sessions, then events, and stores both together. Everything
 * derived is made in _rebuild, which runs at the start and end of a load and whenever the relay
 * signals a change; that signal fetches nothing again. A load counter ties each reply to the load
 * that asked for it, so late replies are dropped.
 */
#include "devices/device_detail_page.h"

#include "devices/event_tile.h"
#include "core/format.h"
#include "relay/relay_client.h"
#include "controls/stat_card_data.h"
#include "history/session_tile.h"

#include <chrono>
#include <set>

namespace {

// Callers pass an empty value for anything unknown and leave the check to this function. Icon and
// label are read as UTF-8 because labels such as "Beleška" hold letters outside ASCII.
void addRow(QVariantList& rows, const char* icon, const char* label, const QString& value)
{
    if (value.isEmpty())
        return;
    rows.append(QVariantMap{{QStringLiteral("icon"), QString::fromUtf8(icon)},
                            {QStringLiteral("label"), QString::fromUtf8(label)},
                            {QStringLiteral("value"), value}});
}

QString secondsText(qint64 s) { return fmtDuration(std::chrono::seconds(s)); }

}  // namespace

DeviceInfoTexts deviceInfoTexts(const Device& d, const QDateTime& now)
{
    DeviceInfoTexts t;
    // The session pill needs both flags, so an offline device gets the grey pill even when busy is
    // set.
    if (d.online && d.busy) {
        t.pillLabel = QStringLiteral("U sesiji");
        t.pillColor = QStringLiteral("amber");
    } else if (d.online) {
        t.pillLabel = QStringLiteral("Online");
        t.pillColor = QStringLiteral("green");
    } else {
        t.pillLabel = QStringLiteral("Offline");
        t.pillColor = QStringLiteral("grey");
    }

    // The first case that has its data wins. A session that began 5 minutes before now gives
    // 300000 ms to fmtDuration; a busy device without a session start falls through to the online
    // and last-seen texts.
    if (d.busy && d.sessionStart)
        t.statusText = QStringLiteral("U sesiji (") + d.technician.value_or(QStringLiteral("?")) + QStringLiteral(") · ")
                       + fmtDuration(Millis(d.sessionStart->msecsTo(now)));
    else if (d.online && d.onlineSince)
        t.statusText = QStringLiteral("Online od ") + fmtDateTime(*d.onlineSince) + QStringLiteral(" (")
                       + fmtDuration(Millis(d.onlineSince->msecsTo(now))) + QStringLiteral(")");
    // An online device whose start is not known still reads as online,
    // beside its "Online" pill.
    else if (!d.lastSeen)
        t.statusText = d.online ? QStringLiteral("Online") : QStringLiteral("Offline");
    else
        t.statusText = (d.online ? QStringLiteral("Online") : QStringLiteral("Offline"))
                       + QStringLiteral(" · poslednji put viđen ") + fmtDateTime(*d.lastSeen);

    QStringList machineUser;
    if (d.machine && !d.machine->isEmpty())
        machineUser << *d.machine;
    if (d.user && !d.user->isEmpty())
        machineUser << *d.user;

    // The client row has a placeholder text, so it is present even for a device with no client.
    addRow(t.rows, "business", "Klijent", d.client.isEmpty() ? QStringLiteral("— (nije dodeljen)") : d.client);
    addRow(t.rows, "badge", "Ime iz instalacije", d.name);
    addRow(t.rows, "notes", "Beleška", d.note);
    addRow(t.rows, "computer", "Računar / korisnik", machineUser.join(QStringLiteral(" / ")));
    addRow(t.rows, "window", "Sistem", d.os.value_or(QString()));
    addRow(t.rows, "lan", "IP adresa", d.ip.value_or(QString()));
    addRow(t.rows, "new_releases", "Verzija agenta", d.version.value_or(QString()));
    addRow(t.rows, "calendar_today", "Prvi put viđen", d.firstSeen ? fmtDateTime(*d.firstSeen) : QString());
    addRow(t.rows, "fingerprint", "ID", d.id);
    return t;
}

SupportTimeStats supportTimeStats(const std::vector<SessionRecord>& sessions, const QDateTime& now)
{
    SupportTimeStats s;
    // 2592000 is 30 × 86400 seconds. The start alone decides: a session begun before the limit
    // adds its whole duration to the total and nothing to the 30-day figures, even if it ran past
    // the limit.
    const QDateTime since = now.addSecs(-2592000);
    for (const auto& r : sessions) {
        s.secondsTotal += r.durationSec;
        if (r.start > since) {
            ++s.sessions30;
            s.seconds30 += r.durationSec;
        }
    }
    return s;
}

QStringList existingClients(const std::vector<Device>& devices)
{
    std::set<QString> clients;
    for (const auto& d : devices)
        if (!d.client.isEmpty())
            clients.insert(d.client);
    return QStringList(clients.begin(), clients.end());
}

// ---- DeviceDetailPageModel -------------------------------------------------

DeviceDetailPageModel::DeviceDetailPageModel(QObject* parent) : QObject(parent) {}

void DeviceDetailPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    // Drops every connection from the old relay to this object; otherwise its changes would go on
    // triggering _rebuild here.
    if (_relay)
        QObject::disconnect(_relay, nullptr, this, nullptr);
    _relay = relay;
    if (_relay)
        QObject::connect(_relay, &RelayClient::changed, this, &DeviceDetailPageModel::_rebuild);
    emit relayChanged();
    _load();
}

// The relay and the id may be set in either order, as _load does nothing until both are there.
// Setting the same id again does not fetch; reload() does.
void DeviceDetailPageModel::setDeviceId(const QString& id)
{
    if (_deviceId == id)
        return;
    _deviceId = id;
    emit relayChanged();
    _load();
}

// Looked up on every call and not kept, so the answer follows the relay's current list. It can be
// null, and callers must check for that.
const Device* DeviceDetailPageModel::device() const
{
    return _relay && !_deviceId.isEmpty() ? _relay->deviceById(_deviceId) : nullptr;
}

void DeviceDetailPageModel::reload() { _load(); }

void DeviceDetailPageModel::_load()
{
    if (!_relay || _deviceId.isEmpty())
        return;
    // Marks this load as the newest. If load 5 is still waiting when load 6 starts, replies
    // carrying 5 no longer match _loadSeq and are ignored.
    const int seq = ++_loadSeq;
    // State and error are set before _rebuild, whose changed signal makes the view read them.
    _state = LoadState::loading;
    _error.clear();
    _rebuild();  // the previous lists stay on view until the new result arrives

    // Sessions first, then events; either failure fails the load.
    _relay->fetchSessions(_deviceId, std::nullopt, std::nullopt, this,
                          [this, seq](Result<std::vector<SessionRecord>> sessions) {
        if (seq != _loadSeq)
            return;
        // Captures only this and is copied into the events callback, which runs after the present
        // one may have returned. Clearing the lists also brings the support times to zero in
        // _rebuild.
        auto fail = [this](const Failure& f) {
            _sessions.clear();
            _events.clear();
            _hasResult = false;
            _error = f.text();
            _state = LoadState::failed;
            _rebuild();
        };
        if (!sessions)
            return fail(sessions.failure());
        // The sessions travel inside this callback and reach the members only once the events have
        // arrived too, so the page never pairs new sessions with old events.
        _relay->fetchEvents(1000, _deviceId, this,
                            [this, seq, fail, list = sessions.take()](Result<std::vector<RelayEvent>> events) mutable {
            // Checked again, because a newer load may have started between the two replies.
            if (seq != _loadSeq)
                return;
            if (!events)
                return fail(events.failure());
            _sessions = std::move(list);
            _events = events.take();
            _hasResult = true;
            _state = LoadState::done;
            _rebuild();
        });
    });
}

// One value of now serves both the info texts and the statistics, so they agree. The changed
// signal comes last, since the getters it wakes read the members filled here.
void DeviceDetailPageModel::_rebuild()
{
    const Device* d = device();
    const QDateTime now = _relay ? _relay->now() : QDateTime();
    // A device no longer in the list leaves empty texts, not those from before.
    _info = d ? deviceInfoTexts(*d, now) : DeviceInfoTexts{};
    _stats = supportTimeStats(_sessions, now);
    std::vector<KeyedRows::Row> sessionRows;
    sessionRows.reserve(_sessions.size());
    for (const auto& s : _sessions)
        sessionRows.push_back({s.id, sessionTileMap(s, false)});
    _sessionRows.replace(std::move(sessionRows));
    std::vector<KeyedRows::Row> eventRows;
    eventRows.reserve(_events.size());
    for (const auto& e : _events)
        eventRows.push_back({eventKey(e), eventTileMap(e, QString())});
    // Rows are keyed by eventKey here and by session id above, which lets the row models match old
    // rows with new ones.
    _eventRows.replace(std::move(eventRows));
    emit changed();
}

QString DeviceDetailPageModel::title() const
{
    const Device* d = device();
    return d ? d->title() : QString();
}

bool DeviceDetailPageModel::canForget() const
{
    const Device* d = device();
    return d && !d->online;
}

bool DeviceDetailPageModel::canConnect() const
{
    const Device* d = device();
    return d && d->online && !d->busy;
}

// These three read _stats and so change only with _rebuild, while title() and the edit fields ask
// the relay each time.
QString DeviceDetailPageModel::sessions30Text() const { return QString::number(_stats.sessions30); }
QString DeviceDetailPageModel::time30Text() const { return secondsText(_stats.seconds30); }
QString DeviceDetailPageModel::timeTotalText() const { return secondsText(_stats.secondsTotal); }

QVariantList DeviceDetailPageModel::stats() const
{
    return QVariantList{
        statCardData(QStringLiteral("Sesija (30 dana)"), sessions30Text(), QStringLiteral("history")),
        statCardData(QStringLiteral("Vreme podrške (30 dana)"), time30Text(), QStringLiteral("timer")),
        statCardData(QStringLiteral("Ukupno vreme podrške"), timeTotalText(), QStringLiteral("functions"))};
}

QString DeviceDetailPageModel::displayName() const
{
    const Device* d = device();
    return d ? d->displayName : QString();
}

QString DeviceDetailPageModel::client() const
{
    const Device* d = device();
    return d ? d->client : QString();
}

QString DeviceDetailPageModel::note() const
{
    const Device* d = device();
    return d ? d->note : QString();
}

QString DeviceDetailPageModel::installName() const
{
    const Device* d = device();
    return d ? d->name : QString();
}

// Tells the user that an empty name falls back to the installed one; for a device named PC-7 it
// ends in "(PC-7)".
QString DeviceDetailPageModel::displayNameHint() const
{
    return QStringLiteral("Prazno = ime iz instalacije (") + installName() + QStringLiteral(")");
}

QStringList DeviceDetailPageModel::existingClientList() const
{
    return _relay ? existingClients(_relay->devices()) : QStringList();
}

QString DeviceDetailPageModel::forgetText() const
{
    return QStringLiteral("„") + title()
           + QStringLiteral("\" će biti uklonjen sa liste. Istorija sesija ostaje. Ako se agent ponovo javi, uređaj "
                            "će se opet pojaviti.");
}

void DeviceDetailPageModel::saveEdit(const QString& displayName, const QString& client, const QString& note)
{
    if (!_relay)
        return;
    // The client goes before the display name here, unlike in saveEdit's own parameters. All are
    // QStrings, so a mix-up would still compile.
    _relay->updateDevice(_deviceId, client, displayName, note);
    emit snack(QStringLiteral("Sačuvano"));
}

void DeviceDetailPageModel::forget()
{
    if (!_relay)
        return;
    _relay->forgetDevice(_deviceId);
    emit closeRequested();
}
