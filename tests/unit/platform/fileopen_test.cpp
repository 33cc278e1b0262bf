// The open modes that promise not to touch what is there.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// "wbx" makes a new file or fails: an existing file, or a link (even one to nowhere), is left as it is.
TEST(OpenFile, ExclusiveCreateNeverTouchesWhatIsThere) {
    TempDir dir;
    writeBytes("kept.bin", {1, 2, 3});
    ASSERT_EQ(symlink("elsewhere.bin", "dangling"), 0);
    EXPECT_FALSE(openFile("kept.bin", "wbx", Share::None));
    EXPECT_EQ(readBytes("kept.bin"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(openFile("dangling", "wbx", Share::None));
    EXPECT_NE(access("elsewhere.bin", F_OK), 0) << "the link was followed";
    File f = openFile("new.bin", "wbx", Share::None);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.write(std::string_view("ok")));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(readText("new.bin"), "ok");
}

// A file's view shows its bytes, and what is written through the file (buffered or not) from then on;
// a file moved to another keeps it, and closing gives it up.
TEST(FileView, ShowsWhatIsWrittenAndGoesWithTheFile) {
    TempDir dir;
    writeBytes("ring.bin", std::vector<uint8_t>(256, 'a'));
    File f = openFile("ring.bin", "r+b", Share::None);
    ASSERT_TRUE(f);
    std::span<const uint8_t> v = f.view();
    ASSERT_EQ(v.size(), 256u);
    EXPECT_EQ(v[200], 'a');
    ASSERT_TRUE(f.seek(200));
    ASSERT_TRUE(f.write(std::string_view("written")));
    ASSERT_TRUE(f.flush());
    EXPECT_EQ(std::string(v.begin() + 200, v.begin() + 207), "written");
    File moved = std::move(f);
    EXPECT_TRUE(f.view().empty());
    EXPECT_EQ(moved.view().data(), v.data());
    EXPECT_TRUE(moved.close());
    EXPECT_TRUE(moved.view().empty());
    File empty = openFile("empty.bin", "wb", Share::None);
    EXPECT_TRUE(empty.view().empty()) << "nothing to show";
}

}  // namespace

}  // namespace vlmr
