/*
 * Builds binkp frames and takes them apart again. Both encoders share one header builder and
 * return an empty vector for content that is too long, so a caller appending the result adds
 * nothing. The reader collects bytes through feed, and next is called until it answers NeedMore;
 * start_ marks how far the buffer has been consumed.
 */
#include "net/binkpframe.h"

#include <fmt/format.h>

namespace vlmr {

namespace {

// Writes the header alone; the caller must append exactly `length` bytes. The length must not
// exceed 0x7fff, or it would run into the command bit: a command with a 5-byte argument has length
// 6 and starts 0x80 0x06.
std::vector<uint8_t> frameWith(bool command, size_t length) {
    std::vector<uint8_t> out;
    out.reserve(kBinkpFrameHeader + length);
    out.push_back(static_cast<uint8_t>((command ? 0x80 : 0) | (length >> 8)));
    out.push_back(static_cast<uint8_t>(length & 0xff));
    return out;
}

}  // namespace

std::vector<uint8_t> encodeCommandFrame(BinkpCommand command, std::string_view argument) {
    // The command byte counts towards the length, so the longest argument is 32766 bytes.
    if (argument.size() + 1 > kMaxBinkpFrameData) return {};
    std::vector<uint8_t> out = frameWith(true, argument.size() + 1);
    out.push_back(static_cast<uint8_t>(command));
    out.insert(out.end(), argument.begin(), argument.end());
    return out;
}

std::vector<uint8_t> encodeDataFrame(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMaxBinkpFrameData) return {};
    std::vector<uint8_t> out = frameWith(false, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

BinkpFrameReader::Result BinkpFrameReader::next(BinkpFrame& frame, std::string& error) {
    size_t have = buffer_.size() - start_;
    if (have < kBinkpFrameHeader) return Result::NeedMore;
    const uint8_t* p = buffer_.data() + start_;
    bool command = (p[0] & 0x80) != 0;
    // The bytes 0x81 0x2c mean a command frame of length 0x12c, 300.
    size_t length = (static_cast<size_t>(p[0] & 0x7f) << 8) | p[1];
    if (command && length == 0) {
        error = "a command frame without a command";
        return Result::Bad;
    }
    // An unknown command is refused as soon as its byte is here, not after 32767 bytes of it.
    if (command && have > kBinkpFrameHeader && p[2] > kLastBinkpCommand) {
        error = fmt::format("unknown command {}", p[2]);
        return Result::Bad;
    }
    // Nothing has been consumed yet, so the next call reads the same header again once more bytes
    // are fed.
    if (have < kBinkpFrameHeader + length) return Result::NeedMore;
    const uint8_t* body = p + kBinkpFrameHeader;
    // The caller may pass the same frame each time; the reset keeps the last frame's text or data
    // out of this one.
    frame = BinkpFrame{};
    frame.isCommand = command;
    if (command) {
        frame.command = static_cast<BinkpCommand>(body[0]);
        size_t textLength = length - 1;
        // Many mailers end the text with a NUL, which is no part of it.
        while (textLength > 0 && body[textLength] == 0) --textLength;
        frame.argument.assign(reinterpret_cast<const char*>(body + 1), textLength);
    } else {
        frame.data.assign(body, body + length);
    }
    start_ += kBinkpFrameHeader + length;
    // Consumed bytes are dropped only when they exceed 65536 and make up more than half the
    // buffer, so an erase moves fewer bytes than it frees. It must come after the copies above,
    // since p and body point into the buffer.
    if (start_ > (1u << 16) && start_ * 2 > buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    return Result::Frame;
}

const char* binkpCommandName(BinkpCommand command) {
    static const char* const kNames[] = {"M_NUL", "M_ADR", "M_PWD", "M_FILE", "M_OK",  "M_EOB",
                                         "M_GOT", "M_ERR", "M_BSY", "M_GET",  "M_SKIP"};
    auto i = static_cast<size_t>(command);
    // The names are indexed by the command's value, so their order must follow the enum.
    return i <= kLastBinkpCommand ? kNames[i] : "M_?";
}

}  // namespace vlmr
