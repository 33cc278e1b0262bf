// The one cursor through which the message and mail rings are read and written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/msgringformat.h"

namespace vlmr {

struct MsgCursor {
    std::array<uint8_t, kMsgSectorSize> sectorBuf{};  // a copy of sector bufSector of `base`
    uint16_t bufOffset = 0;                           // next byte position, 0..127
    uint16_t bufSector = 0;
    uint8_t pushbackByte = 0;  // one byte handed back; 0 = none
    MsgBase base = MsgBase::Msg;
    // Bytes taken since the last seekMsg: scans for a start byte or a NUL give up after a full turn
    // of the ring instead of circling a ring that holds none.
    uint32_t bytesTaken = 0;
};

}  // namespace vlmr
