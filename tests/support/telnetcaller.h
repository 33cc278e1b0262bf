// The caller's side of a telnet call, for the transfer tests and benchmarks: a program (an lrzsz
// sender or receiver) whose standard input and output are relayed to a telnet connection, with the
// options the board asks for agreed to and 0xFF escaped both ways. Before the program starts, a short
// script answers the board's questions as a caller would type.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vlmr {

struct TelnetCallerScript {
    // each prompt is waited for in what the board sends, then its keys are typed
    std::vector<std::pair<std::string, std::string>> answers;
    int promptTimeoutMs = 10000;
    // the transfer is timed from the first of these bytes the board sends once the program runs
    std::string transferStart = std::string("\x01\x02*", 3);
};

// Runs `args` in `directory` over the telnet connection `socketFd` (which it does not close) after the
// script; returns the program's exit code, or -1 when a prompt did not come or the program did not
// start. Everything the board sent before the program started is put in `heard`.
// `transferSeconds` (when given) gets the time from the first transferStart byte the board sent after
// the program started to the program's end: the transfer itself, without the board's pause before it;
// `fromKeySeconds` the time from the script's last key (the answer to "Ready ...?") to the program's end.
int runTelnetCaller(int socketFd, const TelnetCallerScript& script, const std::vector<std::string>& args,
                    const std::string& directory, std::string* heard = nullptr, double* transferSeconds = nullptr,
                    double* fromKeySeconds = nullptr);

// A TCP connection to 127.0.0.1:port, or -1.
int connectLoopback(unsigned short port);

}  // namespace vlmr
