// A board made by the real configuration tool in a fresh directory, loaded as the board loads it, with
// a caller on a socket-pair line and a settable clock: the test types for the caller and reads what
// the board sends. Numbered texts the tests look for are replaced by markers "[Tn]".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/tablefile.h"
#include "term/carrier.h"
#include "tests/support/boarddir.h"
#include "tests/support/callerboard.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

class AccountBoard : public ::testing::Test, protected CallerBoard {
protected:
    // Extra lines for vlmrcnfg.sys (the defaults otherwise).
    virtual std::string settings() const { return ""; }

    void SetUp() override {
        ASSERT_EQ(makeBoard(settings()), 0);
        ASSERT_TRUE(loadTables(b, false).ok());
        openDataFiles(b);
        loadTexts(b);
        for (int n : {2,   4,   15,  17,  46,  49,  53,  79, 80, 81, 84, 101, 103, 104, 105, 112, 122,
                      123, 124, 125, 126, 139, 141, 142, 6,  7,  19, 71, 72,  73,  74,  75,  109, 127})
            b.texts[static_cast<size_t>(n)] = "[T" + std::to_string(n) + "]" + (takesName(n) ? " %s" : "");
        b.modcfg.idleTimeout = 50;
    }
    void TearDown() override { closeDataFiles(b); }

    static bool takesName(int n) {
        return n == 19 || n == 49 || n == 72 || n == 73 || n == 74 || n == 80 || n == 84 || n == 109 || n == 112;
    }

    // The caller types `keys` while `boardSide` runs; what the board sent. A call the board ends
    // (hang-up, carrier loss) ends `boardSide` quietly.
    std::string during(const std::string& keys, const std::function<void()>& boardSide) {
        line.send(keys);
        return line.receivedDuring([&] {
            try {
                boardSide();
            } catch (const CarrierLost&) { ended = true; }
        });
    }

    // The caller answers each prompt of `script` once it is shown (see PairLine::converse).
    std::string talk(const std::vector<PairLine::Step>& script, const std::function<void()>& boardSide) {
        return line.converse(script, [&] {
            try {
                boardSide();
            } catch (const CarrierLost&) { ended = true; }
        });
    }

    // An account that has called before (so no first-call questions) with `password`.
    int account(const std::string& name, const std::string& password, uint16_t flags = 0) {
        UserRecord rec;
        int slot = makeUser(b, rec, name, password).value_or(-1);
        EXPECT_GE(slot, 0);
        rec.callCount = 1;
        rec.userFlags |= flags;
        writeUser(b, rec, slot);
        return slot;
    }

    UserRecord stored(int slot) {
        UserRecord rec;
        readUser(b, rec, slot);
        return rec;
    }

    bool ended = false;
};

inline bool has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

}  // namespace vlmr
