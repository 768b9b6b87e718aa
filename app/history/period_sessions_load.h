#pragma once
// The period's sessions as the sessions and report pages load them: only the
// newest load's reply is handed on, read into one shared list that the
// pages' workers read (a failed load hands on no records and its error).

#include "core/load_state.h"
#include "relay/records.h"
#include "core/period.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class RelayClient;

using SharedSessions = std::shared_ptr<const std::vector<SessionRecord>>;

class PeriodSessionsLoad {
public:
    struct Outcome {
        int seq = 0;  // the load it answers
        LoadState state = LoadState::loading;
        QString error;
        SharedSessions sessions;  // never null
    };
    // Asks for `period`'s sessions at the relay's time; `arrived` runs once
    // the reply of this (still newest) load is in. Replies reach `context`.
    void start(RelayClient& relay, Period period, QObject* context, std::function<void(Outcome)> arrived);
    // The newest load started.
    int seq() const { return _seq; }

private:
    int _seq = 0;
};
