// The board's command language: the main command table with its ".", "!" and sub-menu trees. The main
// loop reads one command code at a time from mainCommands() and hands it to dispatch.
#pragma once

#include <cstdint>

#include "text/keytable.h"

// Command codes the main loop handles itself or that this folder's handlers take.
constexpr uint8_t CMD_CHAT = 1;
constexpr uint8_t CMD_GOTO_NEXT = 2;
constexpr uint8_t CMD_GOTO_NAMED = 3;
constexpr uint8_t CMD_HELP = 4;
constexpr uint8_t CMD_HELP_TOPIC = 5;
constexpr uint8_t CMD_LOGIN = 8;
constexpr uint8_t CMD_LOGIN_NAMED = 9;
constexpr uint8_t CMD_GOTO_MAIL = 10;
constexpr uint8_t CMD_SKIP = 11;
constexpr uint8_t CMD_SKIP_NAMED = 12;
constexpr uint8_t CMD_TERMINATE = 13;
constexpr uint8_t CMD_TERMINATE_STAY = 14;
constexpr uint8_t CMD_TERMINATE_QUIT = 15;
constexpr uint8_t CMD_SYSOP_MENU = 39;  // control-L: the sysop menu, taken by the main loop

const KeyRow* mainCommands();
