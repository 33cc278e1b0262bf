// The caller's side of a transfer test: a real lrzsz program on the caller's end of the board's line,
// and files of test data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/callerboard.h"

// Starts `args` (an lrzsz program) in the test's directory with the caller's end as its standard I/O.
inline Process startPeer(CallerBoard& cb, std::vector<std::string> args, const std::string& dir = "") {
    ProcessSpec s;
    s.args = std::move(args);
    s.directory = dir.empty() ? cb.dir.path() : dir;
    s.stdioFd = cb.line.callerFd();
    s.quietErrors = true;
    return startProcess(s);
}

// Every byte value, then more of them, to `size` bytes.
inline std::vector<uint8_t> everyByte(size_t size) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return v;
}

inline std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> v(size);
    uint32_t x = seed;
    for (auto& c : v) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<uint8_t>(x >> 24);
    }
    return v;
}
