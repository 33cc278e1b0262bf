// What vlmrcnfg does to a board directory (the current directory): make a new board, rebuild a lost
// table file from the data files, or put changed settings into a complete board.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/vlmrcnfg/settings.h"

namespace vlmr {

struct Board;

struct MakeOptions {
    std::string skelDir;                       // the skeleton: vlmrtext.sys, help/, blurbs/, vlmrcnfg.sys, ...
    std::optional<std::string> sysopName;      // also make the sysop's account
    std::optional<std::string> sysopPassword;  // given: use it; else asked for (interactive) or made up
    bool interactive = false;                  // a person is at the terminal
};

struct MakeResult {
    std::vector<std::string> report;  // what was made, for the person who ran the tool
    Status status;                    // why it stopped, when it did
};

MakeResult makeOrUpdateBoard(const MakeOptions& options);

// The parts, for tests and for the steps above.
enum class BoardState { New, Complete, TableFileLost };
BoardState boardState();
// Reads vlmrcnfg.sys (copying the skeleton's in first when there is none); errors name their line.
Status readSettings(const MakeOptions& options, MakeResult& result, BoardSettings& settings);
Status createBoard(const BoardSettings& settings, const MakeOptions& options, MakeResult& result);
Status rebuildTableFile(const BoardSettings& settings, MakeResult& result);
Status updateSettings(const BoardSettings& settings, MakeResult& result);
Status makeSysopAccount(const MakeOptions& options, MakeResult& result);
// The SSH line's host key (platform/sshhostkey.h), made when it is missing; a key file that is there but
// wrong is told in the report, not an error: only an SSH line needs it.
void makeSshHostKey(MakeResult& result);
// Refuses a name for the sysop's account that the board refuses for any new account (users/namerule.h):
// the board could never log the sysop in by it.
Status checkSysopName(const std::string& name);

}  // namespace vlmr
