// vlmrcnfg: makes a board directory, or brings the settings of one up to date, or rebuilds its table
// file after a crash. Run it while the board is down.
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/file.h"
#include "platform/process.h"
#include "platform/runlock.h"
#include "tools/vlmrcnfg/boardmaker.h"

using namespace vlmr;

namespace {

// Goes to standard output for --help, which exits with 0, and to standard error for a wrong
// command line, which exits with 2.
void usage(std::ostream& out) {
    out << "Usage: vlmrcnfg [--sysop NAME] [--skel DIR] BOARDDIR\n"
           "\n"
           "Makes the board directory BOARDDIR, or updates it, from BOARDDIR/vlmrcnfg.sys (a commented\n"
           "copy of every setting with its default is put there first when the file is missing):\n"
           "  - a new or empty directory gets every data file the board needs: the table file, the user\n"
           "    log and its name index, the room file with Lobby, Mail and Aide, the message and mail\n"
           "    bases, the node, event and floor files, the call log, and the board's texts, help and\n"
           "    blurb files;\n"
           "  - a board whose table file is gone (the board crashed) gets its table file rebuilt from\n"
           "    the data files: nothing the callers stored is lost;\n"
           "  - a board that is down and complete gets the changed settings of vlmrcnfg.sys.\n"
           "It refuses to touch a directory whose board is running.\n"
           "\n"
           "  --sysop NAME  also make the sysop's account NAME (the password is asked for; on no\n"
           "                terminal, or when you just press Enter, one is made up and shown once).\n"
           "                NAME follows the board's rule for account names: no \"Sysop\" in it\n"
           "                (callers type Sysop to reach this account), no @, not digits only.\n"
           "                The account has no daily time limit.\n"
           "  --skel DIR    take the board's skeleton files from DIR (default: $VLMR_SKEL, else the\n"
           "                one installed with this program in ../share/vellmor/skel, else the\n"
           "                source tree's skel/)\n"
           "  --help        show this text\n";
}

// The shipped skeleton: the one installed beside this program (share/vellmor/skel), else the source
// tree's, for a program run where it was built.
std::string shippedSkel() {
    // The two parts are joined as they stand, with no separator added here.
    std::string installed = ownProgramDirectory() + VLMR_INSTALLED_SKEL;
    std::error_code ec;
    // An error while looking counts as not installed, and the source tree's path is returned
    // without a check; copySkeleton reports it if it is no directory.
    if (std::filesystem::is_directory(installed, ec)) return installed;
    return VLMR_SKEL_DIR;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first so that it covers each file and directory this run makes, the user log and the
    // SSH host key among them.
    restrictNewFiles();
    MakeOptions options;
    const char* skel = std::getenv("VLMR_SKEL");
    // The variable beats the shipped skeleton, and a --skel read in the loop below beats both.
    options.skelDir = skel ? skel : shippedSkel();
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            // Leaves at once, so arguments after --help are not looked at and nothing is made.
            return 0;
        } else if ((arg == "--sysop" || arg == "--skel") && i + 1 < argc) {
            // The next argument is taken whatever it looks like, even with a dash in front. As the
            // last word, --sysop has no value, fails the test above and is reported as an unknown
            // option.
            if (arg == "--sysop")
                options.sysopName = argv[++i];
            else
                options.skelDir = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "vlmrcnfg: unknown option " << arg << "\n\n";
            usage(std::cerr);
            return 2;
        } else if (dir.empty()) {
            dir = arg;
        } else {
            std::cerr << "vlmrcnfg: one board directory only\n\n";
            usage(std::cerr);
            return 2;
        }
    }
    if (dir.empty()) {
        usage(std::cerr);
        return 2;
    }
    if (options.sysopName && options.sysopName->empty()) {
        std::cerr << "vlmrcnfg: --sysop needs a name\n";
        return 2;
    }
    // Before anything is made: a name the board refuses is refused here.
    if (options.sysopName) {
        if (Status refused = checkSysopName(*options.sysopName); !refused.ok()) {
            std::cerr << "vlmrcnfg: " << refused.message() << "\n";
            return 1;
        }
    }

    std::error_code ec;
    // The error is not looked at here: if the directory could not be made, chdir fails and gives
    // the reason.
    std::filesystem::create_directories(dir, ec);
    // The rest of the program names the board's files relative to the current directory, so this
    // must succeed before the lock is taken or any file is touched.
    if (chdir(dir.c_str()) != 0) {
        std::cerr << "vlmrcnfg: cannot enter " << dir << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // Lives until main returns, so no board can start in this directory while its files are being
    // replaced.
    RunLock lock;
    if (!lock.acquire(".")) {
        std::cerr << "vlmrcnfg: a board is running in " << dir << " (or the directory is not writable); "
                  << "stop it first.\n";
        return 1;
    }
    // Both ends must be a terminal: the question goes to standard output and the answer comes from
    // standard input. Otherwise nothing is asked and a password is made up.
    options.interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    MakeResult result = makeOrUpdateBoard(options);
    // Printed after a failure too, since steps that finished before it, such as a board made
    // before its sysop account was refused, have changed the directory.
    for (const std::string& line : result.report) std::cout << line << "\n";
    if (result.status.ok()) return 0;
    // A message can have several lines, such as a settings error followed by "nothing was
    // written"; each gets the program's name in front.
    std::istringstream lines(result.status.message());
    for (std::string line; std::getline(lines, line);) std::cerr << "vlmrcnfg: " << line << "\n";
    return 1;
}
