/*
 * Turns the program's arguments into settings on the board. The arguments are joined into one
 * line, which is scanned from left to right: the letters at the scan position are looked up as a
 * keyword, its case takes whatever value follows, and the scan resumes one character after the
 * part used. Quoted values pass through the escape decoder before they are stored. Help and usage
 * errors leave by an exception, so the caller gets control back only after a full scan.
 */
#include "core/commandline.h"

#include <cctype>
#include <cstdlib>

#include "core/board.h"
#include "core/exit.h"
#include "core/stringutil.h"

namespace vlmr {

namespace {

constexpr size_t kMaxLine = 127;
constexpr size_t kMaxLoginText = 39;  // a 40-character field with its NUL

// The order must match the word list in parseCommandLine, because the index found there is cast to
// this type. WORD_NONE comes last, outside that list, and stands for no match.
enum Word { WORD_DOOR, WORD_DTE, WORD_PORT, WORD_NAME, WORD_PW, WORD_NONE };

// Never returns, so the cases that call it need no way out of their own.
[[noreturn]] void usage(Board& b, const char* text) {
    b.operatorMessage(text);
    throw ProgramExit{0};
}

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The position of the double quote that closes a value opened at `from`, skipping quotes escaped with a
// backslash (so that \" can stand inside the value); npos when the value runs to the end of the line.
size_t closingQuote(const std::string& line, size_t from) {
    // For a\"b" scanned from 0, the backslash at 1 skips the quote at 2, and the result is 4.
    for (size_t i = from; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

std::string decodeLoginEscapes(std::string_view in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '\\' || c == '^') {
            if (i + 1 >= in.size()) break;
            char n = in[++i];
            if (c == '\\') {
                switch (std::tolower(static_cast<unsigned char>(n))) {
                    case 'r': out += '\r'; break;
                    case 'n': out += '\n'; break;
                    case 'f': out += '\f'; break;
                    case 'g': out += '\a'; break;
                    case 'b': out += '\b'; break;
                    case '^':
                    case '\\':
                    case '"': out += n; break;
                    default: break;  // an unknown escape gives nothing
                }
            } else {
                char u = static_cast<char>(std::toupper(static_cast<unsigned char>(n)));
                // Subtracting 40h maps ^A (41h) to 01h and ^@ to a NUL, which the string holds
                // like any other character.
                if (u == '@' || (u >= 'A' && u <= 'Z')) out += static_cast<char>(u - 0x40);
            }
        } else {
            out += c;
        }
    }
    return out;
}

void parseCommandLine(Board& b, int argc, const char* const* argv) {
    // Without arguments the login name and password already on the board stay as they are;
    // otherwise they are cleared below.
    if (argc < 2) return;
    // A pass of its own, before anything is stored: a help switch in any position wins over the
    // other words.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "-?")
            usage(b,
                  "usage: vellmor [door] [dte=RATE] [port=N] [name=\"user name\"] [pw=\"password\"]\n"
                  "Runs the board in its board directory (the current directory).\n"
                  "  door     run as a door: serve the caller already on the line, then end\n"
                  "  dte=N    the line's rate in bits per second\n"
                  "  port=N   the port of the port map (vlmrport.sys) to use instead of the configured one\n"
                  "  name=, pw=  log this user in at once (door runs)\n"
                  "SIGTERM, SIGHUP or SIGINT end the board in order (the table file is written).\n");
    }
    // Joining with spaces restores a quoted value that arrived split over several arguments. The
    // double quotes themselves must reach the program, so a shell needs them quoted or escaped.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += argv[i];
        line += ' ';
    }
    // The cut may fall inside a quoted value, which then ends where the line does.
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    b.loginName.clear();
    b.loginPassword.clear();

    static const std::vector<std::string_view> words = {"door", "dte", "port", "name", "pw"};
    size_t pos = 0;
    while (pos < line.size()) {
        size_t letters = pos;
        while (letters < line.size() && isLetter(line[letters])) ++letters;
        const auto word = static_cast<Word>(
            keywordLookup(std::string_view(line).substr(pos, letters - pos), words).value_or(WORD_NONE));
        // At a character that is no letter the word is empty and end equals pos, so the scan still
        // moves on by one.
        size_t end = letters;  // the end of the word; scanning goes on one character after it
        switch (word) {
            case WORD_DOOR: b.doorMode = true; break;
            case WORD_DTE:
            case WORD_PORT: {
                // The value runs to the next space: dte=2400 gives the text 2400 after the equals
                // sign and stores 240.
                end = line.find(' ', pos);
                if (end == std::string::npos) end = line.size();
                std::string_view text = std::string_view(line).substr(pos, end - pos);
                size_t eq = text.find('=');
                if (eq == std::string_view::npos)
                    usage(b, word == WORD_DTE ? "Usage of dte argument: dte=bps rate\n"
                                              : "Usage of port argument: port={com port #, 0 based, to use}\n");
                long n = std::atol(std::string(text.substr(eq + 1)).c_str());
                if (word == WORD_DTE)
                    b.call.lineRate10 = static_cast<uint16_t>(n / 10);
                else
                    b.portOverride = static_cast<int>(n);
                break;
            }
            case WORD_NAME:
            case WORD_PW: {
                const char* usageText = word == WORD_NAME ? "Usage of name argument: name=\"user name\"\n"
                                                          : "Usage of pw argument: pw=\"password\"\n";
                size_t open = line.find('"', pos);
                // A missing equals sign gives npos, which is not below the quote's position, so
                // this one test catches both a missing sign and one that comes after the quote.
                if (open == std::string::npos || line.find('=', pos) >= open) usage(b, usageText);
                size_t close = closingQuote(line, open + 1);
                end = close == std::string::npos ? line.size() : close;
                std::string value = decodeLoginEscapes(std::string_view(line).substr(open + 1, end - open - 1));
                // Cut after decoding, so an escape such as \r counts as one character.
                if (value.size() > kMaxLoginText) value.resize(kMaxLoginText);
                (word == WORD_NAME ? b.loginName : b.loginPassword) = value;
                break;
            }
            case WORD_NONE: break;  // an unknown or ambiguous word is skipped
        }
        // Steps over the space or closing quote. When the value ran to the end of the line, pos
        // passes the size and the loop ends.
        pos = end + 1;
    }
}

}  // namespace vlmr
