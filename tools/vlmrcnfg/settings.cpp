/*
 * Turns the text of a settings file into a filled `BoardSettings`, driven by one table that gives
 * each setting its name, its defaults and the function that checks and stores its values.
 * `parseSettings` first cuts the text into lines, names and split values, then applies the table's
 * defaults to a fresh `BoardSettings`, and after them the lines of the file, so the file wins.
 * Defaults are written in the file's own syntax and take the same path through `splitValues` and
 * `apply`. Faults are gathered instead of ending the run, and the result reaches the caller only
 * when there are none.
 */
#include "tools/vlmrcnfg/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>

#include "core/stringutil.h"
#include "formats/bytes.h"

namespace vlmr {

namespace {

// One value after splitting, with quotes removed and escapes already resolved in `text`.
struct Value {
    std::string text;
    // Keeps `"12"` apart from `12`: `parseNumber` refuses a quoted value, while the string and
    // flag settings look only at `text`.
    bool quoted = false;
};

using Apply = std::function<std::string(const std::vector<Value>&, BoardSettings&)>;

// One row of the table. `apply` returns an empty string on success; otherwise it returns the end
// of a sentence, which `parseSettings` puts after the setting's name, as in "logSlots expects one
// value".
struct Setting {
    std::string name;
    std::vector<std::string> defaults;  // value texts; a list setting may have none or several
    // True lets the name appear on several lines; `apply` then adds one entry per call instead of
    // overwriting a field.
    bool list;
    Apply apply;
};

// Splits the value part of a line into comma-separated values; an error on bad quoting.
Status splitValues(const std::string& s, std::vector<Value>& out) {
    // `i` is the single read position; the lambda and both branches below move it forward, and
    // each branch ends on a comma, at the end of the text, or on stray text after a quote.
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    skipBlanks();
    // Nothing after the `=` gives no values at all, which the count checks then refuse. An empty
    // string has to be written as `""`, which gives one value with empty text.
    if (i == s.size()) return {};
    for (;;) {
        skipBlanks();
        Value v;
        if (i < s.size() && s[i] == '"') {
            v.quoted = true;
            ++i;
            // Tells a string that met its closing quote from one that ran out of text, since both
            // leave the loop below.
            bool closed = false;
            while (i < s.size()) {
                char c = s[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    v.text.push_back(c);
                    continue;
                }
                // A backslash as the last character has nothing to escape; leaving here with
                // `closed` still false reports the missing quote.
                if (i == s.size()) break;
                char e = s[i++];
                switch (e) {
                    case 'r': v.text.push_back('\r'); break;
                    case 'n': v.text.push_back('\n'); break;
                    case 't': v.text.push_back('\t'); break;
                    case '\\': v.text.push_back('\\'); break;
                    case '"': v.text.push_back('"'); break;
                    case 'x': {
                        // Exactly two digits are taken, so `\x414` gives the character 0x41 and
                        // then a plain `4`. The length test comes first, so that both digits exist
                        // before they are read, and the digit tests keep `stoi` from throwing.
                        if (i + 2 > s.size() || !isxdigit(static_cast<unsigned char>(s[i])) ||
                            !isxdigit(static_cast<unsigned char>(s[i + 1]))) {
                            return Status::error("\\x needs two hex digits");
                        }
                        v.text.push_back(static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16)));
                        i += 2;
                        break;
                    }
                    default: return Status::error(fmt::format("unknown escape \\{}", e));
                }
            }
            if (!closed) { return Status::error("string without its closing quote"); }
            // Blanks between the closing quote and the comma are passed over here, so that the
            // check after the push sees either the comma or the end.
            skipBlanks();
        } else {
            // An unquoted word runs to the next comma. Blanks inside it stay and trailing ones are
            // dropped; backslashes and later quotes are ordinary characters here.
            size_t start = i;
            while (i < s.size() && s[i] != ',') ++i;
            v.text = s.substr(start, i - start);
            while (!v.text.empty() && (v.text.back() == ' ' || v.text.back() == '\t')) v.text.pop_back();
        }
        out.push_back(v);
        // The end is tested only after a value was stored, so a trailing comma counts: `1,` goes
        // round once more and gives two values, `1` and an empty one.
        if (i == s.size()) return {};
        if (s[i] != ',') { return Status::error("text after a quoted string (put a comma between values)"); }
        ++i;
    }
}

// A number in decimal or 0x hex, or a time HH:MM given as minutes of the day.
bool parseNumber(const Value& v, long& out) {
    // On a false return `out` may already have been written, so callers should use it only after
    // true.
    const std::string& t = v.text;
    if (v.quoted || t.empty()) return false;
    size_t colon = t.find(':');
    if (colon != std::string::npos) {
        long h, m;
        // Each half goes through this same function, so it may be decimal or hex. `7:30` gives h =
        // 7 and m = 30, stored as 7 * 60 + 30 = 450.
        if (!parseNumber(Value{t.substr(0, colon)}, h) || !parseNumber(Value{t.substr(colon + 1)}, m)) return false;
        if (h < 0 || h > 23 || m < 0 || m > 59) return false;
        out = h * 60 + m;
        return true;
    }
    // `stol` throws both when there are no digits and when the number does not fit a long; either
    // one becomes a plain "not a number".
    try {
        size_t used = 0;
        // The base is chosen here instead of by `stol`, so a leading zero does not mean octal:
        // `010` is ten. A bare `0x` is too short to count as hex and fails below, because only its
        // `0` is consumed.
        bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
        out = std::stol(hex ? t.substr(2) : t, &used, hex ? 16 : 10);
        // `used` counted from after the prefix, so the two cut characters are added back. For
        // `0x1F` it is 2 + 2 = 4, the whole length, while `12ab` stops at 2 of 4 and is refused.
        if (hex) used += 2;
        return used == t.size();
    } catch (...) { return false; }
}

// Run before any `v[0]` is read: an empty result is what makes the indexing in the callers valid.
// Like the other checkers here, it returns an empty string for success and a message otherwise.
std::string expectCount(const std::vector<Value>& v, size_t n) {
    if (v.size() == n) return "";
    return n == 1 ? "expects one value" : fmt::format("expects {} values separated by commas", n);
}

// Both limits are allowed values. `out` is set even when the range check fails, so callers read
// into a local and store it only after an empty result.
std::string number(const Value& v, long min, long max, long& out) {
    if (!parseNumber(v, out)) return fmt::format("\"{}\" is not a number", v.text);
    if (out < min || out > max) return fmt::format("{} is out of range ({} to {})", out, min, max);
    return "";
}

// `width` is one more than the longest text allowed: a width of 20 takes up to 19 bytes. `out` is
// left untouched on an error.
std::string text(const Value& v, size_t width, std::string& out) {
    if (v.text.size() > width - 1) return fmt::format("is longer than {} characters", width - 1);
    // `parseSettings` refuses raw NUL bytes in a line, so one can only get here through the escape
    // `\x00`.
    if (v.text.find('\0') != std::string::npos) return "may not hold a NUL";
    out = v.text;
    return "";
}

// Builds a setting that stores one string. `field` picks the target inside whichever
// `BoardSettings` is being filled, so the table holds no pointer to a particular board.
template <typename Field>
Setting strSetting(std::string name, std::string def, size_t width, Field field) {
    return {std::move(name), {std::move(def)}, false, [width, field](const std::vector<Value>& v, BoardSettings& s) {
                std::string e = expectCount(v, 1);
                return e.empty() ? text(v[0], width, field(s)) : e;
            }};
}

// Builds a setting that stores one number as `T`. The cast does not check anything, so `max /
// scale` must fit `T`: portRate allows 655350 with scale 10, which is 65535, the top of a
// `uint16_t`.
template <typename T, typename Field>
Setting numSetting(std::string name, std::string def, long min, long max, Field field, long scale = 1) {
    return {std::move(name),
            {std::move(def)},
            false,
            [min, max, field, scale](const std::vector<Value>& v, BoardSettings& s) {
                std::string e = expectCount(v, 1);
                long n = 0;
                if (e.empty()) e = number(v[0], min, max, n);
                // What the division would cut off is refused instead of being rounded: with scale
                // 10, 38400 is stored as 3840 and 38405 is an error.
                if (e.empty() && n % scale != 0) e = fmt::format("must be a multiple of {}", scale);
                if (e.empty()) field(s) = static_cast<T>(n / scale);
                return e;
            }};
}

// Builds a yes/no setting that owns one bit of a shared byte. Several rows of the table point at
// the same byte, each with its own bit.
template <typename Field>
Setting flagSetting(std::string name, std::string def, uint8_t bit, Field field) {
    return {std::move(name),
            {std::move(def)},
            false,
            [bit, field](const std::vector<Value>& v, BoardSettings& s) -> std::string {
                std::string e = expectCount(v, 1);
                if (!e.empty()) return e;
                // Only the comparison uses the lowered copy; the error message shows the text as
                // it was given.
                std::string t = toLowerAscii(v[0].text);
                bool on;
                if (t == "yes" || t == "on" || t == "true" || t == "1")
                    on = true;
                else if (t == "no" || t == "off" || t == "false" || t == "0")
                    on = false;
                else
                    return fmt::format("\"{}\" is not yes or no", v[0].text);
                uint8_t& flags = field(s);
                // Changes this one bit and keeps the others, so settings sharing the byte can be
                // applied in any order. The cast is needed because the operators work on int.
                flags = static_cast<uint8_t>(on ? (flags | bit) : (flags & ~bit));
                return "";
            }};
}

// Fills the first unused slot of a table of fixed size. A slot with empty text counts as unused,
// which is why an entry without text is refused: the next call would overwrite it.
std::string addResultCode(const std::vector<Value>& v, BoardSettings& s) {
    std::string e = expectCount(v, 3);
    if (!e.empty()) return e;
    auto& codes = s.modcfg.resultCodes;
    auto free = std::find_if(codes.begin(), codes.end(), [](const ResultCodeEntry& r) { return r.text.empty(); });
    if (free == codes.end()) return fmt::format("more than {} result codes", ModCfgRecord::kResultCodes);
    // The entry is built in a local and copied to its slot only after every check, so a refused
    // line leaves the table as it was.
    ResultCodeEntry r;
    long rate = 0, index = 0;
    // The chain stops at the first fault, and `e` then holds its message. The rate limit of 655350
    // becomes 65535 after the division by ten, which just fits `uint16_t`.
    if (!(e = text(v[0], 40, r.text)).empty() || !(e = number(v[1], 30, 655350, rate)).empty() ||
        !(e = number(v[2], 0, 65535, index)).empty())
        return e;
    if (r.text.empty()) return "a result code needs its text";
    if (rate % 10 != 0) return "the rate must be a multiple of 10";
    r.rate10 = static_cast<uint16_t>(rate / 10);
    r.speedIndex = static_cast<uint16_t>(index);
    *free = r;
    return "";
}

// Adds one poll entry at index `netPollCount`. The count goes up only after the entry is written,
// so a refused line uses no slot.
std::string addPoll(const std::vector<Value>& v, BoardSettings& s) {
    if (v.size() != 5 && v.size() != 6) return "expects days, interval, start, end, kinds[, network type]";
    NetBlock& n = s.netBlock;
    if (n.netPollCount >= static_cast<int>(NetBlock::kPollSlots))
        return fmt::format("more than {} poll entries", NetBlock::kPollSlots);
    // `type` starts at 0 because the sixth value may be left out; the other numbers are always
    // read before they are used.
    long days, interval, start, end, kinds, type = 0;
    std::string e;
    // `end` may go up to 2879, one less than two days of 1440 minutes. The HH:MM form stops at
    // 23:59, so an end above 1439 has to be written as plain minutes, such as 1560. The interval
    // stops at 127 because it is stored in an `int8_t`.
    if (!(e = number(v[0], 0, 0x7F, days)).empty() || !(e = number(v[1], 0, 127, interval)).empty() ||
        !(e = number(v[2], 0, 1439, start)).empty() || !(e = number(v[3], 0, 2879, end)).empty() ||
        !(e = number(v[4], 0, 0x0F, kinds)).empty() || (v.size() == 6 && !(e = number(v[5], 0, 255, type)).empty()))
        return e;
    NetPollEntry& p = n.netPollTable[static_cast<size_t>(n.netPollCount)];
    p = NetPollEntry{static_cast<uint8_t>(days),   static_cast<int8_t>(interval), 3000,
                     static_cast<uint16_t>(start), static_cast<uint16_t>(end),    static_cast<uint8_t>(kinds),
                     static_cast<uint8_t>(type)};
    ++n.netPollCount;
    return "";
}

// Adds one event to two lists that run in step: `events[i]` and `eventDetails[i]` describe the
// same event. Both are appended only after all checks, so a refused line cannot shift one against
// the other.
std::string addEvent(const std::vector<Value>& v, BoardSettings& s) {
    std::string e = expectCount(v, 9);
    if (!e.empty()) return "expects flags, days, time, number, exit code, network type, program, arguments, name";
    // The limit keeps `cfg.eventCount`, a single byte set from the size of this list, from
    // wrapping round.
    if (s.events.size() >= 255) return "more than 255 events";
    long flags, days, time, num, code, type;
    EventDetail d;
    if (!(e = number(v[0], 0, 0x3F, flags)).empty() || !(e = number(v[1], 0, 0x7F, days)).empty() ||
        !(e = number(v[2], 0, 1439, time)).empty() || !(e = number(v[3], 0, 65535, num)).empty() ||
        !(e = number(v[4], 0, 255, code)).empty() || !(e = number(v[5], 0, 255, type)).empty() ||
        !(e = text(v[6], 64, d.program)).empty() || !(e = text(v[7], 128, d.arguments)).empty() ||
        !(e = text(v[8], 64, d.name)).empty())
        return e;
    // The exit code is checked only for events with the external bit set and the exit bit clear;
    // in the other cases any code from 0 to 255 passes.
    if ((flags & EVENT_EXTERNAL) && !(flags & EVENT_EXIT)) {
        // Exit code 2 is the crash's: the board would end without its table file and not start again.
        if (code == 2) return "may not end the board with exit code 2: that is the crash code";
        if (code == 0 && d.program.empty()) return "runs a program (exit code 0) but names none";
    }
    s.events.push_back(
        EventEntry{static_cast<uint8_t>(flags), static_cast<uint8_t>(days), static_cast<uint16_t>(time)});
    d.number = static_cast<uint16_t>(num);
    d.exitCode = static_cast<uint8_t>(code);
    d.networkType = static_cast<uint8_t>(type);
    s.eventDetails.push_back(d);
    return "";
}

// door = name, flags, program, arguments[, directory]
std::string addDoor(const std::vector<Value>& v, BoardSettings& s) {
    if (v.size() != 4 && v.size() != 5) return "expects name, flags, program, arguments[, directory]";
    // As with events, the limit is what fits the one-byte `doorCount` that `parseSettings` derives
    // from this list.
    if (s.doors.size() >= 255) return "more than 255 doors";
    DoorEntry d;
    long flags;
    std::string e;
    if (!(e = text(v[0], DoorEntry::kNameField, d.name)).empty() || !(e = number(v[1], 0, 0xFF, flags)).empty() ||
        !(e = text(v[2], DoorEntry::kTextField, d.program)).empty() ||
        !(e = text(v[3], DoorEntry::kTextField, d.arguments)).empty() ||
        (v.size() == 5 && !(e = text(v[4], DoorEntry::kTextField, d.directory)).empty()))
        return e;
    if (d.name.empty()) return "a door needs its name";
    if (d.program.empty()) return "a door needs its program";
    // The range check above held the value to 0xFF, so the cast loses nothing.
    d.flags = static_cast<uint8_t>(flags);
    s.doors.push_back(d);
    return "";
}

// The order of the rows matters: `settingNames` returns it and the defaults are applied in it. A
// new string default needs its own quotes and escapes inside the C++ literal: `"\"ATZ\\r\""` is
// the file text `"ATZ\r"`, which `splitValues` turns into ATZ and a carriage return.
const std::vector<Setting>& settingsTable() {
    using S = BoardSettings;
    // Built once, on the first call, and never changed. `parseSettings` keeps pointers to these
    // rows and uses them as map keys, which holds only while the vector stays in place.
    static const std::vector<Setting> table = {
        // the board
        strSetting("systemName", "\"A Vellmor Board\"", 40, [](S& s) -> std::string& { return s.cfg.systemName; }),
        strSetting("sysopName", "\"Sysop\"", 20, [](S& s) -> std::string& { return s.cfg.sysopName; }),
        strSetting("nodeName", "\"vellmor\"", 20, [](S& s) -> std::string& { return s.cfg.nodeName; }),
        strSetting("nodeId", "\"VL 000 0001\"", 20, [](S& s) -> std::string& { return s.cfg.nodeId; }),
        strSetting("nodeNValue", "\"\"", 20, [](S& s) -> std::string& { return s.cfg.nodeNValue; }),
        strSetting("baseRoomName", "\"Lobby\"", 20, [](S& s) -> std::string& { return s.cfg.baseRoomName; }),
        strSetting("morePrompt", "\"-- more --\"", 60, [](S& s) -> std::string& { return s.cfg.morePrompt; }),
        strSetting("morePromptExpert", "\"--\"", 60, [](S& s) -> std::string& { return s.cfg.morePromptExpert; }),
        strSetting("morePromptPriority", "\"-- more (please read on) --\"", 60,
                   [](S& s) -> std::string& { return s.cfg.morePromptPriority; }),
        strSetting("morePromptPriorityExpert", "\"-- more --\"", 60,
                   [](S& s) -> std::string& { return s.cfg.morePromptPriorityExpert; }),
        strSetting("helpDir", "\"help\"", 64, [](S& s) -> std::string& { return s.cfg.helpDir; }),
        strSetting("blurbDir", "\"blurbs\"", 64, [](S& s) -> std::string& { return s.cfg.blurbDir; }),
        strSetting("infoDir", "\"info\"", 64, [](S& s) -> std::string& { return s.cfg.infoDir; }),
        strSetting("dirFileDir", "\"dirs\"", 64, [](S& s) -> std::string& { return s.cfg.dirFileDir; }),
        strSetting("faxDir", "\"\"", 64, [](S& s) -> std::string& { return s.cfg.faxDir; }),
        strSetting("faxProgram", "\"\"", 64, [](S& s) -> std::string& { return s.cfg.faxProgram; }),
        strSetting("faxArgs", "\"\"", 64, [](S& s) -> std::string& { return s.cfg.faxArgs; }),
        // who may do what
        flagSetting("keepCallLog", "yes", CFG_CALLLOG, [](S& s) -> uint8_t& { return s.cfg.flags; }),
        flagSetting("chatOff", "no", CFG_CHATOFF, [](S& s) -> uint8_t& { return s.cfg.flags; }),
        flagSetting("unloggedMayEnter", "no", CFG_UNLOGGEDENTER, [](S& s) -> uint8_t& { return s.cfg.flags; }),
        flagSetting("unloggedMayRead", "no", CFG_UNLOGGEDREAD, [](S& s) -> uint8_t& { return s.cfg.flags; }),
        flagSetting("openBoard", "yes", CFG_OPEN, [](S& s) -> uint8_t& { return s.cfg.flags; }),
        flagSetting("unloggedMayTransfer", "no", CFG_UNLOGGEDFILES, [](S& s) -> uint8_t& { return s.cfg.flags; }),
        flagSetting("anyoneMayCreateRooms", "no", CFG_ANYCREATE, [](S& s) -> uint8_t& { return s.cfg.flags; }),
        flagSetting("mailSysopOnly", "no", CFG_MAILSYSOPONLY, [](S& s) -> uint8_t& { return s.cfg.flags; }),
        flagSetting("mustLogIn", "no", CFG2_MUSTLOGIN, [](S& s) -> uint8_t& { return s.cfg.flags2; }),
        flagSetting("usersMayRename", "no", CFG2_CHANGENAME, [](S& s) -> uint8_t& { return s.cfg.flags2; }),
        flagSetting("sysopMenuGate", "no", CFG2_SYSOPMENU, [](S& s) -> uint8_t& { return s.cfg.flags2; }),
        flagSetting("swapOutForPrograms", "no", CFG2_SWAP, [](S& s) -> uint8_t& { return s.cfg.flags2; }),
        flagSetting("askBirthday", "no", CFG2_BIRTHDAY, [](S& s) -> uint8_t& { return s.cfg.flags2; }),
        flagSetting("speedFromResultCode", "yes", CFG2_SPEEDFROMRESULT, [](S& s) -> uint8_t& { return s.cfg.flags2; }),
        flagSetting("mustRegister", "no", CFG2_MUSTREGISTER, [](S& s) -> uint8_t& { return s.cfg.flags2; }),
        flagSetting("consoleSysopChat", "no", CFG2_CONSOLECHAT, [](S& s) -> uint8_t& { return s.cfg.flags2; }),
        flagSetting("snoopOffAtStart", "no", CFG3_SNOOPOFF, [](S& s) -> uint8_t& { return s.cfg.flags3; }),
        flagSetting("directUploads", "no", CFG3_DIRECTUPLOAD, [](S& s) -> uint8_t& { return s.cfg.flags3; }),
        flagSetting("outsideFromLine", "no", CFG3_OUTSIDEFROMLINE, [](S& s) -> uint8_t& { return s.cfg.flags3; }),
        // sizes and limits
        numSetting<uint16_t>("logSlots", "100", 1, 13107, [](S& s) -> uint16_t& { return s.cfg.logSlots; }),
        numSetting<uint16_t>("roomSlots", "50", 3, 128, [](S& s) -> uint16_t& { return s.cfg.roomSlots; }),
        numSetting<uint16_t>("newRoomMaxMsgs", "100", 1, 65535, [](S& s) -> uint16_t& { return s.cfg.newRoomMaxMsgs; }),
        numSetting<uint16_t>("callLogSize", "500", 1, 65535, [](S& s) -> uint16_t& { return s.cfg.callLogSize; }),
        numSetting<uint32_t>("messageRingSectors", "2048", 72, 65535,
                             [](S& s) -> uint32_t& { return s.messageRingSectors; }),
        numSetting<uint32_t>("mailRingSectors", "1024", 72, 65535, [](S& s) -> uint32_t& { return s.mailRingSectors; }),
        numSetting<uint8_t>("comPort", "0", 0, 255, [](S& s) -> uint8_t& { return s.cfg.comPort; }),
        numSetting<uint8_t>("defaultTimeLimit", "60", 0, 255, [](S& s) -> uint8_t& { return s.cfg.defaultTimeLimit; }),
        numSetting<uint8_t>("doorCount", "0", 0, 255, [](S& s) -> uint8_t& { return s.cfg.doorCount; }),
        numSetting<uint8_t>("archiverCount", "9", 0, 255, [](S& s) -> uint8_t& { return s.cfg.archiverCount; }),
        numSetting<uint8_t>("redirectorKind", "0", 0, 1, [](S& s) -> uint8_t& { return s.cfg.redirectorKind; }),
        numSetting<uint8_t>("anytimeNetDays", "0", 0, 0x7F, [](S& s) -> uint8_t& { return s.cfg.anytimeNetDays; }),
        numSetting<uint16_t>("anytimeNetStart", "0", 0, 1439, [](S& s) -> uint16_t& { return s.cfg.anytimeNetStart; }),
        numSetting<uint16_t>("anytimeNetEnd", "0", 0, 2879, [](S& s) -> uint16_t& { return s.cfg.anytimeNetEnd; }),
        // the modem
        strSetting("initString1", "\"ATZ\\r\"", 42, [](S& s) -> std::string& { return s.modcfg.initString1; }),
        strSetting("initString2", "\"\"", 42, [](S& s) -> std::string& { return s.modcfg.initString2; }),
        strSetting("ringString", "\"RING\"", 16, [](S& s) -> std::string& { return s.modcfg.ringString; }),
        strSetting("answerString", "\"ATA\\r\"", 16, [](S& s) -> std::string& { return s.modcfg.answerString; }),
        strSetting("offHookString", "\"ATH1\\r\"", 8, [](S& s) -> std::string& { return s.modcfg.offHookString; }),
        strSetting("onHookString", "\"ATH0\\r\"", 8, [](S& s) -> std::string& { return s.modcfg.onHookString; }),
        strSetting("callerIdPrefix", "\"NMBR = \"", 60, [](S& s) -> std::string& { return s.modcfg.callerIdPrefix; }),
        strSetting("faxResultString", "\"\"", 42, [](S& s) -> std::string& { return s.modcfg.faxResultString; }),
        {"resultCode",
         {"\"CONNECT\", 300, 0", "\"CONNECT 1200\", 1200, 1", "\"CONNECT 2400\", 2400, 2", "\"CONNECT 4800\", 4800, 3",
          "\"CONNECT 9600\", 9600, 5", "\"CONNECT 14400\", 14400, 7", "\"CONNECT 19200\", 19200, 9",
          "\"CONNECT 28800\", 28800, 10", "\"CONNECT 38400\", 38400, 11"},
         true,
         addResultCode},
        numSetting<uint16_t>(
            "portRate", "38400", 300, 655350, [](S& s) -> uint16_t& { return s.modcfg.portRate10; }, 10),
        numSetting<uint8_t>("ringsToAnswer", "1", 1, 255, [](S& s) -> uint8_t& { return s.modcfg.ringsToAnswer; }),
        numSetting<uint8_t>("initDelay1", "5", 0, 255, [](S& s) -> uint8_t& { return s.modcfg.initDelay1; }),
        numSetting<uint8_t>("initDelay2", "5", 0, 255, [](S& s) -> uint8_t& { return s.modcfg.initDelay2; }),
        numSetting<uint8_t>("connectSettleDelay", "5", 0, 255,
                            [](S& s) -> uint8_t& { return s.modcfg.connectSettleDelay; }),
        numSetting<uint8_t>("charPacing", "0", 0, 255, [](S& s) -> uint8_t& { return s.modcfg.charPacing; }),
        numSetting<uint8_t>("answerTimeout", "30", 1, 255, [](S& s) -> uint8_t& { return s.modcfg.answerTimeout; }),
        numSetting<uint16_t>("idleTimeout", "3000", 10, 65535, [](S& s) -> uint16_t& { return s.modcfg.idleTimeout; }),
        // file transfers and outside programs
        strSetting("zmodemSendFormat", "\"port %d sz %s\"", 64,
                   [](S& s) -> std::string& { return s.modcfg.zmodemSendFormat; }),
        strSetting("zmodemReceiveFormat", "\"port %d rz %s\"", 64,
                   [](S& s) -> std::string& { return s.modcfg.zmodemReceiveFormat; }),
        strSetting("zmodemBatchFormat", "\"port %d rz\"", 64,
                   [](S& s) -> std::string& { return s.modcfg.zmodemBatchFormat; }),
        {"transferReadyWait",
         {std::to_string(ModCfgRecord::kUsualReadyWaitTenths)},
         false,
         [](const std::vector<Value>& v, S& s) {
             // Written out instead of using `numSetting` because the number is stored in the form
             // `readyWaitByte` gives it, not by a plain cast.
             std::string e = expectCount(v, 1);
             long n = 0;
             if (e.empty()) e = number(v[0], 0, 254, n);
             if (e.empty()) s.modcfg.readyWait = ModCfgRecord::readyWaitByte(static_cast<uint16_t>(n));
             return e;
         }},
        strSetting("dszPath", "\"vlmrdsz\"", 64, [](S& s) -> std::string& { return s.dszPath; }),
        strSetting("redirPath", "\"\"", 64, [](S& s) -> std::string& { return s.redirPath; }),
        strSetting("doorwayPath", "\"\"", 64, [](S& s) -> std::string& { return s.doorwayPath; }),
        // the network
        flagSetting("networkOn", "no", NET_ON, [](S& s) -> uint8_t& { return s.netBlock.netFlags; }),
        flagSetting("longDistanceMail", "no", NET_LONGDISTANCE, [](S& s) -> uint8_t& { return s.netBlock.netFlags; }),
        flagSetting("newUsersNetPriv", "no", NET_NEWUSERPRIV, [](S& s) -> uint8_t& { return s.netBlock.netFlags; }),
        strSetting("netSpoolDir", "\"spool/\"", 64, [](S& s) -> std::string& { return s.netBlock.netSpoolDir; }),
        {"poll", {}, true, addPoll},
        // events
        {"event", {}, true, addEvent},
        // doors
        {"door", {}, true, addDoor},
    };
    return table;
}

// A line that passed the syntax checks. Its values are split but not yet judged; that waits until
// the defaults are in, and `number` is kept for messages that come up then.
struct Line {
    int number;
    std::string name;
    std::vector<Value> values;
};

}  // namespace

std::vector<std::string> settingNames() {
    std::vector<std::string> names;
    for (const Setting& s : settingsTable()) names.push_back(s.name);
    return names;
}

Status parseSettings(const std::string& fileText, const std::string& source, BoardSettings& out) {
    struct Fault {
        int line;  // 0: a default, no line of the file
        std::string message;
    };
    std::vector<Fault> errors;
    // Keys are lowered names, so a name in the file matches whatever its case.
    std::map<std::string, const Setting*> byName;
    for (const Setting& s : settingsTable()) byName[toLowerAscii(s.name)] = &s;

    std::vector<Line> lines;
    // The first line on which each setting was given, looked up by table row. It serves three
    // checks: repeated settings, defaults to leave out, and the place to report for doorCount.
    std::map<const Setting*, int> seenAt;
    size_t pos = 0;
    // `<=` lets a text that ends in a newline yield one last empty line, which is skipped. Without
    // a final newline, `end` becomes the size and `pos` goes one past it, which ends the loop.
    for (int number = 1; pos <= fileText.size(); ++number) {
        size_t end = fileText.find('\n', pos);
        if (end == std::string::npos) end = fileText.size();
        std::string line = fileText.substr(pos, end - pos);
        pos = end + 1;
        // Accepts files with CR LF line ends; a carriage return left in place would become part of
        // the last value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos) {
            errors.push_back({number, "holds NUL bytes: this is not a text file"});
            continue;
        }
        // A comment starts at a # outside quotes.
        bool inQuotes = false;
        // Follows the quoting of `splitValues` closely enough to find the comment: inside quotes a
        // backslash hides the next character, so `"a\"#b" # note` is cut at the second `#` only.
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && inQuotes) {
                ++i;
                continue;
            }
            if (line[i] == '"') inQuotes = !inQuotes;
            if (line[i] == '#' && !inQuotes) {
                line.resize(i);
                break;
            }
        }
        if (normalizeSpaces(line).empty()) continue;
        // The first `=` divides the line, so a value may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            errors.push_back({number, "expected `name = value`"});
            continue;
        }
        std::string name = normalizeSpaces(line.substr(0, eq));
        auto it = byName.find(toLowerAscii(name));
        if (it == byName.end()) {
            errors.push_back({number, fmt::format("unknown setting \"{}\"", name)});
            continue;
        }
        // Takes the spelling from the table, so messages show the setting's usual name however the
        // file wrote it.
        Line l{number, it->second->name, {}};
        if (Status split = splitValues(line.substr(eq + 1), l.values); !split.ok()) {
            errors.push_back({number, fmt::format("{}: {}", l.name, split.message())});
            continue;
        }
        // A repeated single setting is an error instead of the last one winning silently. A line
        // whose values failed to split never got into `seenAt`, so it does not count as the first.
        if (!it->second->list && seenAt.count(it->second)) {
            errors.push_back({number, fmt::format("{} is already set on line {}", l.name, seenAt[it->second])});
            continue;
        }
        // `emplace` does nothing when the key exists, so a list setting keeps its first line. The
        // setting counts as given from here on, even if `apply` later refuses its values.
        seenAt.emplace(it->second, number);
        lines.push_back(std::move(l));
    }

    // Everything is built in this local, so defaults and values that turn out bad never touch
    // `out`.
    BoardSettings s;
    s.cfg.comPort = 0;
    // Single settings get their default even when the file sets them; the later `apply` overwrites
    // it. Lists cannot work that way, as their `apply` only adds.
    for (const Setting& setting : settingsTable()) {
        if (setting.list && seenAt.count(&setting)) continue;  // the file's entries replace the defaults
        for (const std::string& def : setting.defaults) {
            std::vector<Value> values;
            (void)splitValues(def, values);  // the defaults are written well
            std::string e = setting.apply(values, s);
            if (!e.empty()) errors.push_back({0, fmt::format("default of {} {}", setting.name, e)});
        }
    }
    // Runs in file order, so events and doors end up in the order of their lines.
    for (const Line& l : lines) {
        std::string e = byName[toLowerAscii(l.name)]->apply(l.values, s);
        if (!e.empty()) errors.push_back({l.number, fmt::format("{} {}", l.name, e)});
    }
    s.cfg.eventCount = static_cast<uint8_t>(s.events.size());
    // The door lines make the door table. doorCount, which older files give (as 0, the door table
    // then being empty), must not say another number.
    if (auto given = seenAt.find(byName["doorcount"]);
        given != seenAt.end() && s.cfg.doorCount != 0 && s.cfg.doorCount != s.doors.size())
        errors.push_back({given->second, fmt::format("doorCount is {}, but {} door lines are given: the door lines "
                                                     "make VLMRDOOR.SYS (delete this line)",
                                                     s.cfg.doorCount, s.doors.size())});
    // The count always follows the door lines. With two doors, a given doorCount of 0 or 2 passes
    // and becomes 2, while 3 has already been reported as an error.
    s.cfg.doorCount = static_cast<uint8_t>(s.doors.size());
    if (errors.empty()) {
        out = std::move(s);
        return {};
    }
    // Joins the faults in the order they were found: syntax faults of the whole file first, then
    // those of defaults, then refused values. Line numbers in the message can therefore go back.
    std::string message;
    for (const Fault& f : errors) {
        if (!message.empty()) message += '\n';
        message += f.line ? fmt::format("{}:{}: {}", source, f.line, f.message) : source + ": " + f.message;
    }
    return Status::error(message);
}

}  // namespace vlmr
