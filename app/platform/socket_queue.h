#pragma once
// The kernel's queue of a TCP socket: bytes handed to the kernel that have
// not yet been sent on the wire.

#include <QtGlobal>

#include <cstdint>

namespace socketQueue {

// Unsent bytes of the socket `fd`; 0 when the platform cannot tell (on
// Windows the send buffer is sized by the system to about one round trip of
// data, so what it holds is not counted).
std::int64_t unsentBytes(qintptr fd);

}  // namespace socketQueue
