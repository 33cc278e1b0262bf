/*
 * Converts calendar dates to 16-bit day numbers and back, packs times of day, and formats both for
 * display. Packing and unpacking share one table of month starts over a four-year cycle of 1461
 * days, so they must change together. Years count from 1900 here, while the clock and isRealDate
 * use full years.
 */
#include "core/dates.h"

#include <fmt/format.h>

namespace vlmr {

namespace {
// Days before the first of each month of the four-year cycle 1975 (common), 1976 (leap), 1977, 1978.
constexpr int kDaysBefore[48] = {0,    31,   59,   90,   120,  151,  181,  212,  243,  273,  304,  334,
                                 365,  396,  425,  456,  486,  517,  547,  578,  609,  639,  670,  700,
                                 731,  762,  790,  821,  851,  882,  912,  943,  974,  1004, 1035, 1065,
                                 1096, 1127, 1155, 1186, 1216, 1247, 1277, 1308, 1339, 1369, 1400, 1430};
constexpr const char* kMonths[13] = {"?\?\?", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul",   "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

uint16_t packDate(int year, int month, int day) {
    // 14 March 2026 has y = 51: 12 cycles give 17532, month index 614 % 48 = 38 gives 1155, and
    // the day makes 18701.
    int y = year - 75;
    return static_cast<uint16_t>(1461 * (y / 4) + kDaysBefore[(y * 12 + month - 1) % 48] + day);
}

void unpackDate(uint16_t n, int& year, int& month, int& day) {
    if (n == 0) {  // the day before day 1: 31 December 1974
        year = 74, month = 12, day = 31;
        return;
    }
    // Counting from zero keeps day 1461, 31 December 1978, in the first cycle.
    int d = static_cast<int>(n) - 1;
    year = 75 + 4 * (d / 1461);
    int r = (d % 1461) + 1;
    int j = 0;
    while (j < 48 && r > kDaysBefore[j]) ++j;
    // The loop stops at the first month starting at or after r, so the month wanted is the one
    // before. As r is at least 1, k is never negative.
    int k = j - 1;
    day = r - kDaysBefore[k];
    year += k / 12;
    month = k % 12 + 1;
}

bool isRealDate(int year, int month, int day) {
    if (year < 1975 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    int y, m, d;
    unpackDate(packDate(year - 1900, month, day), y, m, d);
    // A day that does not exist comes back changed: 31 April 1975 packs to 121, which unpacks as 1
    // May.
    return y == year - 1900 && m == month && d == day;
}

uint16_t packTime(int hour, int minute, int second) {
    // A day's 86399 seconds would not fit 16 bits; a third of them does. The remainder is lost, so
    // 23:59:59 comes back as 23:59:57.
    return static_cast<uint16_t>((hour * 3600 + minute * 60 + second) / 3);
}

void unpackTime(uint16_t t, int& hour, int& minute, int& second) {
    int s = 3 * static_cast<int>(t);
    hour = s / 3600;
    minute = (s - 3600 * hour) / 60;
    second = s - 3600 * hour - 60 * minute;
}

uint16_t today(const Clock& clock) {
    LocalTime t = clock.now();
    return packDate(t.year - 1900, t.month, t.day);
}

int dayOfWeek(const Clock& clock) { return clock.now().dayOfWeek; }

void now(const Clock& clock, int& year, int& month, int& day, int& hour, int& minute, int& second) {
    LocalTime t = clock.now();
    year = t.year - 1900;
    month = t.month;
    day = t.day;
    hour = t.hour;
    minute = t.minute;
    second = t.second;
}

const char* monthName(int month) { return month >= 1 && month <= 12 ? kMonths[month] : kMonths[0]; }

int twoDigitYear(int year) { return year % 100; }

std::string formatDate(uint16_t n) {
    if (n == 0) return "?\?-?\?\?-?\?";  // escaped: not trigraphs
    int year, month, day;
    unpackDate(n, year, month, day);
    return fmt::format("{}-{:.3}-{:02}", day, monthName(month), twoDigitYear(year));
}

std::string dateTimeText(const LocalTime& t) {
    return fmt::format("{}-{}-{:02} {}:{:02}", t.day, monthName(t.month), twoDigitYear(t.year), t.hour, t.minute);
}

}  // namespace vlmr
