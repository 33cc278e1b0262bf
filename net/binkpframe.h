// binkp frames: a two-byte header (the top bit set for a command frame, the other fifteen bits the
// length of what follows, most significant byte first) and up to 32767 bytes. A command frame's first
// byte is the command, the rest its argument text; a data frame carries the bytes of the file being
// sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

enum class BinkpCommand : uint8_t {
    Nul = 0,    // M_NUL: information ("SYS ...", "OPT ...")
    Adr = 1,    // M_ADR: the sender's addresses
    Pwd = 2,    // M_PWD: the originator's password
    File = 3,   // M_FILE: "name size time offset", the data frames of that file follow
    Ok = 4,     // M_OK: the password is accepted
    Eob = 5,    // M_EOB: no more files from this side
    Got = 6,    // M_GOT: "name size time", the file arrived whole
    Err = 7,    // M_ERR: a fatal error, the session ends
    Bsy = 8,    // M_BSY: busy, try later
    Get = 9,    // M_GET: "name size time offset", send the file from the offset
    Skip = 10,  // M_SKIP: "name size time", not now
};
constexpr uint8_t kLastBinkpCommand = 10;

constexpr size_t kBinkpFrameHeader = 2;
constexpr size_t kMaxBinkpFrameData = 0x7fff;

// A command frame: the header, the command byte, the argument text. Empty when the argument would make
// the frame longer than 32767 bytes.
std::vector<uint8_t> encodeCommandFrame(BinkpCommand command, std::string_view argument);
// A data frame of `bytes` (at most 32767 of them; empty when more).
std::vector<uint8_t> encodeDataFrame(std::span<const uint8_t> bytes);

struct BinkpFrame {
    bool isCommand = false;
    BinkpCommand command = BinkpCommand::Nul;
    std::string argument;       // a command's text, a trailing NUL taken off
    std::vector<uint8_t> data;  // a data frame's bytes
};

// Takes the frames out of the bytes a peer sends, whatever pieces they come in.
class BinkpFrameReader {
public:
    enum class Result { Frame, NeedMore, Bad };

    void feed(std::span<const uint8_t> bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }
    // The next whole frame into `frame`. Bad for a command frame with no command byte or with a
    // command beyond M_SKIP (`error` says which); the reader is then of no further use.
    Result next(BinkpFrame& frame, std::string& error);
    size_t buffered() const { return buffer_.size() - start_; }

private:
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
};

// The name a command is shown under in the log ("M_FILE").
const char* binkpCommandName(BinkpCommand command);

}  // namespace vlmr
