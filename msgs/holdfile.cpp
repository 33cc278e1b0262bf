/*
 * Saves one held message as a fixed-size encoded record in the file named by b.holdFileName, and
 * decodes it back, reporting failure through Status.
 */
#include "msgs/holdfile.h"

#include "core/board.h"
#include "core/fileopen.h"

namespace vlmr {

Status writeHoldFile(Board& b, const HeldMessage& held) {
    std::array<uint8_t, HeldMessage::kSize> bytes = held.encode();
    if (b.holdFileName.empty()) return Status::error("no hold file name");
    return writeFileAtomically(b.holdFileName, bytes);
}

Status readHoldFile(Board& b, HeldMessage& held) {
    File f = safeOpen(b.clock, b.holdFileName, "rb", Share::DenyWrite);
    if (!f) return Status::fromErrno(b.holdFileName);
    std::array<uint8_t, HeldMessage::kSize> bytes{};
    if (!f.readExact(bytes)) return Status::error(b.holdFileName + ": too short");
    // Reached only after a full read, so `held` keeps its old value on an error.
    held = HeldMessage::decode(bytes);
    return {};
}

}  // namespace vlmr
