/*
 * Gives a test its own directory under /tmp and moves the whole process into it, so relative names
 * passed to the file helpers resolve there until the destructor moves back.
 */
#include "tests/support/tempdir.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vlmr {

TempDir::TempDir() {
    char tmpl[] = "/tmp/vlmrtest.XXXXXX";
    // mkdtemp writes the chosen name into `tmpl` itself.
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    // Must be taken before the change, or it would name the new directory.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Leaves the directory before deleting it; the error codes keep a failure from throwing out of
    // the destructor.
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as empty.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string sourceDir() {
    const char* s = std::getenv("VLMR_SOURCE_DIR");
    return s ? s : VLMR_SOURCE_DIR_DEFAULT;
}

std::string binaryDir() {
    const char* s = std::getenv("VLMR_BINARY_DIR");
    return s ? s : VLMR_BINARY_DIR_DEFAULT;
}

}  // namespace vlmr
