/*
 * Asks the kernel for a socket's unsent bytes and reports every failure as 0.
 */
#include "platform/socket_queue.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace socketQueue {

std::int64_t unsentBytes(qintptr fd)
{
    if (fd < 0)
        return 0;
    int unsent = 0;
    if (::ioctl(int(fd), SIOCOUTQNSD, &unsent) != 0 || unsent < 0)
        return 0;
    return unsent;
}

}  // namespace socketQueue
