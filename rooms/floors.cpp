#include "rooms/floors.h"

#include <cctype>

#include <fmt/format.h>

#include "core/board.h"
#include "core/exit.h"
#include "core/stringutil.h"
#include "text/textresource.h"

namespace {

// First letter upper case, the others lower case, and upper case again after ".", "?" or "!".
std::string asSentence(std::string_view name) {
    std::string out(name);
    bool start = true;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
            start = false;
        } else if (c == '.' || c == '?' || c == '!') {
            start = true;
        }
    }
    return out;
}

}  // namespace

void loadFloors(Board& b) {
    b.floorNames = {};
    File f = openFile(resolveName(kFloorFile), "rt", Share::DenyWrite);
    if (!f) return;
    std::string line;
    while (f.readLine(line)) {
        std::string text = normalizeSpaces(line);
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) continue;
        size_t digits = 0;
        int number = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) && number < 100)
            number = number * 10 + (text[digits++] - '0');
        std::string name = text.size() > 2 ? text.substr(2) : std::string();
        if (name.size() > kFloorNameChars) crash(CRASH_FLOOR_NAME);
        if (number < 0 || number >= static_cast<int>(Board::kFloorCount)) continue;
        b.floorNames[number] = name;
    }
}

Status saveFloors(const Board& b) {
    std::string text;
    for (size_t n = 0; n < b.floorNames.size(); ++n)
        if (!b.floorNames[n].empty()) text += fmt::format("{:02d}{}\n", n, b.floorNames[n]);
    return writeFileAtomically(resolveName(kFloorFile),
                               std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string floorName(const Board& b, int floor) {
    return floor >= 0 && static_cast<size_t>(floor) < b.floorNames.size() ? b.floorNames[floor] : std::string();
}

int findFloor(const Board& b, std::string_view text, bool wantUnique) {
    int first = -1, exact = -1, count = 0;
    for (size_t n = 0; n < b.floorNames.size(); ++n) {
        const std::string& name = b.floorNames[n];
        if (name.empty() || containsIgnoreCase(name, text) == std::string::npos) continue;
        if (first < 0) first = static_cast<int>(n);
        if (exact < 0 && equalsIgnoreCase(name, text)) exact = static_cast<int>(n);
        ++count;
    }
    if (!wantUnique || count == 1) return first;
    return exact;
}

int createFloor(Board& b, std::string_view name) {
    for (size_t n = 0; n < b.floorNames.size(); ++n) {
        if (!b.floorNames[n].empty()) continue;
        b.floorNames[n] = asSentence(name.substr(0, kFloorNameChars));
        Status saved = saveFloors(b);
        if (!saved.ok()) b.operatorMessage(saved.message() + "\n");
        return static_cast<int>(n);
    }
    showText(b, 75);
    return -1;
}
