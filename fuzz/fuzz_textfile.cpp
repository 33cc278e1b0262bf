// The text file as a whole: any vlmrtext.sys is loaded or refused with a text crash code, and one
// that loads formats every text (fuzz/textproperty.h). Seeds: the board's own text file.
#include <cstdint>

#include "core/board.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/textproperty.h"
#include "text/textresource.h"

using namespace vlmr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterScratchDirectory("textfile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeWholeFile(kTextFileName, data, size);
    QuietConsole console;
    Board b;
    b.console = &console;
    if (loadTextFile(b, kTextFileName)) formatEveryText(b);
    return 0;
}
