// The daily time limit of an account: its own minutes a day, or the board's default when it has
// none of its own (timeLimit 0), or no limit at all (kNoTimeLimit).
#pragma once

#include <cstdint>

namespace vlmr {

struct Board;
struct UserRecord;

// Minutes a day `u` may be on line; 0 = no limit.
uint8_t dailyMinutes(const Board& b, const UserRecord& u);

}  // namespace vlmr
