// The files one binkp session receives. A file comes into <inbound>/tmp under a name that says whose it
// is and which file (the peer's address, its size and time), is synced and renamed into the inbound
// under its plain name when whole, and only then answered with M_GOT. A file cut off stays in tmp: when
// the same peer offers the same file again, the answer is M_GET from what is already there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/binkpfileargs.h"
#include "platform/status.h"

namespace vlmr {

class BinkpReceiver {
public:
    // `peerKey` tells one peer's partial files from another's (its address as "Z.N.F.P").
    BinkpReceiver(std::string inboundDir, std::string peerKey);
    ~BinkpReceiver();
    BinkpReceiver(const BinkpReceiver&) = delete;
    BinkpReceiver& operator=(const BinkpReceiver&) = delete;

    // An M_FILE: the answer frames (M_GET, M_GOT, M_SKIP) are appended to `reply`. An error when the
    // inbound cannot be written.
    Status onFile(std::string_view argument, std::vector<uint8_t>& reply);
    // A data frame: an error for data no M_FILE announced, or more than the file's size.
    Status onData(std::span<const uint8_t> data, std::vector<uint8_t>& reply);

    bool receiving() const { return fd_ >= 0 || resumeAsked_; }
    // The names the whole files got in the inbound.
    const std::vector<std::string>& received() const { return received_; }
    uint64_t bytesReceived() const { return bytes_; }
    // What went wrong with a name (for the log), cleared when read.
    std::string takeNote();

private:
    std::string partialPath(const BinkpFileArgs& args) const;
    Status finish(std::vector<uint8_t>& reply);
    void closeCurrent();

    std::string inbound_, tmp_, peerKey_;
    BinkpFileArgs current_;
    std::string plainName_;
    int fd_ = -1;
    int64_t have_ = 0;
    bool resumeAsked_ = false;  // M_GET sent: data frames are skipped until the M_FILE from the offset
    std::vector<std::string> received_;
    uint64_t bytes_ = 0;
    std::string note_;
};

// A free name for `name` in `dir`: the name itself, else with "_1", "_2", ... before its extension.
std::string freeInboundName(const std::string& dir, const std::string& name);

}  // namespace vlmr
