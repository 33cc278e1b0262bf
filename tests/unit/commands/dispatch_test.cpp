// The command tables and the dispatcher: every key path reaches the handler group that owns its code,
// every code the tables can return is taken by some group, a code nobody takes is crash 0, and each
// code of the tables, dispatched on a real board, does what its own command does.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/program.h"
#include "commands/commandtables.h"
#include "commands/dispatch.h"
#include "commands/handlers.h"
#include "core/board.h"
#include "core/exit.h"
#include "posting/commit.h"
#include "rooms/floors.h"
#include "rooms/roomfile.h"
#include "rooms/roomnav.h"
#include "term/carrier.h"
#include "tests/support/messageboard.h"

namespace vlmr {

namespace {

// Follows `keys` through the tables as typed (the key compared with bit 7 removed, as the menu does
// for sysop rows); returns the final row, or null.
const KeyRow* follow(const std::string& keys) {
    const KeyRow* table = mainCommands();
    const KeyRow* row = nullptr;
    for (char k : keys) {
        row = nullptr;
        for (const KeyRow* r = table; r->key != 0; ++r) {
            if ((r->key & 0x7F) == static_cast<uint8_t>(k)) {
                row = r;
                break;
            }
        }
        if (!row) return nullptr;
        if (row->subMenu) table = row->subMenu;
    }
    return row;
}

struct PathCase {
    std::string keys;
    int code;
    CommandGroup group;
};

TEST(CommandTables, KeyPathsReachTheirHandlers) {
    const std::vector<PathCase> cases = {
        {"c", 1, CommandGroup::Chat},
        {"g", 2, CommandGroup::Goto},
        {"m", 10, CommandGroup::Goto},
        {"h", 4, CommandGroup::Help},
        {".h", 5, CommandGroup::Help},
        {" h", 5, CommandGroup::Help},  // the blank is the same extended table
        {"l", 8, CommandGroup::Login},
        {".l", 9, CommandGroup::Login},
        {"s", 11, CommandGroup::Skip},
        {".s", 12, CommandGroup::Skip},
        {"t", 13, CommandGroup::Terminate},
        {".ts", 14, CommandGroup::Terminate},
        {".tq", 15, CommandGroup::Terminate},
        {"!z", 121, CommandGroup::Floor},  // Forget floor: a floor command, not an aide command
        {"!.g", 135, CommandGroup::Floor},
        {"!D", 137, CommandGroup::Floor},
        {".AK", 113, CommandGroup::Aide},
        {".ezf", 52, CommandGroup::Enter},
        {".eF", 54, CommandGroup::Enter},
        {".rymg", 204, CommandGroup::Read},
        {".rxmr", 193, CommandGroup::Read},
        {"d", 86, CommandGroup::Read},
        {".o", 22, CommandGroup::Door},
        {"u", 16, CommandGroup::Ungoto},
        {".z", 18, CommandGroup::Forget},
        {".m", 7, CommandGroup::RoomList},
    };
    for (const PathCase& c : cases) {
        const KeyRow* row = follow(c.keys);
        ASSERT_NE(row, nullptr) << c.keys;
        EXPECT_EQ(row->subMenu, nullptr) << c.keys;
        EXPECT_EQ(row->code, c.code) << c.keys;
        EXPECT_EQ(commandGroup(row->code), c.group) << c.keys;
    }
    EXPECT_EQ(follow("\x0c")->code, CMD_SYSOP_MENU);
    EXPECT_EQ(follow("d")->argSize, 13);
    EXPECT_EQ(follow(".g")->argSize, 20);
    EXPECT_EQ(follow(".rl")->argSize, 4);
}

TEST(CommandTables, EveryCodeReachesAHandler) {
    std::vector<std::string> orphans;
    std::function<void(const KeyRow*, const std::string&)> walk = [&](const KeyRow* t, const std::string& path) {
        for (const KeyRow* r = t; r->key != 0; ++r) {
            std::string here = path + static_cast<char>(r->key & 0x7F);
            if (r->subMenu) {
                walk(r->subMenu, here);
            } else if (r->code != CMD_SYSOP_MENU && commandGroup(r->code) == CommandGroup::None) {
                orphans.push_back(here);
            }
        }
    };
    walk(mainCommands(), "");
    EXPECT_TRUE(orphans.empty()) << orphans.front();
}

TEST(Dispatch, CodeThatNoHandlerTakesIsCrashZero) {
    for (int code : {0, 20, 21, 23, 39, 119, 120, 122, 129, 150, 189, 210, 255}) {
        Board b;
        EXPECT_EQ(commandGroup(code), CommandGroup::None) << code;
        try {
            dispatch(b, code);
            ADD_FAILURE() << code << " was dispatched";
        } catch (const CrashRequest& e) { EXPECT_EQ(e.code, 0) << code; }
    }
}

TEST(Dispatch, GroupBoundaries) {
    const std::vector<std::pair<int, CommandGroup>> cases = {
        {40, CommandGroup::Enter},  {79, CommandGroup::Enter}, {80, CommandGroup::Read},   {109, CommandGroup::Read},
        {110, CommandGroup::Aide},  {118, CommandGroup::Aide}, {121, CommandGroup::Floor}, {130, CommandGroup::Floor},
        {149, CommandGroup::Floor}, {190, CommandGroup::Read}, {209, CommandGroup::Read},  {19, CommandGroup::RoomList},
        {17, CommandGroup::Forget}, {3, CommandGroup::Goto},
    };
    for (const auto& [code, group] : cases) EXPECT_EQ(commandGroup(code), group) << code;
}

// --- every code of the tables reaches its own handler, seen by what the handler does

// A sysop and aide in a directory room that holds five messages she has read and one by Bob she has
// not, with a text file, a file for the protocols and a description list: enough for every handler
// to show something of its own.
class DispatchBoard : public ::testing::Test, protected MessageBoard {
protected:
    static constexpr int kFiles = 3;
    static constexpr const char* kDataFiles[] = {"vlmrmsg.sys", "vlmrmail.sys", "vlmrroom.sys",
                                                 "vlmrlog.sys", "vlmrflor.sys", "calllog.sys"};
    int ann = -1, bob = -1;
    uint32_t highest = 0;  // the newest message number once the room is made
    UserRecord annRead;
    std::map<std::string, std::vector<uint8_t>> saved;
    std::vector<RoomTabEntry> savedRooms;
    std::vector<LogTabEntry> savedLog;
    std::vector<std::string> savedNames;
    std::pair<std::array<uint8_t, kBaseHeaderSize>, std::array<uint8_t, kBaseHeaderSize>> savedHeaders;

    void SetUp() override {
        ann = addUser("Ann", USER_SYSOP | USER_AIDE);
        bob = addUser("Bob");
        addRoom(kFiles, "Files", ROOM_DIRECTORY | ROOM_DOWNLOAD | ROOM_UPLOAD | ROOM_VISIBLEDIR);
        RoomRecord r = room(kFiles);
        r.dirPath = "files";
        writeRoom(b, kFiles, r);
        loadRoom(b, kFiles);
        logIn(ann);
        for (const char* text : {"Alpha one", "Alpha two", "Alpha three", "Alpha four", "Alpha five"}) post(text);
        annRead = b.call.curUser;     // her own messages count as read
        annRead.roomAge[kFiles] = 0;  // she has been in the room
        logIn(bob);
        post("Beta six");
        writeUser(b, annRead, ann);
        loadFloors(b);
        for (const char* name : kDataFiles) saved[name] = readBytes(name);
        savedRooms = b.roomtab;
        savedLog = b.logtab;
        savedNames = b.usernames;
        savedHeaders = {b.msgBaseHeader, b.mailBaseHeader};
        highest = baseHeader(b, MsgBase::Msg).highestMsgNo;
    }

    // Each command starts from the same board: the data files and tables as SetUp left them, the
    // room's files, Ann logged in there, non-expert, with the prompt after each message.
    void startOver() {
        b.call = Call{};  // as after every call
        b.call.curUser.screenWidth = 80;
        closeDataFiles(b);
        for (const auto& [name, bytes] : saved) writeBytes(name, bytes);
        openDataFiles(b);
        b.roomtab = savedRooms;
        b.logtab = savedLog;
        b.usernames = savedNames;
        std::tie(b.msgBaseHeader, b.mailBaseHeader) = savedHeaders;
        loadFloors(b);
        std::filesystem::remove_all("files");
        std::filesystem::create_directory("files");
        writeBytes("files/a.txt", bytesOf("Plain line one\nline two\n"));
        writeBytes("files/big.bin", std::vector<uint8_t>(20000, 'x'));
        writeBytes("files/dir.dir", bytesOf("a.txt A greeting in two lines\n"));
        logIn(ann);
        b.call.curUser.userFlags |= USER_PROMPTEACH;
        b.call.curUser.userFlags &= static_cast<uint16_t>(~USER_EXPERT);
        b.call.lineRate10 = 240;
        loadRoom(b, kFiles);
    }

    void post(const std::string& text) {
        b.call.curMsg = MessageRecord{};
        b.call.curMsg.author = b.call.curUser.userName;
        b.call.curMsg.msgText = text;
        MailAddressee nobody;
        ASSERT_TRUE(storeMessage(b, nobody));
    }

    static std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
};

// What a command does when typed: the keys at the room prompt, its argument, the caller's answers (a
// prompt, then the keys typed when it has come; no keys: only waited for), what the handler shows
// after them (empty: the handler returns by itself), text that must not come before that, and what
// the board holds after.
struct Answer {
    std::string prompt;
    std::string keys;
    bool repeated = false;  // a protocol receiver's request: sent again each 50 ms, 20 times at most, until
                            // what follows comes
};

struct Route {
    std::string keys;
    std::string shows;
    std::string argument;
    std::vector<Answer> answers;
    std::string notBeforeIt;
    std::function<void(Board&)> prepare;
    std::vector<std::function<void(Board&)>> checks;

    Route& arg(std::string a) { return argument = std::move(a), *this; }
    Route& answer(std::string prompt, std::string typed) { return answers.push_back({prompt, typed}), *this; }
    Route& request(std::string prompt, std::string typed) { return answers.push_back({prompt, typed, true}), *this; }
    Route& after(std::string text) { return answer(std::move(text), ""); }
    Route& notBefore(std::string text) { return notBeforeIt = std::move(text), *this; }
    Route& before(std::function<void(Board&)> f) { return prepare = std::move(f), *this; }
    Route& then(std::function<void(Board&)> f) { return checks.push_back(std::move(f)), *this; }
    Route& room(int slot) {
        return then([slot](Board& x) { EXPECT_EQ(x.call.curRoomNo, slot); });
    }
};

Route route(std::string keys, std::string shows) {
    Route r;
    r.keys = std::move(keys);
    r.shows = std::move(shows);
    return r;
}

struct RouteRun {
    std::string out;
    size_t answered = 0;    // answers whose prompt came
    bool returned = false;  // the handler ended by itself, not by the hang-up or a key wait's time-out
};

// Runs `code` with the caller answering as `route` says; the caller hangs up once the handler has
// shown what the route looks for.
RouteRun runRoute(Board& b, int code, const Route& route) {
    PairLine line;
    b.line = &line;
    b.call.online = true;
    b.call.menuArg = route.argument;
    RouteRun run;
    std::atomic<bool> done = false;
    std::thread caller([&] {
        size_t from = 0;
        bool hungUp = false;
        int repeats = 0;
        auto sentAt = std::chrono::steady_clock::now();
        // Types the answer of each prompt that has come (with `type` false only counts them).
        auto answer = [&](bool type) {
            while (run.answered < route.answers.size()) {
                const Answer& a = route.answers[run.answered];
                size_t at = run.out.find(a.prompt, from);
                if (at == std::string::npos) break;
                from = at + a.prompt.size();
                if (type) line.send(a.keys);
                sentAt = std::chrono::steady_clock::now();
                repeats = 0;
                ++run.answered;
            }
        };
        while (!done) {
            run.out += line.received();
            answer(true);
            const bool allAnswered = run.answered == route.answers.size();
            const std::string& awaited = allAnswered ? route.shows : route.answers[run.answered].prompt;
            if (allAnswered && !hungUp && !route.shows.empty() &&
                run.out.find(route.shows, from) != std::string::npos) {
                ::shutdown(line.callerFd(), SHUT_WR);  // the caller goes: the board sees the carrier drop
                hungUp = true;
            }
            const Answer* last = run.answered ? &route.answers[run.answered - 1] : nullptr;
            if (!hungUp && last && last->repeated && repeats < 20 && run.out.find(awaited, from) == std::string::npos &&
                std::chrono::steady_clock::now() - sentAt > std::chrono::milliseconds(50)) {
                ++repeats;
                line.send(last->keys);
                sentAt = std::chrono::steady_clock::now();
            }
        }
        run.out += line.received();
        answer(false);  // what came as the handler ended
    });
    try {
        dispatch(b, code);
        run.returned = true;
    } catch (const CarrierLost&) {}
    done = true;
    caller.join();
    b.line = nullptr;
    return run;
}

// The key paths of the command tables and their codes (the sysop menu's control-L aside).
std::vector<std::pair<std::string, int>> commandRows() {
    std::vector<std::pair<std::string, int>> rows;
    std::function<void(const KeyRow*, const std::string&)> walk = [&](const KeyRow* t, const std::string& path) {
        for (const KeyRow* r = t; r->key != 0; ++r) {
            std::string here = path + static_cast<char>(r->key & 0x7F);
            if (r->subMenu) {
                if (r->key != ' ') walk(r->subMenu, here);  // the blank opens the same table as '.'
            } else if (r->code != CMD_SYSOP_MENU) {
                rows.emplace_back(here, r->code);
            }
        }
    };
    walk(mainCommands(), "");
    return rows;
}

Route upload(std::string keys, std::string shows, bool asksHangUp = true) {
    Route r = route(std::move(keys), std::move(shows)).arg("up.txt");
    if (asksHangUp) r.answer("(Y/N): ", "n");
    return r.answer("room for file", "\r").answer("description", "x\r");
}

// Messages read into an Xmodem or Ymodem send: what the first data block shows (an expert's, without
// the reading hint, has room for two messages).
Route messageSend(std::string keys, std::string shows) {
    Route r = route(keys, std::move(shows)).answer("transfer? (Y/N): ", "y").request("", "C");
    r.before([](Board& x) { x.call.curUser.userFlags |= USER_EXPERT; });
    const std::string ackAndAsk = std::string(1, '\x06') + "C";  // the header block acknowledged
    if (keys.starts_with(".rym")) r.answer("messages.txt", ackAndAsk);
    return r;
}

TEST_F(DispatchBoard, EveryCodeReachesItsOwnHandler) {
    b.modcfg.idleTimeout = 50;  // a handler that waits for a key the route does not type ends in 5 s
    installHooks(b);            // the calls up from the lower layers, as the program makes them
    b.modcfg.readyWait = ModCfgRecord::kNoReadyWait;
    const std::string kBlock1 = "\x01\x01\xfe", kBlock1K = std::string("\x02\x01\xfe", 3);
    auto loggedOut = [](Board& x) { x.call.loggedIn = false; };
    auto loggedOutNow = [](Board& x) { EXPECT_FALSE(x.call.loggedIn); };
    auto skipped = [](bool yes) {
        return [yes](Board& x) { EXPECT_EQ((x.roomtab[kFiles].flags & ROOM_SKIPPED) != 0, yes) << "Files skipped"; };
    };
    auto stored = [this](Board& x) { EXPECT_EQ(baseHeader(x, MsgBase::Msg).highestMsgNo, highest + 1) << "stored"; };
    const std::vector<Route> routes = {
        // floors
        route("!.g", "0 messages").arg("main floor").notBefore("Skipped").room(LOBBY),
        route("!.s", "Skipped rooms:").arg("main floor").room(LOBBY),
        route("!C", "").arg("second floor").then([](Board& x) { EXPECT_EQ(floorName(x, 1), "Second floor"); }),
        route("!D", "Delete all rooms? (Y/N/Quit): ").arg("Main Floor"),
        route("!R", "Enter new name").arg("Main Floor"),
        route("!g", "Goto Main Floor floor").notBefore("Skipped"),
        route("!s", "Skipped rooms:").after("Goto Main Floor floor"),
        route("!z", "Forget all rooms on this floor? (Y/N): "),
        // aides
        route(".AD", "").answer("Confirm? (Y/N): ", "y").then([](Board& x) {
            EXPECT_TRUE(x.roomtab[kFiles].flags & ROOM_INUSE);
        }),
        route(".AE", "a public room, floor: Main Floor"),
        route(".AI", "There is no message to insert here."),
        route(".AK", "").answer("Confirm? (Y/N): ", "y").then([](Board& x) {
            EXPECT_FALSE(x.roomtab[kFiles].flags & ROOM_INUSE) << "killed";
        }),
        route(".AL", "Only room aides may lure"),
        route(".AM", "There is no list of uploads to move"),
        route(".AS", "Current date/time is: ").answer("Set? (Y/N): ", "n"),
        route(".AU", "Enter who"),
        // enter
        upload(".eaf", "Ready for Ascii upload", false),
        upload(".exf", "Ready for Xmodem upload"),
        upload(".eyf", "Ready for Ymodem upload"),
        upload(".ezf", "Ready for Zmodem upload"),
        route(".ezb", "Ready for Zmodem batch upload").answer("(Y/N): ", "n"),
        route(".eam", "").answer("Ready for upload? (Y/N): ", "y\rSent text\x1a").then(stored),
        route(".eao", "").answer("Ready for upload? (Y/N): ", "ySent text\x1a").then(stored),
        // The protocols ask for the data after three quiet seconds; the local ones are the same entries
        // of one table with the network flag off, which a room off the network does not show.
        route(".exm", "C").answer("Ready for upload? (Y/N): ", "y"),
        route(".eym", "C").answer("Ready for upload? (Y/N): ", "y"),
        route(".exo", "Ready for upload? (Y/N): "),
        route(".eyo", "Ready for upload? (Y/N): "),
        route(".ean", "").notBefore("Ready"),  // offered in the menu, does nothing
        route(".exn", "").notBefore("Ready"),
        route(".eyn", "").notBefore("Ready"),
        route(".eb", "Entry cmd: ").answer("Enter message (end with ESC key)", "Block text\x1b"),
        route("e", "Entry cmd: ").answer("Enter message (end with blank line)", "Typed text\r\r"),
        route(".eo", "Entry cmd: ").answer("Enter message (end with blank line)", "Typed text\r\r"),
        route(".ec", "Configure: "),
        route(".eg", "fill in your registration again"),
        route(".eh", "There is no held message."),
        route(".eF", "Filespec:"),
        route(".el", "Login names cannot be changed"),
        route(".en", "The network is off."),
        route(".ep", "New password"),
        route(".er", "Name for new room"),
        // read
        route("f", "Alpha one"),
        route("n", "").after("Beta six").answer("Msg: ", "\r").notBefore("Alpha"),
        route("o", "Alpha five").notBefore("Beta"),
        route("r", "Alpha five").after("Beta six").answer("Msg: ", "\r"),
        route(".rl", "Alpha two").arg("1").notBefore("Alpha one"),  // the last five at least
        route(".rg", "Beta six").after("reading new Global"),
        messageSend(".rxmf", "Alpha one").notBefore("messages.txt"),
        messageSend(".rxmn", "Beta six").notBefore("Alpha"),
        messageSend(".rxmo", "Alpha five").notBefore("Alpha four"),
        messageSend(".rxmr", "Alpha five").after("Beta six"),
        messageSend(".rxmg", "reading new Global"),
        messageSend(".rymf", "Alpha one"),
        messageSend(".rymn", "Beta six").notBefore("Alpha"),
        messageSend(".rymo", "Alpha five").notBefore("Alpha four"),
        messageSend(".rymr", "Alpha five").after("Beta six"),
        messageSend(".rymg", "reading new Global"),
        route("d", "20,024 bytes").notBefore("greeting"),
        route(".d", "greeting in two lines"),
        route(".rf", "Plain line one\nline two").arg("a.txt"),
        route(".rt", "Plain line one\r\nline two").arg("a.txt"),
        route(".rxf", kBlock1).arg("big.bin").answer("(Y/N): ", "n").answer("transfer? (Y/N): ", "y").request("", "C"),
        route(".rxk", kBlock1K).arg("big.bin").answer("(Y/N): ", "n").answer("transfer? (Y/N): ", "y").request("", "C"),
        route(".ryf", "Ready for Ymodem transfer").arg("a.txt").answer("(Y/N): ", "n"),
        route(".rzf", "Ready for Zmodem transfer").arg("a.txt").answer("(Y/N): ", "n"),
        route(".ra", "No archive lister is set up for a.txt.").arg("a.txt"),
        route(".ri", "This room has no information file."),
        route(".rc", " Verbose").answer("", "v"),
        route(".rs", "This is A Vellmor Board"),
        route(".ru", "Bob, Ann"),
        // moving about
        route("g", "Files").before([](Board& x) { loadRoom(x, LOBBY); }).room(kFiles),
        route(".g", "0 messages").arg("aide").then(skipped(false)).room(AIDE),
        route(".s", "0 messages").arg("aide").then(skipped(true)).room(AIDE),
        route("s", "Skipped rooms:").room(LOBBY),
        route("m", "0 messages").room(MAIL),
        route("u", "Aide")
            .before([](Board& x) {
                x.call.gotoHistory.push(GotoStep{AIDE, 0, 0});
            })
            .room(AIDE),
        route("z", "Confirm? (Y/N): ").after("Files"),
        route(".z", "Forgotten public rooms:"),
        route("k", "").after("Rooms with unread messages:").notBefore("No unseen"),
        route(".k", "No unseen msgs in:"),
        route(".m", "Files]").arg("fil").after("Names to choose from:").notBefore("Lobby"),
        // the rest
        route("c", "Paging the sysop"),
        route("h", "Every command is a single key"),
        route(".h", "Rooms and floors").arg("rooms"),
        route("l", "Enter name").before(loggedOut),
        route(".l", "Enter password").arg("Bob").before(loggedOut),
        route(".o", "No doors are open to you."),
        route("t", "").answer("Confirm? (Y/N): ", "y").after("Goodbye, and thanks for calling!").then(loggedOutNow),
        route(".ts", "").after("Ann logoff").notBefore("Goodbye").then(loggedOutNow),
        route(".tq", "").after("Goodbye, and thanks for calling!").then(loggedOutNow),
    };
    std::map<std::string, const Route*> byKeys;
    for (const Route& r : routes) byKeys[r.keys] = &r;

    const auto rows = commandRows();
    for (const Route& r : routes)
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.first == r.keys; }))
            << r.keys << " is no command of the tables";
    for (const auto& [keys, code] : rows) {
        SCOPED_TRACE(keys + " (" + std::to_string(code) + ")");
        auto it = byKeys.find(keys);
        Route none;
        const Route& route = it == byKeys.end() ? none : *it->second;
        startOver();
        if (route.prepare) route.prepare(b);
        RouteRun run = runRoute(b, code, route);
        ASSERT_NE(it, byKeys.end()) << "no route for this command";
        EXPECT_EQ(run.answered, route.answers.size()) << "a prompt of the route did not come: " << run.out;
        size_t at = route.shows.empty() ? run.out.size() : run.out.find(route.shows);
        EXPECT_NE(at, std::string::npos) << run.out;
        if (route.shows.empty()) { EXPECT_TRUE(run.returned) << "the handler waited for more: " << run.out; }
        if (!route.notBeforeIt.empty() && at != std::string::npos) {
            EXPECT_EQ(run.out.substr(0, at).find(route.notBeforeIt), std::string::npos) << run.out;
        }
        for (const auto& check : route.checks) check(b);
    }
}

TEST(Login, SysopMeansTheSysopsNameAndWordsAreCapitalised) {
    Board b;
    b.cfg.sysopName = "Grim Harlow";
    EXPECT_EQ(loginNameFor(b, "sysop"), "Grim Harlow");
    EXPECT_EQ(loginNameFor(b, "SYSOP"), "Grim Harlow");
    EXPECT_EQ(loginNameFor(b, "bob smith"), "Bob Smith");
    EXPECT_EQ(loginNameFor(b, "sysop jr"), "Sysop Jr");
}

}  // namespace

}  // namespace vlmr
