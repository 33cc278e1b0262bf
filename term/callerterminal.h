// The caller's terminal as his terminal program reports it over the line (a telnet client's window
// size and terminal type): the width, page length and terminal type the board uses for him follow
// the report, so a telnet caller is not asked what his client has told already, and a window resized
// during the call takes effect at once. A line that reports nothing changes nothing.
#pragma once

#include <string_view>

#include "core/board.h"

namespace vlmr {

constexpr uint16_t kMinWidth = 20, kMaxWidth = 132;  // the screen widths the board takes

// Whether a reported terminal type understands the ANSI cursor codes (termType 1, "ANSI"). The rule,
// on the name without regard to case: the xterm, ANSI and VT100 families and the terminals that
// emulate them are ANSI: "vt" with a model number of 100 or more (vt100, vt102, vt220, vt320, vt420,
// vt525, also with a suffix such as vt100-am), and names that begin with "xterm", "ansi", "linux",
// "screen", "tmux", "rxvt", "putty", "konsole", "gnome", "alacritty", "kitty", "iterm", "cygwin",
// "scoansi" or "pcansi". Everything else (dumb, tty, vt52, unknown, network-virtual-terminal, ...)
// is TTY (termType 0).
bool ansiTerminalType(std::string_view name);

// What the line reports now; empty without a caller or for a line that cannot tell.
TerminalInfo reportedTerminal(const Board& b);

// Puts the report into the caller's settings (curUser) and remembers it as applied:
// - the width, when reported, as the screen width (20 to 132, the range the board asks for);
// - the height, when reported, as the page length (10 to 66), unless the caller has no page pauses
//   (a page length of 0, his own choice, or a record that has none yet);
// - the type, when reported, as the terminal type by ansiTerminalType.
// Run when the caller's record is taken into the call (login, a new account, the guest record) and
// by the key wait whenever the report changes.
void applyReportedTerminal(Board& b);

// The key wait's look: applies the report when it differs from the one last applied.
void followReportedTerminal(Board& b);

}  // namespace vlmr
