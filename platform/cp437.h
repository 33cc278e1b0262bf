// The board's 8-bit characters (code page 437, the PC's) and UTF-8, for a caller whose terminal speaks
// UTF-8: the board's bytes go out as the characters they show on a PC, and what such a terminal sends
// comes back as the board's bytes.
//
// Bytes below 0x80 are ASCII and the control characters, the same both ways (a CR stays a CR, the
// escape of an ANSI sequence an escape). Each byte from 0x80 to 0xFF is the character it shows in code
// page 437 (0x80 "Ç", 0xB3 "│", 0xC9 "╔", 0xFF the no-break space). Going back, each of those characters
// is its byte; a character code page 437 has not becomes '?', and bytes that are not UTF-8 are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vlmr {

// The Unicode character a byte from 0x80 to 0xFF shows in code page 437.
char32_t cp437ToUnicode(uint8_t byte);
// The byte of code page 437 that shows `c` (ASCII as it is), or -1 when there is none.
int unicodeToCp437(char32_t c);

// Appends the UTF-8 form of the board's `byte` to `out` (one byte for ASCII, two or three above).
void appendUtf8(std::string& out, uint8_t byte);
// The longest UTF-8 form of one board byte.
constexpr size_t kMaxUtf8PerByte = 3;

// Reads UTF-8 a byte at a time (a character may arrive split over several reads).
class Utf8Reader {
public:
    // The board's byte once `in` completes a character: the character's byte of code page 437, or '?'
    // for a character it has not. -1 while a character is incomplete, and for a byte that is not
    // UTF-8 (dropped, with the incomplete character it interrupts).
    int take(uint8_t in);
    // Forgets an incomplete character.
    void reset() { left_ = 0; }

private:
    char32_t code_ = 0;
    char32_t least_ = 0;  // the smallest character of the length begun: shorter forms are not UTF-8
    uint8_t left_ = 0;    // continuation bytes still to come
};

}  // namespace vlmr
