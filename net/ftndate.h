// The date field of a packed message: "DD Mon YY  HH:MM:SS" (two blanks before the time), as every FTN
// program writes it, read also in the older "Www DD Mon YY HH:MM" form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vlmr {

// The field for the board's packed date and time (day number, 3-second units).
std::string ftnDateText(uint16_t dateCode, uint16_t timeCode);

// The board's packed date and time of a date field; false when it names no real date and time.
// Two-digit years 75..99 are 1975..1999, 00..74 are 2000..2074.
bool parseFtnDate(std::string_view text, uint16_t& dateCode, uint16_t& timeCode);

}  // namespace vlmr
