// vorozu, the network program: one session word (or a number), the board's files in the directory it
// runs in, and binkp sessions with the nodes of vorozu.cfg.
#pragma once

#include <string>

namespace vlmr {

// The exit code: 0 once the session (or the calls of a callout) ended, however they went; 2 for an
// installation that cannot run a session (no table file, a data file or vorozu.cfg that will not
// load) or an argument that is no session word. `inFd` and `outFd` are the calling system's line for
// "0".
int runVorozu(const std::string& word, int inFd, int outFd);

}  // namespace vlmr
