#pragma once
// The transfer engine's disk work: one queue per transfer, served by a small
// pool of threads. The jobs of one queue run strictly in the order they were
// posted, one at a time (a download's writes keep their order, its end runs
// after its last write); jobs of different queues run side by side, so a
// transfer whose disk hangs (a network share that stopped answering) holds
// only its own queue and one thread, never the other transfers.
//
// Results come back to the owner's thread through `run`, until the owner
// detaches: after that nothing is delivered, and jobs still queued or
// running finish on their own (a partial file is then removed when its
// write finally returns). The pool itself stays alive while any of its
// threads works, so the owner never has to wait for a hung disk.

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class TransferDisk {
public:
    // A queue: one per transfer (or per single job that belongs to none).
    using Key = std::uint64_t;
    // Test seam: called on the worker thread before each job of `key` runs;
    // a gate that blocks stands for a disk that does not answer.
    using Gate = std::function<void(Key key)>;

    // Results are delivered to `owner`'s thread. At most `threads` jobs run at once.
    explicit TransferDisk(QObject* owner, int threads = kThreads);
    // Detaches; does not wait (the threads keep what they need).
    ~TransferDisk();
    TransferDisk(const TransferDisk&) = delete;
    TransferDisk& operator=(const TransferDisk&) = delete;

    // A key no other queue has.
    Key newKey();

    // Runs `work` in the queue `key`; nothing comes back.
    void post(Key key, std::function<void()> work);

    // Runs `work` in the queue `key`, then `then(result)` on the owner's
    // thread (not after detach).
    template <typename Work, typename Then>
    void run(Key key, Work work, Then then)
    {
        post(key, [reply = _reply, work = std::move(work), then = std::move(then)]() mutable {
            auto result = work();
            reply->deliver([then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); });
        });
    }

    // Like run, for work that mostly has nothing to say: `work` returns a
    // std::optional, and `then(*result)` runs only when it holds a value.
    template <typename Work, typename Then>
    void runReporting(Key key, Work work, Then then)
    {
        post(key, [reply = _reply, work = std::move(work), then = std::move(then)]() mutable {
            auto result = work();
            if (result)
                reply->deliver([then = std::move(then), result = std::move(*result)]() mutable { then(std::move(result)); });
        });
    }

    // True while the queue `key` has a job waiting or running.
    bool busy(Key key) const;
    // Waits until no job is waiting or running, at most `limit`; true when idle.
    bool waitIdle(std::chrono::milliseconds limit);
    // Results sent to the owner's thread and not yet handled there.
    int undelivered() const { return _reply->pending->load(); }
    // Nothing more is delivered to the owner (its destructor calls this).
    void detach();

    void setGate(Gate gate);
    // Test seam (harnesses that settle after every message, the fuzzer):
    // every job runs at once on the posting thread, in posting order, with
    // no thread switch; results still come back in a later turn. Not with
    // a gate that blocks (it would block the caller).
    void setInline(bool on);

    static constexpr int kThreads = 8;
    // A thread with nothing to do ends after this.
    static constexpr std::chrono::seconds kIdleThreadLife{10};

private:
    struct Reply {
        std::mutex mutex;
        QObject* owner = nullptr;
        std::shared_ptr<std::atomic<int>> pending = std::make_shared<std::atomic<int>>(0);
        template <typename F>
        void deliver(F f)
        {
            std::lock_guard lock(mutex);
            // Posted under the lock: the owner cannot be destroyed between
            // the look and the post (its destructor detaches first), and an
            // event still queued when it goes is dropped by Qt.
            if (!owner)
                return;
            ++*pending;
            QMetaObject::invokeMethod(
                owner,
                [pending = pending, f = std::move(f)]() mutable {
                    --*pending;
                    f();
                },
                Qt::QueuedConnection);
        }
    };
    struct State;
    static void _serve(std::shared_ptr<State> state);

    std::shared_ptr<Reply> _reply = std::make_shared<Reply>();
    std::shared_ptr<State> _state;
};
