#pragma once
// One worker thread that takes slow work off the UI thread: the transfer
// engine's disk work, the reading of large incoming messages. Jobs run
// strictly in the order they were posted, one after another, so the writes of
// a download keep their order and its end runs after the last write queued
// before it. Each job's result comes back to the receiver's thread, again in
// order.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

class WorkerThread {
public:
    explicit WorkerThread(const QString& name);
    // Waits for the jobs already posted, then stops the thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `work` on this worker thread; then `then(result)` on the thread of
    // `receiver`, unless the receiver has been destroyed by then. The
    // receiver must outlive this queue or be checked by the caller.
    template <typename Work, typename Then>
    void run(QObject* receiver, Work work, Then then)
    {
        post([receiver, work = std::move(work), then = std::move(then)]() mutable {
            auto result = work();
            QMetaObject::invokeMethod(
                receiver, [then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); },
                Qt::QueuedConnection);
        });
    }

    // Like run, for work that mostly has nothing to say: `work` returns a
    // std::optional, and `then(*result)` runs only when it holds a value, so
    // the usual case costs no trip back to the receiver's thread.
    template <typename Work, typename Then>
    void runReporting(QObject* receiver, Work work, Then then)
    {
        post([receiver, work = std::move(work), then = std::move(then)]() mutable {
            auto result = work();
            if (!result)
                return;
            QMetaObject::invokeMethod(
                receiver, [then = std::move(then), result = std::move(*result)]() mutable { then(std::move(result)); },
                Qt::QueuedConnection);
        });
    }

    // Runs `work` on this worker thread; nothing comes back.
    void post(std::function<void()> work);

private:
    QThread _thread;
    QObject* _worker = nullptr;  // lives on _thread; jobs are posted to it
};
