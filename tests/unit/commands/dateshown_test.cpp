// The year of every date the board shows, two digits wherever it is printed: the common date and time
// (the editor's header, Status, the logout line, Set date/time), the expansion code, message headers,
// directory listings, call-log lines (the board's and the viewer's) and the packed-date formatter.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "calllog/calllogdisplay.h"
#include "core/dates.h"
#include "files/listing.h"
#include "formats/roomrecord.h"
#include "msgs/showmessage.h"
#include "term/input.h"
#include "tests/support/callerboard.h"
#include "tests/support/tempdir.h"
#include "text/expandcodes.h"

namespace vlmr {

namespace {

void setFileTime(const std::string& path, const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_isdst = -1;
    utimbuf u{mktime(&tm), mktime(&tm)};
    ASSERT_EQ(utime(path.c_str(), &u), 0);
}

TEST(DateShown, TwoDigitsOfTheYearEverywhere) {
    struct Case {
        LocalTime when;
        const char* date;      // the packed-date formatter
        const char* dateTime;  // the common date and time, the expansion code
        const char* header;    // a message header
        const char* listing;   // a directory listing
        const char* logLine;   // a call-log line
    } cases[] = {
        {{1999, 12, 31, 23, 59},
         "31-Dec-99",
         "31-Dec-99 23:59",
         " 31-Dec-99 23:59",
         "31-Dec-99 23:59",
         "31-Dec-99 23:59"},
        {{2000, 1, 1, 0, 0}, "1-Jan-00", "1-Jan-00 0:00", " 1-Jan-00", " 1-Jan-00 00:00", " 1-Jan-00  0:00"},
        {{2026, 12, 25, 9, 5}, "25-Dec-26", "25-Dec-26 9:05", " 25-Dec-26 9:05", "25-Dec-26 09:05", "25-Dec-26  9:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        CallerBoard cb(c.when);
        Board& b = cb.b;
        uint16_t day = packDate(c.when.year - 1900, c.when.month, c.when.day);
        EXPECT_EQ(formatDate(day), c.date);
        EXPECT_EQ(dateTimeString(b), c.dateTime);
        EXPECT_EQ(expandCodes(b, "$d"), c.dateTime);

        MessageRecord m;
        m.dateCode = day;
        m.timeCode = packTime(c.when.hour, c.when.minute, 0);  // midnight is no time: a code of 0
        m.author = "Ann";
        EXPECT_EQ(messageHeader(b, m), std::string("  ") + c.header + " from Ann");

        b.call.roombuf.flags = ROOM_INUSE | ROOM_DIRECTORY | ROOM_DOWNLOAD;
        b.call.roombuf.dirPath = "room";
        mkdir("room", 0700);
        writeBytes("room/a.txt", {'x'});
        setFileTime("room/a.txt", c.when);
        std::string listed = cb.line.receivedDuring([&] { listDirectory(b, false, ""); });
        EXPECT_NE(listed.find(std::string("a.txt                 1 ") + c.listing), std::string::npos) << listed;

        CallLogRecord r;
        r.code = 1;
        r.text = "Ann";
        r.year = static_cast<uint8_t>(c.when.year - 1900);
        r.month = static_cast<uint8_t>(c.when.month);
        r.day = static_cast<uint8_t>(c.when.day);
        r.hour = static_cast<uint8_t>(c.when.hour);
        r.minute = static_cast<uint8_t>(c.when.minute);
        for (CallLogReader reader : {CallLogReader::Board, CallLogReader::Viewer})
            EXPECT_NE(callLogLine(r, reader).find(std::string("login   ") + c.logLine + " on console."),
                      std::string::npos)
                << callLogLine(r, reader);
    }
}

// A date of day 0 is a date nobody gave: the formatter says so, a message header leaves it out.
TEST(DateShown, DayZeroIsNoDate) {
    CallerBoard cb;
    EXPECT_EQ(formatDate(0), "?\?-?\?\?-?\?");
    MessageRecord m;
    m.author = "Ann";
    EXPECT_EQ(messageHeader(cb.b, m), "   from Ann");
}

}  // namespace

}  // namespace vlmr
