// One network session: the board logs the caller out, writes its tables, runs the network program
// (vorozu, built beside the board) with one session word, waits for it and takes over the tables it
// leaves. The poll schedule, the sysop's forced request, network events and an incoming network caller
// all start their sessions here.
#pragma once

#include <string>

namespace vlmr {

struct Board;

constexpr const char* kNetProgram = "vorozu";

// Session kinds (CallKind): 1-6 as in nodeNeedsCall (netdata/nodetable.h); 0 runs the program with
// `number` as its argument and looks for no node to call (a network event, or "0" for a calling system).
constexpr int NET_SESSION_NUMBER = 0;

// The argument the program gets for a session kind; for kind 0 the number as decimal text.
std::string netSessionWord(int number, int kind);

// Where the network program is run from: beside the board's own program when it is there, else the
// PATH.
std::string netProgramPath();

// What one start came to.
enum class NetSessionResult {
    NoNodeNeedsCall,  // kind 1-6 and no node of the type needs a call: nothing started, nothing logged
    WrongType,        // a network type this board has no program for: skipped with a console message
    NotStarted,       // the tables could not be written, or the program could not be started
    Failed,           // the program ended with a non-zero exit code
    Done,             // the program ended with exit code 0
};

// Runs one session of `kind` for nodes of network type `netType` (the high four bits of nodeType).
// A failure is told on the console and the board goes on: it never ends the board.
NetSessionResult startNetProgram(Board& b, int number, int netType, int kind);

}  // namespace vlmr
