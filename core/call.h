// The state of the current call. A fresh Call is made for every caller (see resetSession); fields that
// outlive a call (doorMode, exitCode, ...) live in Board.
//
// Subsystems add the state they own here, each in its own labelled group.
#pragma once

#include <cstdint>
#include <string>

#include "core/calljournal.h"
#include "core/gotohistory.h"
#include "core/timer.h"
#include "core/transferstate.h"
#include "formats/messagerecord.h"
#include "formats/roomrecord.h"
#include "formats/userrecord.h"
#include "platform/cp437.h"
#include "platform/file.h"
#include "platform/line.h"

namespace vlmr {

// echoMode
constexpr uint8_t ECHO_STARS = 0;    // password entry
constexpr uint8_t ECHO_MODEM = 1;    // modem only
constexpr uint8_t ECHO_BOTH = 2;     // modem and console
constexpr uint8_t ECHO_CONSOLE = 3;  // console only

// outputState
constexpr uint8_t OUT_NORMAL = 0;
constexpr uint8_t OUT_NEXT = 2;
constexpr uint8_t OUT_STOP = 3;
constexpr uint8_t OUT_JUMP = 4;
constexpr uint8_t OUT_PRIORITY = 5;  // uninterruptible

struct Call {
    // --- line and console
    bool online = false;       // a caller is connected through the modem (carrier present)
    bool consoleMode = false;  // the local keyboard is the input device
    uint8_t echoMode = ECHO_BOTH;
    bool snoopOff = false;
    uint8_t outputState = OUT_NORMAL;
    uint16_t lineRate10 = 0;
    std::string callerIdText;    // up to 20 characters, cleared at hang-up
    File auditFile;              // the caller's keystrokes, password answers excepted
    bool auditKeysHeld = false;  // keys in the audit file's buffer, written when auditTimer runs out
    TimerRecord auditTimer;      // tenths
    // What the caller's terminal program last reported (window, type), as put into curUser
    // (term/callerterminal.h).
    TerminalInfo terminalApplied;
    Utf8Reader utf8In;  // a UTF-8 character of the caller's partly received (term/modem.cpp)

    // --- time
    uint8_t callLimit = 0;  // minutes; 0 = none running
    TimerRecord callTimer;  // seconds
    TimerRecord idleTimer;  // tenths

    // --- output formatting
    uint8_t crtColumn = 0;
    uint8_t lineCount = 0;
    uint8_t lastChar = 0;
    uint8_t leftMargin = 0;
    uint8_t firstMargin = 0;
    File printFile;           // when open, output goes here instead of the screen
    bool inTransfer = false;  // output is packed into an Xmodem/Ymodem transfer

    // --- messages (msgs/): the message being read, entered or posted
    MessageRecord curMsg;
    File mailGroupFile;        // "mgroup.sys", open from finding a group until its members are read
    bool messageHeld = false;  // the hold file holds a message put aside during this call
    bool heldNetFlag = false;  // the network flag of the message being entered, kept with a held one

    // --- the caller's account (users/) and the current room (rooms/)
    UserRecord curUser;  // the logged-in caller's record; all zeros while nobody is logged in
    int curLogSlot = 0;  // its slot in the user log
    bool loggedIn = false;
    int foundLogTabIdx = 0;       // logtab position of the account last found by findUser or made by makeUser
    RoomRecord roombuf;           // the current room's record
    int curRoomNo = 0;            // its slot in roomtab and the room file
    bool isRoomAideHere = false;  // the caller is a room aide of the current room

    // --- output keys (term/output.h): D typed at an output pause by an aide asks to delete the message
    bool deleteRequest = false;

    // --- commands and menus
    uint16_t menuDepth = 0;

    // --- menus (text/menu.h): the argument typed after the label of the row chosen last
    std::string menuArg;

    // --- login (commands/login.cpp) and moving among rooms (rooms/roomnav.h)
    uint16_t todayDay = 0;    // day number of today, taken at login
    uint8_t pwFailures = 0;   // wrong passwords during this call
    uint8_t curFloor = 0;     // the floor of the current room
    GotoHistory gotoHistory;  // for Ungoto; emptied at every login and logout

    // --- file transfers (files/): protocol, sender state, hang-up answer, upload path
    TransferState transfer;

    // --- the call's line on standard error (core/calljournal.h)
    CallJournalEntry journal;
};

}  // namespace vlmr
