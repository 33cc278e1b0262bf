/*
 * Turns stored call-log records into lines of text and walks the log's ring to show them, newest
 * first. One table, indexed by record code, gives the label and decides who sees the code, so the
 * line builder and the visibility test stay in step. The walk takes the next slot from the file
 * header, steps backwards from it and hands each visible line to a callback that can stop it. It
 * moves the position of the board's open log file and takes no header lock.
 */
#include "calllog/calllogdisplay.h"

#include <fmt/printf.h>

#include "calllog/calllog.h"
#include "core/board.h"
#include "core/dates.h"
#include "core/exit.h"
#include "core/stringutil.h"

namespace vlmr {

namespace {

// Sysop needs the verbose list as well: a sysop who did not ask for it sees just the Always codes.
enum class Shown : uint8_t { Always, Verbose, Sysop };

struct CodeInfo {
    const char* label;
    Shown shown;
};

// By record code, 1..26.
constexpr CodeInfo kCodes[] = {
    {"%20s login   ", Shown::Always},
    {"%20s out     ", Shown::Verbose},
    {"%20s hung    ", Shown::Verbose},
    {"%20s sleep   ", Shown::Verbose},
    {"%20s carr    ", Shown::Verbose},
    {"%20s login   ", Shown::Sysop},
    {"%20s out     ", Shown::Sysop},
    {"%20s sleep   ", Shown::Sysop},
    {"%s brought up ", Shown::Verbose},
    {"Vellmor %5s exit ", Shown::Verbose},
    {"%20s excd    ", Shown::Sysop},
    {"%20s login   ", Shown::Always},
    {"%20s paswd   ", Shown::Verbose},
    {"%20s Xmod    ", Shown::Verbose},
    {"%20s Ymod    ", Shown::Verbose},
    {"%20s Zmod    ", Shown::Verbose},
    {"%20s Xmod    ", Shown::Sysop},
    {"%20s Ymod    ", Shown::Sysop},
    {"%20s Zmod    ", Shown::Sysop},
    {"%20s Open    ", Shown::Verbose},
    {"%20s Open    ", Shown::Sysop},
    {"%20s VLN in  ", Shown::Sysop},
    {"%20s VLN out ", Shown::Sysop},
    {"               Net call done ", Shown::Sysop},
    {"              Fax call in    ", Shown::Verbose},
    {"%20s CallerId", Shown::Sysop},
};
constexpr uint8_t kLastCode = 26;
constexpr uint8_t kBroughtUpCode = 9;

// Rates with their last zero left off, which speedText puts back: speed 1 picks "30" and is shown
// as 300.
const char* const kSpeedList[] = {"30",   "120",  "240",  "480",  "720",  "960",    "1200",
                                  "1440", "1680", "1920", "2880", "3840", "Unknown"};

// Codes 1 and 6 are the same event, written for a caller and for a sysop; 12 is a login with text
// given by the writer.
bool isLogin(uint8_t code) { return code == 1 || code == 6 || code == 12; }

// The board writes the speed in hundreds of bps (3 for 300, 12 for 1200), so it shows every speed so.
// The viewer keeps its own reading of 1..12 as positions in the list of old line rates.
std::string speedText(uint16_t speed, CallLogReader reader) {
    if (speed == 0) return " on console";
    // Speed 3 gives " at 300" for the board, but " at 2400 (foo)" for the viewer, whose third
    // entry is "240".
    if (reader == CallLogReader::Board || speed > 12) return fmt::format(" at {}00", speed);
    return fmt::format(" at {}{} (foo)", kSpeedList[speed - 1], speed == 12 ? "" : "0");
}

}  // namespace

const char* callLogLabel(uint8_t code) { return code >= 1 && code <= kLastCode ? kCodes[code - 1].label : nullptr; }

bool shownOnBoard(uint8_t code, bool verbose, bool sysop) {
    if (code < 1 || code > kLastCode) return false;
    switch (kCodes[code - 1].shown) {
        case Shown::Always: return true;
        case Shown::Verbose: return verbose;
        case Shown::Sysop: return verbose && sysop;
    }
    return false;
}

std::string callLogLine(const CallLogRecord& r, CallLogReader reader) {
    const char* label = callLogLabel(r.code);
    if (!label) return {};
    // The labels are the program's own formats; the record's text only ever fills their one %s.
    // A damaged record's bytes are shown escaped, never sent to the terminal as they are.
    std::string line = fmt::sprintf(label, r.code == kBroughtUpCode ? std::string("Vellmor") : printable(r.text));
    line += fmt::sprintf("%2d-%s-%02d %2d:%02d", r.day, monthName(r.month), twoDigitYear(r.year), r.hour, r.minute);
    if (isLogin(r.code)) line += speedText(r.speed, reader);
    line += ".";
    return line;
}

bool readCallLogRecord(File& f, uint32_t slot, CallLogRecord& r) {
    std::array<uint8_t, CallLogRecord::kSize> bytes{};
    if (!f.seek(callLogSlotOffset(slot)) || !f.readExact(bytes)) return false;
    r = CallLogRecord::decode(bytes);
    return true;
}

void showCallLogRecords(Board& b, bool verbose, bool sysop, const std::function<bool(const std::string&)>& show) {
    const uint16_t size = b.cfg.callLogSize;
    if (size == 0) return;
    File& f = b.callLogFile;
    std::array<uint8_t, 2> next{};
    if (!f.seek(0) || !f.readExact(next)) crash(CRASH_CALLLOG_READ);
    // The low byte comes first, as writeCallLog stores it.
    uint32_t slot = next[0] | (next[1] << 8);
    if (slot >= size) crash(CRASH_CALLLOG_READ);
    // The next slot itself is left out: in a full ring it holds the oldest record, the one to be
    // overwritten next. With 5 slots and next slot 1 the walk takes 0, 4, 3, 2. Slots not yet
    // written since createCallLog zeroed them have code 0, which shownOnBoard turns down.
    for (uint32_t n = 1; n < size; ++n) {
        slot = slot == 0 ? size - 1u : slot - 1u;
        CallLogRecord r;
        if (!readCallLogRecord(f, slot, r)) crash(CRASH_CALLLOG_READ);
        if (shownOnBoard(r.code, verbose, sysop) && !show(callLogLine(r, CallLogReader::Board))) return;
    }
}

}  // namespace vlmr
