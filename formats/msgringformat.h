// The layout of the message and mail rings (vlmrmsg.sys, vlmrmail.sys): a 17-byte header, then from
// offset 1024 a ring of 128-byte sectors through which the messages run, each beginning with a start byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlmr {

constexpr size_t kMsgSectorSize = 128;
constexpr size_t kRingStart = 1024;  // file offset of sector 0
constexpr uint8_t MSG_START = 0xFF;  // the byte every message begins with

// The two rings: the message base of the public rooms and the mail base of the Mail room.
enum class MsgBase : uint8_t { Msg, Mail };

}  // namespace vlmr
