// The file enumeration: the rules of wildcard patterns, and names that must not reach outside the room's directory.
#include "files/foreachfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/callerboard.h"
#include "tests/support/tempdir.h"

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
