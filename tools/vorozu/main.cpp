// vorozu WORD: the board's network program. WORD is one of the session words ("callout",
// "callout_ld", "callout_local", "callout_mail", "callout_mail_ld", "callout_mail_local"), "0" for a
// calling system already on standard input and output, or another number (a network event, run as a
// callout).
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/file.h"
#include "tools/vorozu/vorozu.h"

int main(int argc, char** argv) {
    vlmr::restrictNewFiles();
    signal(SIGPIPE, SIG_IGN);  // a peer gone mid-write is an error of the write, not the end
    // The board hangs up (SIGHUP) a program on the caller's line once the caller has gone; here that is
    // the peer ending its session, seen on the connection as its end. What came in is still tossed and
    // the tables written back, which the board needs to go on.
    signal(SIGHUP, SIG_IGN);
    if (argc != 2) {
        std::fputs(
            "usage: vorozu callout|callout_ld|callout_local|callout_mail|callout_mail_ld|"
            "callout_mail_local|NUMBER (in the board directory)\n",
            stderr);
        return 2;
    }
    return vlmr::runVorozu(argv[1], STDIN_FILENO, STDOUT_FILENO);
}
