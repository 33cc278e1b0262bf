// The file enumeration: the rules of wildcard patterns, and names that must not reach outside the room's directory.
#include "files/foreachfile.h"

#include <gtest/gtest.h>

#include "files/heldupload.h"
#include "formats/userrecord.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/callerboard.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& n : v) s += (s.empty() ? "" : " ") + n;
    return s;
}

class RoomFiles : public testing::Test {
protected:
    void SetUp() override {
        mkdir("room", 0700);
        for (const char* n :
             {"readme", "README.TXT", "notes.txt", "prog.zip", "dir.dir", "PASSWORD.SYS", "a.b", "a.bcd", ".hidden"})
            writeBytes(std::string("room/") + n, {'x'});
        mkdir("room/sub.txt", 0700);
        writeBytes("secret.txt", {'s'});
        symlink("../secret.txt", "room/out.txt");   // leads out of the room
        symlink("notes.txt", "room/in.txt");        // stays in it
        symlink("PASSWORD.SYS", "room/pw.txt");     // a second name for a protected file
        symlink("/etc/passwd", "room/passwd.txt");  // leads out
    }
    std::string find(std::string_view spec) {
        std::vector<std::string> names;
        findFiles("room", spec, names);
        return joined(names);
    }
    CallerBoard cb;
};

TEST_F(RoomFiles, SpecRules) {
    struct Case {
        const char* spec;
        const char* found;
    } cases[] = {
        {"*.txt", "in.txt notes.txt README.TXT"},
        {".txt", "in.txt notes.txt README.TXT"},  // '*' put before
        {"readme", "readme README.TXT"},          // ".*" appended: every extension, and none
        {"", "a.b a.bcd in.txt notes.txt prog.zip readme README.TXT"},
        {"a.b", "a.b"},
        {"?.b*", "a.b a.bcd"},
        {"PROG.ZIP", "prog.zip"},
        {"nothing", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(find(c.spec), c.found) << c.spec;
}

// None of these reaches outside the room or shows a protected file.
TEST_F(RoomFiles, HostileNamesAndLinksFindNothing) {
    const std::string nul("notes\0.txt", 10);
    const char* hostile[] = {"../x",         "../secret.txt", "/etc/passwd", "a/b",     "..\\x",   "..",
                             "c:secret.txt", "password.sys",  "PASSWORD.*",  "*.sys",   "dir.dir", "*.dir",
                             "out.txt",      "passwd.txt",    "pw.txt",      "sub.txt", ".hidden"};
    for (const char* spec : hostile) EXPECT_EQ(find(spec), "") << spec;
    EXPECT_EQ(find(nul), "");
    EXPECT_EQ(find("notes"), "notes.txt");  // the same directory still answers plain names
}

// Uploads no aide has moved yet (named in upl_move.dat, or under a holding name) are offered to aides
// only; the room's two lists are offered to no one.
TEST_F(RoomFiles, HeldUploadsAreOfferedToAidesOnly) {
    for (const char* n : {"20260314.000", "game.zip", "19990101.007", "upl_move.dat", "ZUPFILES.ID", "20260314.txt"})
        writeBytes(std::string("room/") + n, n[0] == '1' ? std::vector<uint8_t>{} : std::vector<uint8_t>{'x'});
    std::string list =
        "room/20260314.000|notes.txt\x01"
        "A description\x02\x03"
        "Ann\n"
        "room/GAME.ZIP|game.zip\x01\x02"
        "Files\x03"
        "Bob\r\n"
        "a line without a bar names nothing: prog.zip\n";
    writeBytes("room/upl_move.dat", std::vector<uint8_t>(list.begin(), list.end()));
    symlink("20260314.000", "room/alias.zip");  // a second name for a held upload
    auto findAs = [](std::string_view spec, Viewer viewer) {
        std::vector<std::string> names;
        findFiles("room", spec, names, viewer);
        return joined(names);
    };
    EXPECT_EQ(findAs("", Viewer::Caller), "20260314.txt a.b a.bcd in.txt notes.txt prog.zip readme README.TXT");
    EXPECT_EQ(findAs("", Viewer::Aide),
              "19990101.007 20260314.000 20260314.txt a.b a.bcd alias.zip game.zip in.txt notes.txt prog.zip readme "
              "README.TXT");
    for (const char* spec : {"20260314.000", "19990101.007", "game.zip", "alias.zip", "*.0*", "upl_move.dat", "*.id"})
        EXPECT_EQ(findAs(spec, Viewer::Caller), "") << spec;
    EXPECT_EQ(findAs("*.dat", Viewer::Aide), "");
    EXPECT_EQ(findAs("zupfiles", Viewer::Aide), "");
    EXPECT_EQ(findAs("game", Viewer::Aide), "game.zip");
    // the caller who asks: an aide through forEachFile sees them, another caller does not
    std::vector<std::string> names;
    cb.b.call.curUser.userFlags = USER_AIDE;
    cb.line.receivedDuring([&] { forEachFile(cb.b, nullptr, "room", "*.0*", &names); });
    EXPECT_EQ(joined(names), "19990101.007 20260314.000");
    cb.b.call.curUser.userFlags = 0;
    cb.line.receivedDuring([&] { forEachFile(cb.b, nullptr, "room", "*.0*", &names); });
    EXPECT_EQ(joined(names), "");
    // without a list, only the holding names are held
    unlink("room/upl_move.dat");
    EXPECT_EQ(findAs("game", Viewer::Caller), "game.zip");
    EXPECT_EQ(findAs("*.0*", Viewer::Caller), "");
}

TEST(HoldingName, EightDigitsADotAndThree) {
    for (const char* name : {"20260314.000", "19940523.199", "00000000.000"}) EXPECT_TRUE(isHoldingName(name)) << name;
    for (const char* name :
         {"20260314.00", "2026031.000", "20260314_000", "2026031a.000", "20260314.0001", "", "x20260314.000"})
        EXPECT_FALSE(isHoldingName(name)) << name;
}

TEST_F(RoomFiles, NoMatchShowsText45AndTooManyListsNothing) {
    std::string shown = cb.line.receivedDuring([&] {
        int calls = 0;
        EXPECT_EQ(forEachFile(
                      cb.b, [&](const std::string&) { ++calls; }, "room", "../x"),
                  EnumResult::NoMatch);
        EXPECT_EQ(calls, 0);
    });
    mkdir("many", 0700);
    for (size_t i = 0; i <= MAX_LISTED_FILES; ++i) writeBytes("many/f" + std::to_string(i), {});
    int calls = 0;
    std::vector<std::string> names;
    shown = cb.line.receivedDuring([&] {
        EXPECT_EQ(forEachFile(
                      cb.b, [&](const std::string&) { ++calls; }, "many", "", &names),
                  EnumResult::TooMany);
    });
    EXPECT_NE(shown.find("Too many files"), std::string::npos);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(names.size(), MAX_LISTED_FILES);
    // one file fewer: all of them
    unlink("many/f0");
    calls = 0;
    EXPECT_EQ(forEachFile(
                  cb.b, [&](const std::string&) { ++calls; }, "many", ""),
              EnumResult::Found);
    EXPECT_EQ(calls, static_cast<int>(MAX_LISTED_FILES));
}

}  // namespace

}  // namespace vlmr
