/*
 * Pins the byte layout of the two spool records by laying out zeroed buffers by hand, comparing
 * them whole with what encode gives, so that stray padding bytes fail too, and decoding the same
 * bytes back into the texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/spoolrecords.h"

namespace vlmr {

namespace {
// `text` at `at` in a zeroed record of `size` bytes.
void put(std::vector<uint8_t>& b, size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), b.begin() + at);
}
}  // namespace

TEST(SpoolRecords, ARequestIsFourZeroPaddedFieldsAndASendOneSpec) {
    FileRequestRecord r{"Chat", "news.zip", "/srv/board/in", "latest.zip"};
    std::vector<uint8_t> expected(124, 0);
    put(expected, 0, "Chat");
    put(expected, 20, "news.zip");
    put(expected, 40, "/srv/board/in");
    put(expected, 104, "latest.zip");
    auto bytes = r.encode();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
    FileRequestRecord back = FileRequestRecord::decode(bytes);
    EXPECT_EQ(back.roomName, "Chat");
    EXPECT_EQ(back.fileName, "news.zip");
    EXPECT_EQ(back.localDir, "/srv/board/in");
    EXPECT_EQ(back.localName, "latest.zip");

    // Texts at or over their field's limit: 25 r's are cut to 19 in the 20-byte field at 0, 19 f's
    // just fit in bytes 20 to 38, and 70 d's are cut to 63 in the 64-byte field at 40, which
    // leaves byte 103 for the NUL.
    FileRequestRecord longest{std::string(25, 'r'), std::string(19, 'f'), std::string(70, 'd'), ""};
    auto cut = longest.encode();
    EXPECT_EQ(cut[19], 0) << "each text keeps its NUL inside its field";
    EXPECT_EQ(cut[38], 'f');
    EXPECT_EQ(cut[39], 0);
    EXPECT_EQ(cut[103], 0);
    EXPECT_EQ(cut[104], 0) << "a wildcard request stores no local name";

    std::vector<uint8_t> send(64, 0);
    put(send, 0, "/srv/files/*.zip");
    auto s = FileSendRecord{"/srv/files/*.zip"}.encode();
    EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.end()), send);
    EXPECT_EQ(FileSendRecord::decode(s).fileSpec, "/srv/files/*.zip");
}

}  // namespace vlmr
