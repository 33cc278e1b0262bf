// A key table of the single-key menus: rows ended by a row whose key is 0. The menu engine
// (text/menu.h, menuKey) reads the tables; the command interpreter and the editors own them.
#pragma once

#include <cstdint>

namespace vlmr {

// A capital-letter key with this bit set is usable by sysops only; a capital letter without it by aides
// (and room aides in their room).
constexpr uint8_t KEY_SYSOP_ONLY = 0x80;

struct KeyRow {
    uint8_t key = 0;         // 0 ends the table
    const char* label = "";  // echoed when chosen and shown in the list
    uint8_t argSize = 0;     // 0 = no argument; else the field size (at most argSize - 1 characters)
    uint8_t code = 0;        // returned when the row is chosen (not for sub-menu rows)
    const KeyRow* subMenu = nullptr;
    bool secretArg = false;  // the argument is a password: echoed as stars, kept out of the audit file
};

constexpr uint8_t sysopKey(char capital) { return static_cast<uint8_t>(capital) | KEY_SYSOP_ONLY; }

}  // namespace vlmr
