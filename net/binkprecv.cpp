/*
 * Receives the files of a session, one at a time. onFile settles what happens to an offered file:
 * refuse it, ask for it from another offset, or open its partial file; onData then appends to that
 * file, and finish moves it into the inbound once its size is reached. The state between calls
 * lies in fd_, resumeAsked_, current_ and plainName_, which together tell onData whether to write,
 * ignore or reject a data frame. Answers are appended to the caller's reply buffer, not sent here.
 */
#include "net/binkprecv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <filesystem>

#include "net/binkpframe.h"
#include "platform/file.h"

namespace vlmr {

namespace {

// The size of a regular file, or -1 when there is none; lstat keeps a symbolic link from counting
// as the file it points to.
int64_t sizeOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

void appendCommand(std::vector<uint8_t>& out, BinkpCommand command, const std::string& text) {
    auto frame = encodeCommandFrame(command, text);
    out.insert(out.end(), frame.begin(), frame.end());
}

}  // namespace

std::string freeInboundName(const std::string& dir, const std::string& name) {
    if (sizeOf(dir + "/" + name) < 0 && access((dir + "/" + name).c_str(), F_OK) != 0) return name;
    size_t dot = name.rfind('.');
    // Only the last dot starts the extension, and a leading dot does not: "a.tar.gz" becomes
    // "a.tar_1.gz".
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    for (int n = 1;; ++n) {
        std::string candidate = fmt::format("{}_{}{}", stem, n, ext);
        if (access((dir + "/" + candidate).c_str(), F_OK) != 0) return candidate;
    }
}

// tmp_ is built from inbound_, not from the parameter, which has been moved from by then. This
// relies on inbound_ being declared before tmp_.
BinkpReceiver::BinkpReceiver(std::string inboundDir, std::string peerKey)
    : inbound_(std::move(inboundDir)), tmp_(inbound_ + "/tmp"), peerKey_(std::move(peerKey)) {}

BinkpReceiver::~BinkpReceiver() { closeCurrent(); }

void BinkpReceiver::closeCurrent() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::string BinkpReceiver::takeNote() {
    std::string n = std::move(note_);
    note_.clear();
    return n;
}

std::string BinkpReceiver::partialPath(const BinkpFileArgs& args) const {
    return fmt::format("{}/{}.{}.{}.{}", tmp_, peerKey_, args.size, args.time, plainName_);
}

Status BinkpReceiver::onFile(std::string_view argument, std::vector<uint8_t>& reply) {
    auto args = parseFileArgs(argument, true);
    if (!args) return Status::error(fmt::format("M_FILE \"{}\" is not name size time offset", argument));
    // A new file ends the one under way: what came of it stays in tmp for the next session.
    closeCurrent();
    resumeAsked_ = false;
    current_ = *args;
    plainName_ = plainReceivedName(args->name);
    // Returning here leaves current_.name set and plainName_ empty, by which onData knows the data
    // of a refused file and drops it.
    if (plainName_.empty()) {
        note_ = fmt::format("refused the file named \"{}\": not a plain name", escapeBinkpName(args->name));
        appendCommand(reply, BinkpCommand::Skip, fileArgsText(*args, false));
        return {};
    }
    if (plainName_ != args->name)
        note_ = fmt::format("the file named \"{}\" is stored as {}", escapeBinkpName(args->name), plainName_);
    std::error_code ec;
    std::filesystem::create_directories(tmp_, ec);
    if (ec) return Status::error(fmt::format("{}: {}", tmp_, ec.message()));
    std::string path = partialPath(*args);
    int64_t have = sizeOf(path);
    if (have > args->size) {
        unlink(path.c_str());
        have = -1;
    }
    // A partial file that already has its full size takes this way too: the M_GET names the size
    // as offset, the M_FILE that answers it matches what we hold, and the file is finished without
    // any data.
    if (args->offset == 0 && have > 0) {
        // part of it came in an earlier session: ask for the rest
        resumeAsked_ = true;
        BinkpFileArgs get = *args;
        get.offset = have;
        note_ =
            fmt::format("{} was cut off at {} of {} bytes: asking for the rest (M_GET)", plainName_, have, args->size);
        appendCommand(reply, BinkpCommand::Get, fileArgsText(get, true));
        return {};
    }
    if (args->offset > 0 && have != args->offset) {
        // the sender begins where we have nothing: ask from what we hold
        resumeAsked_ = true;
        BinkpFileArgs get = *args;
        get.offset = have < 0 ? 0 : have;
        appendCommand(reply, BinkpCommand::Get, fileArgsText(get, true));
        return {};
    }
    // From offset 0 the file starts afresh; otherwise its length equals the offset at this point,
    // so appending continues exactly there.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (args->offset == 0 ? O_TRUNC : O_APPEND);
    fd_ = open(path.c_str(), flags, kNewFileMode);
    if (fd_ < 0) return Status::fromErrno(path);
    have_ = args->offset;
    // An empty file, or one already held whole, gets no data frame that could finish it.
    if (have_ == args->size) return finish(reply);
    return {};
}

Status BinkpReceiver::onData(std::span<const uint8_t> data, std::vector<uint8_t>& reply) {
    if (resumeAsked_) return {};  // the rest of a file we asked to have from an offset
    if (fd_ < 0) {
        // After a finished file both names are empty, and after a failed write plainName_ is still
        // set; data is an error in both cases.
        if (!plainName_.empty() || current_.name.empty()) return Status::error("a data frame without a file announced");
        return {};  // the rest of a file we refused
    }
    // Checked before writing, so the partial file never grows past its size: with 900 of 1000
    // bytes here, a frame of 200 is refused.
    if (have_ + static_cast<int64_t>(data.size()) > current_.size)
        return Status::error(fmt::format("more data for {} than its {} bytes", plainName_, current_.size));
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The status is taken before closing, as close may change errno.
            Status failed = Status::fromErrno(partialPath(current_));
            closeCurrent();
            return failed;
        }
        done += static_cast<size_t>(n);
    }
    have_ += static_cast<int64_t>(data.size());
    // Counts what came in this session; have_ also includes the part kept from an earlier one.
    bytes_ += data.size();
    if (have_ == current_.size) return finish(reply);
    return {};
}

// The order matters: a sender may delete its copy on M_GOT, so the data is synced and renamed
// first. If either fails, no M_GOT goes out and the partial file stays in tmp.
Status BinkpReceiver::finish(std::vector<uint8_t>& reply) {
    std::string path = partialPath(current_);
    bool synced = fsync(fd_) == 0;
    closeCurrent();
    if (!synced) return Status::fromErrno(path);
    std::string name = freeInboundName(inbound_, plainName_);
    if (rename(path.c_str(), (inbound_ + "/" + name).c_str()) != 0) return Status::fromErrno(inbound_ + "/" + name);
    syncDirectoryOf(inbound_ + "/" + name);
    received_.push_back(name);
    // Repeats the peer's own name, not the one stored under, because the sender matches the answer
    // by name, size and time.
    appendCommand(reply, BinkpCommand::Got, fileArgsText(current_, false));
    current_ = {};
    plainName_.clear();
    return {};
}

}  // namespace vlmr
