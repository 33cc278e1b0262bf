// One open file sent by the built-in Xmodem or Ymodem (the protocol in b.call.transfer.protocol).
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace vlmr {

struct Board;

// Waits for the receiver, sends the Ymodem header when the receiver asked for CRC, the file's bytes,
// and the end. True when the whole send succeeded; b.call.transfer.protocol tells what was used in
// the end ('X' after a fall-back from Ymodem).
bool sendFileByProtocol(Board& b, File& file, const std::string& name);

}  // namespace vlmr
