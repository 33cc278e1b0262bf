// Board directories for tests, made by the real configuration tool.
#pragma once

#include <string>

namespace vlmr {

// Runs a program with its arguments in the current directory, with `input` on its standard input;
// returns its exit code and puts what it printed (standard output and error) in `output`.
int runProgram(const std::string& program, const std::string& args, const std::string& input, std::string& output);

// The path of a program built in this tree, e.g. builtProgram("tools/vlmrcnfg/vlmrcnfg").
std::string builtProgram(const std::string& relative);

// Makes a board in the current directory with vlmrcnfg; `settings` becomes its vlmrcnfg.sys (the
// skeleton's defaults when empty). Returns vlmrcnfg's exit code.
int makeBoard(const std::string& settings = "", const std::string& extraArgs = "");

}  // namespace vlmr
