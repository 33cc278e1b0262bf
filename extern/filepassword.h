// Download passwords: password.sys in a directory names files that need a password (or, with an empty
// one, may not be downloaded at all).
#pragma once

#include <string>

#include "core/roomdirfiles.h"

namespace vlmr {

struct Board;

// Asks for the file's password when its directory's password.sys lists it; true when it may be sent
// or shown.
bool checkFilePassword(Board& b, const std::string& path);

}  // namespace vlmr
