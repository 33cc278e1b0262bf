// The text resource: the board's 148 numbered texts, read from vlmrtext.sys at start-up, checked
// against what the board passes to each, and shown with their expansion codes replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "text/textuses.h"

namespace vlmr {

struct Board;

constexpr const char* kTextFileName = "vlmrtext.sys";

constexpr size_t kMaxTextLine = 158;
constexpr size_t kMaxFormattedText = 511;

// Reads and checks the text file into b.texts. Any fault is told to the operator with the line and
// the text number, then crashes with its code; b.texts is left as it was.
void loadTexts(Board& b, const std::string& path = kTextFileName);

// Text n with its codes replaced, for use as a string (an author name, a fragment, a hint line).
// Empty before the texts are loaded.
std::string fetchText(Board& b, int n);

// The one argument a text may get.
using TextValue = std::variant<std::monostate, int, std::string_view>;

// Text n expanded and formatted with `arg`; crash 0703h when the result is longer than 511.
std::string formatText(Board& b, int n, const TextValue& arg);

// Sends a formatted text to the caller on a line of its own.
void showFormattedText(Board& b, const std::string& s);

namespace textdetail {
inline TextValue toValue() { return {}; }
template <typename T>
TextValue toValue(const T& v) {
    if constexpr (std::is_integral_v<T>) {
        return static_cast<int>(v);
    } else {
        static_assert(std::is_convertible_v<const T&, std::string_view>, "a numbered text takes a number or a string");
        return std::string_view(v);
    }
}
}  // namespace textdetail

// Shows text n with its argument (no text takes more than one): the pending line is ended, the codes
// are replaced, the text is formatted and sent with a line end.
template <typename... A>
void showText(Board& b, int n, const A&... args) {
    static_assert(sizeof...(A) <= 1, "a numbered text takes at most one argument");
    showFormattedText(b, formatText(b, n, textdetail::toValue(args...)));
}

}  // namespace vlmr
