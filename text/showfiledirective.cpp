/*
 * Recognises a margin line by its leading '~' and an abbreviated keyword, then reads the digits
 * after the first run of blanks; without digits the margin is 0.
 */
#include "text/showfiledirective.h"

#include "core/stringutil.h"

namespace vlmr {

MarginDirective marginDirective(std::string_view line, int& value) {
    value = 0;
    if (line.empty() || line[0] != '~') return MarginDirective::None;
    std::string_view rest = line.substr(1);
    std::optional<size_t> which = keywordLookup(rest, {"lmargin", "fmargin"});
    if (!which) return MarginDirective::None;
    size_t blank = rest.find(' ');
    if (blank != std::string_view::npos) {
        size_t i = blank;
        while (i < rest.size() && rest[i] == ' ') ++i;
        // Stopping at 1000 keeps a long number from overflowing: 99999 is read as 9999, then cut
        // to 255.
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && value < 1000)
            value = value * 10 + (rest[i++] - '0');
    }
    if (value > 255) value = 255;  // a margin is one byte
    return *which == 0 ? MarginDirective::Left : MarginDirective::First;
}

}  // namespace vlmr
