// The addresses whose callers gave wrong passwords. A telnet caller who is hung up after three wrong
// passwords simply calls again, so the board remembers each failing address for a while: its next
// calls wait longer and longer before the name prompt, and after repeated failures it is refused at
// once with a short text. Other addresses are not affected. A right password forgets the address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

class Clock;

struct AddressVerdict {
    bool refuse = false;    // answer with the refusal text and hang up before any prompt
    uint16_t delay = 0;     // tenths of a second to wait before the name prompt
    uint16_t failures = 0;  // wrong passwords remembered for the address
};

class AddressThrottle {
public:
    static constexpr int64_t kRememberSeconds = 15 * 60;  // since the address's last failure
    static constexpr uint16_t kSlowAfter = 3;             // failures: one call hung up
    static constexpr uint16_t kRefuseAfter = 9;           // three calls hung up
    static constexpr uint16_t kDelayStepTenths = 10;      // per failure from kSlowAfter on
    static constexpr uint16_t kMaxDelayTenths = 100;
    static constexpr size_t kMaxAddresses = 256;  // the oldest is forgotten beyond this

    // A wrong password from `address` (no address, as at the console: nothing is remembered).
    // Returns the verdict for its next call.
    AddressVerdict noteFailure(std::string_view address, const Clock& clock);
    // A right password: the address starts afresh.
    void forget(std::string_view address);
    // What a call from `address` gets now.
    AddressVerdict verdict(std::string_view address, const Clock& clock);

private:
    struct Entry {
        std::string address;
        uint16_t failures = 0;
        int64_t lastFailure = 0;  // seconds, from secondsNow
    };
    void expire(int64_t now);
    static AddressVerdict verdictFor(const Entry& e);

    std::vector<Entry> entries_;
};

// Seconds counted from the board's day 1, from the clock's local time.
int64_t secondsNow(const Clock& clock);

}  // namespace vlmr
