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
#include "formats/noderecord.h"
#include "formats/roomrecord.h"
#include "msgs/msgring.h"
#include "rooms/roomfile.h"
#include "users/userlog.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFile = "vlmrcnfg.sys";
// The data files a board cannot run without; any of them present means a board is here.
constexpr const char* kDataFiles[] = {"vlmrlog.sys", "vlmrroom.sys", "vlmrmsg.sys", "vlmrmail.sys", "vlmrnet.sys"};

std::string readWholeFile(const std::string& name) {
    File f = openFile(name, "rb", Share::None);
    std::string text;
    if (!f) return text;
    std::array<uint8_t, 4096> buf{};
    while (size_t n = f.read(buf)) text.append(reinterpret_cast<const char*>(buf.data()), n);
    return text;
}

Status writeWholeFile(const std::string& name, std::span<const uint8_t> data) {
    return writeFileAtomically(name, data).withContext("cannot write ");
}

// Copies the skeleton's files that are not in the board directory yet: a sysop's own texts stay.
Status copySkeleton(const std::string& skelDir, MakeResult& r) {
    std::error_code ec;
    if (!fs::is_directory(skelDir, ec)) {
        return Status::error(fmt::format("no skeleton directory {}", skelDir));
    }
    int copied = 0;
    for (auto it = fs::recursive_directory_iterator(skelDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::path rel = fs::relative(it->path(), skelDir, ec);
        if (it->is_directory()) {
            fs::create_directories(rel, ec);
        } else if (!fs::exists(rel)) {
            fs::copy_file(it->path(), rel, ec);
            if (ec) break;
            ++copied;
        }
    }
    if (ec) return Status::error(fmt::format("copying the skeleton from {}: {}", skelDir, ec.message()));
    r.report.push_back(fmt::format("copied {} skeleton files (texts, help, blurbs)", copied));
    return {};
}

// The configuration records of the settings, with what the data files say where they say it.
void applySettings(Board& b, const BoardSettings& s) {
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
    b.netBlock.nodeCount = nodeCount;
    b.eventtab = s.events;
    b.cfg.eventCount = static_cast<uint8_t>(s.events.size());
    b.dszPath.value = s.dszPath;
    b.redirPath.value = s.redirPath;
    b.doorwayPath.value = s.doorwayPath;
}

Status writeEventFile(const BoardSettings& s) {
    std::vector<uint8_t> bytes;
    for (const EventDetail& d : s.eventDetails) {
        std::vector<uint8_t> rec = d.encode();
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    return writeWholeFile("vlmrevnt.sys", bytes);
}

// The node table from the node file; a file that is not a whole number of records is reported.
Status readNodeTable(Board& b) {
    std::string bytes = readWholeFile("vlmrnet.sys");
    if (bytes.size() % NodeRecord::kSize != 0) {
        return Status::error(
            fmt::format("vlmrnet.sys is {} bytes, not a whole number of {}-byte node records: "
                        "it is damaged; nothing was written",
                        bytes.size(), NodeRecord::kSize));
    }
    size_t count = bytes.size() / NodeRecord::kSize;
    if (count > 205) {
        return Status::error(fmt::format("vlmrnet.sys holds {} node records, more than the 205 a board can keep", count));
    }
    b.nettab.clear();
    for (size_t i = 0; i < count; ++i) {
        auto rec = std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + i * NodeRecord::kSize, NodeRecord::kSize);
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
    if (ec || size < header || (size - header) % recordSize != 0 || size == header) {
        return Status::error(
            fmt::format("{} is {} bytes, not {}a whole number of {}-byte records: it is damaged "
                        "or cut short; nothing was written",
                        name, ec ? 0 : size, header ? fmt::format("a {}-byte header and ", header) : "", recordSize));
    }
    uintmax_t n = (size - header) / recordSize;
    if (n > limit) {
        return Status::error(
            fmt::format("{} holds {} records, more than the {} a board can keep; nothing was written", name, n, limit));
    }
    count = static_cast<uint16_t>(n);
    return {};
}

Status createCallLogFile(uint16_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(callLogFileSize(size)), 0);
    return writeWholeFile(kCallLogFile, bytes);
}

std::string generatePassword() {
    // 12 characters from an alphabet without look-alikes: about 70 bits.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    for (int i = 0; i < 12; ++i) out.push_back(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return out;
}

std::string askHidden(const std::string& prompt) {
    std::cout << prompt << std::flush;
    termios old{};
    bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string answer;
    std::getline(std::cin, answer);
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cout << "\n";
    return answer;
}

}  // namespace

BoardState boardState() {
    if (fileExists(kTableFile)) return BoardState::Complete;
    for (const char* name : kDataFiles)
        if (fileExists(resolveName(name))) return BoardState::TableFileLost;
    return BoardState::New;
}

Status readSettings(const MakeOptions& options, MakeResult& r, BoardSettings& settings) {
    if (!fileExists(kSettingsFile)) {
        std::error_code ec;
        fs::copy_file(fs::path(options.skelDir) / kSettingsFile, kSettingsFile, ec);
        if (ec)
            return Status::error(
                fmt::format("no {} here and none in {}: {}", kSettingsFile, options.skelDir, ec.message()));
        r.report.push_back(fmt::format("wrote {} with every setting at its default", kSettingsFile));
    }
    Status parsed = parseSettings(readWholeFile(kSettingsFile), kSettingsFile, settings);
    if (!parsed.ok()) return Status::error(parsed.message() + "\nnothing was written");
    return {};
}

Status createBoard(const BoardSettings& s, const MakeOptions& options, MakeResult& r) {
    Board b;
    b.cfg = s.cfg;
    b.cfg.loadQuietly = 0;
    b.modcfg = s.modcfg;
    b.netBlock = s.netBlock;
    b.netBlock.nodeCount = 0;
    b.eventtab = s.events;
    b.dszPath.value = s.dszPath;
    b.redirPath.value = s.redirPath;
    b.doorwayPath.value = s.doorwayPath;

    if (Status copied = copySkeleton(options.skelDir, r); !copied.ok()) return copied;
    for (const char* dir : {b.cfg.helpDir.c_str(), b.cfg.blurbDir.c_str(), b.cfg.infoDir.c_str(),
                            b.cfg.dirFileDir.c_str(), b.netBlock.netSpoolDir.c_str()}) {
        std::error_code ec;
        if (*dir) fs::create_directories(dir, ec);
    }

    if (Status made = createUserLog(b); !made.ok()) return made;
    if (Status made = createRoomFile(b); !made.ok()) return made;
    for (auto [name, sectors] :
         {std::pair{"vlmrmsg.sys", s.messageRingSectors}, std::pair{"vlmrmail.sys", s.mailRingSectors}}) {
        if (Status made = createEmptyRing(name, static_cast<uint16_t>(sectors)); !made.ok())
            return made.withContext("cannot make ");
    }
    if (Status made = createCallLogFile(b.cfg.callLogSize); !made.ok()) return made;
    if (Status made = writeWholeFile("vlmrnet.sys", {}); !made.ok()) return made;
    if (Status made = writeEventFile(s); !made.ok()) return made;
    if (!fileExists("vlmrflor.sys")) {
        std::string floors = "00Main Floor\n";
        Status made =
            writeWholeFile("vlmrflor.sys", std::span(reinterpret_cast<const uint8_t*>(floors.data()), floors.size()));
        if (!made.ok()) return made;
    }

    if (Status written = writeTables(b, true); !written.ok()) return written.withContext("cannot make ");
    r.report.push_back(
        fmt::format("made a new board: {} user slots, {} rooms (Lobby, Mail, Aide), "
                    "message base of {} sectors, mail base of {}, call log of {} records",
                    b.cfg.logSlots, b.cfg.roomSlots, s.messageRingSectors, s.mailRingSectors, b.cfg.callLogSize));
    return {};
}

Status rebuildTableFile(const BoardSettings& s, MakeResult& r) {
    Board b;
    for (const char* name : kDataFiles) {
        if (!fileExists(resolveName(name)))
            return Status::error(fmt::format("{} is missing: the board cannot be rebuilt; nothing was written", name));
    }
    b.cfg = s.cfg;
    if (Status counted = countRecords("vlmrlog.sys", 0, UserRecord::kSize, 13107, b.cfg.logSlots); !counted.ok())
        return counted;
    if (Status counted = countRecords("vlmrroom.sys", 0, RoomRecord::kSize, 128, b.cfg.roomSlots); !counted.ok())
        return counted;
    if (fileExists(kCallLogFile)) {
        Status counted =
            countRecords(kCallLogFile, kCallLogHeaderSize, CallLogRecord::kSize, 65535, b.cfg.callLogSize);
        if (!counted.ok()) return counted;
    }
    b.cfg.lastRoomId = 0;
    b.logFile = openFile(resolveName("vlmrlog.sys"), "rb", Share::None);
    b.roomFile = openFile(resolveName("vlmrroom.sys"), "rb", Share::None);
    if (Status rebuilt = rebuildLogTab(b); !rebuilt.ok()) return Status::error(rebuilt.message() + "; nothing was written");
    if (Status rebuilt = rebuildRoomTab(b); !rebuilt.ok())
        return Status::error(rebuilt.message() + "; nothing was written");
    b.logFile.close();
    b.roomFile.close();
    if (Status read = readNodeTable(b); !read.ok()) return read;
    if (!fileExists(kCallLogFile) && (b.cfg.flags & CFG_CALLLOG)) {
        if (Status made = createCallLogFile(b.cfg.callLogSize); !made.ok()) return made;
        r.report.push_back("made a new call log: the old one was missing");
    }
    applySettings(b, s);
    if (b.cfg.logSlots != s.cfg.logSlots || b.cfg.roomSlots != s.cfg.roomSlots)
        r.report.push_back(
            fmt::format("note: the data files hold {} user slots and {} rooms; {} says {} and {}. "
                        "The files win.",
                        b.cfg.logSlots, b.cfg.roomSlots, kSettingsFile, s.cfg.logSlots, s.cfg.roomSlots));
    if (Status written = writeEventFile(s); !written.ok()) return written;
    if (Status written = writeTables(b, true); !written.ok()) return written.withContext("cannot make ");
    r.report.push_back(
        fmt::format("rebuilt the table file from the data files: {} user slots, {} rooms "
                    "(last room id {}), {} nodes",
                    b.cfg.logSlots, b.cfg.roomSlots, b.cfg.lastRoomId, b.netBlock.nodeCount));
    return {};
}

Status updateSettings(const BoardSettings& s, MakeResult& r) {
    Board b;
    b.cfg.loadQuietly = 1;
    if (!loadTables(b, false).ok()) {
        return Status::error(
            fmt::format("the table file {} does not load; move it away to rebuild it from the "
                        "data files",
                        kTableFile));
    }
    if (s.cfg.logSlots != b.cfg.logSlots || s.cfg.roomSlots != b.cfg.roomSlots ||
        s.cfg.callLogSize != b.cfg.callLogSize)
        r.report.push_back(
            fmt::format("note: the board keeps its sizes ({} user slots, {} rooms, call log of "
                        "{}); sizes in {} only shape a new board",
                        b.cfg.logSlots, b.cfg.roomSlots, b.cfg.callLogSize, kSettingsFile));
    applySettings(b, s);
    if (Status written = writeEventFile(s); !written.ok()) return written;
    if (Status written = writeTables(b, true); !written.ok()) return written.withContext("cannot make ");
    r.report.push_back("put the settings of vlmrcnfg.sys into the board");
    return {};
}

Status makeSysopAccount(const MakeOptions& options, MakeResult& r) {
    Board b;
    b.cfg.loadQuietly = 1;
    if (!loadTables(b, false).ok()) return Status::error("the table file does not load: the sysop's account was not made");
    openDataFiles(b);
    std::string name = *options.sysopName;
    UserRecord rec;
    std::string found = name;
    if (findUser(b, true, found, rec) >= 0) {
        r.report.push_back(fmt::format("an account named {} exists already; it was left as it is", name));
        return {};
    }
    std::string password;
    bool madeUp = false;
    if (options.sysopPassword) {
        password = *options.sysopPassword;
    } else if (options.interactive) {
        password = askHidden(fmt::format("Password for {} (Enter makes one up): ", name));
        if (!password.empty() && askHidden("The same once more: ") != password)
            return Status::error("the two passwords differ: the sysop's account was not made");
    }
    if (password.empty()) {
        password = generatePassword();
        madeUp = true;
    }
    if (password.size() > kPasswordFieldChars)
        return Status::error(fmt::format("a password has at most {} characters", kPasswordFieldChars));
    std::string why;
    int slot = makeUser(b, rec, name, password, &why);
    if (slot < 0)
        return Status::error(
            fmt::format("the sysop's account was not made: {}", why.empty() ? "the name is taken" : why));
    rec.userFlags |= USER_SYSOP | USER_AIDE | USER_PERM;
    writeUser(b, rec, slot);
    updateLogTabFlags(b, rec);
    closeDataFiles(b);
    if (Status written = writeTables(b, true); !written.ok()) return written.withContext("cannot make ");
    r.report.push_back(fmt::format("made the sysop's account {}", name));
    if (madeUp) r.report.push_back(fmt::format("its password is {}  (shown only this once: note it down)", password));
    return {};
}

MakeResult makeOrUpdateBoard(const MakeOptions& options) {
    MakeResult r;
    if (sodium_init() < 0) {
        r.status = Status::error("the password library would not start");
        return r;
    }
    BoardSettings s;
    r.status = readSettings(options, r, s);
    if (!r.status.ok()) return r;
    switch (boardState()) {
        case BoardState::New: r.status = createBoard(s, options, r); break;
        case BoardState::TableFileLost: r.status = rebuildTableFile(s, r); break;
        case BoardState::Complete: r.status = updateSettings(s, r); break;
    }
    if (r.status.ok() && options.sysopName) r.status = makeSysopAccount(options, r);
    return r;
}
