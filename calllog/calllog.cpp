#include "calllog/calllog.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "core/board.h"
#include "core/calljournal.h"
#include "core/dates.h"
#include "core/exit.h"
#include "formats/calllogrecord.h"
#include "formats/userrecord.h"
#include "platform/line.h"

namespace vlmr {

namespace {

// Another writer holding the header lock is waited for this many tries, b.lockRetryMs apart; then the
// record is written without it.
constexpr int kLockTries = 10;

constexpr int kLastKind = 18;

// The record code of each kind; for the kinds a sysop writes differently, the sysop's code.
struct KindCodes {
    uint8_t code;
    uint8_t sysopCode;
    enum Text : uint8_t { None, Given, UserName } text;
};

constexpr KindCodes kKinds[kLastKind + 1] = {
    {5, 5, KindCodes::None},     {1, 6, KindCodes::Given},   {2, 7, KindCodes::UserName}, {3, 3, KindCodes::UserName},
    {4, 8, KindCodes::UserName}, {9, 9, KindCodes::None},    {10, 10, KindCodes::Given},  {11, 11, KindCodes::UserName},
    {12, 12, KindCodes::Given},  {13, 13, KindCodes::Given}, {14, 17, KindCodes::Given},  {15, 18, KindCodes::Given},
    {16, 19, KindCodes::Given},  {20, 21, KindCodes::Given}, {22, 22, KindCodes::Given},  {24, 24, KindCodes::None},
    {23, 23, KindCodes::Given},  {25, 25, KindCodes::None},  {26, 26, KindCodes::Given},
};

// The lock every writer of the file takes: the region the other writers of this format lock too.
int64_t lockLength(const Board& b) { return int64_t{b.cfg.callLogSize} * 2 + 6; }

bool callerIsSysop(const Board& b) { return b.call.loggedIn && (b.call.curUser.userFlags & USER_SYSOP); }

std::string callerName(const Board& b) { return b.call.loggedIn ? b.call.curUser.userName : std::string(); }

// The header lock of the call log. Another program that keeps it for long stalls the board: the
// console is told which file is locked while the board tries again, and how it ended; a caller on the
// line is asked to wait a moment (straight to the line: nothing here may wait or end the call).
class HeaderLock {
public:
    explicit HeaderLock(Board& b)
        : b_(b), lock_(b.callLogFile, 0, lockLength(b), kLockTries, b.lockRetryMs, [this] { tellOfTheWait(); }) {
        if (!waited_) return;
        b_.operatorMessage(lock_.held() ? fmt::format("{} is free again\n", kCallLogFile)
                                        : fmt::format("{} is still locked: written without the lock\n", kCallLogFile));
    }

private:
    void tellOfTheWait() {
        waited_ = true;
        int seconds = ((kLockTries - 2) * b_.lockRetryMs + 999) / 1000;
        b_.operatorMessage(
            fmt::format("{} is locked by another program: trying again for up to {} seconds\n", kCallLogFile, seconds));
        // A caller on the line (also one whose call is just starting: the connect record comes before
        // the banner) hears of it, unless a transfer has the line.
        Call& call = b_.call;
        if (!b_.line || call.inTransfer || call.echoMode == ECHO_CONSOLE || !b_.line->status().carrier) return;
        std::string lineEnd = (call.curUser.userFlags & USER_LINEFEEDS) ? "\r\n" : "\r";
        std::string note = lineEnd + "One moment, please..." + lineEnd;
        b_.line->transmitSome(std::span(reinterpret_cast<const uint8_t*>(note.data()), note.size()));
        b_.line->flush();
        call.crtColumn = 0;
    }

    Board& b_;
    bool waited_ = false;
    RegionLock lock_;
};

bool readHeader(File& f, CallLogHeader& h) {
    std::array<uint8_t, kCallLogHeaderSize> bytes{};
    if (!f.seek(0) || !f.readExact(bytes)) return false;
    h = CallLogHeader::decode(bytes);
    return true;
}

void noteBroughtUp(Board& b, const LocalTime& t) {
    b.callLogStarted = true;
    b.broughtUpTime = packTime(t.hour, t.minute, t.second);
    b.broughtUpDay = b.lastEventDay = packDate(t.year - 1900, t.month, t.day);
    b.lastEventTime = packTime(t.hour, t.minute, 0);
    b.lastCheckMinute = static_cast<uint16_t>(t.hour * 60 + t.minute);
}

}  // namespace

Status validateCallLog(int64_t fileSize, uint16_t size, uint16_t nextSlot) {
    if (fileSize != callLogFileSize(size))
        return Status::error(
            fmt::format("{} holds {} bytes, {} records need {}", kCallLogFile, fileSize, size, callLogFileSize(size)));
    if (nextSlot >= size)
        return Status::error(fmt::format("{}: next slot {} lies outside its {} records", kCallLogFile, nextSlot, size));
    return {};
}

void writeCallLog(Board& b, int kind, std::string_view text) {
    LocalTime t = b.clock.now();
    if (!b.callLogStarted) noteBroughtUp(b, t);
    if (kind >= 0 && kind <= kLastKind) journalCallLogRecord(b, static_cast<LogKind>(kind), text);
    if (!(b.cfg.flags & CFG_CALLLOG)) return;

    File& f = b.callLogFile;
    HeaderLock lock(b);
    CallLogHeader h;
    if (!readHeader(f, h)) crash(CRASH_CALLLOG_WRITE);
    if (h.nextSlot >= b.cfg.callLogSize) {
        b.operatorMessage(validateCallLog(callLogFileSize(b.cfg.callLogSize), b.cfg.callLogSize, h.nextSlot).message() +
                          "\n");
        crash(CRASH_CALLLOG_WRITE);
    }
    if (kind < 0 || kind > kLastKind) crash(CRASH_CALLLOG_KIND);

    const KindCodes& k = kKinds[kind];
    if (kind == static_cast<int>(LogKind::Carrier))
        b.callSpeed10 = static_cast<uint16_t>(std::strtoul(std::string(text).c_str(), nullptr, 10));
    CallLogRecord r;
    r.code = callerIsSysop(b) ? k.sysopCode : k.code;
    r.year = static_cast<uint8_t>(t.year - 1900);
    r.month = static_cast<uint8_t>(t.month);
    r.day = static_cast<uint8_t>(t.day);
    r.hour = static_cast<uint8_t>(t.hour);
    r.minute = static_cast<uint8_t>(t.minute);
    r.speed = static_cast<uint16_t>(b.callSpeed10 / 10);
    if (k.text == KindCodes::Given) r.text = std::string(text);
    if (k.text == KindCodes::UserName) r.text = callerName(b);

    if (!f.seek(callLogSlotOffset(h.nextSlot)) || !f.write(r.encode())) crash(CRASH_CALLLOG_WRITE);
    if (kind == static_cast<int>(LogKind::Hung)) b.callSpeed10 = 0;
    h.nextSlot = static_cast<uint16_t>(h.nextSlot + 1 == b.cfg.callLogSize ? 0 : h.nextSlot + 1);
    std::array<uint8_t, 2> next{static_cast<uint8_t>(h.nextSlot), static_cast<uint8_t>(h.nextSlot >> 8)};
    if (!f.seek(0) || !f.write(next) || !f.flush()) crash(CRASH_CALLLOG_WRITE);
}

Status checkCallLog(const Board& b) {
    if (!(b.cfg.flags & CFG_CALLLOG)) return {};
    File& f = const_cast<File&>(b.callLogFile);  // reading moves only the file position
    CallLogHeader h;
    if (!f || !readHeader(f, h)) return Status::error(fmt::format("{}: its header cannot be read", kCallLogFile));
    return validateCallLog(f.size(), b.cfg.callLogSize, h.nextSlot);
}

void readCallerNumber(Board& b) {
    if (!(b.cfg.flags & CFG_CALLLOG)) return;
    File& f = b.callLogFile;
    CallLogHeader h;
    if (!readHeader(f, h)) {
        b.operatorMessage(fmt::format("{}: its header cannot be read\n", kCallLogFile));
        crash(CRASH_CALLER_READ);
    }
    Status sound = validateCallLog(f.size(), b.cfg.callLogSize, h.nextSlot);
    if (!sound.ok()) {
        b.operatorMessage(sound.message() + "\n");
        crash(CRASH_CALLER_READ);
    }
    b.callerNumber = h.callerNumber;
}

void countCaller(Board& b) {
    if (!(b.cfg.flags & CFG_CALLLOG)) {
        ++b.callerNumber;
        return;
    }
    File& f = b.callLogFile;
    HeaderLock lock(b);
    CallLogHeader h;
    if (!readHeader(f, h)) crash(CRASH_CALLER_WRITE);
    h.callerNumber += 1;
    auto bytes = h.encode();
    // Written through to the file, not synced to the disk on its own: the call's records, which are,
    // take it along (a sync is the greater part of what answering a call costs).
    if (!f.seek(2) || !f.write(std::span<const uint8_t>(bytes).subspan(2)) || std::fflush(f.get()) != 0)
        crash(CRASH_CALLER_WRITE);
    b.callerNumber = h.callerNumber;
}

Status createCallLog(const std::string& path, uint16_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(callLogFileSize(size)), 0);
    return writeFileAtomically(path, bytes);
}

}  // namespace vlmr
