// The lock a running board holds in its directory. The table file is gone while the board runs and
// also after a crash; this lock tells the two apart: it is held exactly while a board process lives.
#pragma once

#include <string>

namespace vlmr {

constexpr const char* kRunLockFile = "vlmrrun.lck";

// Whether a board runs in `dir` now: its lock is held. Looks without creating the lock file, and
// holds nothing afterwards (a viewer changes nothing in the board directory).
bool boardRunning(const std::string& dir = ".");

class RunLock {
public:
    RunLock() = default;
    ~RunLock() { release(); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock of the board directory `dir` without waiting; false when a running board holds it.
    bool acquire(const std::string& dir = ".");
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace vlmr
