/*
 * Turns the board's packed date and time into the text of an FTN date field and back. Writing
 * unpacks both codes and formats them in fixed widths. Reading splits the text at blanks, has
 * small helpers check each part, and packs the result only when every part has passed, so a
 * refused text leaves the caller's codes untouched.
 */
#include "net/ftndate.h"

#include <fmt/format.h>

#include <cctype>
#include <vector>

#include "core/dates.h"
#include "core/stringutil.h"

namespace vlmr {

namespace {

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

bool number(std::string_view s, int& out) {
    // At most four digits, so the sum stays below 10000 and cannot overflow.
    if (s.empty() || s.size() > 4) return false;
    out = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// The whole word must be the three letters: "mar" gives 3, "March" gives 0.
int monthOf(std::string_view s) {
    for (int m = 1; m <= 12; ++m)
        if (equalsIgnoreCase(s, std::string_view(monthName(m)).substr(0, 3))) return m;
    return 0;
}

// "HH:MM" or "HH:MM:SS".
bool timeOf(std::string_view s, int& hour, int& minute, int& second) {
    const size_t c1 = s.find(':');
    if (c1 == std::string_view::npos) return false;
    // "23:05" has no second colon and gives 23, 5, 0; "24:00" is refused.
    const size_t c2 = s.find(':', c1 + 1);
    second = 0;
    if (!number(s.substr(0, c1), hour)) return false;
    if (c2 == std::string_view::npos) return number(s.substr(c1 + 1), minute) && hour < 24 && minute < 60;
    return number(s.substr(c1 + 1, c2 - c1 - 1), minute) && number(s.substr(c2 + 1), second) && hour < 24 &&
           minute < 60 && second < 60;
}

}  // namespace

std::string ftnDateText(uint16_t dateCode, uint16_t timeCode) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    unpackDate(dateCode, year, month, day);
    unpackTime(timeCode, hour, minute, second);
    return fmt::format("{:02} {:.3} {:02}  {:02}:{:02}:{:02}", day, monthName(month), twoDigitYear(year), hour, minute,
                       second);
}

bool parseFtnDate(std::string_view text, uint16_t& dateCode, uint16_t& timeCode) {
    std::vector<std::string_view> w = words(text);
    // The word dropped is not checked against the date.
    if (w.size() == 5) w.erase(w.begin());  // the week day of the older form
    if (w.size() != 4) return false;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    const int month = monthOf(w[1]);
    if (!number(w[0], day) || month == 0 || !number(w[2], year) || w[2].size() != 2 ||
        !timeOf(w[3], hour, minute, second))
        return false;
    // "74" becomes 2074, "75" becomes 1975.
    year += year < 75 ? 2000 : 1900;
    if (!isRealDate(year, month, day)) return false;
    // The packed year counts from 1900, so 2024 goes in as 124.
    dateCode = packDate(year - 1900, month, day);
    timeCode = packTime(hour, minute, second);
    return true;
}

}  // namespace vlmr
