// Steering the simulated relay from tests and the demo: dropping
// connections, devices going online or busy, files the agent offers, and
// what the simulated world holds.
#include "relay_sim.h"
#include "relay_sim_conn.h"

#include "agent_files.h"
#include "sim_world.h"

#include <QWebSocket>

#include <vector>

using Json = RelaySim::Json;

void RelaySim::dropAllConnections()
{
    // The pointers are copied first because abort() can emit "disconnected" at once, and a handler
    // that takes the connection out of _conns would invalidate an iteration over it. The sockets
    // themselves are deleted later, so the copied pointers stay usable through the second loop.
    std::vector<QWebSocket*> sockets;
    for (const auto& c : _conns) sockets.push_back(c->ws);
    for (QWebSocket* ws : sockets) ws->abort();
}

void RelaySim::setDeviceOnline(const QString& id, bool online)
{
    // Sessions on the device end before the world marks it offline, so the list pushed below is
    // built after both changes. The last argument asks _endSession() to tell the console that its
    // agent left.
    if (!online)
        for (const auto& c : _conns)
            if (c->sessionDevice == id) _endSession(c.get(), QStringLiteral("agent-offline"), true);
    if (_world->setOnline(id, online, _now())) _pushList();
}

// The check for a console's own session covers both directions: busy = false cannot end such a
// session either. The list is pushed only when the world reports a change.
void RelaySim::setDeviceBusy(const QString& id, bool busy, const QString& technician)
{
    for (const auto& c : _conns)
        if (c->sessionDevice == id) return;
    const bool changed = busy ? _world->startSession(id, technician.isEmpty() ? QStringLiteral("marko") : technician, _now())
                              : _world->endSession(id, QStringLiteral("viewer-ended"), _now());
    if (changed) _pushList();
}

QStringList RelaySim::deviceIds() const
{
    QStringList ids;
    for (const auto& d : _world->devices()) ids << d.id;
    return ids;
}

QString RelaySim::firstOnlineFreeDevice() const
{
    for (const auto& d : _world->devices())
        if (d.online && !d.busy) return d.id;
    return {};
}

QString RelaySim::firstBusyDevice() const
{
    for (const auto& d : _world->devices())
        if (d.busy) return d.id;
    return {};
}

QString RelaySim::firstOfflineDevice() const
{
    for (const auto& d : _world->devices())
        if (!d.online && d.lastSeen) return d.id;
    return {};
}

QString RelaySim::neverSeenDevice() const
{
    for (const auto& d : _world->devices())
        if (!d.lastSeen) return d.id;
    return {};
}

Json RelaySim::agentsJson() const
{
    return _world->agentsJson();
}

Json RelaySim::sessionsJson() const
{
    return _world->sessionsJson(std::nullopt, std::nullopt, QString(), _now());
}

Json RelaySim::eventsJson(int limit) const
{
    return _world->eventsJson(QString(), limit);
}

// With several consoles in session, the answer is the device of the first one in _conns order.
QString RelaySim::sessionDevice() const
{
    for (const auto& c : _conns)
        if (!c->sessionDevice.isEmpty()) return c->sessionDevice;
    return {};
}

// The first connection with files makes the offer. Connections whose files pointer is null, such
// as sessions with older agents, are passed over.
std::optional<qint64> RelaySim::pushFileFromAgent(const QString& name, qint64 size)
{
    for (const auto& c : _conns)
        if (c->files) return c->files->offerFromAgent(name, size);
    return std::nullopt;
}

std::optional<QByteArray> RelaySim::agentFile(const QString& deviceId, const QString& path) const
{
    // find() keeps the lookup free of side effects: a device without an entry gives nothing and
    // gets no entry.
    const auto it = _files.find(deviceId);
    if (it == _files.end()) return std::nullopt;
    return it->second->fileContent(path);
}

// An unknown device gives an empty string. A known device without a user name gets the folder
// C:\Users\korisnik.
QString RelaySim::agentHome(const QString& deviceId) const
{
    const relaysim::SimDevice* d = _world->find(deviceId);
    return d ? QStringLiteral("C:\\Users\\") + (d->user.isEmpty() ? QStringLiteral("korisnik") : d->user) : QString();
}

void RelaySim::sendToConsoles(const QByteArray& text)
{
    // The bytes are decoded as UTF-8 because text messages are sent from a QString, so invalid
    // sequences arrive as replacement characters; use sendBinaryToSession() for exact bytes.
    for (const auto& c : _conns)
        if (c->authed) c->ws->sendTextMessage(QString::fromUtf8(text));
}

void RelaySim::sendBinaryToSession(const QByteArray& bytes)
{
    for (const auto& c : _conns)
        if (!c->sessionDevice.isEmpty()) c->ws->sendBinaryMessage(bytes);
}
