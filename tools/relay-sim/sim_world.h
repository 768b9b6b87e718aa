#pragma once
// The simulated relay's data: the agent computers it knows, its session
// history and its availability log. Everything is generated from a seed and
// a "now", so the same seed and instant always give the same world; live
// changes (sessions, devices going on- or offline, edits) are appended to it.

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace relaysim {

using Json = nlohmann::ordered_json;

// splitmix64: tiny, and the same sequence on every platform and library
// version (std::uniform_int_distribution is not).
class Rng {
public:
    explicit Rng(quint64 seed) : _s(seed) {}
    quint64 next();
    int range(int lo, int hi);  // lo..hi inclusive
    bool chance(double p);
    template <class List> const auto& pick(const List& list) { return list[range(0, int(std::size(list)) - 1)]; }

private:
    quint64 _s;
};

struct SimDevice {
    QString id;
    QString name;
    QString displayName;
    QString client;
    QString note;
    bool online = false;
    std::optional<QDateTime> onlineSince;
    std::optional<QDateTime> lastSeen;
    std::optional<QDateTime> firstSeen;
    bool busy = false;
    std::optional<QDateTime> sessionStart;
    QString technician;  // empty unless busy
    QString version;
    QString os;
    QString user;
    QString machine;
    QString ip;
    QString activeSessionId;  // the running history record while busy

    QString title() const { return displayName.isEmpty() ? name : displayName; }
};

struct SimSession {
    QString id;
    QString deviceId;
    QString deviceName;
    QString client;
    QString technician;
    QDateTime start;
    std::optional<QDateTime> end;  // absent while it runs
    QString endReason;             // empty: the record carries no "endReason"
};

struct SimEvent {
    QDateTime ts;
    QString type;  // "online", "offline", "session-start", "session-end"
    QString deviceId;
    QString technician;
    std::optional<qint64> durationSec;
    std::optional<qint64> onlineSec;
    QString reason;
    QString ip;
};

// UTC ISO-8601 with milliseconds and "Z", as the wire carries times.
std::string isoUtc(const QDateTime& t);

class SimWorld {
public:
    // `user` is the technician name the console logs in with; it appears in
    // the history so that "my sessions" are not empty.
    SimWorld(quint64 seed, int deviceCount, const QDateTime& now, const QString& user);

    const std::vector<SimDevice>& devices() const { return _devices; }
    const std::vector<SimSession>& sessions() const { return _sessions; }
    const std::vector<SimEvent>& events() const { return _events; }
    SimDevice* find(const QString& id);
    const SimDevice* find(const QString& id) const;

    // Wire forms.
    Json deviceJson(const SimDevice& d) const;
    Json agentsJson() const;
    // Records whose start lies in [from, to] (either bound optional), of one
    // device when given. Running records report their duration up to `now`.
    Json sessionsJson(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                      const QString& deviceId, const QDateTime& now) const;
    // Newest first, at most `limit` (all when limit < 0).
    Json eventsJson(const QString& deviceId, int limit) const;

    // Live changes; each returns whether anything changed.
    bool setOnline(const QString& id, bool online, const QDateTime& now);
    // Marks the device busy with `technician` and opens a running record.
    bool startSession(const QString& id, const QString& technician, const QDateTime& now);
    // Closes the running record of the device with `reason`; device free again.
    bool endSession(const QString& id, const QString& reason, const QDateTime& now);
    bool updateDevice(const QString& id, const QString& displayName, const QString& client, const QString& note);
    bool forgetDevice(const QString& id);

private:
    void generate(quint64 seed, int deviceCount, const QDateTime& now, const QString& user);
    void addUnusualTexts(const std::vector<int>& busy);
    void addEvent(SimEvent e);
    QString nextSessionId();

    std::vector<SimDevice> _devices;
    std::vector<SimSession> _sessions;  // in order of start
    std::vector<SimEvent> _events;      // in order of time
    int _sessionSeq = 0;
};

}  // namespace relaysim
