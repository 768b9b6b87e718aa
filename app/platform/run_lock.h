#pragma once
// A lock on a file that the operating system holds for this process while it
// lives and lets go of when it ends, however it ends (a crash included): an
// exclusive flock on Linux, a handle opened without sharing on Windows. No
// process ids, so a reused id never makes a live run look ended.
#include <QString>

class RunLock {
public:
    RunLock() = default;
    ~RunLock() { release(); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock on `path` (made if missing) without waiting; false when
    // another holder has it (or the file cannot be opened).
    bool tryTake(const QString& path);
    void release();
    bool held() const { return _handle != kNone; }

private:
    static constexpr long long kNone = -1;
    long long _handle = kNone;  // file descriptor or HANDLE
};
