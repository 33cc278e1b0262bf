/*
 * Checks packed dates and times, timers, keyword lookup and two string helpers against values
 * worked out by hand. A packed date counts days with 1 January 1975 as day 1 and takes its year as
 * years since 1900; a packed time counts three-second units from midnight. The timers run on a
 * ManualClock that the tests move themselves, so a countdown across New Year's Eve needs no real
 * waiting.
 */
#include <gtest/gtest.h>

#include "core/dates.h"
#include "core/stringutil.h"
#include "core/timer.h"

namespace vlmr {

TEST(PackedDates, KnownDaysAndRoundTrips) {
    struct Case {
        int y, m, d;
        uint16_t n;
    };
    // The cases sit around leap days and the ends of years: 29 February 1976 is 365 + 31 + 29 =
    // 425, and 1461 is the last day of the first four years. Year 100 is 2000, which has its leap
    // day.
    for (Case c : {Case{75, 1, 1, 1}, Case{76, 3, 1, 426}, Case{76, 2, 29, 425}, Case{78, 12, 31, 1461},
                   Case{79, 1, 1, 1462}, Case{100, 2, 29, 9191}, Case{126, 12, 22, 18984}}) {
        EXPECT_EQ(packDate(c.y, c.m, c.d), c.n) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        unpackDate(c.n, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

// Day 0 (a date never set) is the day before the first: nothing is read outside the month table.
TEST(PackedDates, DayZeroIsTheDayBeforeTheFirst) {
    int y = 0, m = 0, d = 0;
    unpackDate(0, y, m, d);
    EXPECT_EQ(y, 74);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);
}

TEST(PackedDates, EveryDayOfACycleRoundTrips) {
    // Seeded with day 0 of January 1975, so that n = 1 passes the same "one day later" test as
    // every other day.
    int prevY = 75, prevM = 1, prevD = 0;
    // 5844 days are sixteen whole years, 1975 to 1990, with four leap days.
    for (uint16_t n = 1; n <= 4 * 1461; ++n) {
        int y, m, d;
        unpackDate(n, y, m, d);
        ASSERT_EQ(packDate(y, m, d), n);
        bool next = (y == prevY && m == prevM && d == prevD + 1) || (d == 1 && (m != prevM || y != prevY));
        ASSERT_TRUE(next) << n;
        prevY = y, prevM = m, prevD = d;
    }
}

TEST(PackedTimes, ThreeSecondUnits) {
    // 86399 seconds / 3 is 28799 with the rest dropped, which still fits in 16 bits; 13:45:30 is a
    // multiple of three and so comes back exact.
    EXPECT_EQ(packTime(23, 59, 59), 28799);
    EXPECT_EQ(packTime(0, 0, 2), 0);
    int h, m, s;
    unpackTime(packTime(13, 45, 30), h, m, s);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(m, 45);
    EXPECT_EQ(s, 30);
}

TEST(FormatDate, DayMonthAndTwoDigitsOfTheYear) {
    // The backslashes keep the compiler from reading two question marks and a dash as a trigraph.
    EXPECT_EQ(formatDate(0), "?\?-?\?\?-?\?");
    EXPECT_EQ(formatDate(packDate(101, 7, 4)), "4-Jul-01");
    EXPECT_EQ(formatDate(1), "1-Jan-75");
}

TEST(Timer, RunsAcrossMidnight) {
    ManualClock clock(LocalTime{2026, 12, 31, 23, 59, 59, 50, 4});
    TimerRecord t;
    startTimer(clock, t, 20);
    EXPECT_EQ(tenthsLeft(clock, t), 20u);
    clock.advanceMs(1000);  // 00:00:00.50 next day
    EXPECT_EQ(clock.now().hour, 0);
    EXPECT_EQ(tenthsLeft(clock, t), 10u);
    clock.advanceMs(900);
    EXPECT_EQ(tenthsLeft(clock, t), 1u);
    clock.advanceMs(100);
    EXPECT_EQ(tenthsLeft(clock, t), 0u);
    clock.advanceMs(100000);
    EXPECT_EQ(tenthsLeft(clock, t), 0u) << "an expired timer stays expired";
}

TEST(Timer, SecondsAcrossMidnight) {
    ManualClock clock(LocalTime{2026, 12, 31, 23, 59, 30, 0, 4});
    TimerRecord t;
    // The amount carries no unit of its own: 60 is seconds here because secondsLeft reads it, as
    // 20 was tenths for tenthsLeft above.
    startTimer(clock, t, 60);
    clock.advanceMs(45'000);
    EXPECT_EQ(secondsLeft(clock, t), 15u);
    clock.advanceMs(15'000);
    EXPECT_EQ(secondsLeft(clock, t), 0u);
}

TEST(Timer, DelayWaitsOnTheClock) {
    ManualClock clock(LocalTime{2026, 1, 1, 12, 0, 0, 0, 4});
    delayTenths(clock, 0);
    EXPECT_EQ(clock.now().second, 0);
    delayTenths(clock, 25);
    EXPECT_EQ(clock.now().second, 2);
    EXPECT_EQ(clock.now().hundredths, 50);
}

TEST(KeywordLookup, PrefixesAndFailures) {
    const std::vector<std::string_view> words{"door", "dte", "port", "name", "pw"};
    struct Case {
        const char* word;
        std::optional<size_t> expected;  // none: several, none or an empty word
    };
    // The word ends at a space, so "name rest" finds name, but "dte=2400" is no prefix of dte. "D"
    // fits both door and dte and gives nothing.
    for (Case c : {Case{"D", {}}, Case{"do", 0}, Case{"PO", 2}, Case{"x", {}}, Case{"", {}}, Case{"dte=2400 more", {}},
                   Case{"name rest", 3}, Case{"p", {}}, Case{"PW", 4}, Case{"doors", {}}}) {
        EXPECT_EQ(keywordLookup(c.word, words), c.expected) << '"' << c.word << '"';
    }
    EXPECT_EQ(keywordLookup(std::string(39, 'd'), words), std::nullopt);
    EXPECT_EQ(keywordLookup(std::string(40, 'd'), words), std::nullopt);
}

TEST(StringRoutines, NormalizeAndSearch) {
    // Tabs and line ends count as spaces: runs shrink to one, and those at either end go.
    EXPECT_EQ(normalizeSpaces("  a\tb   c\r\n"), "a b c");
    EXPECT_EQ(normalizeSpaces("\x01\x02"), "");
    EXPECT_EQ(normalizeSpaces("word"), "word");
    EXPECT_EQ(containsIgnoreCase("Hello World", "WORLD"), 6u);
    EXPECT_EQ(containsIgnoreCase("Hello", "xyz"), std::string_view::npos);
    EXPECT_EQ(containsIgnoreCase("ab", "abc"), std::string_view::npos);
    EXPECT_EQ(containsIgnoreCase("abc", ""), 0u);
}

}  // namespace vlmr
