// Starting outside programs: fork and exec without a shell, in a directory of their own, with one
// descriptor as their standard input and output and nothing else of the parent (every other
// descriptor is closed in the child before the exec).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

struct ProcessSpec {
    // argv; args[0] is the program: a path, or a name looked up in PATH
    std::vector<std::string> args;
    std::string directory;        // the child's working directory; empty = the parent's
    int stdioFd = -1;             // when >= 0: the child's standard input and output
    int stdoutFd = -1;            // when >= 0: the child's standard output (instead of stdioFd)
    bool quietErrors = false;     // standard error goes to /dev/null (progress chatter of transfer programs)
    bool errorsToOutput = false;  // standard error goes where standard output goes
};

// A started child. `error` is the errno of a start that failed (fork, chdir or exec); pid is then -1.
struct Process {
    pid_t pid = -1;
    int error = 0;
    int pidFd = -1;  // readable when the child has ended (for poll); -1 when the kernel has none
};

Process startProcess(const ProcessSpec& spec);
// Waits for the child to end: its exit code, or 128 + the signal that ended it. Closes pidFd.
int waitProcess(Process& p);
// The exit code if the child has ended, else -1 (it keeps running). Closes pidFd when it ended.
int pollProcess(Process& p);

// Splits an argument text into words at blanks, as a command line without a shell: double quotes
// group blanks into one word and are removed; nothing else is special.
std::vector<std::string> splitWords(const std::string& text);

// The words of an argument text built piece by piece: literal pieces are split as splitWords splits
// them, a verbatim piece (what an expansion code stands for: a caller's name, say) joins the word it
// stands in whole, blanks and quotes included, so that it can never become two arguments.
class WordBuilder {
public:
    void literal(std::string_view text);
    void verbatim(std::string_view text);
    std::vector<std::string> finish();

private:
    std::vector<std::string> words_;
    std::string word_;
    bool inWord_ = false, quoted_ = false;
};

// The directory of the running program (for helpers shipped beside it), with a final '/'.
std::string ownProgramDirectory();

}  // namespace vlmr
