// Directory listings, information files, text files and the archive listing, over a real line.
#include "files/listing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>

#include "core/board.h"
#include "core/dates.h"
#include "core/stringutil.h"
#include "extern/archivertable.h"
#include "files/archivelisting.h"
#include "formats/roomrecord.h"
#include "tests/support/boarddir.h"
#include "tests/support/capture.h"
#include "tests/unit/files/transferpeer.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

struct RoomBoard : CallerBoard {
    RoomBoard() {
        loadTexts(b, sourceDir() + "/skel/vlmrtext.sys");
        b.console = &console;
        b.call.curUser.screenWidth = 80;
        b.call.roombuf.flags = ROOM_INUSE | ROOM_DIRECTORY | ROOM_DOWNLOAD;
        b.call.roombuf.dirPath = "room";
        mkdir("room", 0700);
    }
    void dated(const std::string& path, int year, int month, int day, int hour, int minute) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_isdst = -1;
        utimbuf t{mktime(&tm), mktime(&tm)};
        utime(path.c_str(), &t);
    }
    CapturedConsole console;
};

TEST(Listing, PlainAndExtended) {
    RoomBoard rb;
    writeBytes("room/A.B", std::vector<uint8_t>(1234, 'x'));
    writeBytes("room/zz.txt", std::vector<uint8_t>(10, 'x'));
    writeBytes("room/password.sys", {'p'});
    rb.dated("room/A.B", 2005, 3, 7, 9, 5);
    rb.dated("room/zz.txt", 2026, 12, 24, 18, 30);
    std::string dir = "A.B first description\nzz.txt\x07 second\nunused line\n";
    writeBytes("room/dir.dir", std::vector<uint8_t>(dir.begin(), dir.end()));
    std::string plain = rb.line.receivedDuring([&] { listDirectory(rb.b, false, ""); });
    EXPECT_NE(plain.find("a.b               1,234  7-Mar-05 09:05"), std::string::npos) << plain;
    EXPECT_NE(plain.find("zz.txt               10 24-Dec-26 18:30"), std::string::npos) << plain;
    EXPECT_NE(plain.find("1,244 bytes"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("password"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("dir.dir"), std::string::npos) << plain;
    EXPECT_EQ(plain.find(";"), std::string::npos) << plain;
    std::string ext = rb.line.receivedDuring([&] { listDirectory(rb.b, true, ""); });
    EXPECT_NE(ext.find(" ;first description"), std::string::npos) << ext;
    EXPECT_NE(ext.find(" ;second"), std::string::npos) << ext;  // control characters left out
}

// A name wider than the name column has a line of its own; the sizes, dates and descriptions of every
// entry stay in their columns.
TEST(Listing, ALongNameKeepsTheColumns) {
    RoomBoard rb;
    const std::string longName = "a-rather-long-name.tar.gz";
    for (const std::string& name : {std::string("short.zip"), std::string("twelve.chars"), longName}) {
        writeBytes("room/" + name, std::vector<uint8_t>(1234, 'x'));
        rb.dated("room/" + name, 2026, 3, 7, 9, 5);
    }
    std::string dir = longName + " the long one\nshort.zip the short one\n";
    writeBytes("room/dir.dir", std::vector<uint8_t>(dir.begin(), dir.end()));
    std::string shown = rb.line.receivedDuring([&] { listDirectory(rb.b, true, ""); });
    // the entries' lines: a carriage return ends each
    std::vector<std::string> lines;
    for (size_t from = 0, cr; (cr = shown.find('\r', from)) != std::string::npos; from = cr + 1)
        lines.push_back(shown.substr(from, cr - from));
    auto at = [&](const std::string& start) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].compare(0, start.size(), start) == 0) return i;
        ADD_FAILURE() << start << " not listed: " << shown;
        return lines.size() - 1;
    };
    std::string columns = "      1,234  7-Mar-";
    EXPECT_EQ(lines[at("short.zip ")].substr(12, columns.size()), columns) << shown;
    EXPECT_EQ(lines[at("twelve.chars")].substr(12, columns.size()), columns) << shown;
    size_t longLine = at(longName);
    EXPECT_EQ(lines[longLine], longName) << shown;
    ASSERT_LT(longLine + 1, lines.size());
    EXPECT_EQ(lines[longLine + 1].substr(0, 12 + columns.size()), std::string(12, ' ') + columns) << shown;
    // the descriptions begin in one column
    size_t shortDescription = lines[at("short.zip ")].find(" ;the short one");
    EXPECT_NE(shortDescription, std::string::npos) << shown;
    EXPECT_EQ(lines[longLine + 1].find(" ;the long one"), shortDescription) << shown;
}

// A name that holds control characters (an upload's, as its sender chose it) is listed without them:
// an escape sequence in it would reach the terminal of everyone who lists the room.
TEST(Listing, ANameIsListedWithoutItsControlCharacters) {
    RoomBoard rb;
    writeBytes("room/a\x1b[2J\x1b]0;x\x07.b", {'x'});
    std::string plain = rb.line.receivedDuring([&] { listDirectory(rb.b, false, ""); });
    EXPECT_NE(plain.find("a[2j]0;x.b  "), std::string::npos) << printable(plain);
    EXPECT_EQ(plain.find_first_of("\x1b\x07"), std::string::npos) << printable(plain);
}

// The caller's last call day is a packed date (years counted from 1900), as the login stores it.
TEST(InfoFile, DatedSectionsOnEntering) {
    RoomBoard rb;  // today is 14 March 2026
    rb.b.cfg.infoDir = "info";
    mkdir("info", 0700);
    rb.b.call.roombuf.infoName = "room";
    std::string inf =
        "Undated part\n"
        "~03/12/26\nNew since the last call\n"
        "~03/01/26\nStarted before the last call\n"
        "~03/12/26|03/14/26\nEnded today\n"
        "~03/12/26|03/20/26\nRunning\n"
        "~03/14/26\nPosted today\n"
        "~12/31/99\nLast century\n";
    writeBytes("info/room.inf", std::vector<uint8_t>(inf.begin(), inf.end()));
    const std::vector<const char*> all = {
        "Undated part", "New since the last call", "Started before", "Ended today", "Running", "Posted today",
        "Last century"};
    struct Case {
        bool everything;
        uint16_t lastCall;
        std::vector<const char*> shown;  // the rest of `all` is not shown
    } cases[] = {
        // on entering, only the dated sections that are new and still running
        {false, packDate(126, 3, 10), {"New since the last call", "Running", "Posted today"}},
        // a caller who called today has seen everything that began before today
        {false, packDate(126, 3, 14), {"Posted today"}},
        {false,
         packDate(99, 12, 30),
         {"New since the last call", "Started before", "Running", "Posted today", "Last century"}},
        {true, packDate(126, 3, 14), all},
    };
    for (const auto& c : cases) {
        rb.b.call.curUser.lastCallDay = c.lastCall;
        std::string out = rb.line.receivedDuring([&] { showInfoFile(rb.b, c.everything); });
        for (const char* s : all) {
            bool wanted = std::find(c.shown.begin(), c.shown.end(), std::string_view(s)) != c.shown.end();
            EXPECT_EQ(out.find(s) != std::string::npos, wanted)
                << s << ", last call " << formatDate(c.lastCall) << (c.everything ? ", everything" : "") << "\n"
                << out;
        }
    }
    // a file older than the last call shows nothing on entering
    rb.b.call.curUser.lastCallDay = packDate(126, 3, 10);
    rb.dated("info/room.inf", 2026, 3, 1, 12, 0);
    EXPECT_EQ(rb.line.receivedDuring([&] { showInfoFile(rb.b, false); }).find("Running"), std::string::npos);
    rb.dated("info/room.inf", 2026, 3, 10, 12, 0);  // one from the day of the last call does
    EXPECT_NE(rb.line.receivedDuring([&] { showInfoFile(rb.b, false); }).find("Running"), std::string::npos);
    // without the file: text 88 for the command, silence on entering
    rb.b.call.roombuf.infoName = "none";
    EXPECT_NE(rb.line.receivedDuring([&] { showInfoFile(rb.b, true); }).find(fetchText(rb.b, 88)), std::string::npos);
}

// The lister of the shipped archiver table on a real archive, an archive it cannot read, and names
// that must not reach outside.
TEST(ArchiveListing, ShippedTableWithBsdtar) {
    RoomBoard rb;
    ASSERT_EQ(makeBoard(), 0);  // copies the shipped VLMRARC.SYS
    rb.b.cfg.archiverCount = 9;
    loadArchiverTable(rb.b);
    writeBytes("inside.txt", everyByte(500));
    std::string out;
    ASSERT_EQ(runProgram("/usr/bin/bsdtar", "-a -cf room/PACK.ZIP inside.txt", "", out), 0) << out;
    writeBytes("room/broken.zip", randomBytes(300, 1));
    std::string listed = rb.line.receivedDuring([&] { archiveListing(rb.b, "pack.zip"); });
    EXPECT_NE(listed.find("inside.txt"), std::string::npos) << listed;
    // the lister's lines end with LF alone: they reach the terminal with CR LF
    size_t lineFeeds = 0;
    for (size_t lf = listed.find('\n'); lf != std::string::npos; lf = listed.find('\n', lf + 1), ++lineFeeds)
        EXPECT_TRUE(lf > 0 && listed[lf - 1] == '\r') << "a bare line feed at " << lf << ": " << listed;
    EXPECT_GT(lineFeeds, 0u) << listed;
    std::string broken = rb.line.receivedDuring([&] { archiveListing(rb.b, "broken.zip"); });
    EXPECT_NE(broken.find("bsdtar"), std::string::npos) << broken;  // the lister's own complaint
    writeBytes("outside.zip", readBytes("room/PACK.ZIP"));
    for (const char* name : {"../outside.zip", "/work/outside.zip", "*.zip", "pack.*", "a/b.zip", "..\\outside.zip"}) {
        std::string shown = rb.line.receivedDuring([&] { archiveListing(rb.b, name); });
        EXPECT_EQ(shown.find("inside.txt"), std::string::npos) << name << shown;
    }
    EXPECT_NE(rb.line.receivedDuring([&] { archiveListing(rb.b, "a.xyz"); })
                  .find(formatText(rb.b, 110, std::string_view("a.xyz"))),
              std::string::npos);
}

}  // namespace

}  // namespace vlmr
