#include "text/textuses.h"

#include <algorithm>
#include <array>

namespace vlmr {

namespace {

// Texts shown with a number as their argument: a crash code, minutes to an event.
constexpr std::array kIntTexts{0, 108};

// Texts shown with a name as their argument (a name typed, a file name, a field label, ...).
constexpr std::array kStrTexts{1, 12, 13, 19, 45, 49, 72, 73, 74, 76, 77, 80, 84, 98, 107, 109, 110, 111, 112, 146};

// Texts the board uses as strings: the time-left fragment, the anonymous author (also a question
// and a header), the editors' hint lines, the birthday notice, the system author name.
constexpr std::array kPlainTexts{95, 115, 136, 137, 138, 140, 143};

// Questions of yes/no prompts.
constexpr std::array kYesNoTexts{115, 119, 121};

template <size_t N>
bool among(const std::array<int, N>& list, int n) {
    return std::find(list.begin(), list.end(), n) != list.end();
}

}  // namespace

TextUse textUse(int n) {
    TextUse use;
    if (among(kIntTexts, n)) use.arg = TextArg::Int;
    if (among(kStrTexts, n)) use.arg = TextArg::Str;
    if (among(kPlainTexts, n)) use.arg = TextArg::Plain;
    use.yesNo = among(kYesNoTexts, n);
    use.systemAuthor = n == 143;
    return use;
}

}  // namespace vlmr
