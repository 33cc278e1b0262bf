/*
 * Asks for node names and speeds in loops that end only with a usable answer, an abort or, where
 * allowed, no answer. Names are checked against nettab, and reasons for refusing one are printed
 * here, so callers need only test the result.
 */
#include "net/nodeprompts.h"

#include <array>

#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "net/nodedisplay.h"
#include "netdata/nodetable.h"
#include "posting/commit.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// maxSpeed of each speed code, in units of 10 bps.
constexpr std::array<uint16_t, 12> kSpeedCodes{30, 120, 240, 480, 720, 960, 1200, 1440, 1680, 1920, 2880, 3840};
// The prompt names every code with what it stores.
constexpr const char* kSpeedPrompt =
    "Baud code (0=30 1=120 2=240 3=480 4=720 5=960 6=1200 7=1440 8=1680 9=1920 10=2880 11=3840)";

}  // namespace

int askNodeName(Board& b, std::string_view prompt, std::string& name) {
    for (;;) {
        std::string answer;
        if (askString(b, prompt, answer, kNodeTextField, true) == KEY_ABORTED) return KEY_ABORTED;
        if (answer.empty()) return 0;
        // "ab?" lists the names containing "ab" and a lone "?" passes an empty pattern; text after
        // the question mark is ignored. The short list is used, which leaves nodeBuf alone.
        if (size_t q = answer.find('?'); q != std::string::npos) {
            listNodes(b, answer.substr(0, q), false);
            continue;
        }
        if (equalsIgnoreCase(answer, kAllLocalNodes)) {
            name = kAllLocalNodes;
            return 1;
        }
        if (std::optional<int> slot = findNodeByName(b, answer)) {
            // Callers get the name as the table spells it, not as it was typed.
            name = b.nettab[static_cast<size_t>(*slot)].name;
            return 1;
        }
        showText(b, TEXT_NO_SUCH_SYSTEM, answer);
    }
}

bool nodeNameAllowed(Board& b, std::string_view name, int slot) {
    if (isGroupName(name)) {
        printOutLine(b, "%s stands for several systems and cannot name one.", std::string(name));
        return false;
    }
    // The given slot is left out of the comparison; a new node has none yet and passes -1.
    if (std::optional<int> other = nodeNamedExactly(b, name, slot)) {
        printOutLine(b, "There is already a system called %s.", b.nettab[static_cast<size_t>(*other)].name);
        return false;
    }
    return true;
}

int askSpeed(Board& b, bool mustAnswer) {
    for (;;) {
        long code = askNumber(b, kSpeedPrompt, 0, static_cast<long>(kSpeedCodes.size() - 1));
        // The code is the index into the table: 3 gives 480, which is 4800 bps.
        if (code >= 0) return kSpeedCodes[static_cast<size_t>(code)];
        if (!mustAnswer) return -1;
    }
}

}  // namespace vlmr
