// The addresses that gave wrong passwords: slowed, then refused, forgotten after a while or after a
// right password; other addresses untouched.
#include <gtest/gtest.h>

#include "core/addressthrottle.h"
#include "platform/clock.h"

namespace vlmr {

// Runs wrong passwords from one address through an AddressThrottle and follows it from free to
// slowed to refused. noteFailure counts and returns the new verdict; a later verdict() call must
// agree with it, since that is what the next call from the address gets. The clock moves when a
// test moves it, so the time limits are exact.
TEST(AddressThrottle, SlowsThenRefusesOnlyTheFailingAddress) {
    ManualClock clock(LocalTime{2026, 3, 14, 12, 0, 0, 0, 6});
    AddressThrottle t;
    struct Step {
        uint16_t failures;
        bool refuse;
        bool slowed;
    };
    // One call hung up after three wrong passwords is slowed; three such calls are refused.
    const Step steps[] = {{1, false, false}, {2, false, false}, {3, false, true},
                          {4, false, true},  {8, false, true},  {9, true, false}};
    uint16_t done = 0;
    uint16_t lastDelay = 0;
    for (const Step& s : steps) {
        AddressVerdict v;
        // Brings the count up to the step's number, so the steps must rise; `v` holds the verdict
        // of the last failure added.
        while (done < s.failures) {
            v = t.noteFailure("127.0.0.2", clock);
            ++done;
        }
        SCOPED_TRACE(s.failures);
        EXPECT_EQ(v.failures, s.failures);
        EXPECT_EQ(v.refuse, s.refuse);
        EXPECT_EQ(v.delay > 0, s.slowed);
        // Delays are compared just while the address is slowed. At the ninth failure it is refused
        // and the delay falls back to 0, which would break the comparison.
        if (s.slowed) { EXPECT_GE(v.delay, lastDelay) << "the wait grows"; }
        lastDelay = v.delay;
        EXPECT_EQ(t.verdict("127.0.0.2", clock).refuse, s.refuse) << "the next call gets the same";
    }
    AddressVerdict other = t.verdict("127.0.0.1", clock);
    EXPECT_FALSE(other.refuse);
    EXPECT_EQ(other.delay, 0);
    EXPECT_FALSE(t.verdict("", clock).refuse) << "the console has no address";
}

TEST(AddressThrottle, ForgetsAfterAWhileOrAfterARightPassword) {
    ManualClock clock(LocalTime{2026, 3, 14, 23, 50, 0, 0, 6});
    AddressThrottle t;
    for (int i = 0; i < 9; ++i) t.noteFailure("10.0.0.9", clock);
    for (int i = 0; i < 9; ++i) t.noteFailure("10.0.0.8", clock);
    ASSERT_TRUE(t.verdict("10.0.0.9", clock).refuse);
    // Stops 60 seconds short of the limit; the 61 seconds added later end one second past it.
    // Asking for a verdict in between does not renew the memory, or the address would still be
    // refused then.
    clock.advanceMs((AddressThrottle::kRememberSeconds - 60) * 1000);
    EXPECT_TRUE(t.verdict("10.0.0.9", clock).refuse) << "still remembered, across midnight";
    clock.advanceMs(61 * 1000);
    EXPECT_FALSE(t.verdict("10.0.0.9", clock).refuse) << "forgotten";
    EXPECT_EQ(t.verdict("10.0.0.9", clock).failures, 0);

    // The clock stands still from here on, so it is forget() and not the passing of time that
    // clears this address.
    for (int i = 0; i < 9; ++i) t.noteFailure("10.0.0.7", clock);
    t.forget("10.0.0.7");
    EXPECT_FALSE(t.verdict("10.0.0.7", clock).refuse);
    EXPECT_FALSE(t.noteFailure("", clock).refuse) << "no address: nothing remembered";
}

TEST(AddressThrottle, KeepsABoundedNumberOfAddresses) {
    ManualClock clock(LocalTime{2026, 3, 14, 12, 0, 0, 0, 6});
    AddressThrottle t;
    for (int i = 0; i < 9; ++i) t.noteFailure("first", clock);
    // Makes "first" older than all that follow, so there is no tie over which address has to go.
    clock.advanceMs(1000);
    // With "first" already held, these are one more than fit. The last one pushes a single address
    // out, so addr0, the next oldest, keeps its one failure.
    for (size_t a = 0; a < AddressThrottle::kMaxAddresses; ++a) t.noteFailure("addr" + std::to_string(a), clock);
    EXPECT_FALSE(t.verdict("first", clock).refuse) << "the oldest address made room";
    EXPECT_EQ(t.verdict("addr0", clock).failures, 1);
}

}  // namespace vlmr
