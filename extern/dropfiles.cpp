/*
 * Describes the caller to a door in five file formats, built in memory and returned as names and
 * bytes. dropFileName picks the name first, and dropFiles then takes it as an argument and draws
 * the rest from the call, the user record and the configuration. Time left, port and line rate are
 * worked out once, so the files agree with each other even though they write them differently.
 */
#include "extern/dropfiles.h"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "core/board.h"
#include "core/stringutil.h"
#include "core/timer.h"
#include "core/version.h"
#include "extern/runoutside.h"
#include "formats/doorentry.h"
#include "formats/doorinforecord.h"
#include "formats/registrationrecord.h"
#include "platform/file.h"

namespace vlmr {

namespace {

constexpr size_t kDropName = 19;
// What the text files say while no time limit runs.
constexpr uint32_t kNoLimitSeconds = 1800;
constexpr uint32_t kNoLimitMinutes = 127;
// door32.sys: how the door reaches the caller, and the security levels of the caller's rights.
constexpr int kCommLocal = 0, kCommTelnet = 2;
constexpr int kLevelSysop = 100, kLevelAide = 50, kLevelRegistered = 20, kLevelCaller = 10;

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Only a to z change; other bytes, accented letters among them, stay as they are.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// First and last name of the caller's registration record; none when the file or the record is not
// there or gives no name.
std::optional<std::string> registrationName(Board& b) {
    File f = openFile(resolveName(kRegistrationDataFile), "rb", Share::DenyNone);
    std::array<uint8_t, RegistrationRecord::kSize> bytes{};
    // The record is found by position: the caller's log slot times the record size, so slot 3
    // starts after three whole records.
    if (!f || !f.seek(static_cast<int64_t>(b.call.curLogSlot) * RegistrationRecord::kSize) || !f.readExact(bytes))
        return std::nullopt;
    RegistrationRecord r = RegistrationRecord::decode(bytes);
    const std::string& first = r.field[0];
    const std::string& last = r.field[2];
    if (first.empty() && last.empty()) return std::nullopt;
    return first + " " + last;
}

int securityLevel(uint16_t userFlags) {
    // The highest right is tested first, so a sysop who is also registered gets 100 and not 20.
    if (userFlags & USER_SYSOP) return kLevelSysop;
    if (userFlags & USER_AIDE) return kLevelAide;
    if (userFlags & USER_REGISTERED) return kLevelRegistered;
    return kLevelCaller;
}

}  // namespace

std::string dropFileName(Board& b, uint8_t doorFlags) {
    std::string name = b.call.curUser.userName;
    if (doorFlags & DOOR_REGIS_NAME) {
        if (auto regis = registrationName(b)) name = *regis;
    }
    // The cut comes last and so holds for both sources of the name.
    return name.substr(0, std::min(name.size(), kDropName));
}

std::vector<DropFile> dropFiles(Board& b, uint8_t doorFlags, const std::string& name) {
    const Call& call = b.call;
    const UserRecord& u = call.curUser;
    const bool limited = call.callLimit != 0;
    // At most 65534 is kept, so the cast to the record's 16-bit field loses nothing. Without a
    // limit the 0 is only a filler: each use below puts its own no-limit value in its place.
    const uint32_t seconds = limited ? std::min<uint32_t>(secondsLeft(b.clock, call.callTimer), 0xFFFE) : 0;
    // Rounded down: 119 seconds left are told as 1 minute, and less than 60 as 0.
    const uint32_t minutes = limited ? seconds / 60 : kNoLimitMinutes;
    // Ports are told counting from 1, so a configured 0 becomes 1, and 0 is what a console session
    // gets.
    const int port = call.consoleMode ? 0 : (b.cfg.comPort + 1) & 0xFF;
    // The call keeps the rate divided by ten: 960 stands for 9600.
    const long bps = static_cast<long>(call.lineRate10) * 10;
    const std::string big = upper(name);

    DoorInfoRecord info;
    info.name = name;
    info.secondsLeft = limited ? static_cast<uint16_t>(seconds) : DoorInfoRecord::kNoLimit;
    info.comPort = static_cast<uint8_t>(port);
    info.logSlot = static_cast<uint16_t>(call.curLogSlot);
    info.firstCallDay = u.firstCallDay;
    info.screenHeight = u.screenHeight;
    info.screenWidth = u.screenWidth;
    info.userFlags = u.userFlags;
    info.termType = u.termType;
    info.roomSlot = static_cast<uint16_t>(call.curRoomNo);
    info.lineRate10 = call.lineRate10;
    info.systemName = b.cfg.systemName;
    auto record = info.encode();

    // The name is padded with blanks to 40 columns. The time here is in seconds, while the other
    // text files give minutes.
    std::string userinfo = fmt::format("{:<40}\n{}\nxx\n{}\n", big, bps, limited ? seconds : kNoLimitSeconds);
    userinfo += call.consoleMode ? std::string("LOCAL") : fmt::format("{}\n", port);

    // Split at the first blank: "JOHN Q PUBLIC" gives "JOHN" and "Q PUBLIC". A name of one word is
    // all first name, and the line of the last name stays empty.
    size_t blank = big.find(' ');
    std::string first = big.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : big.substr(blank + 1);
    std::string dorinfo = fmt::format("{}\n\n\nCOM{}\n{} BAUD,N,8,1\n0\n{}\n{}\n\n0\n\n{}\n", b.cfg.systemName, port,
                                      bps, first, rest, minutes);

    std::string doorSys = fmt::format("{}\n{}\n{}\n{}\nG\nS\n", big, port, bps, minutes);

    // door32.sys tells the line as the door gets it: on its standard input and output (handle 0), the
    // caller's relayed line, or the board's own terminal when the door runs without the line.
    const bool line = runGetsLine(b, doorFlags);
    // The log slot is told counting from 1. Both names go in, the one chosen for the door and then
    // the user name; they differ when the registration name was taken or the name was cut.
    std::string door32 = fmt::format("{}\n0\n{}\nVellmor {}\n{}\n{}\n{}\n{}\n{}\n{}\n1\n",
                                     line ? kCommTelnet : kCommLocal, bps, kVersionText, call.curLogSlot + 1, name,
                                     u.userName, securityLevel(u.userFlags), minutes, u.termType == 1 ? 1 : 0);

    // Same names and order as kDropFileNames; a change to one list belongs in the other.
    return {{"vlmedoor.dat", {record.begin(), record.end()}},
            {"userinfo.txt", bytesOf(userinfo)},
            {"dorinfo1.def", bytesOf(dorinfo)},
            {"door.sys", bytesOf(doorSys)},
            {"door32.sys", bytesOf(door32)}};
}

}  // namespace vlmr
