// Downloads from a directory room: one file by plain text, Xmodem or Ymodem (the action forEachFile
// calls for each match), and every match of a spec by Zmodem through the outside transfer program.
#pragma once

#include <string>

namespace vlmr {

struct Board;

void downloadFile(Board& b, const std::string& path);
void zmodemDownload(Board& b, const std::string& dir, const std::string& spec);
// The countdown after a transfer: without a key within 10 seconds the caller is logged off.
void hangUpAfterTransfer(Board& b);

}  // namespace vlmr
