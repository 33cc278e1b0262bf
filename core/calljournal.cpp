#include "core/calljournal.h"

#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "core/addressthrottle.h"
#include "core/board.h"
#include "platform/line.h"

namespace vlmr {

namespace {

const char* endText(CallEnd end) {
    switch (end) {
        case CallEnd::None:
        case CallEnd::HungUp: return "hung up";
        case CallEnd::LoggedOut: return "logged out";
        case CallEnd::SysopHungUp: return "hung up by the sysop";
        case CallEnd::IdleTimeOut: return "idle time-out";
        case CallEnd::TimeUp: return "time limit";
        case CallEnd::WrongPasswords: return "wrong passwords";
        case CallEnd::Refused: return "refused, too many wrong passwords from the address";
        case CallEnd::Busy: return "busy";
        case CallEnd::BoardStopped: return "board stopped";
        case CallEnd::Event: return "timed event";
    }
    return "hung up";
}

// A value as it goes into the line: "-" for none, control characters (a modem's caller id may send
// any) as '?', so that the line stays one line and cannot steer a terminal.
std::string field(std::string_view value) {
    if (value.empty()) return "-";
    std::string out(value);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// Standard error is the terminal the console is on (in raw mode, where a line feed does not return
// the carriage) or a pipe or file (a service manager's journal), which gets plain lines. Where the
// console's copy goes there too, the line starts on a line of its own.
void writeLine(Board& b, const std::string& text) {
    if (b.console && !b.term.consoleOut.empty()) {  // the console's held copy first, in order
        b.console->write(b.term.consoleOut);
        b.term.consoleOut.clear();
    }
    const char* lineEnd = isatty(STDERR_FILENO) ? "\r\n" : "\n";
    std::string out = text + lineEnd;
    if (b.console && b.console->sharesStandardError() && !b.console->atLineStart()) out = lineEnd + out;
    std::string_view rest = out;
    while (!rest.empty()) {
        ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to write it: the call goes on regardless
        rest.remove_prefix(static_cast<size_t>(n));
    }
}

int lineNumber(const Board& b) { return b.cfg.comPort; }

}  // namespace

std::string callJournalLine(const LocalTime& start, int line, std::string_view address, std::string_view name,
                            int64_t seconds, CallEnd end) {
    if (seconds < 0) seconds = 0;
    std::string who = name.empty() ? std::string("-") : fmt::format("\"{}\"", field(name));
    return fmt::format(
        "call {:04}-{:02}-{:02} {:02}:{:02}:{:02} line {} from {} name {} duration {}:{:02}:{:02} ended: {}",
        start.year, start.month, start.day, start.hour, start.minute, start.second, line, field(address), who,
        seconds / 3600, seconds / 60 % 60, seconds % 60, endText(end));
}

void journalCallStart(Board& b) {
    CallJournalEntry& j = b.call.journal;
    j = {};
    j.started = true;
    j.start = b.clock.now();
    j.startSecond = secondsNow(b.clock);
    j.address = b.line ? b.line->callerAddress() : std::string();
    if (j.address.empty()) j.address = b.call.callerIdText;
}

void noteCallEnd(Board& b, CallEnd end) {
    CallJournalEntry& j = b.call.journal;
    if (j.started && j.end == CallEnd::None) j.end = end;
}

void journalCallLogRecord(Board& b, LogKind kind, std::string_view text) {
    switch (kind) {
        case LogKind::Login:
        case LogKind::NewUser:
            if (b.call.journal.started) b.call.journal.name = std::string(text);
            break;
        case LogKind::Sleep: noteCallEnd(b, CallEnd::IdleTimeOut); break;
        case LogKind::Exceeded: noteCallEnd(b, CallEnd::TimeUp); break;
        case LogKind::Hung: noteCallEnd(b, CallEnd::HungUp); break;
        default: break;
    }
}

void journalCallDone(Board& b) {
    CallJournalEntry& j = b.call.journal;
    if (!j.started) return;
    j.started = false;
    // A new caller's account is logged in before its record is written, at the end of his questions.
    if (b.call.loggedIn) j.name = b.call.curUser.userName;
    writeLine(b, callJournalLine(j.start, lineNumber(b), j.address, j.name, secondsNow(b.clock) - j.startSecond,
                                 j.end == CallEnd::None ? CallEnd::HungUp : j.end));
}

void journalBusy(Board& b, std::string_view address) {
    writeLine(b, callJournalLine(b.clock.now(), lineNumber(b), address, {}, 0, CallEnd::Busy));
}

}  // namespace vlmr
