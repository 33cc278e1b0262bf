// One network session: the board logs the caller out, writes its tables, runs the network program
// (vorozu, built beside the board) with one session word, waits for it and takes over the tables it
// leaves. The poll schedule, the sysop's forced request, network events and an incoming network caller
// all start their sessions here.
#pragma once

#include <string>

namespace vlmr {

struct Board;

constexpr const char* kNetProgram = "vorozu";
// The environment variable naming another network program to run in place of the one beside the
// board (a test's stand-in, or a program installed elsewhere).
constexpr const char* kNetProgramVariable = "VLMR_NETPROGRAM";

// Session kinds (CallKind): 1-6 as in nodeNeedsCall (netdata/nodetable.h); 0 runs the program with
// `number` as its argument and looks for no node to call (a network event, or "0" for a calling system).
constexpr int NET_SESSION_NUMBER = 0;

// The argument the program gets for a session kind; for kind 0 the number as decimal text.
std::string netSessionWord(int number, int kind);

// Where the network program is run from: the program VLMR_NETPROGRAM names when it is set, else the
// one beside the board's own program when it is there, else the PATH.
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
// A wrong type is told on the console and skipped before anything is written. A session that does not
// start or ends with a non-zero exit code is told on the console and written to the call log ("VLN
// out" with what went wrong), and the board goes on: it never ends the board.
NetSessionResult startNetProgram(Board& b, int number, int netType, int kind);

// A system that sent the network signal on the caller's line: a session "0" with the line as the
// program's standard input and output (relayed, with the line's telnet escaping). A failure is told
// as above, with "VLN in". The call itself is the caller's to end.
NetSessionResult answerNetCaller(Board& b);

// A system that connected to a network listener: a session "0" with the connection `fd` as the
// program's standard input and output. A failure is told as above, with "VLN in".
NetSessionResult answerNetConnection(Board& b, int fd);

}  // namespace vlmr
