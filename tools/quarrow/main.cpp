// quarrow: lists the call log of the board directory it is started in.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "core/board.h"
#include "platform/file.h"
#include "tools/quarrow/quarrow.h"

using namespace vlmr;

namespace {

// Keys from the terminal one at a time, without echo; the terminal is put back as it was.
class RawKeys {
public:
    RawKeys() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawKeys() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    RawKeys(const RawKeys&) = delete;
    RawKeys& operator=(const RawKeys&) = delete;

    int key(bool wait) const {
        if (!active_) return -1;  // no terminal: nothing to wait for
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, wait ? -1 : 0) <= 0) return -1;
        unsigned char c = 0;
        return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
    }

private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

int main(int argc, char**) {
    restrictNewFiles();
    if (argc > 1) {
        std::fputs("usage: quarrow (in the board directory)\n", stderr);
        return 0;
    }
    RawKeys keys;
    Board b;
    return runQuarrow(b, stdout, [&](bool wait) { return keys.key(wait); });
}
