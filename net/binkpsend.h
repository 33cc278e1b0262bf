// The files one binkp session sends: every plain file of the node's outbound directory, one after
// the other as M_FILE and data frames. A file is deleted only when the peer's M_GOT names it; M_GET
// sends it again from the offset the peer asks; M_SKIP leaves it for another session.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/binkpfileargs.h"
#include "platform/status.h"

namespace vlmr {

class BinkpSender {
public:
    // The files of `dir` (none when it does not exist), by name.
    explicit BinkpSender(std::string dir);
    ~BinkpSender();
    BinkpSender(const BinkpSender&) = delete;
    BinkpSender& operator=(const BinkpSender&) = delete;

    // The next frames to send, at most about `budget` bytes of them, appended to `out`: an M_FILE, data
    // frames, or nothing when every file is out. An error for a file that can no longer be read.
    Status produce(std::vector<uint8_t>& out, size_t budget);
    // The peer's answers about a file.
    Status onGot(const BinkpFileArgs& args);
    Status onGet(const BinkpFileArgs& args);
    void onSkip(const BinkpFileArgs& args);

    bool allSent() const { return fd_ < 0 && queue_.empty(); }
    bool allAnswered() const { return allSent() && waiting_.empty(); }
    int filesAcknowledged() const { return acknowledged_; }
    uint64_t bytesSent() const { return bytes_; }

private:
    struct OutFile {
        BinkpFileArgs args;
        std::string path;
    };
    bool startNext(std::vector<uint8_t>& out, Status& status);
    void dropCurrent();

    std::string dir_;
    std::deque<OutFile> queue_;     // not begun
    std::vector<OutFile> waiting_;  // sent whole, awaiting the peer's answer
    OutFile current_;
    int fd_ = -1;
    int64_t sent_ = 0;  // offset in the current file
    int acknowledged_ = 0;
    uint64_t bytes_ = 0;
};

}  // namespace vlmr
