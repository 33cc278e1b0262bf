/*
 * Builds the short hints shown after a menu label, choosing them by command code or from the rows
 * of a key table that menuRowListed allows this caller.
 */
#include "text/menuhints.h"

#include "text/commandcodes.h"
#include "text/menurules.h"

namespace vlmr {

bool isFileNameArgument(int code) {
    static constexpr int kCodes[] = {ENTER_ASCII_FILE, ENTER_XMODEM_FILE, ENTER_YMODEM_FILE, ENTER_ZMODEM_FILE,
                                     READ_DIRECTORY,   READ_FILE,         READ_TEXTFILE,     READ_XMODEM_FILE,
                                     READ_YMODEM_FILE, READ_ZMODEM_FILE,  READ_ARCHIVE_FILE, READ_EXTENDED_DIRECTORY};
    for (int c : kCodes)
        if (c == code) return true;
    return false;
}

std::string subMenuKeysHint(const Board& b, const KeyRow* table) {
    std::string keys;
    for (const KeyRow* row = table; row && row->key != 0; ++row) {
        // the blank is the same choice as the dot beside it
        if (row->key == ' ' || !menuRowListed(b, *row)) continue;
        // Bit 7 is the sysop mark and not part of the character: 0xD8 is shown as 'X' (0x58).
        int key = row->key & 0x7F;
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        if (!keys.empty()) keys += '/';
        keys += static_cast<char>(key);
    }
    // With no row to list, the result is empty and not "()".
    return keys.empty() ? std::string() : "(" + keys + ")";
}

std::string argumentPrompt(int code) {
    // Both codes are also in isFileNameArgument's list, so they must be tested first to get the
    // longer hint.
    if (code == READ_DIRECTORY || code == READ_EXTENDED_DIRECTORY) return "(file name, or Enter for all): ";
    if (isFileNameArgument(code)) return "(file name): ";
    return {};
}

}  // namespace vlmr
