// Mail bundles: the names a hub gives them, and their packets taken out of archives made by Info-ZIP's
// zip (what hubs pack with) or, for members no zip program writes, by libarchive's writer.
#include "net/ftnbundle.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/boarddir.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// The braces take the iterator pair, so the vector holds exactly the string's bytes with no
// terminating null.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A ZIP archive at `path` holding `members` (name, bytes) as given, names and all.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
    archive* a = archive_write_new();
    // A failed ASSERT returns from this helper only: the calling test goes on and then fails at
    // its own checks of the archive.
    ASSERT_EQ(archive_write_set_format_zip(a), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, data] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size has to be set before the header is written, as the data call takes no more than
        // the entry declares; the returned count then shows that the whole member went in.
        archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
        ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(a, data.data(), data.size()), static_cast<la_ssize_t>(data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Directory iteration has no fixed order, so the names are sorted to compare equal to a literal
// list.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FtnBundle, NamesOfBundles) {
    struct Case {
        const char* name;
        bool bundle;
    };
    // Accepted are eight hex digits in either case, a dot, a two-letter weekday and one digit or
    // letter, as in ".sak". Each refused name breaks one part: "0f3c11g2" has a g, ".xx0" no
    // weekday, ".fr_" an underscore at the end.
    const Case cases[] = {
        {"0f3c11a2.mo0", true}, {"0F3C11A2.SU9", true}, {"deadbeef.th1", true},  {"00000000.sak", true},
        {"0f3c11a2.mo", false}, {"0f3c11a2.xx0", false}, {"0f3c11g2.we0", false}, {"0f3c11a2.fr_", false},
        {"0f3c11a.mo0", false}, {"0f3c11a2.pkt", false}, {"0f3c11a2_mo0", false}, {"x0f3c11a2.mo0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isBundleName(c.name), c.bundle) << c.name;

    // What an unpacking stopped half way leaves, and what it never writes.
    EXPECT_TRUE(isUnpackingLeftover("0f3c11a2-mo0-00001234.pkt.tmp-Ab12Cd"));
    // A leftover needs both the bundle's prefix and the ".tmp-" ending; a finished packet lacks
    // the ending, and a packet with no bundle before its name lacks the prefix.
    EXPECT_FALSE(isUnpackingLeftover("0f3c11a2-mo0-00001234.pkt"));
    EXPECT_FALSE(isUnpackingLeftover("00001234.pkt.tmp-Ab12Cd"));
    EXPECT_FALSE(isUnpackingLeftover("0f3c11a2-xx0-00001234.pkt.tmp-Ab12Cd"));
}

TEST(FtnBundle, PacketsOfAZipMadeByZipComeOutWholeUnderTheBundlesName) {
    TempDir dir;
    std::filesystem::create_directories("made/sub");
    std::filesystem::create_directories("in");
    // The long run of one letter gives zip something to compress, and the different tail shows
    // that the unpacking reaches the last byte.
    const std::vector<uint8_t> first = bytesOf(std::string(3000, 'a') + "end one");
    const std::vector<uint8_t> second = bytesOf("second packet");
    writeBytes("made/0000abcd.pkt", first);
    writeBytes("made/sub/SECOND.PKT", second);
    writeBytes("made/readme.txt", bytesOf("not a packet"));
    std::string out;
    // zip stores paths as given on its command line, so it runs inside "made" to keep that
    // directory out of the member names. The test steps back before the ASSERT, since all later
    // paths are relative.
    std::filesystem::current_path("made");
    int zipped = runProgram("/usr/bin/zip", "-q -r ../in/1234abcd.mo0 0000abcd.pkt sub readme.txt", "", out);
    std::filesystem::current_path("..");
    ASSERT_EQ(zipped, 0) << out;
    std::vector<std::string> written;
    // Starts as the opposite of the expected result, so that the call itself has to set it.
    bool damaged = true;
    ASSERT_TRUE(unpackBundle("in/1234abcd.mo0", "in", written, damaged).ok());
    EXPECT_FALSE(damaged);
    // The bundle's dot becomes a dash and only the last part of the member's path follows:
    // "sub/SECOND.PKT" gives "1234abcd-mo0-SECOND.PKT". The suffix counts in upper case too, and
    // readme.txt is passed over.
    EXPECT_EQ(written, (std::vector<std::string>{"1234abcd-mo0-0000abcd.pkt", "1234abcd-mo0-SECOND.PKT"}));
    EXPECT_EQ(readBytes("in/1234abcd-mo0-0000abcd.pkt"), first);
    EXPECT_EQ(readBytes("in/1234abcd-mo0-SECOND.PKT"), second);
    EXPECT_EQ(filesIn("in"), (std::vector<std::string>{"1234abcd-mo0-0000abcd.pkt", "1234abcd-mo0-SECOND.PKT",
                                                       "1234abcd.mo0"}));

    // Unpacked again (a toss killed before the bundle went): the same names, the same bytes.
    ASSERT_TRUE(unpackBundle("in/1234abcd.mo0", "in", written, damaged).ok());
    // Still three files: a packet already there with the same bytes keeps its name and gets no
    // numbered twin.
    EXPECT_EQ(filesIn("in").size(), 3u);
    EXPECT_EQ(readBytes("in/1234abcd-mo0-SECOND.PKT"), second);
}

TEST(FtnBundle, MembersThatArePathsStayInTheInboundAndNoneOverwritesAnother) {
    TempDir dir;
    std::filesystem::create_directories("in");
    // The first three members all reduce to "evil.pkt", whichever way their slashes lean; the last
    // two leave no usable file name and are skipped without making the bundle damaged.
    writeZip("in/00000001.tu0", {{"../../evil.pkt", bytesOf("one")},
                                 {"/etc/evil.pkt", bytesOf("two")},
                                 {"a\\b\\evil.pkt", bytesOf("three")},
                                 {"..", bytesOf("dots")},
                                 {"x.pkt/", {}}});
    std::vector<std::string> written;
    bool damaged = true;
    ASSERT_TRUE(unpackBundle("in/00000001.tu0", "in", written, damaged).ok());
    // Clashes within one bundle are numbered from 2 in the archive's order, the number standing
    // before the member's name.
    EXPECT_EQ(written, (std::vector<std::string>{"00000001-tu0-evil.pkt", "00000001-tu0-2-evil.pkt",
                                                 "00000001-tu0-3-evil.pkt"}));
    EXPECT_EQ(readBytes("in/00000001-tu0-3-evil.pkt"), bytesOf("three"));
    // Followed literally from "in", "../../evil.pkt" would land one level above the working
    // directory, so both levels are looked at.
    EXPECT_FALSE(std::filesystem::exists("evil.pkt"));
    EXPECT_FALSE(std::filesystem::exists("../evil.pkt"));
}

// A week on, the hub's bundle names come round again; a packet of the last one still waiting (its toss
// failed) is kept, the new one put beside it.
TEST(FtnBundle, AnEarlierPacketOfTheSameNameStillWaitingIsKept) {
    TempDir dir;
    std::filesystem::create_directories("in");
    // This is the very name the new packet would get, but with other bytes, so it can't pass for a
    // repeated unpacking.
    writeBytes("in/0000beef-mo0-a.pkt", bytesOf("last week's"));
    writeZip("in/0000beef.mo0", {{"a.pkt", bytesOf("this week's")}});
    std::vector<std::string> written;
    bool damaged = true;
    ASSERT_TRUE(unpackBundle("in/0000beef.mo0", "in", written, damaged).ok());
    EXPECT_EQ(written, std::vector<std::string>{"0000beef-mo0-2-a.pkt"});
    EXPECT_EQ(readBytes("in/0000beef-mo0-a.pkt"), bytesOf("last week's"));
    EXPECT_EQ(readBytes("in/0000beef-mo0-2-a.pkt"), bytesOf("this week's"));
}

TEST(FtnBundle, ABadBundleIsRefusedWithNothingOfItLeft) {
    TempDir dir;
    std::filesystem::create_directories("in");
    // One byte over the limit. The good small.pkt comes first in the archive, so it may be out
    // already when this one is refused, and has to go too.
    std::vector<uint8_t> big(kMaxBundledPacketBytes + 1, 0);  // compresses to little: a zip bomb's packet
    writeZip("bomb.zip", {{"small.pkt", bytesOf("fine")}, {"huge.pkt", big}});
    std::vector<uint8_t> noise(40000);
    uint32_t x = 12345;
    for (uint8_t& c : noise) c = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);  // does not compress
    writeZip("two.zip", {{"one.pkt", noise}, {"two.pkt", noise}});
    std::vector<uint8_t> cut = readBytes("two.zip");
    // Two members of about 40000 bytes each make a little over 80000; three quarters is about
    // 60000, which leaves one.pkt whole and two.pkt cut near its middle.
    cut.resize(cut.size() * 3 / 4);  // into the second member's data
    writeBytes("cut.zip", cut);
    writeBytes("text.zip", bytesOf("this is no archive at all, only text\n"));
    writeBytes("empty.zip", {});
    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"bomb.zip", "is larger than a packet may be"},
        {"cut.zip", "damaged"},
        {"text.zip", "no ZIP archive"},
        {"empty.zip", "no ZIP archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> written;
        bool damaged = false;
        Status s = unpackBundle(c.file, "in", written, damaged);
        ASSERT_FALSE(s.ok());
        EXPECT_TRUE(damaged);
        EXPECT_NE(s.message().find(c.says), std::string::npos) << s.message();
        // No packet is reported even where an earlier member was good, so a caller can't toss part
        // of a refused bundle.
        EXPECT_TRUE(written.empty());
        // The bundles lie outside "in", so anything found there came from the unpacking. The
        // message, with its front(), is evaluated only on failure, when the list has an entry.
        EXPECT_TRUE(filesIn("in").empty()) << filesIn("in").front();
    }
}

}  // namespace

}  // namespace vlmr
