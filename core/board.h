// The board: everything one process of the board owns. Routines reach the configuration, the tables,
// the open data files, the line, the console and the current call through the Board they are given.
//
// Subsystems add the state they own here, each in its own labelled group.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/accountthrottle.h"
#include "core/addressthrottle.h"
#include "core/call.h"
#include "core/hooks.h"
#include "core/msgcursor.h"
#include "core/termstate.h"
#include "formats/archiverentry.h"
#include "formats/configrecord.h"
#include "formats/doorentry.h"
#include "formats/evententry.h"
#include "formats/logtab.h"
#include "formats/modcfgrecord.h"
#include "formats/msgpointer.h"
#include "formats/netblock.h"
#include "formats/nettab.h"
#include "formats/noderecord.h"
#include "formats/roomtab.h"
#include "formats/routerecord.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/tcplistener.h"

namespace vlmr {

class Line;

// A 64-byte path of the table file; the bytes behind the NUL are written back as read.
struct TablePath {
    static constexpr size_t kSize = 64;
    std::array<uint8_t, kSize> raw{};
    std::string value;
};

constexpr size_t kBaseHeaderSize = 17;
constexpr size_t kUserNameSize = 20;  // a record of the name index
constexpr size_t kFloorCount = 16;    // floor numbers 0..15

struct Board {
    explicit Board(Clock& c = systemClock()) : clock(c) {}
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    Clock& clock;
    Console* console = nullptr;  // null when headless: operator messages go to standard error
    Line* line = nullptr;        // null for port 0xFF: console only

    // --- from the table file
    ConfigRecord cfg;
    ModCfgRecord modcfg;
    NetBlock netBlock;
    std::vector<LogTabEntry> logtab;
    std::vector<RoomTabEntry> roomtab;
    std::vector<EventEntry> eventtab;
    std::vector<NetTabEntry> nettab;
    std::vector<std::string> usernames;  // by log slot; empty = free slot
    TablePath dszPath, redirPath, doorwayPath;
    std::array<uint8_t, kBaseHeaderSize> msgBaseHeader{}, mailBaseHeader{};

    // --- data files kept open while the board runs
    File msgFile, mailFile, roomFile, logFile, eventFile, netFile, callLogFile;

    // --- the run
    bool holdTableFile = false;  // the start keeps the table file until it is done (core/tablefile.h)
    bool tableFileHeld = false;  // ... and it is held now: the start is not done yet
    bool doorMode = false;
    bool quitRequested = false;
    int exitCode = 2;
    int portOverride = -2;
    std::string loginName, loginPassword;
    std::string holdFileName;
    uint32_t callerNumber = 0;

    // --- network sessions (net/scheduler.h): the sysop's request for a session (sysop menu, control-A),
    // kept across calls until a check finds nobody on the line; the anytime-net window, open while the
    // line is kept for network traffic (downloads are refused); the network listeners of the port map,
    // watched by the idle wait beside the line
    bool forceNetRequest = false;
    bool anytimeNetNow = false;
    std::vector<std::unique_ptr<TcpListener>> netListeners;

    // --- network (netdata/): the node record read or about to be written and its slot (-1 none); the
    // mail routes of mailrout.sys (an entry with an empty destination is deleted), read at start-up
    NodeRecord nodeBuf;
    int curNodeSlot = -1;
    std::vector<RouteRecord> routetab;
    bool routesLoaded = false;  // mailrout.sys was read whole: only then is it written back

    // --- archiver table VLMRARC.SYS (extern/archivertable.h), read at start-up
    std::vector<ArchiverEntry> arctab;
    // --- door table VLMRDOOR.SYS (extern/doortable.h), read at start-up; door n is doortab[n - 1]
    std::vector<DoorEntry> doortab;

    // --- text resource (text/textresource.h)
    std::vector<std::string> texts;  // the 148 numbered texts as loaded, codes not yet expanded

    // --- message and mail rings (msgs/): the cursor both are read and written through
    MsgCursor msgCursor;
    // --- messages (msgs/, posting/): the message an aide deleted or moved last, which its Aide-room
    // notice points to and Insert Message puts back; the room a message was moved to last
    MsgPointer noticeSubject;
    std::string lastMoveTarget = "Aide";

    // --- call log (calllog/)
    int lockRetryMs = 1000;       // the wait between tries for the header lock another writer holds
    uint16_t callSpeed10 = 0;     // speed of the current call in 10 bps, from the last carrier record
    bool callLogStarted = false;  // the first record since start-up has been taken
    uint16_t broughtUpDay = 0;    // when the board came up: day number
    uint16_t broughtUpTime = 0;   // and time of day in 3-second units
    // the scheduler's last moments, all set to the moment the board came up by the first record
    uint16_t lastEventDay = 0;
    uint16_t lastEventTime = 0;    // 3-second units, without the seconds
    uint16_t lastCheckMinute = 0;  // minute of the day

    // --- events (net/events.h): the minute of the last event check on one timeline across days (day
    // number x 1440 + minute; -1 before the first check), so that every minute is looked at once, also
    // over midnight; and whether a check is running (an event's own output may wait for a key)
    int64_t lastEventCheck = -1;
    bool eventCheckRunning = false;

    // --- floors (rooms/floors.h): the names of floors 0..15 from vlmrflor.sys; empty = unnamed
    std::array<std::string, kFloorCount> floorNames;

    // --- login (commands/login.cpp): the addresses that gave wrong passwords lately, and the
    // accounts they were tried against
    AddressThrottle loginThrottle;
    AccountThrottle accountThrottle;

    Call call;
    BoardHooks hooks;

    // --- terminal (term/termstate.h): ring matcher, received-character window, pushed-back key
    TermState term;

    // --- exit signals (core/exitsignal.h): readable when SIGTERM, SIGHUP or SIGINT arrived; the key
    // wait polls it beside the line and the console and then calls checkExitSignal
    int exitSignalFd = -1;
    bool signalledExit = false;  // the exit came by signal: the hang-up on the way out waits only briefly

    // Shows a message for the operator on the local console, or on standard error without one.
    void operatorMessage(std::string_view text);
};

}  // namespace vlmr
