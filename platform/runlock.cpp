/*
 * Uses an flock as the sign of life: the kernel drops it with the last descriptor, after a crash
 * too, so a leftover file means nothing.
 */
#include "platform/runlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vlmr {

bool RunLock::acquire(const std::string& dir) {
    release();
    std::string path = dir + "/" + kRunLockFile;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool boardRunning(const std::string& dir) {
    std::string path = dir + "/" + kRunLockFile;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared request fails against the board's exclusive lock, yet lets several viewers look at
    // once.
    bool running = flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return running;
}

void RunLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace vlmr
