// The board's own files in a directory room's directory. A caller never lists, downloads, uploads
// over or moves them (files/fileenum.h isRoomDataName).
#pragma once

#include <array>

namespace vlmr {

constexpr const char* kPasswordFile = "password.sys";  // the files that need a download password
constexpr const char* kDirectoryFile = "dir.dir";      // the descriptions of the room's files
constexpr const char* kUploadList = "upl_move.dat";    // the uploads waiting for Move uploads
// The list a Zmodem batch leaves in the upload directory: a line of three quoted values (name, room,
// description) for each file received.
constexpr const char* kBatchList = "zupfiles.id";

inline constexpr std::array kRoomDataNames{kPasswordFile, kDirectoryFile, kUploadList, kBatchList};

}  // namespace vlmr
