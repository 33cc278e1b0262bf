// The file commands of the Read and Enter menus in directory rooms: listings, the information file,
// text files, downloads and uploads, each after its access checks.
#pragma once

namespace vlmr {

struct Board;

// False for a Read code that is not a file command.
bool fileReadCommand(Board& b, int code);
// False for an Enter code that is not an upload.
bool fileEnterCommand(Board& b, int code);

}  // namespace vlmr
