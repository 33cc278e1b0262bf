/*
 * Wraps stdio streams, whole-file reads and writes, and advisory locks over POSIX calls. openFile
 * finds the name's real spelling, opens a descriptor, settles sharing through two lock marks,
 * truncates if asked and then hands a stream to File. Atomic writes go to a temporary file in the
 * same directory, which is then renamed over the target. The marks and RegionLock use
 * open-file-description locks, which belong to the open rather than to the process, so two opens
 * within one process can exclude each other too.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <ctime>
#include <vector>

namespace vlmr {

namespace {

// Two bytes far beyond any real end of file carry the sharing rules: a shared open that may write holds
// a read lock on kWriterByte, an open that denies writing holds a read lock on kDenyWriteByte. A
// writer is refused while someone denies writing; a deny-write open is refused while someone writes.
constexpr off_t kWriterByte = 0x7FFFFFFFFFFFFF00LL;
constexpr off_t kDenyWriteByte = kWriterByte + 1;

// Asks about a write lock, which conflicts with read locks as well, without taking it; the kernel
// sets the type to F_UNLCK when nothing stands in the way. A mark held through this same open does
// not count.
bool lockedByOthers(int fd, off_t at) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

// Read locks coexist, so several opens can hold the same mark at once. The mark goes when the last
// descriptor of the open is closed, so no unlock call is needed.
bool holdShared(int fd, off_t at) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

struct ParsedMode {
    int flags = 0;
    bool writes = false;
    std::string stdioMode;
};

ParsedMode parseMode(std::string_view mode) {
    ParsedMode p;
    bool plus = mode.find('+') != std::string_view::npos;
    char kind = mode.empty() ? 'r' : mode[0];
    switch (kind) {
        case 'w': p.flags = O_CREAT | O_TRUNC; break;
        case 'a': p.flags = O_CREAT | O_APPEND; break;
        default: p.flags = 0; break;
    }
    // "x" (with "w"): the file is made here or the open fails; an existing name, a link included, is
    // never followed or truncated
    if (kind == 'w' && mode.find('x') != std::string_view::npos) p.flags = O_CREAT | O_EXCL;
    p.writes = plus || kind != 'r';
    // fdopen gets the mode without `x`, since creation and truncation are settled by the open
    // flags: "w+x" gives O_CREAT | O_EXCL and the stream mode "w+".
    p.stdioMode = std::string(1, kind) + (plus ? "+" : "");
    return p;
}

}  // namespace

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        // What this object held is closed before its members are overwritten, and the source is
        // emptied below, so that stream and mapping keep a single owner.
        close();
        f_ = o.f_;
        name_ = std::move(o.name_);
        view_ = o.view_;
        viewBytes_ = o.viewBytes_;
        o.f_ = nullptr;
        o.view_ = nullptr;
        o.viewBytes_ = 0;
    }
    return *this;
}

std::span<const uint8_t> File::view() {
    // The mapping is made once and kept until close, with the size the file had then: later growth
    // is not in the view. An empty file or a failed mapping gives an empty span, and the next call
    // tries again.
    if (!view_ && f_) {
        fflush(f_);  // what is still buffered here belongs in the view
        struct stat st {};
        if (fstat(fileno(f_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fileno(f_), 0);
            if (m != MAP_FAILED) {
                view_ = m;
                viewBytes_ = static_cast<size_t>(st.st_size);
            }
        }
    }
    return {static_cast<const uint8_t*>(view_), viewBytes_};
}

int File::fd() const { return f_ ? fileno(f_) : -1; }

size_t File::read(std::span<uint8_t> out) { return f_ ? fread(out.data(), 1, out.size(), f_) : 0; }

bool File::write(std::span<const uint8_t> data) { return f_ && fwrite(data.data(), 1, data.size(), f_) == data.size(); }

bool File::write(std::string_view text) {
    return write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool File::seek(int64_t offset) { return f_ && fseeko(f_, offset, SEEK_SET) == 0; }
int64_t File::tell() const { return f_ ? ftello(f_) : -1; }

int64_t File::size() const {
    struct stat st {};
    if (!f_) return -1;
    // Buffered writes have to reach the kernel first, or fstat would not count them.
    fflush(f_);
    return fstat(fileno(f_), &st) == 0 ? st.st_size : -1;
}

bool File::readLine(std::string& line) {
    line.clear();
    if (!f_) return false;
    int c;
    bool any = false;
    // A last line without a newline still counts, and an empty line gives true with an empty text;
    // false means that no byte was left.
    while ((c = fgetc(f_)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

bool File::flush() {
    if (!f_) return false;
    // fflush hands the buffer to the kernel; fdatasync then waits until the data is on the device.
    if (fflush(f_) != 0) return false;
    return fdatasync(fileno(f_)) == 0 || errno == EINVAL;  // EINVAL: a pipe or device, nothing to sync
}

bool File::close() {
    if (view_) munmap(view_, viewBytes_);
    view_ = nullptr;
    viewBytes_ = 0;
    if (!f_) return true;
    // fclose writes out what is still buffered, so a false result can mean lost data. A second
    // close finds no stream and returns true.
    bool ok = fclose(f_) == 0;
    f_ = nullptr;
    return ok;
}

// An exact name wins; otherwise the first directory entry that is equal ignoring case is taken, so
// among several the directory's order decides. Case is ignored in the last part of the path only.
// Without a match the name comes back unchanged, so a new file can be made under it.
std::string resolveName(const std::string& name) {
    if (access(name.c_str(), F_OK) == 0) return name;
    size_t slash = name.rfind('/');
    // For "/FOO" the slash is at 0, and keeping one character gives "/" rather than an empty
    // directory name.
    std::string dir = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    DIR* d = opendir(dir.c_str());
    if (!d) return name;
    std::string found = name;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, base.c_str()) == 0) {
            found = slash == std::string::npos ? std::string(e->d_name) : name.substr(0, slash + 1) + e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string makePath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

File openFile(const std::string& name, std::string_view mode, Share share) {
    ParsedMode m = parseMode(mode);
    std::string real = resolveName(name);
    // Shared opens that write are made read-write underneath, since the sharing marks are read locks;
    // they truncate only once the sharing rules have let them in.
    bool plus = mode.find('+') != std::string_view::npos;
    // So "r" opens read-only, "w" with Share::None write-only, and "w" with another share
    // read-write.
    int access = !m.writes ? O_RDONLY : (share == Share::None && !plus) ? O_WRONLY : O_RDWR;
    int flags = m.flags;
    if (share != Share::None) flags &= ~O_TRUNC;
    int fd = ::open(real.c_str(), access | flags | O_CLOEXEC, kNewFileMode);
    if (fd < 0) return {};
    if (share != Share::None) {
        bool refused = (m.writes && lockedByOthers(fd, kDenyWriteByte)) ||
                       (share == Share::DenyWrite && lockedByOthers(fd, kWriterByte));
        bool marked = !refused && (!m.writes || holdShared(fd, kWriterByte)) &&
                      (share != Share::DenyWrite || holdShared(fd, kDenyWriteByte));
        if (!marked) {
            ::close(fd);
            // Set after the close, which may change errno itself.
            errno = EAGAIN;  // held by another open: worth trying again
            return {};
        }
        if ((m.flags & O_TRUNC) && ftruncate(fd, 0) != 0) {
            int e = errno;
            ::close(fd);
            errno = e;
            return {};
        }
    }
    FILE* f = fdopen(fd, m.stdioMode.c_str());
    if (!f) {
        int e = errno;
        ::close(fd);
        errno = e;
        return {};
    }
    return File(f, real);
}

bool isPlainFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isPlainName(std::string_view name) {
    // The length 4 is given because the set ends in a NUL, which a plain C string would drop. Two
    // dots are refused anywhere, so "a..b" fails as well as "..".
    return !name.empty() && name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

Status writeTemporaryBeside(const std::string& path, std::span<const uint8_t> data, std::string& tmp) {
    tmp = path + ".tmp-XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);  // O_EXCL: never follows or reuses what is there
    if (fd < 0) return Status::fromErrno(path);
    size_t done = 0;
    // write may take fewer bytes than asked, so each round goes on from `done`, and a call broken
    // off by a signal is repeated. A result of 0 sets no errno, so EIO is put there for the
    // report.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data has to be on disk before the file is renamed, or a crash could leave the final name
    // with incomplete contents. After a failed write fsync is skipped, which keeps that write's
    // errno.
    bool ok = done == data.size() && fsync(fd) == 0;
    int e = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok) return {};
    unlink(tmp.c_str());
    return Status::fromErrno(path, e);
}

Status writeFileAtomically(const std::string& path, std::span<const uint8_t> data) {
    std::string tmp;
    if (Status written = writeTemporaryBeside(path, data, tmp); !written.ok()) return written;
    // rename swaps the name in one step, so a reader opens either the old contents or the new. It
    // works only within one file system, hence the temporary file beside the target.
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        Status failed = Status::fromErrno(path);
        unlink(tmp.c_str());
        return failed;
    }
    syncDirectoryOf(path);  // makes the rename itself durable
    return {};
}

void restrictNewFiles() {
    // umask returns the old mask only while setting a new one, hence two calls. Bits already
    // denied stay denied: 022 becomes 077, and a file asked for with 0666 is made with 0600.
    mode_t old = umask(0);
    umask(old | 077);
}

Status readTextFile(const std::string& path, size_t maxBytes, std::string& text) {
    std::string real = resolveName(path);
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer; the check for a
    // plain file then refuses it.
    int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Status::fromErrno(path);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::error(path + ": not a plain file");
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return Status::error(path + ": " + std::to_string(st.st_size) + " bytes, more than the " +
                             std::to_string(maxBytes) + " it may hold");
    }
    std::string out(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Status failed = Status::fromErrno(path);
            ::close(fd);
            return failed;
        }
        // The file became shorter after fstat: the text is cut to what was read. Growth is not
        // followed, since the buffer has the size first seen.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    text = std::move(out);
    return {};
}

void syncDirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the caller's file is already in place, so a failure here is not reported.
    if (dfd < 0) return;
    fsync(dfd);
    ::close(dfd);
}

RegionLock::RegionLock(const File& f, int64_t offset, int64_t length, int tries, int waitMs,
                       const std::function<void()>& longWait)
    : fd_(f.fd()), offset_(offset), length_(length) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    // Short real sleeps up to the whole patience: a holder that lets go is seen at once.
    constexpr int kSliceMs = 5;
    // The first attempt needs no wait, so 5 tries of 100 ms make 400 ms of patience, spent in 5 ms
    // slices; with one try or fewer nothing is waited for.
    const int64_t patienceMs = int64_t{std::max(tries - 1, 0)} * waitMs;
    bool told = false;
    for (int64_t waited = 0; fd_ >= 0;) {
        // A write lock needs a descriptor open for writing; on a read-only one fcntl fails with
        // EBADF and the loop ends without setting held_.
        if (fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
            held_ = true;
            break;
        }
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EACCES) || waited >= patienceMs) break;  // not a holder, or too long
        // Called at most once, after a full waitMs. With two tries the patience has run out by
        // then, so it takes at least three for the call to happen.
        if (longWait && !told && waited >= waitMs) {
            told = true;
            longWait();
        }
        timespec slice{0, kSliceMs * 1000000L};
        nanosleep(&slice, nullptr);
        waited += kSliceMs;
    }
}

// The descriptor is kept as a bare number, so the File has to stay open until the lock is
// destroyed.
RegionLock::~RegionLock() {
    if (!held_) return;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset_;
    fl.l_len = length_;
    fcntl(fd_, F_OFD_SETLK, &fl);
}

}  // namespace vlmr
