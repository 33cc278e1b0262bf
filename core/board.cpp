#include "core/board.h"

#include <cstdio>

void Board::operatorMessage(std::string_view text) {
    if (console) {
        console->write(text);
    } else {
        fwrite(text.data(), 1, text.size(), stderr);
        fflush(stderr);
    }
}
