/*
 * Makes, repairs or updates a board in the current directory. makeOrUpdateBoard first finishes any
 * file group left part-way, reads the settings, and lets boardState pick createBoard,
 * rebuildTableFile or updateSettings. Each of these fills a Board of its own in memory, encodes
 * files from it and adds them to one FileGroup. Its commit comes last, so an error found earlier
 * returns before the group replaces anything. makeSysopAccount then runs with a second Board and a
 * second group, loading the tables again from disk, so it depends on the first commit having
 * succeeded.
 */
#include "tools/vlmrcnfg/boardmaker.h"

#include <fmt/format.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/tablefile.h"
#include "formats/calllogrecord.h"
#include "formats/doorentry.h"
#include "formats/eventrecord.h"
#include "formats/noderecord.h"
#include "formats/roomrecord.h"
#include "msgs/msgring.h"
#include "netdata/netlinks.h"
#include "platform/filegroup.h"
#include "platform/sshhostkey.h"
#include "rooms/boardcheck.h"
#include "rooms/roomfile.h"
#include "users/namerule.h"
#include "users/userlog.h"

namespace vlmr {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFile = "vlmrcnfg.sys";
// The data files a board cannot run without; any of them present means a board is here.
constexpr const char* kDataFiles[] = {"vlmrlog.sys", "vlmrroom.sys", "vlmrmsg.sys", "vlmrmail.sys", "vlmrnet.sys"};

// The largest file this tool reads whole: far more than any settings file, node file or skeleton file.
constexpr size_t kMaxReadFile = 64 << 20;

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Copies the skeleton's files that are not in the board directory yet: a sysop's own texts stay.
Status copySkeleton(const std::string& skelDir, MakeResult& r) {
    std::error_code ec;
    if (!fs::is_directory(skelDir, ec)) { return Status::error(fmt::format("no skeleton directory {}", skelDir)); }
    int copied = 0;
    // The error_code forms report instead of throwing: when increment fails, the loop ends and the
    // test after it turns ec into a failed status.
    for (auto it = fs::recursive_directory_iterator(skelDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The path below the skeleton doubles as the target path, because the current directory is
        // the board: skelDir/help/x is copied to help/x.
        fs::path rel = fs::relative(it->path(), skelDir, ec);
        if (it->is_directory()) {
            // The iterator gives a directory before its contents, so the target directory is made
            // before the files that go into it.
            fs::create_directories(rel, ec);
        } else if (!fs::exists(rel)) {
            // Whole or not at all: a copy cut short would never be made again.
            std::string bytes;
            Status copiedOne = readTextFile(it->path().string(), kMaxReadFile, bytes);
            if (copiedOne.ok()) copiedOne = writeFileAtomically(rel.string(), bytesOf(bytes));
            if (!copiedOne.ok()) return copiedOne.withContext("copying the skeleton: ");
            ++copied;
        }
    }
    if (ec) return Status::error(fmt::format("copying the skeleton from {}: {}", skelDir, ec.message()));
    r.report.push_back(fmt::format("copied {} skeleton files (texts, help, blurbs)", copied));
    return {};
}

// The configuration records of the settings, with what the data files say where they say it.
void applySettings(Board& b, const BoardSettings& s) {
    // Saved first because the whole-record assignments below overwrite them. The sizes and the
    // last room id must describe the files on disk, not what the settings ask for: with 300 slots
    // in the user log and 500 in the settings, logSlots stays 300.
    uint16_t logSlots = b.cfg.logSlots, roomSlots = b.cfg.roomSlots, lastRoomId = b.cfg.lastRoomId;
    uint16_t callLogSize = b.cfg.callLogSize;
    std::array<uint8_t, ConfigRecord::kSize> cfgRaw = b.cfg.raw;
    std::array<uint8_t, ModCfgRecord::kSize> modRaw = b.modcfg.raw;
    std::array<uint8_t, NetBlock::kSize> netRaw = b.netBlock.raw;
    uint16_t nodeCount = b.netBlock.nodeCount;
    b.cfg = s.cfg;
    b.cfg.raw = cfgRaw;  // bytes this tool does not set stay as they were
    b.cfg.logSlots = logSlots;
    b.cfg.roomSlots = roomSlots;
    b.cfg.lastRoomId = lastRoomId;
    b.cfg.callLogSize = callLogSize;
    b.cfg.loadQuietly = 0;
    b.modcfg = s.modcfg;
    b.modcfg.raw = modRaw;
    b.netBlock = s.netBlock;
    b.netBlock.raw = netRaw;
    // The number of node records, which no setting may change. In rebuildTableFile this is why
    // readNodeTable has to run before applySettings.
    b.netBlock.nodeCount = nodeCount;
    b.eventtab = s.events;
    // Taken from the list itself, so that the count and the event table written with it agree.
    b.cfg.eventCount = static_cast<uint8_t>(s.events.size());
    b.dszPath.value = s.dszPath;
    b.redirPath.value = s.redirPath;
    b.doorwayPath.value = s.doorwayPath;
}

// Records lie back to back in the order of the settings, with no header. Without events the result
// is empty, and the callers still write it, so that events dropped from the settings leave the
// file too.
std::vector<uint8_t> eventFileBytes(const BoardSettings& s) {
    std::vector<uint8_t> bytes;
    for (const EventDetail& d : s.eventDetails) {
        std::vector<uint8_t> rec = d.encode();
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    return bytes;
}

// Built like the event file: the doors of the settings replace the whole door file on each path,
// so a door added to that file by other means does not survive a run.
std::vector<uint8_t> doorFileBytes(const BoardSettings& s) {
    std::vector<uint8_t> bytes;
    for (const DoorEntry& d : s.doors) {
        auto rec = d.encode();
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    return bytes;
}

// The node table from the node file; a file that is not a whole number of records is reported.
Status readNodeTable(Board& b) {
    std::string bytes;
    if (Status read = readTextFile(resolveName("vlmrnet.sys"), kMaxReadFile, bytes); !read.ok()) return read;
    // An empty file passes and gives no nodes; that is the state createBoard leaves.
    if (bytes.size() % NodeRecord::kSize != 0) {
        return Status::error(
            fmt::format("vlmrnet.sys is {} bytes, not a whole number of {}-byte node records: "
                        "it is damaged; nothing was written",
                        bytes.size(), NodeRecord::kSize));
    }
    size_t count = bytes.size() / NodeRecord::kSize;
    // Tested before nettab is cleared, so a refused file leaves the Board's node table as it was.
    if (count > 205) {
        return Status::error(
            fmt::format("vlmrnet.sys holds {} node records, more than the 205 a board can keep", count));
    }
    b.nettab.clear();
    for (size_t i = 0; i < count; ++i) {
        auto rec = std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + i * NodeRecord::kSize, NodeRecord::kSize);
        // No record is skipped, not even one that is not in use: entry i of the table must stay
        // record i of the file.
        b.nettab.push_back(NodeRecord::decode(rec).tableEntry());
    }
    b.netBlock.nodeCount = static_cast<uint16_t>(count);
    return {};
}

// The number of fixed-size records `name` holds; an error when it is not a whole number of them or
// holds none.
Status countRecords(const std::string& name, size_t header, size_t recordSize, uint16_t limit, uint16_t& count) {
    std::error_code ec;
    uintmax_t size = fs::file_size(resolveName(name), ec);
    // The order matters: ec comes first because size means nothing after a failure, and size <
    // header comes before the subtraction, which is unsigned and would wrap. If the header were 16
    // bytes and a record 100, 216 bytes would count as 2 records, while 250 (34 left over) and 16
    // (no record) would be refused.
    if (ec || size < header || (size - header) % recordSize != 0 || size == header) {
        return Status::error(
            fmt::format("{} is {} bytes, not {}a whole number of {}-byte records: it is damaged "
                        "or cut short; nothing was written",
                        name, ec ? 0 : size, header ? fmt::format("a {}-byte header and ", header) : "", recordSize));
    }
    uintmax_t n = (size - header) / recordSize;
    // The callers' limits go no higher than 65535, so the cast below cannot cut the number short.
    if (n > limit) {
        return Status::error(
            fmt::format("{} holds {} records, more than the {} a board can keep; nothing was written", name, n, limit));
    }
    count = static_cast<uint16_t>(n);
    return {};
}

// The size is given in records; callLogFileSize turns it into the bytes of the file, all zero
// here.
std::vector<uint8_t> emptyCallLog(uint16_t size) {
    return std::vector<uint8_t>(static_cast<size_t>(callLogFileSize(size)), 0);
}

std::string generatePassword() {
    // 12 characters from an alphabet without look-alikes: about 70 bits, with a letter and a digit.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    // The empty string fails the rule, so at least one password is drawn. A draw that lacks a
    // letter or a digit is thrown away whole and drawn again, since patching one character in
    // would make its place predictable.
    while (!passwordOk(out)) {
        out.clear();
        // The - 1 leaves out the terminating NUL, so the index runs from 0 to 54 over 55
        // characters. randombytes_uniform keeps the choice even, which a plain remainder would
        // not, and needs sodium_init to have run.
        for (int i = 0; i < 12; ++i) out.push_back(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    }
    return out;
}

// The settings file with its sysopName line saying `name` (added when it has none).
std::string withSysopName(const std::string& settings, const std::string& name) {
    std::string line = "sysopName = \"" + name + "\"";
    std::string out;
    bool replaced = false;
    size_t pos = 0;
    // Goes line by line and copies the others unchanged, so the sysop's comments and layout in the
    // settings file stay.
    while (pos < settings.size()) {
        size_t nl = settings.find('\n', pos);
        size_t end = nl == std::string::npos ? settings.size() : nl;
        std::string_view l = std::string_view(settings).substr(pos, end - pos);
        size_t start = l.find_first_not_of(" \t");
        // Only the first match is replaced. Blanks before the word are allowed, but a line that
        // starts with a comment sign does not match, so a commented-out setting stays a comment.
        if (!replaced && start != std::string_view::npos && startsWithIgnoreCase(l.substr(start), "sysopName") &&
            l.find('=') != std::string_view::npos) {
            out += line;
            replaced = true;
        } else {
            out += l;
        }
        // Only a newline that was there is written back. On a last line without one, end is the
        // file's size, so pos lands past it and the loop stops.
        if (nl != std::string::npos) out += '\n';
        pos = end + 1;
    }
    // A last line without a newline gets one first, or the new setting would run on from it: "a =
    // 1" becomes two lines, each ended.
    if (!replaced) out += (out.empty() || out.back() == '\n' ? "" : "\n") + line + "\n";
    return out;
}

// Returns the line typed, without showing it. At end of input the answer is empty, just as for a
// plain Enter; makeSysopAccount tells the two apart by the state of std::cin.
std::string askHidden(const std::string& prompt) {
    std::cout << prompt << std::flush;
    termios old{};
    // When standard input is no terminal there is no echo to switch off, and the line is read as
    // it comes.
    bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string answer;
    std::getline(std::cin, answer);
    // The saved modes go back before anything else happens, or the person's shell would be left
    // without echo.
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // With echo off the person's own Enter does not move the cursor, so the line is ended here.
    std::cout << "\n";
    return answer;
}

}  // namespace

// The table file alone decides for Complete; whether the data files fit it is left to
// updateSettings. A single data file without it is enough for TableFileLost, so a new board is
// never made over the remains of an old one.
BoardState boardState() {
    if (fileExists(kTableFile)) return BoardState::Complete;
    for (const char* name : kDataFiles)
        if (fileExists(resolveName(name))) return BoardState::TableFileLost;
    return BoardState::New;
}

// On success `settings` is filled from the file in the board directory, also on a first run: the
// skeleton's copy is written there and then read back like any other.
Status readSettings(const MakeOptions& options, MakeResult& r, BoardSettings& settings) {
    if (!fileExists(kSettingsFile)) {
        std::string skeleton;
        Status copied = readTextFile((fs::path(options.skelDir) / kSettingsFile).string(), kMaxReadFile, skeleton);
        if (copied.ok()) copied = writeFileAtomically(kSettingsFile, bytesOf(skeleton));
        if (!copied.ok())
            return Status::error(
                fmt::format("no {} here, and the skeleton's cannot be copied: {}", kSettingsFile, copied.message()));
        r.report.push_back(fmt::format("wrote {} with every setting at its default", kSettingsFile));
    }
    std::string text;
    if (Status read = readTextFile(kSettingsFile, kMaxReadFile, text); !read.ok())
        return Status::error(read.message() + "\nnothing was written");
    Status parsed = parseSettings(text, kSettingsFile, settings);
    // The second line of the message is split off again by main, which puts the program's name
    // before each line.
    if (!parsed.ok()) return Status::error(parsed.message() + "\nnothing was written");
    return {};
}

Status createBoard(const BoardSettings& s, const MakeOptions& options, MakeResult& r) {
    Board b;
    b.cfg = s.cfg;
    b.cfg.loadQuietly = 0;
    b.modcfg = s.modcfg;
    b.netBlock = s.netBlock;
    // The node file made below is empty, so the count has to be 0, whatever the settings hold.
    b.netBlock.nodeCount = 0;
    b.eventtab = s.events;
    b.dszPath.value = s.dszPath;
    b.redirPath.value = s.redirPath;
    b.doorwayPath.value = s.doorwayPath;

    // Runs before the group and outside it. If a later step fails, the copied texts stay, which
    // does no harm: they are not among the files boardState looks for, and the next run skips
    // them.
    if (Status copied = copySkeleton(options.skelDir, r); !copied.ok()) return copied;
    for (const char* dir : {b.cfg.helpDir.c_str(), b.cfg.blurbDir.c_str(), b.cfg.infoDir.c_str(),
                            b.cfg.dirFileDir.c_str(), b.netBlock.netSpoolDir.c_str()}) {
        std::error_code ec;
        // An empty name means no directory is set, and is passed over.
        if (*dir) fs::create_directories(dir, ec);
    }

    // Every data file and the table file as one group: a kill part-way leaves no board at all, and
    // the next run makes it again.
    FileGroup group;
    group.add(kUserLogFile, newUserLog(b));
    std::vector<uint8_t> bytes;
    if (Status made = newRoomFile(b, bytes); !made.ok()) return made;
    group.add(kRoomFile, std::move(bytes));
    // The two rings differ only in name and size; the name is put before the message so that a
    // refused size can be traced to its setting.
    for (auto [name, sectors] :
         {std::pair{"vlmrmsg.sys", s.messageRingSectors}, std::pair{"vlmrmail.sys", s.mailRingSectors}}) {
        if (Status made = emptyRing(static_cast<uint16_t>(sectors), bytes); !made.ok())
            return made.withContext(std::string(name) + ": ");
        group.add(name, std::move(bytes));
    }
    group.add(kCallLogFile, emptyCallLog(b.cfg.callLogSize));
    group.add("vlmrnet.sys", {});
    group.add(kEventFile, eventFileBytes(s));
    group.add(resolveName(kDoorFile), doorFileBytes(s));
    // An existing floor file is kept, whether it was there before or came with the skeleton.
    if (!fileExists("vlmrflor.sys")) group.add("vlmrflor.sys", bytesOf("00Main Floor\n"));
    group.add(kTableFile, encodeTables(b));
    group.add(kUserIndexFile, encodeUserIndex(b));
    // Up to here the group's files exist only in memory, so each return above leaves no data file
    // behind and the directory still counts as New.
    if (Status committed = group.commit(); !committed.ok()) return committed.withContext("cannot make ");
    r.report.push_back(
        fmt::format("made a new board: {} user slots, {} rooms (Lobby, Mail, Aide), "
                    "message base of {} sectors, mail base of {}, call log of {} records",
                    b.cfg.logSlots, b.cfg.roomSlots, s.messageRingSectors, s.mailRingSectors, b.cfg.callLogSize));
    return {};
}

// Takes sizes, users, rooms and nodes from the data files and everything else from the settings.
// The user log, the room file, both message bases and the node file are not rewritten; the event
// and door files are.
Status rebuildTableFile(const BoardSettings& s, MakeResult& r) {
    Board b;
    // boardState needs just one of these to call the table file lost, but a rebuild needs them
    // all: a board with its room file gone is refused here, not filled up with an empty one.
    for (const char* name : kDataFiles) {
        if (!fileExists(resolveName(name)))
            return Status::error(fmt::format("{} is missing: the board cannot be rebuilt; nothing was written", name));
    }
    b.cfg = s.cfg;
    if (Status counted = countRecords("vlmrlog.sys", 0, UserRecord::kSize, 13107, b.cfg.logSlots); !counted.ok())
        return counted;
    if (Status counted = countRecords("vlmrroom.sys", 0, RoomRecord::kSize, 128, b.cfg.roomSlots); !counted.ok())
        return counted;
    // Without a call log, callLogSize stays at the size from the settings, and the new log further
    // down is made in that size.
    if (fileExists(kCallLogFile)) {
        Status counted = countRecords(kCallLogFile, kCallLogHeaderSize, CallLogRecord::kSize, 65535, b.cfg.callLogSize);
        if (!counted.ok()) return counted;
    }
    // Cleared so that no number from the settings is left in it when the rooms are read;
    // applySettings keeps what it holds after rebuildRoomTab.
    b.cfg.lastRoomId = 0;
    // Both files are opened for reading only, for the two rebuild calls that follow, and closed
    // before the group is written.
    b.logFile = openFile(resolveName("vlmrlog.sys"), "rb", Share::None);
    b.roomFile = openFile(resolveName("vlmrroom.sys"), "rb", Share::None);
    if (Status rebuilt = rebuildLogTab(b); !rebuilt.ok())
        return Status::error(rebuilt.message() + "; nothing was written");
    if (Status rebuilt = rebuildRoomTab(b); !rebuilt.ok())
        return Status::error(rebuilt.message() + "; nothing was written");
    b.logFile.close();
    b.roomFile.close();
    if (Status read = readNodeTable(b); !read.ok()) return read;
    FileGroup group;
    if (!fileExists(kCallLogFile) && (b.cfg.flags & CFG_CALLLOG)) {
        group.add(kCallLogFile, emptyCallLog(b.cfg.callLogSize));
        r.report.push_back("made a new call log: the old one was missing");
    }
    applySettings(b, s);
    // Still a fair comparison after applySettings, which kept the counts of the files in b.
    if (b.cfg.logSlots != s.cfg.logSlots || b.cfg.roomSlots != s.cfg.roomSlots)
        r.report.push_back(
            fmt::format("note: the data files hold {} user slots and {} rooms; {} says {} and {}. "
                        "The files win.",
                        b.cfg.logSlots, b.cfg.roomSlots, kSettingsFile, s.cfg.logSlots, s.cfg.roomSlots));
    group.add(kEventFile, eventFileBytes(s));
    group.add(resolveName(kDoorFile), doorFileBytes(s));
    group.add(kTableFile, encodeTables(b));
    group.add(kUserIndexFile, encodeUserIndex(b));
    if (Status committed = group.commit(); !committed.ok()) return committed.withContext("cannot make ");
    r.report.push_back(
        fmt::format("rebuilt the table file from the data files: {} user slots, {} rooms "
                    "(last room id {}), {} nodes",
                    b.cfg.logSlots, b.cfg.roomSlots, b.cfg.lastRoomId, b.netBlock.nodeCount));
    return {};
}

// Loads the tables, checks them against the data files, and only then lays the settings over them.
// The user log, room file and message bases are checked but not rewritten.
Status updateSettings(const BoardSettings& s, MakeResult& r) {
    Board b;
    b.cfg.loadQuietly = 1;
    if (Status loaded = loadTables(b, false); !loaded.ok()) {
        // The hint is added only when the message starts with the table file's name, that is, when
        // moving that file away could help: the next run would then find it lost and rebuild it.
        return Status::error(fmt::format("{}; nothing was written{}", loaded.message(),
                                         loaded.message().starts_with(kTableFile)
                                             ? " (move the table file away to rebuild it from the data files)"
                                             : ""));
    }
    Status sound = tryOpenDataFiles(b);
    if (sound.ok()) sound = checkBoardFiles(b);
    // Closed whether the check passed or not, before anything is returned or written.
    closeDataFiles(b);
    if (!sound.ok()) return Status::error(sound.message() + "; nothing was written");
    if (s.cfg.logSlots != b.cfg.logSlots || s.cfg.roomSlots != b.cfg.roomSlots ||
        s.cfg.callLogSize != b.cfg.callLogSize)
        r.report.push_back(
            fmt::format("note: the board keeps its sizes ({} user slots, {} rooms, call log of "
                        "{}); sizes in {} only shape a new board",
                        b.cfg.logSlots, b.cfg.roomSlots, b.cfg.callLogSize, kSettingsFile));
    applySettings(b, s);
    // A table file written while the network was off holds no node table: with the network on again
    // it is taken from the node file, so that no node's slot looks free.
    if ((b.netBlock.netFlags & NET_ON) && b.nettab.size() != b.netBlock.nodeCount) {
        // Also sets nodeCount to the number of records in the file, so the table and its count
        // agree when they are encoded.
        if (Status read = readNodeTable(b); !read.ok()) return read;
    }
    FileGroup group;
    group.add(kEventFile, eventFileBytes(s));
    group.add(resolveName(kDoorFile), doorFileBytes(s));
    group.add(kTableFile, encodeTables(b));
    group.add(kUserIndexFile, encodeUserIndex(b));
    if (Status committed = group.commit(); !committed.ok()) return committed.withContext("cannot make ");
    r.report.push_back("put the settings of vlmrcnfg.sys into the board");
    return {};
}

// Spaces are normalized here as well as in makeSysopAccount, so main can pass the name just as it
// was typed and get the same verdict.
Status checkSysopName(const std::string& typed) {
    if (std::string why = nameProblem(normalizeSpaces(typed)); !why.empty())
        return Status::error("the sysop's account was not made: " + why);
    return {};
}

Status makeSysopAccount(const MakeOptions& options, MakeResult& r) {
    std::string name = normalizeSpaces(*options.sysopName);
    if (Status refused = checkSysopName(name); !refused.ok()) return refused;
    Board b;
    b.cfg.loadQuietly = 1;
    if (Status loaded = loadTables(b, false); !loaded.ok())
        return Status::error(loaded.message() + "; the sysop's account was not made");
    // The account goes into a private copy of the user log, which then replaces the log together with
    // the table file, the name index and the settings file, as one group.
    std::string copy;
    if (Status copied = makeTemporaryCopy(resolveName(kUserLogFile), copy); !copied.ok()) return copied;
    // Declared right after the copy is made, so that its destructor deletes the copy on each
    // return below, failed or not.
    struct RemoveCopy {
        std::string path;
        ~RemoveCopy() { std::remove(path.c_str()); }
    } removeCopy{copy};
    Status sound = tryOpenDataFiles(b);
    if (sound.ok()) {
        // Replaces the real log that tryOpenDataFiles opened. From here lookups and writes go to
        // the copy, and the board's own log stays untouched until the commit.
        b.logFile = openFile(copy, "r+b", Share::None);
        sound = checkBoardFiles(b);
    }
    if (!sound.ok()) return Status::error(sound.message() + "; the sysop's account was not made");
    UserRecord rec;
    std::string found = name;
    if (findUser(b, true, found, rec).slot) {
        r.report.push_back(fmt::format("an account named {} exists already; it was left as it is", found));
        // Still a success, so running the tool twice with the same name is fine. Neither the
        // password nor the flags of that account change.
        return {};
    }
    std::string password;
    bool madeUp = false;
    if (options.sysopPassword) {
        password = *options.sysopPassword;
    } else if (options.interactive) {
        // Three tries; one is used up by a password that breaks the rule or by two entries that
        // differ. A plain Enter leaves at once. In both cases the password is still empty
        // afterwards, and one is made up below.
        for (int attempt = 1; attempt <= 3 && password.empty(); ++attempt) {
            std::string typed = askHidden(fmt::format("Password for {} (Enter makes one up): ", name));
            if (typed.empty()) break;
            if (!passwordOk(typed)) {
                std::cout << "A password has 6 to " << kPasswordFieldChars
                          << " characters, a letter and a digit among them.\n";
                continue;
            }
            if (askHidden("The same once more: ") != typed) {
                std::cout << "The two passwords differ.\n";
                continue;
            }
            password = typed;
        }
        // Empty because the input ended, not because the person pressed Enter: nobody may be there
        // to read a made-up password, so no account is made.
        if (password.empty() && !std::cin.good())
            return Status::error("no password given: the sysop's account was not made");
    }
    if (password.empty()) {
        password = generatePassword();
        madeUp = true;
    }
    // Typed and made-up passwords have passed this already; it is here for one given in the
    // options, which is not asked for again.
    if (!passwordOk(password))
        return Status::error(
            fmt::format("the sysop's account was not made: a password has 6 to {} characters, "
                        "a letter and a digit among them",
                        kPasswordFieldChars));
    // The name is free (looked up above): no account is made only when every account is kept.
    std::optional<int> made = makeUser(b, rec, name, password);
    if (!made) return Status::error("the sysop's account was not made: No room?");
    int slot = *made;
    // makeUser has filled the record and written a plain account; the rights are added on top, and
    // the record is written a second time.
    rec.userFlags |= USER_SYSOP | USER_AIDE | USER_PERM;
    rec.timeLimit = kNoTimeLimit;  // the callers' daily limit is not the sysop's
    writeUser(b, rec, slot);
    // The in-memory log table holds flags of its own, and encodeTables writes the table file from
    // it, so it must follow the record.
    updateLogTabFlags(b, rec);
    b.cfg.sysopName = name;  // mail to "Sysop" and the login by that word reach this account
    // Has to come before the copy is read back: closing the file writes out what is still
    // buffered, and without it the new account could be missing from logBytes.
    closeDataFiles(b);

    std::string logBytes, settings;
    // The user log can outgrow the usual limit, so it gets 16 times as much: 64 MiB shifted left
    // by 4 is 1 GiB.
    if (Status read = readTextFile(copy, kMaxReadFile << 4, logBytes); !read.ok()) return read;
    if (Status read = readTextFile(kSettingsFile, kMaxReadFile, settings); !read.ok()) return read;
    FileGroup group;
    group.add(resolveName(kUserLogFile), bytesOf(logBytes));
    group.add(kTableFile, encodeTables(b));
    group.add(kUserIndexFile, encodeUserIndex(b));
    // Goes with the table file in one group because the next updateSettings takes sysopName from
    // the settings; with the old name there, it would undo the one set above.
    group.add(kSettingsFile, bytesOf(withSysopName(settings, name)));
    // Shown before the account is there: a kill after this line leaves either no account (a new run
    // shows another password) or this one, whose password was seen.
    if (madeUp) {
        std::cout << fmt::format("the sysop's account {}: its password is {}  (shown only this once: note it down)\n",
                                 name, password)
                  << std::flush;
    }
    if (Status committed = group.commit(); !committed.ok()) return committed.withContext("cannot make ");
    r.report.push_back(fmt::format("made the sysop's account {}; sysopName in {} now says so", name, kSettingsFile));
    return {};
}

namespace {

// With the network on, the network program's settings must load as it reads them; a board without
// them yet is fine (the network program then refuses to run and says why).
Status checkNetLinks(const BoardSettings& s) {
    if (!(s.netBlock.netFlags & NET_ON) || !fileExists(kNetLinksFile)) return {};
    NetLinks links;
    if (Status loaded = loadNetLinks(".", links); !loaded.ok())
        return Status::error(loaded.message() + "\nnothing was written");
    return {};
}

}  // namespace

MakeResult makeOrUpdateBoard(const MakeOptions& options) {
    MakeResult r;
    // What a run, a start or a tool cut short left part-way is completed or undone first.
    r.status = finishFileGroup();
    if (!r.status.ok()) return r;
    recoverHeldTables();
    // Needed before generatePassword draws random numbers. A result of 1 only means that the
    // library was started already, so just a negative one is an error.
    if (sodium_init() < 0) {
        r.status = Status::error("the password library would not start");
        return r;
    }
    BoardSettings s;
    r.status = readSettings(options, r, s);
    if (!r.status.ok()) return r;
    // Checked before the switch, so bad network settings stop the run while the board's data files
    // are still as they were.
    r.status = checkNetLinks(s);
    if (!r.status.ok()) return r;
    switch (boardState()) {
        case BoardState::New: r.status = createBoard(s, options, r); break;
        case BoardState::TableFileLost: r.status = rebuildTableFile(s, r); break;
        case BoardState::Complete: r.status = updateSettings(s, r); break;
    }
    // If this fails, the board made or updated above stays, and a new run with the same name tries
    // the account again.
    if (r.status.ok() && options.sysopName) r.status = makeSysopAccount(options, r);
    if (r.status.ok()) makeSshHostKey(r);
    return r;
}

void makeSshHostKey(MakeResult& r) {
    bool made = false;
    std::string fingerprint;
    Status s = makeHostKey(kHostKeyFile, made, fingerprint);
    if (!s.ok()) {
        // Only an SSH line needs the key: the board is made, and that line will not come up.
        r.report.push_back(s.message() + "; an SSH line will not come up");
        return;
    }
    if (made) r.report.push_back(fmt::format("made the SSH host key {} ({})", kHostKeyFile, fingerprint));
}

}  // namespace vlmr
