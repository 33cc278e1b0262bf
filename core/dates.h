// Packed dates (day 1 = 1 January 1975) and times (3-second units since midnight).
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

// `year` counts from 1900 (75 = 1975), `month` is 1..12.
uint16_t packDate(int year, int month, int day);
void unpackDate(uint16_t n, int& year, int& month, int& day);
uint16_t packTime(int hour, int minute, int second);
void unpackTime(uint16_t t, int& hour, int& minute, int& second);

uint16_t today(const Clock& clock);
int dayOfWeek(const Clock& clock);  // 0 = Sunday
// The current date and time with the year counted from 1900.
void now(const Clock& clock, int& year, int& month, int& day, int& hour, int& minute, int& second);

// "day-Mon-yy" with the year counted from 1900 (2001 shows as 101); 0 gives "??-???-??".
std::string formatDate(uint16_t n);
// "Jan" .. "Dec"; "???" for anything else.
const char* monthName(int month);
