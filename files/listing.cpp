/*
 * Produces what a caller reads in a directory room: the file listing, a text file, and the room's
 * information file. For a listing the descriptions are loaded once into one string, then
 * forEachFile hands each path to showDirEntry, which prints one entry and adds to a total shared
 * through the lambda. All three work through b.call.outputState, which decides whether output goes
 * on. The information file is filtered by day numbers, compared with the caller's last call and
 * with today.
 */
#include "files/listing.h"

#include <sys/stat.h>

#include <ctime>

#include "core/board.h"
#include "core/dates.h"
#include "core/fileopen.h"
#include "core/roomdirfiles.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "extern/filepassword.h"
#include "files/foreachfile.h"
#include "term/input.h"
#include "term/output.h"
#include "text/expandcodes.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr size_t kTextPiece = 131;
constexpr size_t kNameColumn = 12;
// The column where a description starts: name 12, blank, size 10, blank, date 9, blank and time 5
// make 39, and the " ;" in front of the description makes 41.
constexpr uint8_t kDescriptionMargin = 41;
constexpr int kWideScreen = 60;
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string roomListingFile(const Board& b, const RoomRecord& room) {
    if (!room.extDirName.empty()) return makePath(b.cfg.dirFileDir, room.extDirName + ".dir");
    return makePath(room.dirPath, kDirectoryFile);
}

namespace {

// The extended directory file: dir.dir in `dir`, else the room's extDirName in dirFileDir, else
// dir.dir in the room's directory. Empty when there is none.
std::string loadExtDir(Board& b, const std::string& dir) {
    std::string path;
    if (!dir.empty())
        path = makePath(dir, kDirectoryFile);
    else
        path = roomListingFile(b, b.call.roombuf);
    File f = openFile(resolveName(path), "rt", Share::None);
    std::string text, line;
    while (f && f.readLine(line)) text += line + "\n";
    return text;
}

// The description of `name` in the extended directory text: the part after the first blank of the
// first line that begins with the name (ignoring case), control characters left out.
bool findDescription(const std::string& ext, const std::string& name, std::string& description) {
    size_t at = 0;
    while (at < ext.size()) {
        size_t end = ext.find('\n', at);
        if (end == std::string::npos) end = ext.size();
        std::string line;
        // Dropping everything below 32 also removes a carriage return at the end of the line, so
        // it never reaches the description.
        for (size_t i = at; i < end; ++i)
            if (static_cast<uint8_t>(ext[i]) >= 32) line += ext[i];
        if (startsWithIgnoreCase(line, name)) {
            size_t blank = line.find(' ');
            // A line with the name alone counts as found, with an empty description; the search
            // does not go on to later lines.
            description = blank == std::string::npos ? "" : line.substr(blank + 1);
            return true;
        }
        at = end + 1;
    }
    return false;
}

void showDirEntry(Board& b, const std::string& path, const std::string* ext, uint32_t& total) {
    b.call.outputState = OUT_NORMAL;
    struct stat st;
    // A file that has gone since the search gets no size and date and adds nothing to the total,
    // but its description is still looked up.
    if (stat(path.c_str(), &st) == 0) {
        total += static_cast<uint32_t>(st.st_size);
        std::tm tm{};
        localtime_r(&st.st_mtime, &tm);
        std::string name = storableText(toLowerAscii(baseName(path)), true);
        if (name.size() > kNameColumn) {
            // a name wider than its column has a line of its own, and the columns follow on the next
            printOutLine(b, "%s", name);
            name.clear();
        }
        printOut(b, "%-12s %10s %2d-%s-%02d %02d:%02d", name, formatNumber(static_cast<uint32_t>(st.st_size)),
                 tm.tm_mday, kMonthNames[tm.tm_mon], twoDigitYear(tm.tm_year), tm.tm_hour, tm.tm_min);
        // An interrupt here leaves before the description and the line end; forEachFile then sees
        // the changed state and stops.
        if (checkForInterrupt(b)) return;
    }
    std::string description;
    if (ext && findDescription(*ext, baseName(path), description)) {
        uint8_t saved = b.call.leftMargin;
        // Continuation lines are to stand under the start of the description. On screens of 60
        // columns or fewer too little room would remain beside column 41, so the caller's own
        // margin stays. It is restored after the text in either case.
        if (b.call.curUser.screenWidth > kWideScreen) b.call.leftMargin = kDescriptionMargin;
        printOut(b, " ;%s", description);
        b.call.leftMargin = saved;
    }
    endLine(b);
}

}  // namespace

void listDirectory(Board& b, bool extended, const std::string& spec) {
    uint32_t total = 0;
    std::string ext;
    // The empty directory argument makes loadExtDir use the current room's listing file.
    if (extended) ext = loadExtDir(b, "");
    forEachFile(
        b, [&](const std::string& path) { showDirEntry(b, path, extended ? &ext : nullptr, total); },
        b.call.roombuf.dirPath, spec);
    // Nothing is printed when no file matched or when those listed were all empty.
    if (total != 0) printOutLine(b, "\f%s bytes", formatNumber(total));
}

void showTextFile(Board& b, const std::string& path) {
    // A priority state set beforehand is kept; any other state is reset, so an earlier stop does
    // not suppress this file.
    if (b.call.outputState != OUT_PRIORITY) b.call.outputState = OUT_NORMAL;
    if (!checkFilePassword(b, path)) return;
    File f = openFile(path, "rt", Share::None);
    if (!f) return;
    endLine(b);
    std::string line;
    while (f.readLine(line) && b.call.outputState != OUT_STOP) {
        // Long lines go out in pieces with no line end between them: 300 characters become 131,
        // 131 and 38.
        for (size_t at = 0; at < line.size(); at += kTextPiece) putText(b, line.substr(at, kTextPiece));
        endLine(b);
    }
}

namespace {
// The day number of "mm?dd?yy" at `at` of `s` (two digits of the year), or -1 when the digits are not there.
long sectionDay(const std::string& s, size_t at) {
    auto num = [&](size_t i) -> int {
        // Both digits must lie inside the string, so a date cut short gives -1 instead of a read
        // past the end.
        if (i + 1 >= s.size() || !isdigit(static_cast<unsigned char>(s[i])) ||
            !isdigit(static_cast<unsigned char>(s[i + 1])))
            return -1;
        return (s[i] - '0') * 10 + (s[i + 1] - '0');
    };
    // The offsets 0, 3 and 6 step over one separator each, whatever character it is.
    int month = num(at), day = num(at + 3), year = num(at + 6);
    if (month < 1 || day < 1 || year < 0) return -1;
    // two digits of the year: the day numbers begin in 1975, so 00..74 are this century's years
    return packDate(year < 75 ? 100 + year : year, month, day);
}
}  // namespace

void showInfoFile(Board& b, bool everything) {
    if (b.call.outputState != OUT_PRIORITY) b.call.outputState = OUT_NORMAL;
    const auto& name = b.call.roombuf.infoName;
    // Starting from `everything`, lines before the first dated header are shown by the command but
    // not on entering the room.
    bool opened = false, shown = everything;
    if (!name.empty()) {
        std::string path = resolveName(makePath(b.cfg.infoDir, name + ".inf"));
        struct stat st;
        if (!everything && stat(path.c_str(), &st) == 0) {
            std::tm tm{};
            localtime_r(&st.st_mtime, &tm);
            // Whole days are compared, so a file changed on the day of the last call still counts
            // as new.
            if (packDate(tm.tm_year, tm.tm_mon + 1, tm.tm_mday) < b.call.curUser.lastCallDay) return;
        }
        File f = openFile(path, "rt", Share::None);
        if (f) {
            opened = true;
            const long thisDay = today(b.clock);
            std::string line;
            while (f.readLine(line)) {
                if (line.size() > kTextPiece) line.resize(kTextPiece);
                // A line beginning with '~' opens a section: a start date right after it and,
                // behind an optional '|', an end date. The header decides for all lines up to the
                // next one.
                if (!line.empty() && line[0] == '~') {
                    long start = sectionDay(line, 1);
                    size_t bar = line.find('|');
                    // Without an end date the section ends tomorrow at the earliest, so it never
                    // expires. An end date that cannot be read gives -1, and the section counts as
                    // over.
                    long end = bar == std::string::npos ? thisDay + 1 : sectionDay(line, bar + 1);
                    // The end day itself is already too late: with today 100, an end of 101 is
                    // shown and an end of 100 is not. A section starting on the day of the last
                    // call is included.
                    shown = b.call.curUser.lastCallDay <= start && end > thisDay;
                    if (everything || shown) printOutLine(b, "\f%s", line.substr(1));
                } else if (everything || shown) {
                    putText(b, expandCodes(b, line));
                    endLine(b);
                }
            }
        }
    }
    // Only the command reports a missing file; entering a room without one stays silent.
    if (!opened && everything) showText(b, TEXT_NO_INFO_FILE);
    b.call.outputState = OUT_NORMAL;
    if (!everything) endLine(b);
    if (shown) endLine(b);
}

}  // namespace vlmr
