/*
 * Holds the command language as a tree of constant tables, one per menu level. A row carries
 * either a command code or a pointer to the next table, in which case its code is 0. Typing ". e x
 * m" goes from mainMenu through extendedMenu, enterMenu and enterXmodemMenu to the code
 * ENTER_XMODEM. The tables are written leaves first, because a row can only point to a table
 * already declared. A new code also needs a place in commandGroup(), or dispatch() ends in a
 * crash.
 */
#include "commands/commandtables.h"

namespace vlmr {

namespace {

// Gives the control code of a capital letter: 'L' is 76 and '@' is 64, so ctrl('L') is 12.
constexpr uint8_t ctrl(char c) { return static_cast<uint8_t>(c - '@'); }

// Rows end with {} (key 0). Capital letters are aide rows; sysopKey() marks the sysop rows.

const KeyRow floorDotMenu[] = {
    {'g', "Goto ", 20, CMD_GOTO_NAMED_FLOOR, nullptr},
    {'s', "Skip floor, goto ", 20, CMD_SKIP_TO_FLOOR, nullptr},
    {},
};

// The dot and the space lead to the same table, so either works as the prefix. The keys g and s
// have different codes here and behind the dot, where the floor to go to is named.
const KeyRow floorMenu[] = {
    {'.', ".", 0, 0, floorDotMenu},
    {' ', ".", 0, 0, floorDotMenu},
    {'C', "Create floor ", 20, CMD_CREATE_FLOOR, nullptr},
    {sysopKey('D'), "Delete floor ", 20, CMD_DELETE_FLOOR, nullptr},
    {'g', "Goto ", 0, CMD_GOTO_FLOOR, nullptr},
    {'R', "Rename floor ", 20, CMD_RENAME_FLOOR, nullptr},
    {'s', "Skip floor", 0, CMD_SKIP_FLOOR, nullptr},
    {'z', "Forget floor", 0, CMD_FORGET_FLOOR, nullptr},
    {},
};

// All keys here are capitals, and so is the key in extendedMenu that leads here, so the aide mark
// stands at both levels. A row added in lower case would lose it.
const KeyRow aideMenu[] = {
    {'D', "Delete empty rooms", 0, AIDE_DELETE_EMPTY, nullptr},
    {'E', "Edit room", 0, AIDE_EDIT_ROOM, nullptr},
    {'I', "Insert Message", 0, AIDE_INSERT_MESSAGE, nullptr},
    {'L', "Lure user to room", 0, AIDE_LURE, nullptr},
    {'K', "Kill room", 0, AIDE_KILL_ROOM, nullptr},
    {'M', "Move uploads", 0, AIDE_MOVE_UPLOADS, nullptr},
    {'S', "Set date/time", 0, AIDE_SET_DATE, nullptr},
    {'U', "Unlure user from room", 0, AIDE_UNLURE, nullptr},
    {},
};

// The odd capital in "lOcal" shows the caller that o is the key; enterMenu already uses l for the
// login name.
const KeyRow enterAsciiMenu[] = {
    {'f', "File ", 13, ENTER_ASCII_FILE, nullptr},
    {'m', "Message", 0, ENTER_ASCII, nullptr},
    {'n', "Net message", 0, ENTER_NET_ASCII, nullptr},
    {'o', "lOcal message", 0, ENTER_LOCAL_ASCII, nullptr},
    {},
};

const KeyRow enterXmodemMenu[] = {
    {'f', "File ", 13, ENTER_XMODEM_FILE, nullptr},
    {'m', "Message", 0, ENTER_XMODEM, nullptr},
    {'n', "Net message", 0, ENTER_NET_XMODEM, nullptr},
    {'o', "lOcal message", 0, ENTER_LOCAL_XMODEM, nullptr},
    {},
};

const KeyRow enterYmodemMenu[] = {
    {'f', "File ", 13, ENTER_YMODEM_FILE, nullptr},
    {'m', "Message", 0, ENTER_YMODEM, nullptr},
    {'n', "Net message", 0, ENTER_NET_YMODEM, nullptr},
    {'o', "lOcal message", 0, ENTER_LOCAL_YMODEM, nullptr},
    {},
};

// Unlike the Xmodem and Ymodem tables this one has no message rows: Zmodem is offered for files
// only, singly or as a batch.
const KeyRow enterZmodemMenu[] = {
    {'b', "Batch upload", 0, ENTER_ZMODEM_BATCH, nullptr},
    {'f', "File ", 13, ENTER_ZMODEM_FILE, nullptr},
    {},
};

const KeyRow enterMenu[] = {
    {'a', "using Ascii ", 0, 0, enterAsciiMenu},
    {'b', "Block mode message", 0, ENTER_BLOCK, nullptr},
    {'c', "Configuration", 0, CMD_ENTER_CONFIGURATION, nullptr},
    {'g', "reGistration", 0, CMD_ENTER_REGISTRATION, nullptr},
    {'h', "Held message", 0, ENTER_HELD, nullptr},
    {sysopKey('F'), "File message", 0, ENTER_FILE, nullptr},
    {'l', "Login name", 0, ENTER_LOGIN_NAME, nullptr},
    {'n', "Net message", 0, ENTER_NET, nullptr},
    {'o', "lOcal message", 0, ENTER_LOCAL, nullptr},
    {'p', "Password", 0, ENTER_PASSWORD, nullptr},
    {'r', "Room", 0, ENTER_ROOM, nullptr},
    {'x', "using Xmodem ", 0, 0, enterXmodemMenu},
    {'y', "using Ymodem ", 0, 0, enterYmodemMenu},
    {'z', "using Zmodem ", 0, 0, enterZmodemMenu},
    {},
};

// xmodemRead() turns a plain reading code into its Xmodem counterpart, so one number tells both
// the direction and the protocol. runsProtocol() recognises these codes by their range.
const KeyRow readXmodemMessages[] = {
    {'f', "Forward", 0, xmodemRead(READ_FORWARD), nullptr}, {'g', "Global new", 0, xmodemRead(READ_GLOBAL), nullptr},
    {'n', "New", 0, xmodemRead(READ_NEW), nullptr},         {'o', "Old", 0, xmodemRead(READ_OLD), nullptr},
    {'r', "Reverse", 0, xmodemRead(READ_REVERSE), nullptr}, {},
};

// The same keys as for Xmodem with codes from the Ymodem range; the two tables should be changed
// together.
const KeyRow readYmodemMessages[] = {
    {'f', "Forward", 0, ymodemRead(READ_FORWARD), nullptr}, {'g', "Global new", 0, ymodemRead(READ_GLOBAL), nullptr},
    {'n', "New", 0, ymodemRead(READ_NEW), nullptr},         {'o', "Old", 0, ymodemRead(READ_OLD), nullptr},
    {'r', "Reverse", 0, ymodemRead(READ_REVERSE), nullptr}, {},
};

const KeyRow readXmodemMenu[] = {
    {'f', "File ", 13, READ_XMODEM_FILE, nullptr},
    {'k', "1K File ", 13, READ_XMODEM_1K_FILE, nullptr},
    {'m', "Messages ", 0, 0, readXmodemMessages},
    {},
};

const KeyRow readYmodemMenu[] = {
    {'f', "File ", 13, READ_YMODEM_FILE, nullptr},
    {'m', "Messages ", 0, 0, readYmodemMessages},
    {},
};

const KeyRow readZmodemMenu[] = {
    {'f', "File ", 13, READ_ZMODEM_FILE, nullptr},
    {},
};

// Behind the dot, f means a file and l the last few messages, while in mainMenu the same keys read
// forward and log in.
const KeyRow readMenu[] = {
    {'a', "Archive file ", 20, READ_ARCHIVE_FILE, nullptr},
    {'c', "Call log", 0, READ_CALLLOG, nullptr},
    {'f', "File ", 13, READ_FILE, nullptr},
    {'g', "Global new messages", 0, READ_GLOBAL, nullptr},
    {'i', "Information file", 0, READ_INFO_FILE, nullptr},
    {'l', "Last few messages ", 4, READ_LAST, nullptr},
    {'s', "Status", 0, READ_STATUS, nullptr},
    {'t', "formatted Textfile ", 13, READ_TEXTFILE, nullptr},
    {'u', "User log", 0, READ_USERLOG, nullptr},
    {'x', "using Xmodem ", 0, 0, readXmodemMenu},
    {'y', "using Ymodem ", 0, 0, readYmodemMenu},
    {'z', "using Zmodem ", 0, 0, readZmodemMenu},
    {},
};

const KeyRow terminateMenu[] = {
    {'s', "Stay", 0, CMD_TERMINATE_STAY, nullptr},
    {'q', "Quit", 0, CMD_TERMINATE_QUIT, nullptr},
    {},
};

// The longer forms of the single-key commands. Many keys repeat those of mainMenu but carry
// another code, such as g, which takes a room name here and goes to the next room there.
const KeyRow extendedMenu[] = {
    {'A', "Aide cmd ", 0, 0, aideMenu},
    {'d', "extended Directory ", 13, READ_EXTENDED_DIRECTORY, nullptr},
    {'e', "Enter ", 0, 0, enterMenu},
    {'g', "Goto ", 20, CMD_GOTO_NAMED, nullptr},
    {'h', "Help ", 9, CMD_HELP_TOPIC, nullptr},
    {'k', "Known room list", 0, CMD_KNOWN_ROOM_LIST, nullptr},
    {'l', "Login ", 20, CMD_LOGIN_NAMED, nullptr},
    {'m', "known Matching room list ", 20, CMD_MATCHING_ROOMS, nullptr},
    {'o', "Open door", 0, CMD_OPEN_DOOR, nullptr},
    {'r', "Read ", 0, 0, readMenu},
    {'s', "Skip room, goto ", 20, CMD_SKIP_NAMED, nullptr},
    {'t', "Terminate ", 0, 0, terminateMenu},
    {'z', "List forgotten rooms", 0, CMD_FORGOTTEN_ROOMS, nullptr},
    {},
};

// The root of the tree. The Ctrl-L row's code belongs to no command group, so the main loop has to
// handle it itself and not pass it to dispatch().
const KeyRow mainMenu[] = {
    {ctrl('L'), "", 0, CMD_SYSOP_MENU, nullptr},
    {'!', "!", 0, 0, floorMenu},
    {'.', ".", 0, 0, extendedMenu},
    {' ', ".", 0, 0, extendedMenu},
    {'c', "Chat", 0, CMD_CHAT, nullptr},
    {'d', "read Directory ", 13, READ_DIRECTORY, nullptr},
    {'e', "Enter message", 0, ENTER_MESSAGE, nullptr},
    {'f', "read msgs Forward", 0, READ_FORWARD, nullptr},
    {'g', "Goto ", 0, CMD_GOTO_NEXT, nullptr},
    {'h', "Help", 0, CMD_HELP, nullptr},
    {'k', "Known rooms", 0, CMD_KNOWN_ROOMS, nullptr},
    {'l', "Login", 0, CMD_LOGIN, nullptr},
    {'m', "goto Mail room", 0, CMD_GOTO_MAIL, nullptr},
    {'n', "read New msgs", 0, READ_NEW, nullptr},
    {'o', "read Old msgs", 0, READ_OLD, nullptr},
    {'r', "read msgs Reverse", 0, READ_REVERSE, nullptr},
    {'s', "Skip", 0, CMD_SKIP, nullptr},
    {'t', "Terminate quit", 0, CMD_TERMINATE, nullptr},
    {'u', "Ungoto ", 0, CMD_UNGOTO, nullptr},
    {'z', "Forget room ", 0, CMD_FORGET_ROOM, nullptr},
    {},
};

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run. No length comes with
// it: a reader must stop at the closing {} row.
const KeyRow* mainCommands() { return mainMenu; }

}  // namespace vlmr
