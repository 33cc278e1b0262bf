// The records of the network's request and send lists: what the board asks the network program to
// fetch from a node ("%s%d.rfl") and to send to it ("%s%d.sfl"). Each file is a plain sequence of its
// records, appended to; the network program consumes them. (Mail waits in ".ml" and ".rml" files as
// bare message pointers, formats/msgpointer.h.)
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

// A file asked of a node (124 bytes).
struct FileRequestRecord {
    static constexpr size_t kSize = 124;
    static constexpr size_t kRoomField = 20, kFileField = 20, kDirField = 64, kLocalField = 20;

    std::string roomName;   // the room on the other node that holds the file
    std::string fileName;   // wildcards allowed
    std::string localDir;   // where the received file(s) go here
    std::string localName;  // the name to store it under here; empty for a wildcard request

    static FileRequestRecord decode(std::span<const uint8_t> bytes);
    std::array<uint8_t, kSize> encode() const;
};

// Files to send to a node (64 bytes): a file specification, a path with wildcards allowed.
struct FileSendRecord {
    static constexpr size_t kSize = 64;

    std::string fileSpec;

    static FileSendRecord decode(std::span<const uint8_t> bytes);
    std::array<uint8_t, kSize> encode() const;
};

}  // namespace vlmr
