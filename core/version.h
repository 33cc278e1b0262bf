// The version text the board shows in its greeting and its status display.
#pragma once

namespace vlmr {

constexpr const char* kVersionText = "2.19(0)";

}  // namespace vlmr
