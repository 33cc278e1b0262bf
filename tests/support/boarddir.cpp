/*
 * Runs programs through the shell, with input from a scratch file in the current directory and
 * both output streams captured; makeBoard uses this to run vlmrcnfg there.
 */
#include "tests/support/boarddir.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <fstream>

#include "tests/support/tempdir.h"

namespace vlmr {

int runProgram(const std::string& program, const std::string& args, const std::string& input, std::string& output) {
    std::string inputFile = ".program-input";
    {
        // The inner scope closes the stream, so the input is flushed before the shell opens the
        // file.
        std::ofstream in(inputFile, std::ios::binary | std::ios::trunc);
        in << input;
    }
    std::string command = program + " " + args + " <" + inputFile + " 2>&1";
    output.clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    int status = pclose(p);
    std::remove(inputFile.c_str());
    // A shell ended by a signal gives -1, like a failed popen; a program not found gives the
    // shell's 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string builtProgram(const std::string& relative) { return binaryDir() + "/" + relative; }

int makeBoard(const std::string& settings, const std::string& extraArgs) {
    // With empty settings, a vlmrcnfg.sys already here stays as it is.
    if (!settings.empty()) {
        std::ofstream out("vlmrcnfg.sys", std::ios::trunc);
        out << settings;
    }
    std::string output;
    return runProgram(builtProgram("tools/vlmrcnfg/vlmrcnfg"), extraArgs + " .", "", output);
}

}  // namespace vlmr
