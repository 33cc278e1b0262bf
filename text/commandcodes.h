// The command codes of the command tables (commands/commandtables.cpp): the number each menu row
// hands to the main loop, named once for the tables, the handlers and the menus' argument prompts.
// The sub-menus with tables of their own (the message editor's, the user and node editors') keep
// their codes beside their tables.
#pragma once

#include <cstdint>

namespace vlmr {

// Codes the main loop handles itself or hands to the call's handlers.
constexpr uint8_t CMD_CHAT = 1;
constexpr uint8_t CMD_GOTO_NEXT = 2;
constexpr uint8_t CMD_GOTO_NAMED = 3;
constexpr uint8_t CMD_HELP = 4;
constexpr uint8_t CMD_HELP_TOPIC = 5;
constexpr int CMD_KNOWN_ROOMS = 6;
constexpr int CMD_MATCHING_ROOMS = 7;
constexpr uint8_t CMD_LOGIN = 8;
constexpr uint8_t CMD_LOGIN_NAMED = 9;
constexpr uint8_t CMD_GOTO_MAIL = 10;
constexpr uint8_t CMD_SKIP = 11;
constexpr uint8_t CMD_SKIP_NAMED = 12;
constexpr uint8_t CMD_TERMINATE = 13;
constexpr uint8_t CMD_TERMINATE_STAY = 14;
constexpr uint8_t CMD_TERMINATE_QUIT = 15;
constexpr int CMD_UNGOTO = 16;
constexpr int CMD_FORGET_ROOM = 17;
constexpr int CMD_FORGOTTEN_ROOMS = 18;
constexpr int CMD_KNOWN_ROOM_LIST = 19;
constexpr int CMD_OPEN_DOOR = 22;
constexpr uint8_t CMD_SYSOP_MENU = 39;  // control-L: the sysop menu, taken by the main loop

// Enter codes (40..79)
constexpr int ENTER_MESSAGE = 40, ENTER_BLOCK = 41, ENTER_HELD = 45, ENTER_XMODEM = 48, ENTER_YMODEM = 49,
              ENTER_FILE = 54, ENTER_ASCII = 56, ENTER_NET = 57, ENTER_NET_XMODEM = 58, ENTER_NET_YMODEM = 59,
              ENTER_NET_ASCII = 60, ENTER_LOCAL = 61, ENTER_LOCAL_XMODEM = 62, ENTER_LOCAL_YMODEM = 63,
              ENTER_LOCAL_ASCII = 64;
constexpr int CMD_ENTER_CONFIGURATION = 42;
constexpr int ENTER_PASSWORD = 43;
constexpr int ENTER_ROOM = 44;
constexpr int ENTER_LOGIN_NAME = 53;
constexpr int CMD_ENTER_REGISTRATION = 55;
constexpr int ENTER_ZMODEM_BATCH = 65;

// Read codes (80..109, and 190..209 for the messages read by Xmodem and Ymodem)
constexpr int READ_FORWARD = 80, READ_NEW = 81, READ_OLD = 82, READ_REVERSE = 83, READ_GLOBAL = 84, READ_LAST = 95;
constexpr int READ_XMODEM_FIRST = 190, READ_XMODEM_LAST = 194, READ_YMODEM_FIRST = 200, READ_YMODEM_LAST = 204;
// The code of a read (READ_FORWARD..READ_GLOBAL) whose messages go by Xmodem or Ymodem.
constexpr int xmodemRead(int read) { return read - READ_FORWARD + READ_XMODEM_FIRST; }
constexpr int ymodemRead(int read) { return read - READ_FORWARD + READ_YMODEM_FIRST; }
constexpr int READ_STATUS = 85;
constexpr int READ_CALLLOG = 89;
constexpr int READ_USERLOG = 94;

// Aide codes (110..118)
constexpr int AIDE_DELETE_EMPTY = 110;
constexpr int AIDE_EDIT_ROOM = 111;
constexpr int AIDE_INSERT_MESSAGE = 112;
constexpr int AIDE_KILL_ROOM = 113;
constexpr int AIDE_SET_DATE = 114;
constexpr int AIDE_MOVE_UPLOADS = 116;
constexpr int AIDE_LURE = 117;
constexpr int AIDE_UNLURE = 118;

// Floor codes (121, 130..149)
constexpr int CMD_FORGET_FLOOR = 121;
constexpr int CMD_SKIP_FLOOR = 130;
constexpr int CMD_GOTO_FLOOR = 132;
constexpr int CMD_SKIP_TO_FLOOR = 133;
constexpr int CMD_GOTO_NAMED_FLOOR = 135;
constexpr int CMD_CREATE_FLOOR = 136;
constexpr int CMD_DELETE_FLOOR = 137;
constexpr int CMD_RENAME_FLOOR = 138;

// The file commands' codes
// Read codes
constexpr int READ_DIRECTORY = 86;
constexpr int READ_FILE = 87;
constexpr int READ_TEXTFILE = 88;
constexpr int READ_XMODEM_1K_FILE = 90;
constexpr int READ_XMODEM_FILE = 91;
constexpr int READ_YMODEM_FILE = 92;
constexpr int READ_ZMODEM_FILE = 93;
constexpr int READ_ARCHIVE_FILE = 96;
constexpr int READ_INFO_FILE = 97;
constexpr int READ_EXTENDED_DIRECTORY = 98;
// Enter codes
constexpr int ENTER_ASCII_FILE = 47;
constexpr int ENTER_XMODEM_FILE = 50;
constexpr int ENTER_YMODEM_FILE = 51;
constexpr int ENTER_ZMODEM_FILE = 52;

}  // namespace vlmr
