/*
 * Counts wrong passwords per address and turns the count into a delay or a refusal. Both
 * noteFailure and verdict drop lapsed entries first, so verdictFor needs no look at the time.
 */
#include "core/addressthrottle.h"

#include <algorithm>

#include "core/dates.h"

namespace vlmr {

int64_t secondsNow(const Clock& clock) {
    LocalTime t = clock.now();
    // The day is widened before multiplying, since 30000 days are already 2,592,000,000 seconds,
    // too many for 32 signed bits.
    return int64_t{today(clock)} * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

void AddressThrottle::expire(int64_t now) {
    std::erase_if(entries_, [&](const Entry& e) { return now - e.lastFailure >= kRememberSeconds; });
}

// Three failures give 10 tenths of delay, five give (5 - 3 + 1) * 10 = 30, and nine a refusal with
// the delay left at 0.
AddressVerdict AddressThrottle::verdictFor(const Entry& e) {
    AddressVerdict v;
    v.failures = e.failures;
    v.refuse = e.failures >= kRefuseAfter;
    if (!v.refuse && e.failures >= kSlowAfter)
        v.delay =
            static_cast<uint16_t>(std::min<int>(kMaxDelayTenths, (e.failures - kSlowAfter + 1) * kDelayStepTenths));
    return v;
}

AddressVerdict AddressThrottle::noteFailure(std::string_view address, const Clock& clock) {
    if (address.empty()) return {};
    int64_t now = secondsNow(clock);
    expire(now);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.address == address; });
    if (it == entries_.end()) {
        // Only a new address pushes one out: the one whose last failure lies furthest back,
        // whatever its count.
        if (entries_.size() >= kMaxAddresses)
            entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) {
                return x.lastFailure < y.lastFailure;
            }));
        entries_.push_back(Entry{std::string(address), 0, now});
        it = entries_.end() - 1;
    }
    if (it->failures < UINT16_MAX) ++it->failures;
    it->lastFailure = now;
    return verdictFor(*it);
}

void AddressThrottle::forget(std::string_view address) {
    std::erase_if(entries_, [&](const Entry& e) { return e.address == address; });
}

AddressVerdict AddressThrottle::verdict(std::string_view address, const Clock& clock) {
    if (address.empty()) return {};
    expire(secondsNow(clock));
    for (const Entry& e : entries_)
        if (e.address == address) return verdictFor(e);
    return {};
}

}  // namespace vlmr
