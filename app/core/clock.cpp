/*
 * Runs delayed and periodic callbacks on either real or simulated time. A Timer holds at most one
 * id from its clock and cancels it before taking another. SystemClock keeps one QTimer per id, so
 * its callbacks need a running Qt event loop, while ManualClock keeps plain entries that fire
 * inside advance(). Both drop a one-shot entry before calling its callback, so the callback may
 * schedule or cancel freely.
 */
#include "core/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <limits>
#include <unordered_map>

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

// ---- Timer ----------------------------------------------------------------

void Timer::restart(Millis delay, bool repeat, std::function<void()> fire)
{
    // Cancelling first keeps an earlier callback from firing alongside the new one.
    stop();
    _repeat = repeat;
    if (repeat) {
        _id = _clock->schedule(delay, true, std::move(fire));
        return;
    }
    // A one-shot timer forgets its id before firing, so that the callback may
    // restart it and isActive() is false inside it.
    auto shared = std::make_shared<std::function<void()>>(std::move(fire));
    _id = _clock->schedule(delay, false, [this, shared] {
        _id = 0;
        (*shared)();
    });
}

void Timer::stop()
{
    if (_id != 0) {
        _clock->cancel(_id);
        _id = 0;
    }
}

// The clock is asked as well, since a non-zero id alone does not prove that the timer is still
// pending.
bool Timer::isActive() const { return _id != 0 && _clock->isScheduled(_id); }

// ---- SystemClock ------------------------------------------------------------

struct SystemClock::Impl {
    QElapsedTimer monotonic;
    TimerId nextId = 1;
    std::unordered_map<TimerId, QTimer*> timers;
};

SystemClock::SystemClock() : _impl(std::make_unique<Impl>()) { _impl->monotonic.start(); }

SystemClock::~SystemClock()
{
    // These timers have no parent object, so the map is what owns them.
    for (auto& [id, timer] : _impl->timers)
        delete timer;
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

std::int64_t SystemClock::monotonicMs() const { return _impl->monotonic.elapsed(); }

Clock::TimerId SystemClock::schedule(Millis delay, bool repeat, std::function<void()> fire)
{
    const TimerId id = _impl->nextId++;
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    // QTimer takes an int, so delays above 2147483647 ms (about 24.8 days) are held at that value
    // instead of wrapping.
    timer->setInterval(int(std::min<std::int64_t>(delay.count(), std::numeric_limits<int>::max())));
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeat, fire = std::move(fire)] {
        // The entry goes before the callback runs, so isScheduled() is already false inside it.
        if (!repeat) {
            auto it = _impl->timers.find(id);
            if (it != _impl->timers.end()) {
                it->second->deleteLater();
                _impl->timers.erase(it);
            }
        }
        fire();
    });
    _impl->timers.emplace(id, timer);
    timer->start();
    return id;
}

void SystemClock::cancel(TimerId id)
{
    auto it = _impl->timers.find(id);
    if (it == _impl->timers.end())
        return;
    it->second->stop();
    // A callback may cancel its own timer; deleting it at once would destroy the lambda that is
    // still running.
    it->second->deleteLater();
    _impl->timers.erase(it);
}

bool SystemClock::isScheduled(TimerId id) const { return _impl->timers.count(id) != 0; }

// ---- ManualClock ------------------------------------------------------------

ManualClock::ManualClock(QDateTime start) : _start(std::move(start)) {}

QDateTime ManualClock::now() const { return _start.addMSecs(_elapsedMs); }

Clock::TimerId ManualClock::schedule(Millis delay, bool repeat, std::function<void()> fire)
{
    const TimerId id = _nextId++;
    // A repeat period of 0 would leave the entry due at the same instant for ever, and advance()
    // would never return.
    const Millis period = std::max(delay, Millis(repeat ? 1 : 0));
    _timers.emplace(id, Entry{_elapsedMs + delay.count(), period, repeat, std::move(fire)});
    return id;
}

void ManualClock::cancel(TimerId id) { _timers.erase(id); }

bool ManualClock::isScheduled(TimerId id) const { return _timers.count(id) != 0; }

// Shifts the start so that now() gives wallTime at the current elapsed time. Due times count in
// elapsed milliseconds and stay as they are.
void ManualClock::setNow(const QDateTime& wallTime) { _start = wallTime.addMSecs(-_elapsedMs); }

std::int64_t ManualClock::msUntilNext() const
{
    std::int64_t best = -1;
    for (const auto& [id, e] : _timers)
        if (best < 0 || e.due - _elapsedMs < best)
            best = e.due - _elapsedMs;
    return best;
}

// Fires due timers one by one, searching again after each, so a timer added by a callback still
// fires in this call if it falls due by the target. With a 10 ms periodic timer, advance(25) from
// 0 fires at 10 and 20, then leaves 5 ms to wait.
void ManualClock::advance(Millis by)
{
    const std::int64_t target = _elapsedMs + by.count();
    for (;;) {
        // The earliest due timer at or before the target; ties by id.
        auto next = _timers.end();
        for (auto it = _timers.begin(); it != _timers.end(); ++it)
            if (it->second.due <= target && (next == _timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == _timers.end())
            break;
        _elapsedMs = std::max(_elapsedMs, next->second.due);
        auto fire = next->second.fire;  // copy: the callback may cancel itself
        // The entry is moved on or erased before firing, because the callback may change the map
        // and invalidate `next`.
        if (next->second.repeat)
            next->second.due += next->second.period.count();
        else
            _timers.erase(next);
        fire();
    }
    _elapsedMs = target;
}
