#pragma once
// The transfer engine's disk made to hang, exactly and without sleeps.

#include "files/file_transfer.h"
#include "files/transfer_disk.h"

#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

// A disk that does not answer, for chosen transfers: their jobs wait in the
// disk's gate until released. Shared with the gate, so it outlives an
// engine that leaves its disk work behind.
struct DiskHold {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::uint64_t> held;
    bool all = false;  // every queue is held
    int waiting = 0;   // jobs stopped in the gate

    static std::shared_ptr<DiskHold> on(FileTransferManager& files)
    {
        auto hold = std::make_shared<DiskHold>();
        files.disk().setGate([hold](TransferDisk::Key key) {
            std::unique_lock lock(hold->mutex);
            const auto isHeld = [&] { return hold->all || hold->held.count(key) > 0; };
            if (!isHeld())
                return;
            ++hold->waiting;
            hold->changed.notify_all();
            hold->changed.wait(lock, [&] { return !isHeld(); });
            --hold->waiting;
        });
        return hold;
    }
    void hold(std::uint64_t key)
    {
        std::lock_guard lock(mutex);
        held.insert(key);
    }
    void holdAll()
    {
        std::lock_guard lock(mutex);
        all = true;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        held.clear();
        all = false;
        changed.notify_all();
    }
    // Waits (the event loop running) until `n` jobs stand in the gate.
    bool blocked(int n)
    {
        return QTest::qWaitFor([&] {
            std::lock_guard lock(mutex);
            return waiting >= n;
        }, 10'000);
    }
};

