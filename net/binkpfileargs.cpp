/*
 * Converts between the argument text of binkp's file commands and BinkpFileArgs. Parsing splits at
 * blanks before it takes the escapes out of the name, and writing puts the escapes in before
 * joining, so a name with blanks survives both ways. Cutting a received name down to one fit for
 * the inbound is a separate step for the receiver; the parsed name stays as the peer gave it,
 * since answers must repeat it.
 */
#include "net/binkpfileargs.h"

#include <fmt/format.h>

#include <charconv>
#include <vector>

namespace vlmr {

namespace {

std::optional<int64_t> number(std::string_view text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word must be a number: "12a" stops short of the end, and a value too large for
    // int64_t sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<BinkpFileArgs> parseFileArgs(std::string_view text, bool withOffset) {
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        // Blanks in a row, or at either end, give no empty words.
        if (end > pos) words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    // An M_FILE may carry more words after the offset (binkp/1.1's options): they are not used here.
    if (words.size() < (withOffset ? 4u : 3u)) return std::nullopt;
    BinkpFileArgs args;
    args.name = unescapeBinkpName(words[0]);
    auto size = number(words[1]);
    auto time = number(words[2]);
    if (!size || !time || args.name.empty()) return std::nullopt;
    args.size = *size;
    args.time = *time;
    if (withOffset) {
        auto offset = number(words[3]);
        // An offset equal to the size is accepted: it stands for a file with nothing left to send.
        if (!offset || *offset > args.size) return std::nullopt;
        args.offset = *offset;
    }
    return args;
}

std::string fileArgsText(const BinkpFileArgs& args, bool withOffset) {
    std::string text = fmt::format("{} {} {}", escapeBinkpName(args.name), args.size, args.time);
    if (withOffset) text += fmt::format(" {}", args.offset);
    return text;
}

std::string escapeBinkpName(std::string_view name) {
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        // The backslash is escaped too, so that a name holding the characters \x41 does not come
        // back as "A".
        if (c <= ' ' || c >= 0x7f || c == '\\')
            out += fmt::format("\\x{:02x}", c);
        else
            out += ch;
    }
    return out;
}

std::string unescapeBinkpName(std::string_view name) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // An escape needs all four characters; a broken or cut one is kept as it stands. For
        // "\x41" the digits 4 and 1 give 4 << 4 | 1 = 0x41, "A".
        if (name[i] == '\\' && i + 3 < name.size() && (name[i + 1] == 'x' || name[i + 1] == 'X') &&
            digit(name[i + 2]) >= 0 && digit(name[i + 3]) >= 0) {
            out += static_cast<char>(digit(name[i + 2]) << 4 | digit(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string plainReceivedName(std::string_view name) {
    // The name is already unescaped here, so a separator sent as "\x2f" is cut as well:
    // "out/a.zip" becomes "a.zip", and "a/" leaves nothing and is refused.
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    if (name.empty() || name.front() == '.' || name.size() > 255) return {};
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return {};
    }
    return std::string(name);
}

}  // namespace vlmr
