#include "files/transfer_disk.h"

#include <algorithm>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <thread>
#include <unordered_map>

struct TransferDisk::State {
    struct Queue {
        std::deque<std::function<void()>> jobs;
        bool running = false;
    };
    mutable std::mutex mutex;
    std::condition_variable work;  // a queue became ready
    std::condition_variable idle;  // a queue emptied
    std::unordered_map<Key, Queue> queues;  // only queues with jobs waiting or running
    std::deque<Key> ready;                  // queues with a job to start, none running
    int threads = 0;
    int waitingThreads = 0;
    int maxThreads = kThreads;
    Gate gate;
    bool inlineJobs = false;
    Key nextKey = 1;
};

TransferDisk::TransferDisk(QObject* owner, int threads) : _state(std::make_shared<State>())
{
    _reply->owner = owner;
    _state->maxThreads = std::max(1, threads);
}

TransferDisk::~TransferDisk()
{
    detach();
}

void TransferDisk::detach()
{
    std::lock_guard lock(_reply->mutex);
    _reply->owner = nullptr;
}

TransferDisk::Key TransferDisk::newKey()
{
    std::lock_guard lock(_state->mutex);
    return _state->nextKey++;
}

void TransferDisk::setGate(Gate gate)
{
    std::lock_guard lock(_state->mutex);
    _state->gate = std::move(gate);
}

void TransferDisk::setInline(bool on)
{
    std::lock_guard lock(_state->mutex);
    _state->inlineJobs = on;
}

void TransferDisk::post(Key key, std::function<void()> work)
{
    State& s = *_state;
    std::unique_lock lock(s.mutex);
    if (s.inlineJobs) {
        const Gate gate = s.gate;
        lock.unlock();
        if (gate)
            gate(key);
        work();
        return;
    }
    State::Queue& queue = s.queues[key];
    queue.jobs.push_back(std::move(work));
    if (queue.running || queue.jobs.size() > 1)
        return;  // the queue is already on its way
    s.ready.push_back(key);
    // Each waiting thread takes one ready queue; one more is made when they
    // do not suffice (a woken thread may not have taken its queue yet).
    s.work.notify_one();
    if (std::ptrdiff_t(s.ready.size()) > s.waitingThreads && s.threads < s.maxThreads) {
        ++s.threads;
        // Detached: the application's exit never waits for a hung disk.
        std::thread(&TransferDisk::_serve, _state).detach();
    }
}

void TransferDisk::_serve(std::shared_ptr<State> state)
{
    State& s = *state;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.ready.empty()) {
            ++s.waitingThreads;
            const bool woken = s.work.wait_for(lock, kIdleThreadLife, [&] { return !s.ready.empty(); });
            --s.waitingThreads;
            if (!woken) {
                --s.threads;
                return;
            }
        }
        const Key key = s.ready.front();
        s.ready.pop_front();
        State::Queue& queue = s.queues[key];
        queue.running = true;
        std::function<void()> job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        const Gate gate = s.gate;
        lock.unlock();
        if (gate)
            gate(key);
        job();
        job = nullptr;  // what the job holds goes here, on this thread
        lock.lock();
        State::Queue& after = s.queues[key];
        after.running = false;
        // One job per turn: the queue goes to the back, so a long queue does
        // not starve the others.
        if (after.jobs.empty()) {
            s.queues.erase(key);
            s.idle.notify_all();
        } else {
            s.ready.push_back(key);
        }
    }
}

bool TransferDisk::busy(Key key) const
{
    std::lock_guard lock(_state->mutex);
    return _state->queues.count(key) > 0;
}

bool TransferDisk::waitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(_state->mutex);
    return _state->idle.wait_for(lock, limit, [&] { return _state->queues.empty(); });
}
