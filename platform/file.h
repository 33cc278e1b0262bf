// Files of the board: a stdio stream owned by one object, with the sharing modes of the data files
// mapped onto open-file-description locks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace vlmr {

// What an open allows others to do with the same file.
enum class Share : uint8_t {
    None = 0,          // an ordinary open: no sharing rules
    DenyWrite = 0x20,  // others may read, nobody else may write
    DenyNone = 0x40,   // others may read and write
};

class File {
public:
    File() = default;
    File(FILE* f, std::string name) : f_(f), name_(std::move(name)) {}
    File(File&& o) noexcept : f_(o.f_), name_(std::move(o.name_)), view_(o.view_), viewBytes_(o.viewBytes_) {
        o.f_ = nullptr;
        o.view_ = nullptr;
        o.viewBytes_ = 0;
    }
    File& operator=(File&& o) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    explicit operator bool() const { return f_ != nullptr; }
    FILE* get() const { return f_; }
    int fd() const;
    const std::string& name() const { return name_; }

    // Reads up to out.size() bytes; returns how many arrived.
    size_t read(std::span<uint8_t> out);
    // True when exactly out.size() bytes were read.
    bool readExact(std::span<uint8_t> out) { return read(out) == out.size(); }
    bool write(std::span<const uint8_t> data);
    bool write(std::string_view text);
    bool seek(int64_t offset);
    int64_t tell() const;
    int64_t size() const;
    // Reads one line without its line end (LF or CR LF); false at the end of the file.
    bool readLine(std::string& line);
    // Pushes buffered data to the file and the file to the disk.
    bool flush();
    bool close();
    // The file's bytes as they were long at the first call, read-only and shared with the page cache:
    // what is written to the file shows at once. Empty when the file cannot be mapped. It lasts until
    // the file is closed; the file must not be cut shorter meanwhile.
    std::span<const uint8_t> view();

private:
    FILE* f_ = nullptr;
    std::string name_;
    void* view_ = nullptr;  // mapped by view(), unmapped by close()
    size_t viewBytes_ = 0;
};

// Opens `name` with a stdio mode ("rb", "r+b", "wt", "a+t", ...). With a share other than None the
// open honours the sharing rules and fails with EAGAIN when another open denies it (every other errno
// is a lasting reason). A file it creates is readable by its owner only (kNewFileMode). Data files are
// opened close-on-exec, so an outside program inherits only the line it is given. errno tells why an
// open failed.
File openFile(const std::string& name, std::string_view mode, Share share);

// The mode of every file the board and its tools create: the user log holds password hashes and the
// audit file every key a caller typed, so nothing is readable by others.
constexpr unsigned kNewFileMode = 0600;
// Makes every file and directory the process creates from now on private to its owner, whatever the
// umask it was started with (files kNewFileMode, directories 0700). Each program calls it first.
void restrictNewFiles();

// The whole of the text file `path`, at most `maxBytes` of it: an error naming the file when it does
// not exist, cannot be read, is not a plain file, or is larger.
Status readTextFile(const std::string& path, size_t maxBytes, std::string& text);

// The name under which `name` exists in its directory, found without regard to case; `name` itself
// when it exists as given or not at all.
std::string resolveName(const std::string& name);

// `dir` and `name` joined by one separator (none when `dir` is empty or already ends in one).
std::string makePath(std::string_view dir, std::string_view name);

bool isPlainFile(const std::string& path);
// True for a name that stays inside the directory it is looked up in: not empty, and without a path
// separator (either slash), a "..", a drive colon or a NUL.
bool isPlainName(std::string_view name);
bool fileExists(const std::string& path);

// Writes `data` to `path` through a temporary name in the same directory (`path`.tmp- and six random
// characters, created exclusively), synced and renamed into place, so that `path` holds either the old
// or the new contents. The error names the file.
Status writeFileAtomically(const std::string& path, std::span<const uint8_t> data);
// The first half of that: `data` written and synced under a new temporary name beside `path`, which
// comes back in `tmp` (removed again on an error).
Status writeTemporaryBeside(const std::string& path, std::span<const uint8_t> data, std::string& tmp);
// Syncs the directory that holds `path`, so that a rename or creation in it survives a power cut.
void syncDirectoryOf(const std::string& path);

// An exclusive lock on a byte range of an open file, held until destroyed. Another process holding it
// is waited for, in real time, for `tries` attempts `waitMs` apart; after the last one the lock is
// simply not held (one stuck holder must not freeze the board). When the holder still has it after the
// first `waitMs`, `longWait` (if given) is called once, so that whoever waits can say so.
class RegionLock {
public:
    RegionLock(const File& f, int64_t offset, int64_t length, int tries = 10, int waitMs = 1000,
               const std::function<void()>& longWait = {});
    ~RegionLock();
    RegionLock(const RegionLock&) = delete;
    RegionLock& operator=(const RegionLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    int64_t offset_, length_;
    bool held_ = false;
};

}  // namespace vlmr
