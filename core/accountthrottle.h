// The accounts that wrong passwords were tried against. The address throttle (core/addressthrottle.h)
// slows a caller who keeps calling from one address; a guesser who calls from a new address every
// time is held here instead: after a few wrong passwords against one account, every further try on
// it, from any address, must wait its turn, the wait doubling with each wrong password, and a try
// that comes before its turn is refused without its password being looked at. The line is never
// held for the wait: a refused try ends at once, and other callers get the line as usual.
//
// A right password ends the account's hold; its owner is then told how many tries failed since his
// last login. Kept in memory only (the user record has no field to spare): a new start of the board
// starts every account afresh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

class Clock;

struct AccountVerdict {
    uint32_t heldSeconds = 0;  // a try now is refused; seconds until one is taken again
    uint16_t failures = 0;     // wrong passwords counted against the account
};

class AccountThrottle {
public:
    static constexpr uint16_t kFreeFailures = 3;               // a forgetful owner's tries: one call's worth
    static constexpr int64_t kFirstHoldSeconds = 5;            // after the kFreeFailures-th wrong password
    static constexpr int64_t kMaxHoldSeconds = 15 * 60;        // the doubling stops here
    static constexpr int64_t kRememberSeconds = 24 * 60 * 60;  // a quiet day ends the hold

    // A wrong password for the account in `slot`, named `name`. Returns its verdict now.
    AccountVerdict noteFailure(int slot, std::string_view name, const Clock& clock);
    // A try refused while the account was held: counted for its owner; the hold stays as it was.
    void noteRefused(int slot, std::string_view name);
    // What a try on the account gets now.
    AccountVerdict verdict(int slot, std::string_view name, const Clock& clock) const;
    // A right password: the tries that failed since the owner's last login (refused ones included);
    // the account starts afresh.
    uint32_t takeFailedTries(int slot, std::string_view name);

private:
    struct Entry {
        int slot = -1;
        std::string name;          // the account the slot held: a recycled slot starts afresh
        uint16_t failures = 0;     // wrong passwords while the hold is remembered
        uint32_t failedTries = 0;  // for the owner: wrong and refused, since his last login
        int64_t lastFailure = 0;   // seconds, from secondsNow
    };
    const Entry* find(int slot, std::string_view name) const;
    Entry& entryFor(int slot, std::string_view name);
    static AccountVerdict verdictFor(const Entry& e, int64_t now);

    std::vector<Entry> entries_;
};

}  // namespace vlmr
