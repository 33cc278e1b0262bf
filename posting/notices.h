// The system's own notices: messages posted under the system author's name (text 143) in the Aide
// room or another room, the current room being saved before and made current again after.
#pragma once

#include <string_view>

#include "formats/msgpointer.h"

namespace vlmr {

struct Board;

// Posts `text` as a notice in room slot `roomSlot` (LOBBY, AIDE, ...). The caller's message in
// progress (curMsg) is kept.
void postNoticeInRoom(Board& b, int roomSlot, std::string_view text);
// The same for the room named `roomName` (ignoring case); nothing is posted when no room has it.
void postNoticeInRoom(Board& b, std::string_view roomName, std::string_view text);

// Posts `text` in the Aide room followed by `subject` (the message it speaks of), which is also kept
// as b.noticeSubject.
void postNotice(Board& b, std::string_view text, MsgPointer subject);

}  // namespace vlmr
