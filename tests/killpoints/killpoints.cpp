// A library preloaded into a program under test (LD_PRELOAD) that kills the program at one chosen step
// of its writes: each rename, fsync, fdatasync, ftruncate and unlink the program calls is a step, and
// each write to a plain file (what goes to a terminal, a pipe or a socket is not a step). VLMR_KILL_AT=N sends SIGKILL
// to the program as it is about to take step N (counting from 1); VLMR_KILL_COUNT=FILE writes the number of steps a
// whole run took into FILE at exit. VLMR_KILL_FILES=NAME,NAME,... counts only the steps on files whose names
// begin with one of those names (their temporary new copies included). The test drives the real programs this
// way to kill them at every step of a multi-file write.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::atomic<long> steps{0};

long killAt() {
    static const long at = [] {
        const char* v = std::getenv("VLMR_KILL_AT");
        return v ? std::atol(v) : 0L;
    }();
    return at;
}

// The names of VLMR_KILL_FILES; empty: every file counts.
const std::vector<std::string>& countedNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        const char* v = std::getenv("VLMR_KILL_FILES");
        for (std::string rest = v ? v : ""; !rest.empty();) {
            size_t comma = rest.find(',');
            out.push_back(rest.substr(0, comma));
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        }
        return out;
    }();
    return names;
}

bool counted(const char* path) {
    const auto& names = countedNames();
    if (names.empty()) return true;
    if (!path) return false;
    const char* slash = std::strrchr(path, '/');
    std::string base = slash ? slash + 1 : path;
    for (const std::string& n : names)
        if (base.compare(0, n.size(), n) == 0) return true;
    return false;
}

bool countedFd(int fd) {
    if (countedNames().empty()) return true;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    return counted(path);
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
    if (counted(from) || counted(to)) step();
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (counted(from) || counted(to)) step();
    return real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

ssize_t write(int fd, const void* data, size_t size) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && countedFd(fd)) step();
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

int fsync(int fd) {
    if (countedFd(fd)) step();
    return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    if (countedFd(fd)) step();
    return real<int (*)(int)>("fdatasync")(fd);
}

int ftruncate(int fd, off_t size) {
    if (countedFd(fd)) step();
    return real<int (*)(int, off_t)>("ftruncate")(fd, size);
}

int unlink(const char* path) {
    if (counted(path)) step();
    return real<int (*)(const char*)>("unlink")(path);
}

}  // extern "C"
