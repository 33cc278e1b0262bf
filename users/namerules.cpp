/*
 * Yes-or-no tests for account names and chosen passwords, working on the text alone without
 * looking at any account.
 */
#include "users/namerules.h"

#include <algorithm>
#include <cctype>

#include "core/stringutil.h"
#include "text/textuses.h"

bool nameOk(std::string_view name) {
    if (containsIgnoreCase(name, "Sysop") != std::string_view::npos) return false;
    if (containsIgnoreCase(name, kSystemAuthorName) != std::string_view::npos) return false;
    if (equalsIgnoreCase(name, "new")) return false;
    if (name.find('@') != std::string_view::npos) return false;
    // all_of is true for an empty range, hence the separate test for an empty name.
    bool allDigits = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    return !allDigits;
}

bool passwordOk(std::string_view password) {
    // The <cctype> tests are undefined for negative values, so bytes are made unsigned first.
    auto has = [&](int (*test)(int)) {
        return std::any_of(password.begin(), password.end(), [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
    };
    return password.size() >= 6 && has(std::isalpha) && has(std::isdigit);
}
