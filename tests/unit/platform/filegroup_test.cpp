// Files replaced one at a time and as a group: private, never through a name planted in advance, and
// a group cut short by a kill completed (after its commit file) or undone (before it) by the next run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file.h"
#include "platform/filegroup.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(".")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(WriteFileAtomically, NewFilesArePrivateAndNoPlantedNameIsFollowed) {
    TempDir dir;
    writeBytes("victim", bytes("keep"));
    // Where an older writer put its temporary, a link to another file waits.
    fs::create_symlink("victim", "data.sys.tmp");
    ASSERT_TRUE(writeFileAtomically("data.sys", bytes("new")).ok());
    EXPECT_EQ(readText("data.sys"), "new");
    EXPECT_EQ(readText("victim"), "keep");
    struct stat st {};
    ASSERT_EQ(stat("data.sys", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, kNewFileMode);
    EXPECT_EQ(names(), (std::vector<std::string>{"data.sys", "data.sys.tmp", "victim"})) << "no temporary left";
}

TEST(FileGroup, ReplacesEveryFileAndLeavesNothingElse) {
    TempDir dir;
    writeBytes("a.sys", bytes("old a"));
    FileGroup group;
    group.add("a.sys", bytes("new a"));
    group.add("b.sys", bytes("new b"));
    group.add("a.sys", bytes("newer a"));  // the later one counts
    ASSERT_TRUE(group.commit().ok());
    EXPECT_EQ(readText("a.sys"), "newer a");
    EXPECT_EQ(readText("b.sys"), "new b");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.sys", "b.sys"}));
}

// What a kill leaves: before the commit file, temporaries beside the old files (undone); after it,
// some renames done and some not (completed).
TEST(FileGroup, AnInterruptedGroupIsFinishedOrUndone) {
    TempDir dir;
    writeBytes("a.sys", bytes("old a"));
    writeBytes("b.sys", bytes("old b"));
    writeBytes("a.sys.tmp-Q1w2E3", bytes("half"));
    ASSERT_TRUE(finishFileGroup().ok());
    EXPECT_EQ(names(), (std::vector<std::string>{"a.sys", "b.sys"})) << "an uncommitted temporary goes";
    EXPECT_EQ(readText("a.sys"), "old a");

    writeBytes("b.sys.tmp-Zz9Yy8", bytes("new b"));  // a.sys was renamed already, b.sys not yet
    writeBytes("a.sys", bytes("new a"));
    writeBytes(kCommitFile, bytes("a.sys.tmp-Aa1Bb2\ta.sys\nb.sys.tmp-Zz9Yy8\tb.sys\nend\n"));
    ASSERT_TRUE(finishFileGroup().ok());
    EXPECT_EQ(readText("a.sys"), "new a");
    EXPECT_EQ(readText("b.sys"), "new b");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.sys", "b.sys"}));

    writeBytes(kCommitFile, bytes("a.sys.tmp-Aa1Bb2\ta.sys\n"));  // not written whole: no "end"
    EXPECT_FALSE(finishFileGroup().ok()) << "a commit file that cannot be read is named, never guessed at";
    EXPECT_TRUE(fs::exists(kCommitFile));
}

}  // namespace vlmr
