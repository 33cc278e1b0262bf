// The accounts wrong passwords were tried against: held after a few, the hold doubling to its
// ceiling, other accounts untouched; refused tries counted for the owner; a right password, a quiet
// day or a recycled slot starts afresh.
#include <gtest/gtest.h>

#include "core/accountthrottle.h"
#include "platform/clock.h"

namespace vlmr {

// Feeds wrong passwords to one AccountThrottle under a clock moved by hand, and checks how long
// the account is held. noteFailure adds to the count and answers with the new verdict, while
// verdict() just looks. Account slot and name are given together, the name in any letter case. The
// tests share no state, as each makes its own throttle and clock.
TEST(AccountThrottle, HoldsTheAccountLongerWithEachWrongPassword) {
    ManualClock clock(LocalTime{2026, 3, 14, 23, 58, 0, 0, 6});  // the holds run across midnight
    AccountThrottle t;
    struct Step {
        uint16_t failures;
        uint32_t held;  // seconds, right after the failure
    };
    // The hold begins at 5 seconds with the third failure and doubles from there: 320 at the
    // ninth, 640 at the tenth. The eleventh would give 1280 and is cut to 900.
    const Step steps[] = {{1, 0}, {2, 0}, {3, 5}, {4, 10}, {5, 20}, {6, 40}, {9, 320}, {10, 640}, {11, 900}, {40, 900}};
    uint16_t done = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.failures);
        AccountVerdict v;
        // Adds failures up to the step's count, so `v` is the answer to the last one. The steps
        // have to stand in rising order.
        while (done < s.failures) {
            v = t.noteFailure(7, "Grace", clock);
            ++done;
        }
        EXPECT_EQ(v.failures, s.failures);
        EXPECT_EQ(v.heldSeconds, s.held);
        EXPECT_EQ(t.verdict(7, "GRACE", clock).heldSeconds, s.held) << "any address, the name in any case";
        EXPECT_EQ(t.verdict(8, "Ada", clock).heldSeconds, 0u) << "another account";
    }
    clock.advanceMs(899 * 1000);
    EXPECT_EQ(t.verdict(7, "Grace", clock).heldSeconds, 1u);
    clock.advanceMs(1000);
    EXPECT_EQ(t.verdict(7, "Grace", clock).heldSeconds, 0u) << "its turn: one try is taken";
    // The end of a hold does not clear the count, so one more wrong password brings the full 900
    // seconds at once.
    EXPECT_EQ(t.noteFailure(7, "Grace", clock).heldSeconds, 900u) << "and a wrong one holds it again";
}

TEST(AccountThrottle, RefusedTriesAreCountedForTheOwnerWithoutLengtheningTheHold) {
    ManualClock clock(LocalTime{2026, 3, 14, 12, 0, 0, 0, 6});
    AccountThrottle t;
    for (int i = 0; i < 3; ++i) t.noteFailure(7, "Grace", clock);
    // Refused tries go into the owner's tally alone; the count that sets the hold stays at 3.
    for (int i = 0; i < 10; ++i) t.noteRefused(7, "Grace");
    EXPECT_EQ(t.verdict(7, "Grace", clock).heldSeconds, 5u);
    EXPECT_EQ(t.verdict(7, "Grace", clock).failures, 3);
    EXPECT_EQ(t.takeFailedTries(7, "Grace"), 13u) << "three wrong and ten refused";
    EXPECT_EQ(t.verdict(7, "Grace", clock).heldSeconds, 0u) << "the owner got in: afresh";
    EXPECT_EQ(t.takeFailedTries(7, "Grace"), 0u) << "told once";
}

TEST(AccountThrottle, AQuietDayEndsTheHoldButTheOwnerIsStillTold) {
    ManualClock clock(LocalTime{2026, 3, 14, 12, 0, 0, 0, 6});
    AccountThrottle t;
    for (int i = 0; i < 12; ++i) t.noteFailure(7, "Grace", clock);
    // Exactly the remembered time is enough to end the count; it need not be passed.
    clock.advanceMs(AccountThrottle::kRememberSeconds * 1000);
    EXPECT_EQ(t.verdict(7, "Grace", clock).failures, 0);
    EXPECT_EQ(t.noteFailure(7, "Grace", clock).heldSeconds, 0u) << "the count starts again";
    // The tally for the owner is kept apart from the count: 12 before the quiet day and 1 after
    // it.
    EXPECT_EQ(t.takeFailedTries(7, "Grace"), 13u);
}

TEST(AccountThrottle, ARecycledSlotIsANewAccount) {
    ManualClock clock(LocalTime{2026, 3, 14, 12, 0, 0, 0, 6});
    AccountThrottle t;
    for (int i = 0; i < 5; ++i) t.noteFailure(7, "Grace", clock);
    EXPECT_EQ(t.verdict(7, "Hugo", clock).heldSeconds, 0u) << "the slot holds another account now";
    EXPECT_EQ(t.takeFailedTries(7, "Hugo"), 0u) << "and its owner hears nothing of Grace's";
    // A slot remembers one name at a time, so Hugo's first failure replaces what was kept for
    // Grace, and she is back at 0 below.
    t.noteFailure(7, "Hugo", clock);
    EXPECT_EQ(t.verdict(7, "Hugo", clock).failures, 1);
    EXPECT_EQ(t.verdict(7, "Grace", clock).failures, 0);
}

}  // namespace vlmr
