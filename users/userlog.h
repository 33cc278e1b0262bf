// The user log vlmrlog.sys, the recency table `logtab` and the name index `usernames`: reading and
// writing accounts, looking them up by name or log number, and making new ones in recycled slots.
#pragma once

#include "platform/status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/userrecord.h"

namespace vlmr {

struct Board;

constexpr const char* kUserLogFile = "vlmrlog.sys";

// Reads record `slot` of the user log into `rec`; reading into curUser also sets curLogSlot. A short
// read crashes with 0x500.
void readUser(Board& b, UserRecord& rec, int slot);

// Writes `rec` to record `slot` and flushes it to the disk. A short write, a slot beyond the
// configured log or one that would leave a gap behind the end of the file crashes with 0x502.
void writeUser(Board& b, const UserRecord& rec, int slot);

// Looks an account up by name (ignoring case, the most recent callers first) or by log number (a name
// of up to four digits). With exactOnly false a unique part of a name will do, an exact name always
// winning. On success `rec` holds the account, `name` its stored name and foundLogTabIdx its logtab
// position.
struct UserMatch {
    std::optional<int> slot;  // the account found
    bool ambiguous = false;   // none found because the text fits several accounts
};
UserMatch findUser(Board& b, bool exactOnly, std::string& name, UserRecord& rec);

// The sysop's account, which callers reach by typing "Sysop": the account named cfg.sysopName, or,
// when no account has that name (the shipped "Sysop", which no account can take, or a name since
// changed), the most recent account with sysop privileges. Returns its slot (with `rec`, `name` and
// foundLogTabIdx as findUser sets them) if there is one.
std::optional<int> findSysop(Board& b, std::string& name, UserRecord& rec);

// Makes a new account in the slot of the least recently active account without LT_KEEP, placed at
// logtab position 1 (the caller at position 0 stays). The password is stored hashed. Returns the
// slot; none when the name is taken or every account is kept.
std::optional<int> makeUser(Board& b, UserRecord& rec, const std::string& name, std::string_view password);

// For j from last down to first + 1, entry j takes entry j - 1.
void shiftLogTab(Board& b, int first, int last);

// Moves the logtab entry at foundLogTabIdx to the front (done at login) and sets foundLogTabIdx 0.
void moveToFront(Board& b);

// Sets LT_INUSE, LT_REGISTERED and LT_KEEP of the entry at foundLogTabIdx from `rec`'s flags.
void updateLogTabFlags(Board& b, const UserRecord& rec);

// Kills the account in `slot` (found at foundLogTabIdx): a zeroed record, logtab flags 0, no name.
void deleteUser(Board& b, UserRecord& rec, int slot);

// The password check of a login. A clear-text password from an older file that matched is replaced
// by its hash in `rec` and in record `slot` at once, so no clear text is left once it has been used.
bool checkUserPassword(Board& b, UserRecord& rec, int slot, std::string_view typed);

// Crashes with code 1 when a byte of the name index is neither NUL nor printable.
void checkUserNames(const Board& b);

// Whether the open user log fits the table file and the name index: exactly cfg.logSlots records, each
// in use exactly when the index names it and under that name, with logtab saying the same; names
// printable. The error names the files and the slot (a zero-filled, random or shortened log fails).
Status checkUserLog(const Board& b);

// For the configuration tool:
// Creates vlmrlog.sys with cfg.logSlots free records and lays out logtab (slot i at position i, flags
// 0) and usernames (all empty). Refuses to overwrite an existing file.
Status createUserLog(Board& b);
// The bytes of such a log, with logtab and usernames laid out to match; nothing written.
std::vector<uint8_t> newUserLog(Board& b);
// Rebuilds logtab (in order of last call, the most recent first) and usernames from the open user log
// when the table file is lost. A log shorter than cfg.logSlots records is reported, nothing changed.
Status rebuildLogTab(Board& b);

}  // namespace vlmr
