// The upload list upl_move.dat in a directory room's directory: one line per received file, written
// by the uploads and read by the aides' Move uploads. A line holds the path of the received file, "|",
// the name to store it under, 01h, the description, 02h, the suggested room, 03h, the uploader and a
// line feed; the parts after the bar may be empty.
#pragma once

#include <string>
#include <string_view>

#include "core/roomdirfiles.h"

namespace vlmr {

struct UploadListLine {
    std::string received;  // the path of the file as it was received
    std::string storeAs;
    std::string description;
    std::string room;  // the room suggested for it; may be empty
    std::string uploader;
};

std::string encodeUploadListLine(const UploadListLine& line);
// One line without its line feed; false for a line without the bar.
bool parseUploadListLine(std::string_view text, UploadListLine& line);
// Appends the line to upl_move.dat in `dirPath`; nothing when it cannot be opened.
void appendUploadList(const std::string& dirPath, const UploadListLine& line);

}  // namespace vlmr
