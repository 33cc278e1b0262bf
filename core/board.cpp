#include "core/board.h"

#include <cstdio>

namespace vlmr {

void Board::operatorMessage(std::string_view text) {
    if (console) {
        // The session's copy on the console, held back for a fuller write, comes first.
        if (!term.consoleOut.empty()) {
            console->write(term.consoleOut);
            term.consoleOut.clear();
        }
        console->write(text);
    } else {
        fwrite(text.data(), 1, text.size(), stderr);
        fflush(stderr);
    }
}

}  // namespace vlmr
