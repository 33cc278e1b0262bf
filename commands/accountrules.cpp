#include "commands/accountrules.h"

#include <algorithm>

#include "core/board.h"
#include "core/stringutil.h"
#include "text/textresource.h"

namespace {
constexpr size_t kMinPassword = 6;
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

bool passwordOk(std::string_view password) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return password.size() >= kMinPassword && std::any_of(password.begin(), password.end(), letter) &&
           std::any_of(password.begin(), password.end(), digit);
}
