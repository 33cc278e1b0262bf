/*
 * Sends the regular files of a directory and deletes those the peer confirms. The directory is
 * read once, at construction, into queue_; produce opens one file after another, announces it and
 * turns it into data frames. A file sent to its end moves to waiting_ until the peer answers:
 * onGot removes it from disk, onGet queues it again from an offset, onSkip leaves it on disk. The
 * file under way is current_, which counts only while fd_ is open.
 */
#include "net/binkpsend.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>

#include "net/binkpframe.h"

namespace vlmr {

namespace {

// Must stay within kMaxBinkpFrameData, or encodeDataFrame would return an empty frame and the
// bytes would be lost.
constexpr size_t kDataChunk = 16384;

}  // namespace

BinkpSender::BinkpSender(std::string dir) : dir_(std::move(dir)) {
    std::vector<OutFile> files;
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // a name beginning with a dot is a file being written (or none of ours)
            if (name.empty() || name[0] == '.') continue;
            std::string path = dir_ + "/" + name;
            struct stat st;
            if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            files.push_back({{name, st.st_size, st.st_mtime, 0}, path});
        }
        closedir(d);
    }
    // readdir gives names in no particular order; sorting makes the order of sending predictable.
    std::sort(files.begin(), files.end(), [](const OutFile& a, const OutFile& b) { return a.args.name < b.args.name; });
    queue_.assign(files.begin(), files.end());
}

BinkpSender::~BinkpSender() {
    if (fd_ >= 0) close(fd_);
}

// Leaves current_ filled in, so other code must test fd_ before relying on it.
void BinkpSender::dropCurrent() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

// False means either that the queue is empty, with status untouched, or that a file failed, with
// status set; produce returns the status in both cases.
bool BinkpSender::startNext(std::vector<uint8_t>& out, Status& status) {
    while (!queue_.empty()) {
        current_ = queue_.front();
        queue_.pop_front();
        fd_ = open(current_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) continue;  // gone since the session began: nothing to send
        struct stat st;
        if (fstat(fd_, &st) != 0 || st.st_size < current_.args.offset) {
            status = Status::fromErrno(current_.path);
            dropCurrent();
            return false;
        }
        // The file may have changed size since the directory was read. The M_FILE below and the
        // later comparison with the peer's answer both use this size.
        current_.args.size = st.st_size;
        if (lseek(fd_, current_.args.offset, SEEK_SET) < 0) {
            status = Status::fromErrno(current_.path);
            dropCurrent();
            return false;
        }
        // sent_ is a position in the file, not a count of bytes sent, so a resumed file starts at
        // its offset.
        sent_ = current_.args.offset;
        auto frame = encodeCommandFrame(BinkpCommand::File, fileArgsText(current_.args, true));
        out.insert(out.end(), frame.begin(), frame.end());
        return true;
    }
    return false;
}

Status BinkpSender::produce(std::vector<uint8_t>& out, size_t budget) {
    size_t start = out.size();
    // The budget is checked before a frame is added, not after, so the output can pass it by up to
    // about one frame.
    while (out.size() - start < budget) {
        if (fd_ < 0) {
            Status status;
            if (!startNext(out, status)) return status;
        }
        // Reached at once for an empty file, or for one resumed at its end. The file stays on
        // disk, since the peer has not confirmed it yet.
        if (sent_ >= current_.args.size) {
            waiting_.push_back(current_);
            dropCurrent();
            continue;
        }
        uint8_t buf[kDataChunk];
        // Never reads beyond the announced size, even if the file has grown: 40000 bytes go as
        // 16384, 16384 and 7232.
        size_t want = static_cast<size_t>(std::min<int64_t>(kDataChunk, current_.args.size - sent_));
        ssize_t n = read(fd_, buf, want);
        if (n <= 0) {
            Status failed = Status::error(fmt::format("{}: shorter than it was when the session began", current_.path));
            dropCurrent();
            return failed;
        }
        auto frame = encodeDataFrame({buf, static_cast<size_t>(n)});
        out.insert(out.end(), frame.begin(), frame.end());
        sent_ += n;
        bytes_ += static_cast<uint64_t>(n);
    }
    return {};
}

// An answer is matched by name, size and time against the file under way and those waiting. One
// still in queue_ has not been announced, so it is not looked up.
Status BinkpSender::onGot(const BinkpFileArgs& args) {
    auto matches = [&](const OutFile& f) { return f.args.sameFile(args); };
    std::string path;
    if (fd_ >= 0 && matches(current_)) {
        // the peer has it already: the rest of it need not go
        path = current_.path;
        dropCurrent();
    } else if (auto it = std::find_if(waiting_.begin(), waiting_.end(), matches); it != waiting_.end()) {
        path = it->path;
        waiting_.erase(it);
    } else {
        return {};  // an answer about no file of ours: nothing to do
    }
    ++acknowledged_;
    // A file that is already gone counts as removed.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return Status::fromErrno(path + ": sent, but cannot be removed");
    return {};
}

Status BinkpSender::onGet(const BinkpFileArgs& args) {
    auto matches = [&](const OutFile& f) { return f.args.sameFile(args); };
    OutFile file;
    if (fd_ >= 0 && matches(current_)) {
        file = current_;
        dropCurrent();
    } else if (auto it = std::find_if(waiting_.begin(), waiting_.end(), matches); it != waiting_.end()) {
        file = *it;
        waiting_.erase(it);
    } else {
        return {};
    }
    if (fd_ >= 0) {
        // another file was under way: it goes again, whole, after this one
        OutFile other = current_;
        other.args.offset = 0;
        dropCurrent();
        // The interrupted file is pushed first and the requested one after it, so the queue
        // becomes requested, interrupted, then the rest.
        queue_.push_front(other);
    }
    // Takes effect when startNext opens the file again: it seeks there and announces the offset in
    // a new M_FILE.
    file.args.offset = args.offset;
    queue_.push_front(file);
    return {};
}

// The file is neither unlinked nor queued again, so a sender built later on the same directory
// will offer it anew.
void BinkpSender::onSkip(const BinkpFileArgs& args) {
    auto matches = [&](const OutFile& f) { return f.args.sameFile(args); };
    if (fd_ >= 0 && matches(current_))
        dropCurrent();
    else
        std::erase_if(waiting_, matches);
}

}  // namespace vlmr
