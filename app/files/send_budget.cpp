#include "files/send_budget.h"

#include <algorithm>

void SendBudget::look(std::int64_t departed)
{
    const std::int64_t now = _clock.monotonicMs();
    // A new socket counts from 0 again, and a sender that paused (for the
    // agent's acknowledgement, for the disk, for nothing to send) says
    // nothing about the link in its pause: a new window starts.
    if (!_started || departed < _windowDeparted || now - _lastLookMs > kWindowMs) {
        _started = true;
        _windowStartMs = _lastLookMs = now;
        _windowDeparted = departed;
        return;
    }
    _lastLookMs = now;
    const std::int64_t elapsed = now - _windowStartMs;
    if (elapsed < kWindowMs)
        return;
    // What the link took while the sender kept it fed: on a fast link at
    // least what the sender gave it, which raises the budget on the next
    // window; on a slow one what it can carry.
    _rate = double(departed - _windowDeparted) * 1000.0 / double(elapsed);
    _windowStartMs = now;
    _windowDeparted = departed;
}

std::int64_t SendBudget::bytes() const
{
    const double byTime = _rate * double(kQueueTimeMs) / 1000.0;
    return std::clamp(std::int64_t(byTime), kMinBytes, kMaxBytes);
}

std::int64_t SendBudget::chunkPayload() const
{
    // The largest of 8, 16, 32 and 64 KiB within the budget (20 Mbit/s:
    // 12.5 KB of budget, 8 KiB chunks): the chunks of a piece stay whole
    // multiples of each other, and a fast link gets full ones.
    std::int64_t payload = kLargestPayload;
    while (payload > kMinBytes && payload > bytes())
        payload /= 2;
    return payload;
}
