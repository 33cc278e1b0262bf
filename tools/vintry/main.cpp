// vintry: lists the shared-room table of the board directory it is started in.
#include <cstdio>
#include <string>
#include <vector>

#include "core/board.h"
#include "platform/file.h"
#include "tools/vintry/vintry.h"

using namespace vlmr;

int main(int argc, char** argv) {
    restrictNewFiles();
    std::printf("Vintry Version 1.02(0)\n");
    std::vector<std::string> words(argv + 1, argv + argc);
    VintryOrder order = VintryOrder::ByRoom;
    if (!vintryOrder(words, order)) {
        std::printf("Usage: Vintry {ROOMS | SYSTEM}\nwhere ROOMS or SYSTEM is the sort order\n");
        return 0;
    }
    std::fflush(stdout);
    Board b;
    return runVintry(b, stdout, order);
}
