// Packed dates (day 1 = 1 January 1975) and times (3-second units since midnight).
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace vlmr {

// `year` counts from 1900 (75 = 1975), `month` is 1..12.
uint16_t packDate(int year, int month, int day);
void unpackDate(uint16_t n, int& year, int& month, int& day);
// Whether the full year, month and day name a day that exists (31 April does not).
bool isRealDate(int year, int month, int day);
uint16_t packTime(int hour, int minute, int second);
void unpackTime(uint16_t t, int& hour, int& minute, int& second);

uint16_t today(const Clock& clock);
int dayOfWeek(const Clock& clock);  // 0 = Sunday
// The current date and time with the year counted from 1900.
void now(const Clock& clock, int& year, int& month, int& day, int& hour, int& minute, int& second);

// The last two digits of a year, full (2026) or counted from 1900 (126): both give 26. Dates are shown
// with two digits of the year; the count from 1900 printed as it stands would show 2026 as 126.
int twoDigitYear(int year);
// "day-Mon-yy"; 0 gives "??-???-??".
std::string formatDate(uint16_t n);
// "day-Mon-yy h:mm", the date and time as the banner, the editor and the status show them.
std::string dateTimeText(const LocalTime& t);
// "Jan" .. "Dec"; "???" for anything else.
const char* monthName(int month);

}  // namespace vlmr
