// One message as a caller (or a journal file) sees it: the header line, then the text word by word.
#pragma once

#include <cstdint>
#include <string>

#include "formats/messagerecord.h"
#include "platform/file.h"

namespace vlmr {

struct Board;

// The header line of `m` as the current caller sees it in the current room (without the leading
// line end): the anonymous text, or date, time, author, origin, room, recipient and destination.
std::string messageHeader(Board& b, const MessageRecord& m);

// Loads the message `msgNo` starting in `sector` of the current base into curMsg and shows it. A
// message that is gone shows "Sorry, can't find message %lu" (not into a transfer) and leaves curMsg
// cleared. With printFile open everything goes to the file and the author of an anonymous message
// never shows. False when the message was not found.
bool showMessage(Board& b, uint16_t sector, uint32_t msgNo);

// Shows the message into the open file `f` (as printFile), then closes it.
void showMessageToFile(Board& b, File f, uint16_t sector, uint32_t msgNo);
// Opens `fileName` for appending and shows the message into it; false when it cannot be opened.
bool appendMessageToFile(Board& b, const std::string& fileName, uint16_t sector, uint32_t msgNo);

}  // namespace vlmr
