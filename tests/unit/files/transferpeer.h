// The caller's side of a transfer test: a real lrzsz program on the caller's end of the board's line,
// and files of test data.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "formats/userrecord.h"
#include "platform/process.h"
#include "tests/support/callerboard.h"
#include "tests/support/capture.h"
#include "tests/support/tempdir.h"
#include "text/textresource.h"

namespace vlmr {

// A caller in a directory room "Files" on the directory room/, with the board's texts.
struct FilesBoard : CallerBoard {
    FilesBoard() {
        loadTexts(b, sourceDir() + "/skel/vlmrtext.sys");
        b.console = &console;
        b.call.curUser.userName = "Ann Caller";
        b.call.curUser.userFlags = USER_EXPERT;
        b.call.roombuf.name = "Files";
        b.call.roombuf.dirPath = "room";
        mkdir("room", 0700);
    }
    CapturedConsole console;
};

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

// The caller answers each question once it is shown (keys typed ahead of output are output keys).
// Returns everything the board sent; what the board's side throws comes out once the caller is done.
inline std::string answering(CallerBoard& cb, std::vector<std::pair<std::string, std::string>> script,
                             const std::function<void()>& boardSide, const std::function<void()>& then = {}) {
    std::string seen;
    std::thread caller([&] {
        size_t from = 0;
        for (const auto& [prompt, keys] : script) {
            for (int waits = 0; seen.find(prompt, from) == std::string::npos && waits < 200; ++waits)
                seen += cb.line.received();
            from = seen.find(prompt, from) + prompt.size();
            cb.line.send(keys);
        }
        if (then) {
            then();  // the caller's side goes on elsewhere (a protocol program)
            return;
        }
        for (int i = 0; i < 3; ++i) seen += cb.line.received();
    });
    try {
        boardSide();
    } catch (...) {
        caller.join();
        throw;
    }
    caller.join();
    return seen;
}

}  // namespace vlmr
