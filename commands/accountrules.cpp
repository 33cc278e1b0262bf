/*
 * Decides whether a name may be used for an account: 1 to 19 printable ASCII characters, not all
 * digits, without "@", "Sysop" or text 143 inside it, and not "new". Letter case does not matter,
 * and an empty text 143 forbids nothing.
 */
#include "commands/accountrules.h"

#include <algorithm>

#include "core/board.h"
#include "core/stringutil.h"
#include "text/textresource.h"

namespace {
constexpr int kAuthorText = 143;
}  // namespace

bool nameOk(Board& b, std::string_view name) {
    if (name.empty() || name.size() >= kNameField) return false;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) return false;
    if (containsIgnoreCase(name, "Sysop") != std::string_view::npos) return false;
    std::string author = fetchText(b, kAuthorText);
    if (!author.empty() && containsIgnoreCase(name, author) != std::string_view::npos) return false;
    if (equalsIgnoreCase(name, "new")) return false;
    if (name.find('@') != std::string_view::npos) return false;
    return !allDigits(name);
}
