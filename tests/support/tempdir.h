// A fresh directory for one test, made the current directory while the test runs (the board and its
// tools work in their board directory) and removed afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vlmr {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string readText(const std::string& path);
// The source tree and the build tree of the project (set by the test runner).
std::string sourceDir();
std::string binaryDir();

}  // namespace vlmr
