#include "term/callerterminal.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/line.h"

namespace vlmr {

namespace {

constexpr uint16_t kMinHeight = 10, kMaxHeight = 66;
constexpr uint8_t kTermTty = 0, kTermAnsi = 1;

constexpr std::array<std::string_view, 15> kAnsiPrefixes = {
    "xterm", "ansi",      "linux", "screen", "tmux",   "rxvt",    "putty",  "konsole",
    "gnome", "alacritty", "kitty", "iterm",  "cygwin", "scoansi", "pcansi",
};

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool ansiTerminalType(std::string_view name) {
    // The DEC terminals from the VT100 on: "vt" and a model number of 100 or more (not the VT52).
    if (startsWithIgnoreCase(name, "vt")) {
        unsigned model = 0;
        size_t i = 2;
        for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && model < 10000; ++i)
            model = model * 10 + static_cast<unsigned>(name[i] - '0');
        return i > 2 && model >= 100;
    }
    return std::any_of(kAnsiPrefixes.begin(), kAnsiPrefixes.end(),
                       [&](std::string_view p) { return startsWithIgnoreCase(name, p); });
}

TerminalInfo reportedTerminal(const Board& b) {
    if (!b.line || !b.call.online) return {};
    return b.line->terminalInfo();
}

void applyReportedTerminal(Board& b) {
    TerminalInfo t = reportedTerminal(b);
    UserRecord& u = b.call.curUser;
    if (t.width != 0) u.screenWidth = static_cast<uint8_t>(std::clamp(t.width, kMinWidth, kMaxWidth));
    if (t.height != 0 && u.screenHeight != 0)
        u.screenHeight = static_cast<uint8_t>(std::clamp(t.height, kMinHeight, kMaxHeight));
    if (!t.type.empty()) u.termType = ansiTerminalType(t.type) ? kTermAnsi : kTermTty;
    b.call.terminalApplied = std::move(t);
}

void followReportedTerminal(Board& b) {
    if (b.line && b.call.online && b.line->terminalInfo() != b.call.terminalApplied) applyReportedTerminal(b);
}

}  // namespace vlmr
