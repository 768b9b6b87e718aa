/*
 * Numbers every load and lets a reply through only while its number is still the newest, so
 * replies that arrive out of order cannot replace a later choice of period.
 */
#include "history/period_sessions_load.h"

#include "relay/relay_client.h"

void PeriodSessionsLoad::start(RelayClient& relay, Period period, QObject* context,
                               std::function<void(Outcome)> arrived)
{
    const int seq = ++_seq;
    const PeriodRange range = periodRange(period, relay.now());
    relay.fetchSessions(std::nullopt, range.from, range.to, context,
                        [this, seq, arrived = std::move(arrived)](Result<std::vector<SessionRecord>> result) {
                            // With loads 1 and 2 started, reply 1 finds _seq at 2 and is dropped,
                            // even if it comes last. Reading _seq needs this object alive for as
                            // long as `context` can receive replies.
                            if (seq != _seq)
                                return;  // a newer load has started
                            Outcome out;
                            out.seq = seq;
                            if (result) {
                                out.sessions = std::make_shared<const std::vector<SessionRecord>>(result.take());
                                out.state = LoadState::done;
                            } else {
                                // An empty list instead of null, so receivers can dereference it
                                // after a failure too.
                                out.sessions = std::make_shared<const std::vector<SessionRecord>>();
                                out.error = result.failure().text();
                                out.state = LoadState::failed;
                            }
                            arrived(std::move(out));
                        });
}
