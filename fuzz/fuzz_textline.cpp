// One text at a time: the board's own text file with one text replaced by the input (the first byte
// picks which, the rest up to a line end is the text), loaded, and that text formatted
// (fuzz/textproperty.h).
// The search stays on the conversions of a single line instead of a whole file.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/textproperty.h"
#include "text/textresource.h"
#include "text/textuses.h"

using namespace vlmr;

namespace {

// The lines of the board's own text file: the count, then the texts.
std::vector<std::string>& skeletonLines() {
    static std::vector<std::string> lines;
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::ifstream in(VLMR_SOURCE_DIR "/skel/vlmrtext.sys", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) skeletonLines().push_back(line);
    fuzzCheck(skeletonLines().size() == kTextCount + 1, "the board's own text file is found and whole");
    enterScratchDirectory("textline");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t n = data[0] % kTextCount;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.find('\n') != std::string::npos) text.resize(text.find('\n'));
    std::string file;
    for (size_t i = 0; i < skeletonLines().size(); ++i) file += (i == n + 1 ? text : skeletonLines()[i]) + "\n";
    writeWholeFile(kTextFileName, file.data(), file.size());
    QuietConsole console;
    Board b;
    b.console = &console;
    if (loadTextFile(b, kTextFileName)) formatOneText(b, static_cast<int>(n));
    return 0;
}
