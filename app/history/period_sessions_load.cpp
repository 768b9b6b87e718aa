#include "history/period_sessions_load.h"

#include "relay/relay_client.h"

void PeriodSessionsLoad::start(RelayClient& relay, Period period, QObject* context, std::function<void()> applied)
{
    const int seq = ++_seq;
    _state = LoadState::loading;
    _error.clear();
    const PeriodRange range = periodRange(period, relay.now());
    relay.fetchSessions(std::nullopt, range.from, range.to, context,
                        [this, seq, applied = std::move(applied)](Result<std::vector<SessionRecord>> result) {
                            if (seq != _seq)
                                return;  // a newer load has started
                            if (result) {
                                _sessions = result.take();
                                _state = LoadState::done;
                            } else {
                                _sessions.clear();
                                _error = result.failure().text();
                                _state = LoadState::failed;
                            }
                            applied();
                        });
}
