#pragma once
// The period's sessions as the sessions and report pages load them: only the
// newest load's reply is applied, and a failed load keeps no records (the
// pages' figures then count nothing).

#include "core/load_state.h"
#include "relay/records.h"
#include "core/period.h"

#include <QString>

#include <functional>
#include <vector>

class QObject;
class RelayClient;

class PeriodSessionsLoad {
public:
    // Asks for `period`'s sessions at the relay's time; `applied` runs once
    // the reply of this (still newest) load is in. Replies reach `context`.
    void start(RelayClient& relay, Period period, QObject* context, std::function<void()> applied);

    LoadState state() const { return _state; }
    const QString& error() const { return _error; }
    const std::vector<SessionRecord>& sessions() const { return _sessions; }

private:
    int _seq = 0;
    LoadState _state = LoadState::loading;
    QString _error;
    std::vector<SessionRecord> _sessions;
};
