/*
 * Sets up the temporary working directory and writes the input files that targets load by relative
 * name; a failed step in either aborts through fuzzCheck.
 */
#include "fuzz/fuzzcheck.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vlmr {

namespace {

// The process's scratch directory, removed when the run ends normally (a crash leaves it to look at).
std::string& scratchPath() {
    static std::string path;
    return path;
}

void removeScratch() {
    std::error_code ignored;
    if (!scratchPath().empty()) std::filesystem::remove_all(scratchPath(), ignored);
}

}  // namespace

std::string enterScratchDirectory(const char* tag) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X's in place, so the path must be a writable string ending in them.
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlmr-fuzz-" + tag + "-XXXXXX";
    fuzzCheck(mkdtemp(path.data()) != nullptr, "a scratch directory can be made");
    fuzzCheck(chdir(path.c_str()) == 0, "the scratch directory can be entered");
    scratchPath() = path;
    // Registered after scratchPath() has built its static string, so at exit the handler runs
    // before that string is destroyed.
    std::atexit(removeScratch);
    return path;
}

void writeWholeFile(const char* name, const void* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    fuzzCheck(f != nullptr, "a scratch file can be written");
    fuzzCheck(size == 0 || std::fwrite(data, 1, size, f) == size, "a scratch file takes its bytes");
    // Buffered bytes may reach the disk only here, so a full disk can first show as a failed
    // close.
    fuzzCheck(std::fclose(f) == 0, "a scratch file closes");
}

}  // namespace vlmr
