/*
 * Puts a proposed name through a chain of tests and returns the message of the first that fails,
 * so their order decides which reason a caller sees when several apply.
 */
#include "users/namerule.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/stringutil.h"
#include "text/textuses.h"

namespace vlmr {

namespace {
constexpr size_t kMaxName = 19;
}  // namespace

std::string nameProblem(std::string_view name) {
    if (name.empty()) return "a name cannot be empty";
    if (name.size() > kMaxName) return fmt::format("\"{}\" is longer than the {} characters of a name", name, kMaxName);
    // Bytes from 80h up fail whether char is signed or not: they are either below 20h as negative
    // numbers or above 7Eh.
    if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }))
        return "a name holds only printable characters";
    if (containsIgnoreCase(name, "Sysop") != std::string_view::npos)
        return "a name may not contain \"Sysop\" (callers type that word to reach the sysop's account)";
    // Text 143 names the author of the board's notices; its load check holds it to this word.
    if (containsIgnoreCase(name, kSystemAuthorName) != std::string_view::npos)
        return fmt::format("a name may not contain \"{}\" (the author of the board's notices)", kSystemAuthorName);
    if (equalsIgnoreCase(name, "new")) return "\"new\" is no name";
    if (name.find('@') != std::string_view::npos) return "a name may hold no @ (that addresses another system)";
    if (allDigits(name)) return "a name of digits only is a log number";
    // nameOk takes the empty string as consent, so a refusal must always carry some text.
    return {};
}

}  // namespace vlmr
