#include "msgs/mailgroups.h"

#include <cstdio>

#include "core/board.h"
#include "core/fileopen.h"
#include "core/stringutil.h"

namespace vlmr {

namespace {

constexpr size_t kHeaderChunk = 79;  // characters of a header line read at a time, the line end included
constexpr size_t kMemberChunk = 19;  // the same for a member line

// Up to `most` characters, ending after a line feed; the line end is removed, and anything from a NUL
// on is dropped. None at the end of the file.
std::optional<std::string> readChunk(File& f, size_t most) {
    std::string s;
    int c = EOF;
    while (s.size() < most && (c = std::getc(f.get())) != EOF) {
        s.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (s.empty()) return std::nullopt;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (size_t nul = s.find('\0'); nul != std::string::npos) s.erase(nul);
    return s;
}

}  // namespace

std::optional<std::string> findMailGroup(Board& b, std::string_view text) {
    File& f = b.call.mailGroupFile;
    if (!f) f = safeOpen(b.clock, resolveName(kMailGroupFile), "rb", Share::DenyWrite);
    if (!f) return std::nullopt;
    f.seek(0);
    while (std::optional<std::string> line = readChunk(f, kHeaderChunk))
        if (containsIgnoreCase(*line, text) != std::string::npos) return line;
    f.close();
    return std::nullopt;
}

std::optional<std::string> nextGroupMember(Board& b) {
    File& f = b.call.mailGroupFile;
    if (!f) return std::nullopt;
    std::optional<std::string> name = readChunk(f, kMemberChunk);
    if (!name || (!name->empty() && (*name)[0] == '>')) {
        f.close();
        return std::nullopt;
    }
    return name;
}

}  // namespace vlmr
