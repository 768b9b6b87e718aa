#include "platform/socket_queue.h"

namespace socketQueue {

// Windows has no unprivileged way to ask one socket how many of its bytes
// are still unsent: there is no counterpart of Linux's SIOCOUTQNSD, the
// ideal-send-backlog query reports what the kernel would like to hold, not
// what it holds, and the per-connection statistics that count it
// (CurAppWQueue of the send-buffer statistics) are only collected once an
// administrator switches them on. Nothing is lost by counting 0: the kernel
// accepts a send only up to that ideal backlog, which it sizes to about one
// round trip of data, so input waits behind the pacer's budget plus at most
// one round trip, and the upload's stall limit still sees a link that stops
// draining, because Qt's own buffer then fills and stays full.
std::int64_t unsentBytes(qintptr)
{
    return 0;
}

}  // namespace socketQueue
