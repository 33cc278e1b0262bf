// Appending a message to a ring.
#pragma once

#include <cstdint>
#include <vector>

#include "core/msgcursor.h"
#include "formats/messagerecord.h"
#include "formats/msgpointer.h"

namespace vlmr {

struct Board;

// The bytes of `m` in the ring, numbered `number`: the start byte, the number, then the fields in the
// order the board writes them (`!` when anonymous, `d`, `c`, `R`, `A`, `T`, `N`, `O`, `Q` with `S`
// (the number), `X`; the empty ones left out), the text last. Names are cut to 19 characters and the
// text to 8191; NUL and 0xFF, which would end a value or start a message, are left out of every value.
// `P` is never written.
std::vector<uint8_t> encodeMessage(const MessageRecord& m, uint32_t number);

// Appends `m` to `base` at the header's write position: it gets the number highestMsgNo + 1, and the
// header, with the write position just behind the message, is written to the file. The record is
// stored as given (the storing code decides author, date, room and case beforehand). Returns the new
// message's pointer; {0, 0} when the message would not fit in the ring at all, nothing written. An
// impossible header stops the board (checkBaseHeader), nothing written.
MsgPointer appendMessage(Board& b, MsgBase base, const MessageRecord& m);

// Text of the destination "&L", stored in its place.
constexpr const char* kAllLocalSystems = "All Local Systems";

// Stores curMsg in the current base (the mail base in the Mail room): it gets the present date and
// time and the current room's name, its text is given its letter case (fixTextCase), a notice written
// while nobody is logged in carries no author, and the destination "&L" is stored as "All Local
// Systems". Returns the pointer of the new message ({0, 0} when it would not fit in the ring).
MsgPointer writeMessage(Board& b);
// The same with the date and time given (a message from another system keeps its own).
MsgPointer writeMessage(Board& b, uint16_t dateCode, uint16_t timeCode);

}  // namespace vlmr
