// The board keeps its texts in CP437. A packed message that names another character set in its CHRS
// kludge (FTS-5003) is turned into CP437 when it comes in: UTF-8 and LATIN-1 by the characters they
// stand for, what CP437 lacks becoming '?'; CP437 (IBMPC) and sets this board does not know stay as
// they are.
#pragma once

#include <string>
#include <string_view>

namespace vlmr {

// `text` in CP437; `chrs` is the CHRS kludge's value ("UTF-8 4", "LATIN-1 2", "CP437 2"), or empty.
std::string toCp437(std::string_view text, std::string_view chrs);

}  // namespace vlmr
