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

}  // namespace

}  // namespace vlmr
