// The outside transfer program (dszPath) that runs Zmodem: started with its command text as its one
// argument and the caller's line on its standard input and output; the board's data files stay open.
#pragma once

#include <cstdint>
#include <string>

namespace vlmr {

struct Board;

// Tenths of a second the board waits after "Ready" before a transfer starts.
constexpr uint16_t kReadyDelayTenths = 50;

// The program's exit code, or a negative value when it could not be started.
int runTransferProgram(Board& b, const std::string& commandText, const std::string& directory = "");

// Where dszPath is run from: a name without a directory is looked for beside the board's own program
// first (where vlmrdsz is built), then on the PATH.
std::string transferProgramPath(const std::string& dszPath);

// A command format of the configuration filled in with the port number (from 1) and a path (or none);
// a format that does not fit its arguments gives an empty text, which no program accepts.
std::string formatTransferCommand(const std::string& format, int port, const std::string& path = "");

}  // namespace vlmr
