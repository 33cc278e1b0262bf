// The door table: its load with its crashes, and who may open which door.
#include "extern/doortable.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/board.h"
#include "core/crashcodes.h"
#include "formats/userrecord.h"
#include "tests/support/callerboard.h"
#include "tests/support/capture.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

std::vector<uint8_t> doorFile(const std::vector<DoorEntry>& doors) {
    std::vector<uint8_t> bytes;
    for (const DoorEntry& d : doors) {
        auto rec = d.encode();
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    return bytes;
}

DoorEntry door(const char* name, uint8_t flags) {
    DoorEntry d;
    d.name = name;
    d.program = "true";
    d.flags = flags;
    return d;
}

}  // namespace

TEST(DoorTable, LoadsDoorCountRecordsAndCrashesOnAMissingOrShortFile) {
    TempDir dir;
    Board b;
    b.cfg.doorCount = 0;
    loadDoorTable(b);  // no door: the file is not looked for
    EXPECT_TRUE(b.doortab.empty());

    b.cfg.doorCount = 2;
    EXPECT_EQ(crashCode([&] { loadDoorTable(b); }), CRASH_DOOR_MISSING);
    writeBytes("vlmrdoor.sys", doorFile({door("One", 0), door("Two", DOOR_SYSOP)}));  // found in any case
    loadDoorTable(b);
    ASSERT_EQ(b.doortab.size(), 2u);
    EXPECT_EQ(b.doortab[1].name, "Two");
    EXPECT_EQ(b.doortab[1].flags, DOOR_SYSOP);

    b.cfg.doorCount = 3;
    EXPECT_EQ(crashCode([&] { loadDoorTable(b); }), CRASH_DOOR_READ);
}

// A door with no access bit is open to every caller; otherwise to a caller with one of the rights its
// bits name. The sysop's own doors (sysop bit alone) open from the line only with outsideFromLine.
TEST(DoorTable, WhoMayOpenWhichDoor) {
    struct Case {
        uint8_t doorFlags;
        uint16_t userFlags;
        bool console, outsideFromLine, open;
    } cases[] = {
        {0x00, 0, false, false, true},
        {0x08 | 0x20, 0, false, false, true},  // the runner's bits grant nothing and close nothing
        {DOOR_SYSOP, 0, false, false, false},
        {DOOR_SYSOP, USER_AIDE, true, false, false},
        {DOOR_SYSOP, USER_SYSOP, true, false, true},
        {DOOR_SYSOP, USER_SYSOP, false, false, false},  // from the line: a guessed password gives no shell
        {DOOR_SYSOP, USER_SYSOP, false, true, true},
        {DOOR_AIDE | DOOR_SYSOP, USER_AIDE, false, false, true},  // an aide who is no sysop
        {DOOR_AIDE | DOOR_SYSOP, USER_SYSOP, false, false, true},
        {DOOR_AIDE | DOOR_SYSOP, USER_REGISTERED, false, false, false},
        {DOOR_REGISTERED, USER_REGISTERED, false, false, true},
        {DOOR_REGISTERED, 0, false, false, false},
        {DOOR_REGISTERED | DOOR_REGIS_NAME, USER_REGISTERED | USER_SYSOP, false, false, true},
    };
    for (const Case& c : cases) {
        CallerBoard cb;
        cb.b.call.curUser.userFlags = c.userFlags;
        cb.b.call.consoleMode = c.console;
        cb.b.cfg.flags3 = c.outsideFromLine ? CFG3_OUTSIDEFROMLINE : 0;
        EXPECT_EQ(doorOpenTo(cb.b, door("D", c.doorFlags)), c.open)
            << "door " << int(c.doorFlags) << " user " << c.userFlags << " console " << c.console;
    }
}

}  // namespace vlmr
