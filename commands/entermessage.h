// Entering a message: the message codes of the Enter command, how the text is gathered (typed, a
// file, an ASCII upload), and storing it in the room, the Aide room (mail to "Sysop") or the mail.
#pragma once

#include <cstddef>

namespace vlmr {

struct Board;

constexpr int kUploadMax = 8187;        // characters an upload may store
constexpr long kFileMessageMax = 8190;  // a file message must be smaller
constexpr size_t kFileSpecSize = 64;    // the "Filespec: " answer

// How enterMessage gathers the text.
enum class EntryMode { Typed, File, Ascii, Xmodem, Ymodem };

// Asks for what it needs, gathers the text and stores it; true when a message was stored.
bool enterMessage(Board& b, EntryMode mode, bool escapeEnds, bool network);

// The message codes of the Enter command (40, 41, 45, 48, 49, 54, 56..64). False for a code that is
// not one of them.
bool messageEnterCommand(Board& b, int code);

}  // namespace vlmr
