// brackle: shrinks the user log of the board in the current directory. Run it while the board is down.
#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/board.h"
#include "core/exit.h"
#include "platform/file.h"
#include "platform/runlock.h"
#include "tools/brackle/brackle.h"

using namespace vlmr;

namespace {

// Limits typed and piped answers alike.
constexpr size_t kAnswerChars = 19;

// Reads the answer at the terminal with its editing keys: backspace erases a character, control-U the
// line, control-W the last word, control-C abandons the answer.
std::string readAnswerAtTerminal(bool& abandoned) {
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios raw = old;
    // With ISIG off, control-C arrives as byte 3 instead of a signal, which could end the program
    // while the terminal is still in this mode. Without ICANON and ECHO, each key arrives at once
    // and is echoed by the loop below.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::string answer;
    // Needs a non-empty answer, which each use checks first. The terminal steps back, overwrites
    // the character with a blank and steps back again.
    auto erase = [&answer] {
        answer.pop_back();
        fputs("\b \b", stdout);
    };
    for (;;) {
        // read bypasses stdio, so the echo must be flushed before waiting for the next key.
        fflush(stdout);
        unsigned char c;
        // End of input or a read error abandons the answer, which keeps the loop from spinning.
        if (read(STDIN_FILENO, &c, 1) != 1) {
            abandoned = true;
            break;
        }
        if (c == '\r' || c == '\n') break;
        if (c == 3) {
            abandoned = true;
            break;
        }
        // On an empty answer a backspace matches no branch and is ignored.
        if ((c == 8 || c == 127) && !answer.empty()) {
            erase();
        } else if (c == 21) {
            while (!answer.empty()) erase();
        } else if (c == 23) {
            while (!answer.empty() && answer.back() == ' ') erase();
            while (!answer.empty() && answer.back() != ' ') erase();
        } else if (c >= 0x20 && c < 0x7F && answer.size() < kAnswerChars) {
            answer.push_back(static_cast<char>(c));
            fputc(c, stdout);
        }
    }
    // Each way out of the loop is a break, so the old terminal settings are put back here in every
    // case.
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    fputc('\n', stdout);
    return answer;
}

long askSize(const std::string& label) {
    printf("Enter %s: ", label.c_str());
    fflush(stdout);
    bool abandoned = false;
    std::string answer;
    if (isatty(STDIN_FILENO)) {
        answer = readAnswerAtTerminal(abandoned);
    } else if (!std::getline(std::cin, answer)) {
        abandoned = true;
    }
    // Only a piped line can be longer; the key loop already stops at the limit.
    if (answer.size() > kAnswerChars) answer.resize(kAnswerChars);
    if (abandoned || answer.empty()) return -1;
    // Text without a number gives 0, which runBrackle takes as an abort.
    return std::atol(answer.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    restrictNewFiles();
    if (argc > 1) {
        std::cout << "Usage: brackle\n"
                     "Shrinks the user log of the board in the current directory to a new number of slots,\n"
                     "keeping the accounts that called most recently. Run it while the board is down.\n";
        return std::string(argv[1]) == "--help" ? 0 : 2;
    }
    // Declared in main so that it lives through the whole run, from before the first table is read
    // until after the last write.
    RunLock lock;
    if (!lock.acquire(".")) {
        std::cerr << "brackle: the board in this directory is running; stop it first.\n";
        return 1;
    }
    Board board;
    int code;
    // The table loader may end the program by throwing ProgramExit; catching it here turns it into
    // the exit code and still flushes the output.
    try {
        code = runBrackle(board, askSize, stdout);
    } catch (const ProgramExit& e) { code = e.code; }
    fflush(stdout);
    return code;
}
