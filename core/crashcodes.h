// Every crash code of the board, in one place. A crash code is 16 bits: the high byte names the area,
// the low byte the case. crash(code) (core/exit.h) ends the program with it.
#pragma once

#include <cstdint>

namespace vlmr {

// --- 00 core
constexpr uint16_t CRASH_NO_HANDLER = 0x0000;     // a command code that no handler group accepts
constexpr uint16_t CRASH_USERNAME_BYTE = 0x0001;  // the user-name table holds a non-printable byte
constexpr uint16_t CRASH_ROOM_BUFFER = 0x0002;    // the room buffer does not match the room table
constexpr uint16_t CRASH_CALLER_READ = 0x0003;    // short read of the caller number
constexpr uint16_t CRASH_CALLER_WRITE = 0x0004;   // writing the caller number failed
constexpr uint16_t CRASH_CARRIER_STUCK = 0x0006;  // carrier would not drop after 15 resets
constexpr uint16_t CRASH_NO_MEMORY = 0x0008;      // the password hash could not get its memory

// --- 01 message and mail rings
constexpr uint16_t CRASH_MSG_FLUSH = 0x0100;      // flushMsgSector could not write, or a header write failed
constexpr uint16_t CRASH_MSG_READ_NEXT = 0x0101;  // getMsgByte could not read the next sector
constexpr uint16_t CRASH_MSG_PUT_READ = 0x0103;   // putMsgByte could not read the next sector
constexpr uint16_t CRASH_MSG_PUT_WRITE = 0x0104;  // putMsgByte could not write a full sector
constexpr uint16_t CRASH_MSG_SEEK = 0x0105;       // a sector outside the ring, or a header that is impossible
constexpr uint16_t CRASH_MSG_SEEK_READ = 0x0106;  // seekMsg could not read its sector, or a header read failed

// --- 02 node file and spool files
constexpr uint16_t CRASH_NODE_READ = 0x0200;   // a node record could not be read
constexpr uint16_t CRASH_SPOOL_OPEN = 0x0202;  // a network spool file (or its node's record) could not be written
constexpr uint16_t CRASH_NODE_SLOT = 0x0203;   // a node record written beyond the node table

// --- 03 room file
constexpr uint16_t CRASH_ROOM_READ = 0x0300;         // a room record could not be read
constexpr uint16_t CRASH_ROOM_ID_OVERFLOW = 0x0302;  // no room id left below 8000h
constexpr uint16_t CRASH_ROOM_WRITE = 0x0303;        // a room record could not be written

// --- 04 call log
constexpr uint16_t CRASH_CALLLOG_WRITE = 0x0400;  // a write failed (no call-log record is written for it)
constexpr uint16_t CRASH_CALLLOG_READ = 0x0401;   // a record could not be read
constexpr uint16_t CRASH_CALLLOG_KIND = 0x0402;   // an unknown record kind

// --- 05 user log
constexpr uint16_t CRASH_USER_READ = 0x0500;    // a user record could not be read
constexpr uint16_t CRASH_USER_WRITE = 0x0502;   // a user record could not be written
constexpr uint16_t CRASH_REGIS_OPEN = 0x0503;   // regisdat.sys could not be opened for update
constexpr uint16_t CRASH_REGIS_WRITE = 0x0504;  // a registration record could not be written

// --- 06 routes and node writes
constexpr uint16_t CRASH_NODE_WRITE = 0x0602;  // a node record could not be written

// --- 07 text resource. The last three stop the start for a text
// file that is broken in a way the board would otherwise show to callers as garbage.
constexpr uint16_t CRASH_TEXT_OPEN = 0x0700;      // the file cannot be opened
constexpr uint16_t CRASH_TEXT_COUNT = 0x0701;     // the first line is not 148
constexpr uint16_t CRASH_TEXT_SIZE = 0x0702;      // the file is 32768 bytes or more
constexpr uint16_t CRASH_TEXT_TOO_LONG = 0x0703;  // a formatted text came out longer than 511
constexpr uint16_t CRASH_TEXT_MISFIT = 0x0704;    // a text's conversions do not fit its arguments
constexpr uint16_t CRASH_TEXT_LINE = 0x0705;      // a line is longer than 158 characters
constexpr uint16_t CRASH_TEXT_SHORT = 0x0706;     // the file ends before text 147

// --- 08 archiver table
constexpr uint16_t CRASH_ARC_MISSING = 0x0800;  // VLMRARC.SYS is missing
constexpr uint16_t CRASH_ARC_MEMORY = 0x0801;   // no memory for the table
constexpr uint16_t CRASH_ARC_READ = 0x0802;     // a record could not be read

// --- 09 doors and outside commands
constexpr uint16_t CRASH_DOOR_MISSING = 0x0900;          // VLMRDOOR.SYS is missing
constexpr uint16_t CRASH_DOOR_MEMORY = 0x0901;           // no memory for the door table
constexpr uint16_t CRASH_DOOR_READ = 0x0902;             // a door record could not be read
constexpr uint16_t CRASH_RUN_TEXT_TOO_LONG = 0x0903;     // an expanded directory or argument text over 128
constexpr uint16_t CRASH_RUN_PROGRAM_TOO_LONG = 0x0904;  // an expanded program text over 125
constexpr uint16_t CRASH_REDIRECTOR_KIND = 0x0906;       // redirection with an unknown redirectorKind

// --- 0A floor file
constexpr uint16_t CRASH_FLOOR_NAME_LONG = 0x0A01;  // a floor name of the floor file is over 19 characters

// --- 0B formatted output
constexpr uint16_t CRASH_PRINTOUT_TOO_LONG = 0x0B01;      // printOut (and a prompt's question) over 255
constexpr uint16_t CRASH_PRINTOUTLINE_TOO_LONG = 0x0B02;  // printOutLine over 255
constexpr uint16_t CRASH_CONSOLE_TOO_LONG = 0x0B03;       // consolePrintf over 255

// --- DD modem speeds
constexpr uint16_t CRASH_NO_SPEED = 0xDDDD;  // no speed-table entry at or below portRate10

}  // namespace vlmr
