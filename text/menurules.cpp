/*
 * Decides from the caller's flags, room aide state and console mode which key table rows count for
 * him. Lookup and listing both go through menuRowUsable, so a row he may not use is neither chosen
 * nor shown.
 */
#include "text/menurules.h"

#include "core/board.h"

namespace vlmr {

namespace {

bool isCapital(uint8_t c) { return c >= 'A' && c <= 'Z'; }
uint8_t lower(uint8_t c) { return isCapital(c) ? static_cast<uint8_t>(c - 'A' + 'a') : c; }
bool hasFlag(const Board& b, uint16_t flag) { return (b.call.curUser.userFlags & flag) != 0; }

}  // namespace

bool menuRowUsable(const Board& b, const KeyRow& row) {
    uint8_t key = row.key & static_cast<uint8_t>(~KEY_SYSOP_ONLY);
    if (isCapital(key)) {
        if (row.key & KEY_SYSOP_ONLY) return hasFlag(b, USER_SYSOP);
        return hasFlag(b, USER_AIDE) || b.call.isRoomAideHere;
    }
    if (row.key == '!') return hasFlag(b, USER_FLOORS);
    return true;
}

bool menuRowListed(const Board& b, const KeyRow& row) {
    return row.key >= 0x20 && row.label && row.label[0] != '\0' && menuRowUsable(b, row);
}

bool controlLAllowed(const Board& b) { return hasFlag(b, USER_SYSOP) || b.call.consoleMode; }

const KeyRow* findMenuRow(const Board& b, const KeyRow* table, int c) {
    // Values above 0xFF are refused before the cast, which would turn 0x141 into 'A'.
    if (!table || c <= 0 || c > 0xFF) return nullptr;
    uint8_t typed = lower(static_cast<uint8_t>(c));
    for (const KeyRow* row = table; row->key != 0; ++row) {
        uint8_t key = row->key & static_cast<uint8_t>(~KEY_SYSOP_ONLY);
        if (!isCapital(key)) key = row->key;  // bit 7 means "sysops" only on capital letters
        if (lower(key) != typed) continue;
        // The search goes on past a barred row, so a later row with the same letter can still
        // answer: 'k' behind a sysop-only 'K'.
        if (!menuRowUsable(b, *row)) continue;
        return row;
    }
    return nullptr;
}

}  // namespace vlmr
