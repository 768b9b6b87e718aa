#pragma once
// How much file data an upload may leave waiting in the connection's queue,
// and how large its chunks are, from the rate at which the link has been
// taking bytes. Input messages go straight into the same queue, behind the
// file data already in it, so that queue is kept to about kQueueTime of the
// link: on a slow link a mouse move waits behind at most one small chunk
// (20 Mbit/s: about 12.5 KB, 5 ms), on a fast one the chunks are full-size
// and many of them may wait, so the sender rarely has to be woken.

#include "core/clock.h"

#include <cstdint>

class SendBudget {
public:
    explicit SendBudget(Clock& clock) : _clock(clock) {}

    // A look at the connection while an upload sends: the bytes that have
    // left it so far (a count that only grows while the socket stays the same).
    void look(std::int64_t departed);

    // Bytes of file data that may wait to leave (chunks, their headers and
    // framing); input messages add a little on top.
    std::int64_t bytes() const;
    // Payload of the next chunk: at most the largest the agent is sent
    // (64 KiB), at most the budget.
    std::int64_t chunkPayload() const;
    // The measured rate, bytes per second (0 before the first measure).
    double rate() const { return _rate; }

    // The queue holds about this much of the link's time.
    static constexpr std::int64_t kQueueTimeMs = 5;
    // Bounds of the budget: a link slower than 13 Mbit/s still gets
    // 8 KiB chunks; a fast one at most 2 MiB queued.
    static constexpr std::int64_t kMinBytes = 8 * 1024;
    static constexpr std::int64_t kMaxBytes = 2 * 1024 * 1024;
    static constexpr std::int64_t kLargestPayload = 65'536;
    // What a chunk adds to its payload (header) and what the WebSocket
    // frame and a few input messages may add: room left above the budget.
    static constexpr std::int64_t kSlack = 1024;
    // The rate is measured over at least this long.
    static constexpr std::int64_t kWindowMs = 20;

private:
    Clock& _clock;
    double _rate = 0;
    bool _started = false;
    std::int64_t _windowStartMs = 0;
    std::int64_t _windowDeparted = 0;
    std::int64_t _lastLookMs = 0;
};
