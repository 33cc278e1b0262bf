// A library preloaded into a program under test (LD_PRELOAD) that kills the program at one chosen step
// of its writes: each rename, fsync, fdatasync, ftruncate and unlink the program calls is a step, and
// each write to a plain file (what goes to a terminal, a pipe or a socket is not a step). VLMR_KILL_AT=N sends SIGKILL
// to the program as it is about to take step N (counting from 1); VLMR_KILL_COUNT=FILE writes the number of steps a
// whole run took into FILE at exit. The test drives the real programs this way to kill them at every step of a
// multi-file write.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<long> steps{0};

long killAt() {
    static const long at = [] {
        const char* v = std::getenv("VLMR_KILL_AT");
        return v ? std::atol(v) : 0L;
    }();
    return at;
}

void step() {
    long n = ++steps;
    if (n == killAt()) raise(SIGKILL);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct CountAtExit {
    ~CountAtExit() {
        const char* path = std::getenv("VLMR_KILL_COUNT");
        if (!path) return;
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%ld\n", steps.load());
            std::fclose(f);
        }
    }
} countAtExit;

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
    step();
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    step();
    return real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

ssize_t write(int fd, const void* data, size_t size) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) step();
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

int fsync(int fd) {
    step();
    return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    step();
    return real<int (*)(int)>("fdatasync")(fd);
}

int ftruncate(int fd, off_t size) {
    step();
    return real<int (*)(int, off_t)>("ftruncate")(fd, size);
}

int unlink(const char* path) {
    step();
    return real<int (*)(const char*)>("unlink")(path);
}

}  // extern "C"
