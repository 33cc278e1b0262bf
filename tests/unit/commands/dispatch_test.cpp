// The command tables and the dispatcher: every key path reaches the handler group that owns its code,
// every code the tables can return is taken by some group, and a code nobody takes is crash 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/commandtables.h"
#include "commands/dispatch.h"
#include "commands/handlers.h"
#include "core/board.h"
#include "core/exit.h"

namespace {

// Follows `keys` through the tables as typed (the key compared with bit 7 removed, as the menu does
// for sysop rows); returns the final row, or null.
const KeyRow* follow(const std::string& keys) {
    const KeyRow* table = mainCommands();
    const KeyRow* row = nullptr;
    for (char k : keys) {
        row = nullptr;
        for (const KeyRow* r = table; r->key != 0; ++r) {
            if ((r->key & 0x7F) == static_cast<uint8_t>(k)) {
                row = r;
                break;
            }
        }
        if (!row) return nullptr;
        if (row->subMenu) table = row->subMenu;
    }
    return row;
}

struct PathCase {
    std::string keys;
    int code;
    CommandGroup group;
};

TEST(CommandTables, KeyPathsReachTheirHandlers) {
    const std::vector<PathCase> cases = {
        {"c", 1, CommandGroup::Chat},
        {"g", 2, CommandGroup::Goto},
        {"m", 10, CommandGroup::Goto},
        {"h", 4, CommandGroup::Help},
        {".h", 5, CommandGroup::Help},
        {" h", 5, CommandGroup::Help},  // the blank is the same extended table
        {"l", 8, CommandGroup::Login},
        {".l", 9, CommandGroup::Login},
        {"s", 11, CommandGroup::Skip},
        {".s", 12, CommandGroup::Skip},
        {"t", 13, CommandGroup::Terminate},
        {".ts", 14, CommandGroup::Terminate},
        {".tq", 15, CommandGroup::Terminate},
        {"!z", 121, CommandGroup::Floor},  // Forget floor: a floor command, not an aide command
        {"!.g", 135, CommandGroup::Floor},
        {"!D", 137, CommandGroup::Floor},
        {".AK", 113, CommandGroup::Aide},
        {".ezf", 52, CommandGroup::Enter},
        {".eF", 54, CommandGroup::Enter},
        {".rymg", 204, CommandGroup::Read},
        {".rxmr", 193, CommandGroup::Read},
        {"d", 86, CommandGroup::Read},
        {".o", 22, CommandGroup::Door},
        {"u", 16, CommandGroup::Ungoto},
        {".z", 18, CommandGroup::Forget},
        {".m", 7, CommandGroup::RoomList},
    };
    for (const PathCase& c : cases) {
        const KeyRow* row = follow(c.keys);
        ASSERT_NE(row, nullptr) << c.keys;
        EXPECT_EQ(row->subMenu, nullptr) << c.keys;
        EXPECT_EQ(row->code, c.code) << c.keys;
        EXPECT_EQ(commandGroup(row->code), c.group) << c.keys;
    }
    EXPECT_EQ(follow("\x0c")->code, CMD_SYSOP_MENU);
    EXPECT_EQ(follow("d")->argSize, 13);
    EXPECT_EQ(follow(".g")->argSize, 20);
    EXPECT_EQ(follow(".rl")->argSize, 4);
}

TEST(CommandTables, EveryCodeReachesAHandler) {
    std::vector<std::string> orphans;
    std::function<void(const KeyRow*, const std::string&)> walk = [&](const KeyRow* t, const std::string& path) {
        for (const KeyRow* r = t; r->key != 0; ++r) {
            std::string here = path + static_cast<char>(r->key & 0x7F);
            if (r->subMenu) {
                walk(r->subMenu, here);
            } else if (r->code != CMD_SYSOP_MENU && commandGroup(r->code) == CommandGroup::None) {
                orphans.push_back(here);
            }
        }
    };
    walk(mainCommands(), "");
    EXPECT_TRUE(orphans.empty()) << orphans.front();
}

TEST(Dispatch, CodeThatNoHandlerTakesIsCrashZero) {
    for (int code : {0, 20, 21, 23, 39, 119, 120, 122, 129, 150, 189, 210, 255}) {
        Board b;
        EXPECT_EQ(commandGroup(code), CommandGroup::None) << code;
        try {
            dispatch(b, code);
            ADD_FAILURE() << code << " was dispatched";
        } catch (const CrashRequest& e) { EXPECT_EQ(e.code, 0) << code; }
    }
}

TEST(Dispatch, GroupBoundaries) {
    const std::vector<std::pair<int, CommandGroup>> cases = {
        {40, CommandGroup::Enter},  {79, CommandGroup::Enter}, {80, CommandGroup::Read},   {109, CommandGroup::Read},
        {110, CommandGroup::Aide},  {118, CommandGroup::Aide}, {121, CommandGroup::Floor}, {130, CommandGroup::Floor},
        {149, CommandGroup::Floor}, {190, CommandGroup::Read}, {209, CommandGroup::Read},  {19, CommandGroup::RoomList},
        {17, CommandGroup::Forget}, {3, CommandGroup::Goto},
    };
    for (const auto& [code, group] : cases) EXPECT_EQ(commandGroup(code), group) << code;
}

TEST(Login, SysopMeansTheSysopsNameAndWordsAreCapitalised) {
    Board b;
    b.cfg.sysopName = "Grim Harlow";
    EXPECT_EQ(loginNameFor(b, "sysop"), "Grim Harlow");
    EXPECT_EQ(loginNameFor(b, "SYSOP"), "Grim Harlow");
    EXPECT_EQ(loginNameFor(b, "bob smith"), "Bob Smith");
    EXPECT_EQ(loginNameFor(b, "sysop jr"), "Sysop Jr");
}

}  // namespace
