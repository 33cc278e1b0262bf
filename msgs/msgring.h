// The message and mail rings: files of 128-byte sectors after a 1024-byte head, read and written one
// byte at a time through the board's one cursor (`b.msgCursor`).
//
// A reader starts with seekMsg, which names the base; every later call works on that base. A failed
// read or write of a ring stops the board (crash codes 0x100..0x106).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/msgcursor.h"
#include "formats/msgbaseheader.h"

namespace vlmr {

struct Board;
class File;

// The base the current room works on: the mail base in the Mail room, the message base elsewhere.
MsgBase currentBase(const Board& b);

const char* baseFileName(MsgBase base);  // "vlmrmsg.sys" / "vlmrmail.sys"
File& baseFile(Board& b, MsgBase base);

// The in-memory header of a base (b.msgBaseHeader / b.mailBaseHeader), decoded and stored back.
MsgBaseHeader baseHeader(const Board& b, MsgBase base);
void setBaseHeader(Board& b, MsgBase base, const MsgBaseHeader& h);

// Bytes in the ring of `base`.
uint32_t ringBytes(const Board& b, MsgBase base);

// Positions the cursor at `offset` of `sector` of `base` and reads that sector.
void seekMsg(Board& b, MsgBase base, uint16_t sector, uint16_t offset);
uint8_t getMsgByte(Board& b);
// Reads up to and including the next NUL and keeps at most `size` - 1 of the bytes; the rest of an
// over-long value is consumed. Gives up after a full turn of the ring without a NUL.
std::string getMsgString(Board& b, size_t size);
// Takes bytes as getMsgByte does, up to and including the next `stop`, until bytesTaken reaches
// `limit`: true when `stop` was taken. The bytes before it go to `out` (when given), at most `room` of
// them in all.
bool takeMsgBytesThrough(Board& b, uint8_t stop, uint32_t limit, std::string* out = nullptr, size_t room = 0);

void putMsgByte(Board& b, uint8_t byte);
// Writes the cursor's sector to its base and flushes the file to disk.
void flushMsgSector(Board& b);

// Writes the in-memory header of `base` to offset 0 of its file and flushes it to disk.
void writeBaseHeader(Board& b, MsgBase base);
// Reads both headers again from their files.
void refreshHeaders(Board& b);

// The header of `base` as it must be before anything is written there: an impossible one is shown to
// the operator and stops the board with CRASH_MSG_SEEK, nothing written.
void checkBaseHeader(Board& b, MsgBase base);

// Smallest ring the board accepts: one that holds the longest message with room to spare, so that a
// message never overwrites its own start.
constexpr uint16_t kMinRingSectors = 72;

// Creates an empty base file of `ringSectors` sectors at `path` (for the configuration tool): the
// header of a ring that has never been written, and sectors that hold no start byte. An error for a
// ring below kMinRingSectors or a file that cannot be written.
Status createEmptyRing(const std::string& path, uint16_t ringSectors);
// The bytes of such a file; nothing written.
Status emptyRing(uint16_t ringSectors, std::vector<uint8_t>& bytes);

}  // namespace vlmr
