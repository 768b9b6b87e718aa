#include "platform/socket_queue.h"

namespace socketQueue {

std::int64_t unsentBytes(qintptr)
{
    return 0;
}

}  // namespace socketQueue
