/*
 * Keeps at most one entry per log slot and works out the hold from its failure count and last
 * failure time whenever a verdict is asked for, so no timer runs. Recording goes through entryFor,
 * which creates or renews an entry; asking goes through find, which changes nothing.
 */
#include "core/accountthrottle.h"

#include <algorithm>

#include "core/addressthrottle.h"
#include "core/stringutil.h"

namespace vlmr {

const AccountThrottle::Entry* AccountThrottle::find(int slot, std::string_view name) const {
    for (const Entry& e : entries_)
        if (e.slot == slot) return equalsIgnoreCase(e.name, name) ? &e : nullptr;
    return nullptr;
}

// The reference points into entries_ and is good only until the vector next grows or shrinks.
AccountThrottle::Entry& AccountThrottle::entryFor(int slot, std::string_view name) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.slot == slot; });
    if (it == entries_.end()) {
        entries_.push_back(Entry{slot, std::string(name)});
        return entries_.back();
    }
    if (!equalsIgnoreCase(it->name, name)) *it = Entry{slot, std::string(name)};  // another account now
    return *it;
}

AccountVerdict AccountThrottle::verdictFor(const Entry& e, int64_t now) {
    AccountVerdict v;
    if (now - e.lastFailure >= kRememberSeconds) return v;
    v.failures = e.failures;
    if (e.failures < kFreeFailures) return v;
    // Three failures hold for 5 seconds, four for 10, ten for 640; the eleventh would give 1280
    // and is cut to 900. The cap of 16 keeps the shift small for huge counts.
    int doublings = std::min(e.failures - kFreeFailures, 16);
    int64_t hold = std::min(kMaxHoldSeconds, kFirstHoldSeconds << doublings);
    int64_t until = e.lastFailure + hold;
    if (until > now) v.heldSeconds = static_cast<uint32_t>(until - now);
    return v;
}

AccountVerdict AccountThrottle::noteFailure(int slot, std::string_view name, const Clock& clock) {
    int64_t now = secondsNow(clock);
    Entry& e = entryFor(slot, name);
    // Only the hold's count lapses; failedTries stays for the owner.
    if (now - e.lastFailure >= kRememberSeconds) e.failures = 0;
    if (e.failures < UINT16_MAX) ++e.failures;
    if (e.failedTries < UINT32_MAX) ++e.failedTries;
    e.lastFailure = now;
    return verdictFor(e, now);
}

void AccountThrottle::noteRefused(int slot, std::string_view name) {
    Entry& e = entryFor(slot, name);
    if (e.failedTries < UINT32_MAX) ++e.failedTries;
}

AccountVerdict AccountThrottle::verdict(int slot, std::string_view name, const Clock& clock) const {
    const Entry* e = find(slot, name);
    return e ? verdictFor(*e, secondsNow(clock)) : AccountVerdict{};
}

uint32_t AccountThrottle::takeFailedTries(int slot, std::string_view name) {
    uint32_t tries = 0;
    // Read before the erase, which would leave the pointer dangling.
    if (const Entry* e = find(slot, name)) tries = e->failedTries;
    std::erase_if(entries_, [&](const Entry& e) { return e.slot == slot; });
    return tries;
}

}  // namespace vlmr
