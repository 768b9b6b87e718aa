#pragma once
// What the sessions page computes from a loaded session list: filter
// choices, the shown sessions, totals and the grouping by day. Pure
// functions, so that the page's numbers are tested without a relay.

#include "relay/records.h"

#include <QDate>
#include <QStringList>

#include <optional>
#include <vector>

struct SessionFilters {
    std::optional<QString> client;      // compared with clientOrDefault()
    std::optional<QString> technician;  // compared with technician; "" is a value of its own
};

// Distinct clientOrDefault() values, in plain character-code order.
QStringList sessionClientChoices(const std::vector<SessionRecord>& sessions);
// Distinct technician texts (an empty one included), same order.
QStringList sessionTechnicianChoices(const std::vector<SessionRecord>& sessions);

std::vector<const SessionRecord*> filterSessions(const std::vector<SessionRecord>& sessions,
                                                 const SessionFilters& filters);

struct SessionTotals {
    int count = 0;
    qint64 totalSec = 0;
    qint64 averageSec = 0;  // total / count rounded down; 0 when nothing is shown
};
SessionTotals sessionTotals(const std::vector<const SessionRecord*>& shown);

struct SessionDay {
    QDate day;
    std::vector<const SessionRecord*> sessions;  // in list order
    qint64 totalSec = 0;
};
// Days in the order of their first session in `shown` (newest first for a
// newest-first list); each session belongs to the local date of its start.
std::vector<SessionDay> groupByDay(const std::vector<const SessionRecord*>& shown);

// "ponedeljak, 05.03.2024." and "3 · 1 h 2 min".
QString dayHeaderTitle(const QDate& day);
QString dayHeaderSummary(const SessionDay& day);
QString dayHeaderSummary(int count, qint64 totalSec);
