// The end of a call from anywhere inside a command: carrier lost, idle time-out, time limit, a network
// caller. carrierLost logs and throws CarrierLost, which the main loop catches before resetSession.
#pragma once

namespace vlmr {

struct Board;

struct CarrierLost {};

// Logs an aborted transfer and (while a caller is on line) the "hung" record and "Carr lost" on the
// console, then throws CarrierLost.
[[noreturn]] void carrierLost(Board& b);

}  // namespace vlmr
