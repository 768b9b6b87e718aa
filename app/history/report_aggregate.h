#pragma once
// Support time of a period summed per client (with each client's devices)
// and per technician: what the report page shows and bills from.

#include "relay/records.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// A running aggregate of sessions.
struct Agg {
    int count = 0;
    qint64 totalSec = 0;
    std::optional<QDateTime> last;   // latest start among the sessions added
    std::map<QString, Agg> devices;  // by device name; filled only by nested adds

    void add(const SessionRecord& session, bool nested = false);
};

struct NamedAgg {
    QString name;
    const Agg* agg;
};

struct ClientGroup {
    QString name;
    const Agg* agg;
    double share;                  // 0..1 of the bar, against the largest client
    std::vector<NamedAgg> devices; // largest total first
};

struct ReportData {
    std::map<QString, Agg> byClient;      // "Bez klijenta" for sessions without a client
    std::map<QString, Agg> byTechnician;  // an empty name is a group of its own
    qint64 totalSec = 0;
    int sessionCount = 0;

    // Ordered views, largest total first (ties in no particular order).
    std::vector<ClientGroup> clients;
    std::vector<NamedAgg> technicians;
};

// Aggregates every session (no filters). The views in the result point into
// its own maps: keep the ReportData alive while using them, and do not copy it.
void aggregateReport(const std::vector<SessionRecord>& sessions, ReportData& out);

// First user-perceived character in upper case ("?" for an empty name):
// avatars and the technician badge.
QString avatarLetter(const QString& name);
