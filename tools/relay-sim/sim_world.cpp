/*
 * Builds a made-up fleet of devices from a seed, with about two months of online times, sessions
 * and events, then applies live changes to it and reports it as JSON. The constructor runs
 * generate(), which makes the devices, derives online intervals from their present state, places
 * sessions inside those and sorts the results by time. Later, setOnline(), startSession() and
 * endSession() change a device and append to the same session and event lists that the JSON
 * methods read. Those lists stay in time order only if callers pass times that never go backwards.
 */
#include "sim_world.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace relaysim {

// This is the SplitMix64 generator: the state advances by a fixed odd step and the mixing works on
// a copy. Unsigned wrap-around is part of the method, and equal seeds give equal sequences.
quint64 Rng::next()
{
    quint64 z = (_s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Both ends are included: range(5, 50) takes the draw modulo 46 and adds 5. hi must not be below
// lo; hi = lo - 1 would divide by zero.
int Rng::range(int lo, int hi)
{
    return lo + int(next() % quint64(hi - lo + 1));
}

// The top 53 bits, as many as a double holds exactly, are divided by 2^53 to give a value from 0
// up to but not including 1. So p = 0 never succeeds and p = 1 always does. One draw is used
// whatever p is.
bool Rng::chance(double p)
{
    return double(next() >> 11) * (1.0 / 9007199254740992.0) < p;
}

std::string isoUtc(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

namespace {

Json str(const QString& s)
{
    return s.toStdString();
}

// addUnusualTexts() takes entry 7 by its index because it sorts first alphabetically, so keep that
// name in place when editing the list.
const std::array<const char*, 8> kClients = {
    "Jugoprevoz d.o.o.",        "Apoteka Zdravlje",      "Pekara Žito",
    "Knjigovodstvo Marković",   "Stomatološka ordinacija Osmeh", "Auto servis Đurić",
    "Građevina Šumadija a.d.",  "Advokatska kancelarija Petrović",
};
const std::array<const char*, 10> kMachines = {
    "RECEPCIJA", "KANCELARIJA", "RACUNOVODSTVO", "MAGACIN", "DIREKTOR",
    "PRODAJA",   "KASA",        "SERVIS",        "LAB",     "ADMIN",
};
const std::array<const char*, 9> kDisplayNames = {
    "Recepcija — Milica",  "Laptop direktora", "Kasa 2",  "Magacin (stari PC)", "Šalter 1",
    "Računovođa Jelena",   "Server u podrumu", "Sala za sastanke", "Čekaonica",
};
const std::array<const char*, 7> kNotes = {
    "Štampač HP na mreži, 192.168.1.40",
    "Ne restartovati u radno vreme (8–16h)",
    "Bekap petkom u 18h",
    "Korisnik slabo vidi — uvećati ekran",
    "Licenca za Office ističe u martu",
    "Zvati pre povezivanja: 064 123 4567",
    "Stari disk, pratiti SMART upozorenja",
};
const std::array<const char*, 8> kUsers = {"milica", "jovan", "dragan", "ana", "nikola", "jelena", "stefan", "sanja"};
const std::array<const char*, 4> kOs = {
    "Windows 10 Pro 22H2", "Windows 11 Pro 23H2", "Windows 11 Home 23H2", "Windows 10 Home 21H2",
};
const std::array<const char*, 4> kOtherTechnicians = {"marko", "ivana", "nenad", "jelena.t"};

// Session end reasons of the history, with an unknown code among them that
// the console must show as it stands.
QString pickEndReason(Rng& rng)
{
    // One draw is cut into percentages: 0 to 69 is the ordinary end, 70 to 77 a disconnect, and so
    // on up to 97 to 99, which give an empty reason that sessionsJson() leaves out.
    const int r = rng.range(0, 99);
    if (r < 70) return "viewer-ended";
    if (r < 78) return "viewer-disconnected";
    if (r < 84) return "viewer-switched";
    if (r < 88) return "agent-reconnected";
    if (r < 91) return "server-shutdown";
    if (r < 94) return "server-restart";
    if (r < 97) return "admin-kick";
    return {};  // old records carry none
}

QString pickOfflineReason(Rng& rng)
{
    // Four in ten give no reason, three in ten a timeout, and the other three reasons get one in
    // ten each.
    const int r = rng.range(0, 9);
    if (r < 4) return {};
    if (r < 7) return "timeout";
    if (r < 8) return "server-restart";
    if (r < 9) return "server-shutdown";
    return "agent-offline";
}

}  // namespace

// A negative count is treated as zero, and the time is converted to UTC once so that all derived
// times are in UTC.
SimWorld::SimWorld(quint64 seed, int deviceCount, const QDateTime& now, const QString& user)
{
    generate(seed, std::max(0, deviceCount), now.toUTC(), user);
}

// The number is padded to five digits, so 42 becomes s-00042; from 100000 on it simply grows
// longer. generate() and startSession() share the counter, which keeps live ids apart from
// generated ones.
QString SimWorld::nextSessionId()
{
    return QStringLiteral("s-%1").arg(++_sessionSeq, 5, 10, QLatin1Char('0'));
}

void SimWorld::addEvent(SimEvent e)
{
    // Live events arrive in time order; generated ones are sorted at the end.
    _events.push_back(std::move(e));
}

// All randomness comes from one generator, so adding, removing or reordering a draw changes
// everything generated after it for the same seed.
void SimWorld::generate(quint64 seed, int n, const QDateTime& now, const QString& user)
{
    Rng rng(seed);
    const QDateTime historyStart = now.addDays(-62);
    // The given user comes first in the list. If the name is also among the other technicians it
    // is listed twice and drawn twice as often.
    QStringList technicians{user.isEmpty() ? QStringLiteral("demo") : user};
    for (auto* t : kOtherTechnicians) technicians << QString::fromUtf8(t);

    // Devices and their state now.
    QSet<QString> usedNames, usedDisplayNames;
    for (int i = 0; i < n; ++i) {
        SimDevice d;
        // The low 40 bits fill exactly ten hex digits, with leading zeros kept, so ids have a
        // fixed width.
        d.id = QStringLiteral("ag-%1").arg(rng.next() & 0xffffffffffull, 10, 16, QLatin1Char('0'));
        QString base = QString::fromUtf8(rng.pick(kMachines));
        QString name = base + QStringLiteral("-PC");
        // The first machine of a kind gets -PC and later ones count from 02: three draws of KASA
        // give KASA-PC, KASA-02 and KASA-03.
        for (int k = 2; usedNames.contains(name); ++k) name = base + QStringLiteral("-%1").arg(k, 2, 10, QLatin1Char('0'));
        usedNames.insert(name);
        d.name = name;
        d.machine = name;
        if (rng.chance(0.3)) {
            const QString shown = QString::fromUtf8(rng.pick(kDisplayNames));
            // A display name already taken is not used again; that device goes without one.
            if (!usedDisplayNames.contains(shown)) d.displayName = shown;
            usedDisplayNames.insert(shown);
        }
        if (!rng.chance(0.12)) d.client = QString::fromUtf8(rng.pick(kClients));
        if (rng.chance(0.3)) d.note = QString::fromUtf8(rng.pick(kNotes));
        d.version = rng.chance(0.15) ? QStringLiteral("1.0.3") : QStringLiteral("1.2.%1").arg(rng.range(0, 2));
        d.os = QString::fromUtf8(rng.pick(kOs));
        d.user = QString::fromUtf8(rng.pick(kUsers));
        d.ip = QStringLiteral("192.168.%1.%2").arg(rng.range(0, 5)).arg(rng.range(10, 250));
        d.online = rng.chance(0.65);
        _devices.push_back(d);
    }
    // Without devices there is nothing to build on, and the code below reads _devices[0].
    if (n == 0) return;

    // Guarantees the console's pages and tests rely on: at least one free
    // online device, exactly one device never seen, and (with enough devices)
    // two busy with other technicians and at least one ordinary offline one.
    _devices[0].online = true;
    int neverSeen = -1;
    // The last device is the one never seen. A lone device is left out of this, since device 0 has
    // to be online.
    if (n >= 2) {
        neverSeen = n - 1;
        _devices[neverSeen].online = false;
    }
    // The second to last device is offline but gets a normal history below, unlike the last.
    if (n >= 3) _devices[n - 2].online = false;
    std::vector<int> busy;
    // Counting from 1 keeps device 0 free. At most two devices are taken, and none in a fleet of
    // fewer than five.
    for (int i = 1; i < n && busy.size() < 2 && n >= 5; ++i)
        if (_devices[i].online && rng.chance(0.5)) busy.push_back(i);
    // This must come after the busy devices are chosen, because it avoids them, and before the
    // timeline and sessions, which read the online flag, title and client it changes.
    if (n >= 20) addUnusualTexts(busy);

    // Availability timeline, walked backwards from now so that it ends in
    // each device's present state.
    struct Pending {
        QString device;
        QDateTime a, b;  // an online interval
        // True for an interval that reaches the present, which therefore gets no offline event.
        bool ongoing;
    };
    std::vector<Pending> intervals;
    for (int i = 0; i < n; ++i) {
        SimDevice& d = _devices[i];
        // Skipped entirely, so the device has no seen times, intervals or sessions, and
        // deviceJson() omits the time fields.
        if (i == neverSeen) continue;
        // One device in ten is new, first seen within the last 51 days and so inside the 62 days
        // of history. The others date from 63 days ago or more, before the history begins.
        const bool isNew = rng.chance(0.1);
        d.firstSeen = isNew ? now.addSecs(-qint64(rng.range(5, 50)) * 86400 - rng.range(0, 86399))
                            : now.addSecs(-qint64(rng.range(63, 400)) * 86400 - rng.range(0, 86399));
        QDateTime cursor;  // the start of the online interval being built
        QDateTime end;
        bool ongoing = d.online;
        if (d.online) {
            const bool isBusy = std::find(busy.begin(), busy.end(), i) != busy.end();
            // A busy device has been online for at least two hours, so its running session, begun
            // at most 50 minutes ago, starts after the device came online.
            cursor = now.addSecs(-(isBusy ? rng.range(2 * 3600, 3 * 86400) : rng.range(600, 5 * 86400)));
            end = now;
            d.onlineSince = cursor;
            d.lastSeen = now;
        } else {
            // One offline device in five may have been away for up to 40 days, the rest for up to
            // two.
            end = now.addSecs(-rng.range(1200, rng.chance(0.2) ? 40 * 86400 : 2 * 86400));
            cursor = end.addSecs(-rng.range(2 * 3600, 3 * 86400));
            d.lastSeen = end;
        }
        // The latest interval can begin before the random first sighting, for example when a new
        // device has been away for weeks; the first sighting is then moved back to it.
        if (*d.firstSeen > cursor) d.firstSeen = cursor;
        while (true) {
            if (cursor <= *d.firstSeen) cursor = *d.firstSeen;
            // Nothing that ended before the history starts is kept. An interval that merely
            // crosses the start is stored with its real beginning, and the walk stops there.
            if (end <= historyStart) break;
            intervals.push_back({d.id, cursor, end, ongoing});
            if (cursor == *d.firstSeen || cursor <= historyStart) break;
            // Only the interval nearest to now can be ongoing.
            ongoing = false;
            end = cursor.addSecs(-rng.range(1800, 2 * 86400));
            cursor = end.addSecs(-rng.range(2 * 3600, 3 * 86400));
        }
    }

    // Events and sessions of each interval, in a fixed order.
    for (const Pending& p : intervals) {
        SimDevice& d = *find(p.device);
        // An interval that began before the history gets no online event, but its offline event
        // still counts the full time from the real beginning.
        if (p.a >= historyStart) {
            const QString ip = rng.chance(0.8) ? d.ip
                                               : QStringLiteral("109.93.%1.%2").arg(rng.range(0, 255)).arg(rng.range(1, 254));
            addEvent({p.a, "online", d.id, {}, {}, {}, {}, ip});
        }
        if (!p.ongoing)
            addEvent({p.b, "offline", d.id, {}, {}, p.a.secsTo(p.b), pickOfflineReason(rng), {}});

        // Sessions: now and then during the interval, never overlapping.
        QDateTime t = std::max(p.a, historyStart).addSecs(rng.range(600, 12 * 3600));
        // On a device still online, past sessions end at least an hour before now. Running
        // sessions start at most 50 minutes ago, so the two cannot overlap.
        const QDateTime last = p.ongoing ? p.b.addSecs(-3600) : p.b;
        while (t.addSecs(300) < last) {
            if (rng.chance(0.3)) {
                QDateTime e = t.addSecs(rng.range(120, 95 * 60));
                QString reason = pickEndReason(rng);
                // A session that would outlast the interval is cut at its end. If the device went
                // offline at 15:00, a session from 14:20 planned for 95 minutes ends at 15:00 with
                // agent-offline as its reason.
                if (e >= last) {
                    e = last;
                    reason = p.ongoing ? QStringLiteral("viewer-ended") : QStringLiteral("agent-offline");
                }
                const QString tech = technicians[rng.range(0, int(technicians.size()) - 1)];
                // The id stays empty until the sessions are sorted. Title and client are copied,
                // so the record keeps the names of that time.
                _sessions.push_back({QString(), d.id, d.title(), d.client, tech, t, e, reason});
                // The next attempt is at least an hour after this end, which keeps sessions on one
                // device apart.
                t = e;
            }
            t = t.addSecs(rng.range(3600, 30 * 3600));
        }
    }

    // Two running sessions of other technicians.
    for (int i : busy) {
        SimDevice& d = _devices[i];
        d.busy = true;
        d.technician = QString::fromUtf8(kOtherTechnicians[size_t(rng.range(0, int(kOtherTechnicians.size()) - 1))]);
        d.sessionStart = now.addSecs(-rng.range(180, 50 * 60));
        _sessions.push_back({QString(), d.id, d.title(), d.client, d.technician, *d.sessionStart, std::nullopt, QString()});
    }

    // Sorting comes before numbering so that ids rise with the start time across all devices.
    std::stable_sort(_sessions.begin(), _sessions.end(),
                     [](const SimSession& x, const SimSession& y) { return x.start < y.start; });
    for (SimSession& s : _sessions) {
        s.id = nextSessionId();
        addEvent({s.start, "session-start", s.deviceId, s.technician, {}, {}, {}, {}});
        // No end means the session is still running; its device then stores the id, which
        // endSession() needs to find the record.
        if (s.end)
            addEvent({*s.end, "session-end", s.deviceId, s.technician, s.start.secsTo(*s.end), {}, s.endReason, {}});
        else
            find(s.deviceId)->activeSessionId = s.id;
    }
    // Events were added device by device, and eventsJson() relies on time order. A stable sort
    // keeps events of the same moment in the order they were added.
    std::stable_sort(_events.begin(), _events.end(), [](const SimEvent& x, const SimEvent& y) { return x.ts < y.ts; });
}

void SimWorld::addUnusualTexts(const std::vector<int>& busy)
{
    // Texts as customers really type them, on three free devices of the
    // first client group (so the demo's first screen shows them): a name of
    // thousands of characters, Arabic (right to left) and emoji. Only fields
    // are replaced, so the rest of the seeded world stays as it was.
    std::vector<int> picked;
    // Takes the first three devices that are not busy, leaving out the last because it must stay
    // never seen.
    for (int i = 0; i < int(_devices.size()) && picked.size() < 3; ++i)
        if (std::find(busy.begin(), busy.end(), i) == busy.end() && i != int(_devices.size()) - 1) picked.push_back(i);
    // All three or none, as the code below indexes picked up to 2.
    if (picked.size() < 3) return;
    QString longName;
    while (longName.size() < 3000) longName += QStringLiteral("Računar za prijem pacijenata, sprat 2, soba 14 — ");
    const QString client = QString::fromUtf8(kClients[7]);
    SimDevice& a = _devices[picked[0]];
    a.displayName = longName.trimmed();
    a.client = client;
    // The first and third device are forced online; the second keeps the state it was given.
    a.online = true;
    SimDevice& b = _devices[picked[1]];
    b.displayName = QStringLiteral("حاسوب الاستقبال");
    b.note = QStringLiteral("ملاحظة: الطابعة في الطابق الثاني، لا تعيد التشغيل أثناء العمل");
    b.client = client;
    SimDevice& c = _devices[picked[2]];
    c.displayName = QStringLiteral("Kasa 🛒 Prodavnica 😀");
    c.note = QStringLiteral("Korisnik šalje 👍 kad je spreman ✅");
    c.client = client;
    c.online = true;
}

// Returns null for an unknown id. The pointer leads into _devices, so it must not be kept across
// forgetDevice(), which shifts the elements.
SimDevice* SimWorld::find(const QString& id)
{
    for (SimDevice& d : _devices)
        if (d.id == id) return &d;
    return nullptr;
}

const SimDevice* SimWorld::find(const QString& id) const
{
    // The other overload only reads, so casting const away here modifies nothing.
    return const_cast<SimWorld*>(this)->find(id);
}

// Display name, note and times are left out when unset, while client is written even when empty.
// Session start and technician appear only while the device is busy.
Json SimWorld::deviceJson(const SimDevice& d) const
{
    Json j = Json::object();
    j["id"] = str(d.id);
    j["name"] = str(d.name);
    if (!d.displayName.isEmpty()) j["displayName"] = str(d.displayName);
    j["client"] = str(d.client);
    if (!d.note.isEmpty()) j["note"] = str(d.note);
    j["online"] = d.online;
    if (d.onlineSince) j["onlineSince"] = isoUtc(*d.onlineSince);
    if (d.lastSeen) j["lastSeen"] = isoUtc(*d.lastSeen);
    if (d.firstSeen) j["firstSeen"] = isoUtc(*d.firstSeen);
    j["busy"] = d.busy;
    if (d.busy) {
        if (d.sessionStart) j["sessionStart"] = isoUtc(*d.sessionStart);
        j["technician"] = str(d.technician);
    }
    j["version"] = str(d.version);
    j["os"] = str(d.os);
    j["user"] = str(d.user);
    j["machine"] = str(d.machine);
    j["ip"] = str(d.ip);
    return j;
}

Json SimWorld::agentsJson() const
{
    Json a = Json::array();
    for (const SimDevice& d : _devices) a.push_back(deviceJson(d));
    return a;
}

Json SimWorld::sessionsJson(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                            const QString& deviceId, const QDateTime& now) const
{
    Json a = Json::array();
    for (const SimSession& s : _sessions) {
        if (!deviceId.isEmpty() && s.deviceId != deviceId) continue;
        // Only the start time is compared, and both bounds are included. A session from 09:50 to
        // 10:30 is left out when from is 10:00.
        if (from && s.start < *from) continue;
        if (to && s.start > *to) continue;
        Json j = Json::object();
        j["id"] = str(s.id);
        j["deviceId"] = str(s.deviceId);
        j["deviceName"] = str(s.deviceName);
        j["client"] = str(s.client);
        j["technician"] = str(s.technician);
        j["start"] = isoUtc(s.start);
        if (s.end) j["end"] = isoUtc(*s.end);
        // A running session is measured up to now: started at 10:00 and asked for at 10:12, it
        // reports 720.
        j["durationSec"] = s.start.secsTo(s.end.value_or(now));
        if (!s.endReason.isEmpty()) j["endReason"] = str(s.endReason);
        j["active"] = !s.end.has_value();
        a.push_back(std::move(j));
    }
    return a;
}

// Walks the list from its end, so the newest events come first.
Json SimWorld::eventsJson(const QString& deviceId, int limit) const
{
    Json a = Json::array();
    for (auto it = _events.rbegin(); it != _events.rend(); ++it) {
        // Only events that passed the device filter count towards the limit. Zero gives an empty
        // array and a negative limit means no limit.
        if (limit >= 0 && int(a.size()) >= limit) break;
        const SimEvent& e = *it;
        if (!deviceId.isEmpty() && e.deviceId != deviceId) continue;
        Json j = Json::object();
        j["ts"] = isoUtc(e.ts);
        j["type"] = str(e.type);
        j["deviceId"] = str(e.deviceId);
        if (!e.technician.isEmpty()) j["technician"] = str(e.technician);
        // The test is for presence, not value, so a duration of 0 is still written.
        if (e.durationSec) j["durationSec"] = *e.durationSec;
        if (e.onlineSec) j["onlineSec"] = *e.onlineSec;
        if (!e.reason.isEmpty()) j["reason"] = str(e.reason);
        if (!e.ip.isEmpty()) j["ip"] = str(e.ip);
        a.push_back(std::move(j));
    }
    return a;
}

// Returns false for an unknown device or when the state is already as asked, so repeated calls add
// no second event.
bool SimWorld::setOnline(const QString& id, bool online, const QDateTime& now)
{
    SimDevice* d = find(id);
    if (!d || d->online == online) return false;
    if (online) {
        d->online = true;
        d->onlineSince = now;
        d->lastSeen = now;
        if (!d->firstSeen) d->firstSeen = now;
        addEvent({now, "online", id, {}, {}, {}, {}, d->ip});
    } else {
        // Ending the session first puts its event ahead of the offline event, which carries the
        // same time.
        if (d->busy) endSession(id, QStringLiteral("agent-offline"), now);
        // Has to be worked out before onlineSince is cleared below.
        const qint64 onlineSec = d->onlineSince ? d->onlineSince->secsTo(now) : 0;
        d->online = false;
        d->onlineSince.reset();
        d->lastSeen = now;
        addEvent({now, "offline", id, {}, {}, onlineSec, QStringLiteral("agent-offline"), {}});
    }
    return true;
}

// Refuses a device that is unknown, offline or already busy, so a device has at most one running
// session. The same id goes into the device and the record, which is how endSession() matches
// them.
bool SimWorld::startSession(const QString& id, const QString& technician, const QDateTime& now)
{
    SimDevice* d = find(id);
    if (!d || !d->online || d->busy) return false;
    d->busy = true;
    d->technician = technician;
    d->sessionStart = now;
    d->activeSessionId = nextSessionId();
    _sessions.push_back({d->activeSessionId, id, d->title(), d->client, technician, now, std::nullopt, QString()});
    addEvent({now, "session-start", id, technician, {}, {}, {}, {}});
    return true;
}

bool SimWorld::endSession(const QString& id, const QString& reason, const QDateTime& now)
{
    SimDevice* d = find(id);
    if (!d || !d->busy) return false;
    for (SimSession& s : _sessions) {
        if (s.id != d->activeSessionId) continue;
        s.end = now;
        s.endReason = reason;
        addEvent({now, "session-end", id, s.technician, s.start.secsTo(now), {}, reason, {}});
    }
    // Cleared only after the loop, which still compares against activeSessionId. A second call
    // then returns false.
    d->busy = false;
    d->technician.clear();
    d->sessionStart.reset();
    d->activeSessionId.clear();
    return true;
}

// All three fields are replaced, so an empty string clears the old value. Sessions already
// recorded keep the title and client they were created with.
bool SimWorld::updateDevice(const QString& id, const QString& displayName, const QString& client, const QString& note)
{
    SimDevice* d = find(id);
    if (!d) return false;
    d->displayName = displayName;
    d->client = client;
    d->note = note;
    return true;
}

bool SimWorld::forgetDevice(const QString& id)
{
    const auto it = std::find_if(_devices.begin(), _devices.end(), [&](const SimDevice& d) { return d.id == id; });
    if (it == _devices.end()) return false;
    // Only the device entry goes; its recorded sessions and events stay and are still listed.
    _devices.erase(it);
    return true;
}

}  // namespace relaysim
