// The board's command language: the main command table with its ".", "!" and sub-menu trees. The main
// loop reads one command code at a time from mainCommands() and hands it to dispatch.
#pragma once

#include <cstdint>

#include "text/commandcodes.h"
#include "text/keytable.h"

namespace vlmr {

const KeyRow* mainCommands();

}  // namespace vlmr
