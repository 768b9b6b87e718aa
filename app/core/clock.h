#pragma once
// The time seam: every "now" and every timer of the console goes through a
// Clock. The system clock wraps QDateTime and QTimer; tests use ManualClock,
// which only moves when advanced, so time-outs and throttles are exact.

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

using Millis = std::chrono::milliseconds;

class Clock {
public:
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;

    // Local wall-clock time.
    virtual QDateTime now() const = 0;
    // Milliseconds on a monotonic scale (throttles, double-tap windows).
    virtual std::int64_t monotonicMs() const = 0;

    // Runs `fire` after `delay` (and every `delay` afterwards when `repeat`).
    // Returns an id for cancel(); ids are never reused.
    virtual TimerId schedule(Millis delay, bool repeat, std::function<void()> fire) = 0;
    virtual void cancel(TimerId id) = 0;
    virtual bool isScheduled(TimerId id) const = 0;

    // The clock of the running application.
    static Clock& system();
};

// A timer bound to a clock; cancelled when it goes out of scope, so an owner
// that dies never receives a late callback.
class Timer {
public:
    explicit Timer(Clock& clock) : _clock(&clock) {}
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(Millis delay, std::function<void()> fire) { restart(delay, false, std::move(fire)); }
    void startPeriodic(Millis period, std::function<void()> fire) { restart(period, true, std::move(fire)); }
    void stop();
    bool isActive() const;

private:
    void restart(Millis delay, bool repeat, std::function<void()> fire);

    Clock* _clock;
    Clock::TimerId _id = 0;
    bool _repeat = false;
};

class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;
    QDateTime now() const override;
    std::int64_t monotonicMs() const override;
    TimerId schedule(Millis delay, bool repeat, std::function<void()> fire) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// Test clock: time stands still until advance() moves it; due timers fire in
// order of their due time (then of scheduling), each at its exact instant.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
    QDateTime now() const override;
    std::int64_t monotonicMs() const override { return _elapsedMs; }
    TimerId schedule(Millis delay, bool repeat, std::function<void()> fire) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;

    void advance(Millis by);
    void setNow(const QDateTime& wallTime);  // moves the wall clock only
    int pendingTimers() const { return int(_timers.size()); }
    // Delay until the next due timer, or -1 when none is pending.
    std::int64_t msUntilNext() const;

private:
    struct Entry {
        std::int64_t due;
        Millis period;
        bool repeat;
        std::function<void()> fire;
    };
    QDateTime _start;
    std::int64_t _elapsedMs = 0;
    TimerId _nextId = 1;
    std::map<TimerId, Entry> _timers;
};
