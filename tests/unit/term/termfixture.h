// A board with a caller on a real socket-pair line, a settable clock and a console that keeps what it
// was shown.
#pragma once

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/board.h"
#include "platform/clock.h"
#include "tests/support/callerscript.h"
#include "tests/support/pairline.h"
#include "tests/support/tempdir.h"

namespace vlmr {

class CaptureConsole final : public Console {
public:
    void write(std::string_view text) override { shown += text; }
    std::string shown;
};

struct HookLog {
    std::vector<int> texts;
    std::vector<std::pair<int, std::string>> callLog;
    std::vector<int> logouts;
};

class TermTest : public ::testing::Test {
protected:
    TermTest() : b(clock) {
        b.line = &line;
        b.console = &console;
        b.call.online = true;
        b.call.curUser.screenWidth = 80;
        b.modcfg.idleTimeout = 50;  // a test that waits for a key that never comes ends in CarrierLost
        b.hooks.showText = [this](Board&, int n) { hooks.texts.push_back(n); };
        b.hooks.writeCallLog = [this](Board&, LogKind kind, const std::string& t) {
            hooks.callLog.emplace_back(static_cast<int>(kind), t);
        };
        b.hooks.logout = [this](Board&, LogoutMode mode) { hooks.logouts.push_back(static_cast<int>(mode)); };
    }

    TempDir dir;
    ManualClock clock{LocalTime{2026, 3, 14, 12, 0, 0, 0, 6}};
    Board b;
    PairLine line;
    CaptureConsole console;
    HookLog hooks;
};

}  // namespace vlmr
