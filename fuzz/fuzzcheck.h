// What the fuzz targets share: a failed property stops the run with its words, so that libFuzzer
// keeps the input that broke it; and a scratch directory for the targets that load real files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vlmr {

// Stops the run when a property does not hold.
inline void fuzzCheck(bool holds, std::string_view what) {
    if (holds) return;
    std::fputs("property broken: ", stderr);
    std::fwrite(what.data(), 1, what.size(), stderr);
    std::fputs("\n", stderr);
    std::abort();
}

// A fresh directory under TMPDIR (or /tmp) made the current directory, for loaders that read
// fixed names from it. Made once per process and removed when the run ends without a fault.
std::string enterScratchDirectory(const char* tag);

// Writes `size` bytes to `name` in the current directory, replacing it.
void writeWholeFile(const char* name, const void* data, size_t size);

}  // namespace vlmr
