// The codes of the file commands in the command tables, named where the menus' argument prompts and the
// file command handlers tell them apart.
#pragma once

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
