/*
 * Runs the node editor as a loop over one loaded record. editNode finds the slot, loads it and
 * hands a reference to nodeBuf to small helpers, one for each longer command, while simple toggles
 * are done in the switch. The slot number stays fixed for the whole session, even when the name
 * changes, and is what saving, killing and the shared-room display use. The loop is left by Quit,
 * or by a kill that succeeded.
 */
#include "net/nodeedit.h"

#include <fmt/printf.h>

#include <string>

#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "net/nodedisplay.h"
#include "net/nodeprompts.h"
#include "netdata/netspool.h"
#include "netdata/nodetable.h"
#include "term/input.h"
#include "term/output.h"
#include "text/menu.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr size_t kNodeArgField = kNodeTextField;  // the inline arguments: at most 19 characters
constexpr size_t kAccessField = 40;           // at most 39 characters

// The values are the menu letters themselves, and menuKey hands them back for the switch in
// editNode.
enum EditCode : uint8_t {
    EDIT_ACCESS = 'a',
    EDIT_SPEED = 'b',
    EDIT_DISABLE = 'd',
    EDIT_ID = 'i',
    EDIT_KILL = 'k',
    EDIT_LOCAL = 'l',
    EDIT_NAME = 'n',
    EDIT_ONCE = 'o',
    EDIT_PASSWORDS = 'p',
    EDIT_QUIT = 'q',
    EDIT_ROOMS = 'r',
    EDIT_SETTINGS = 's',
    EDIT_ROLE_REVERSAL = 'v',
    EDIT_TYPE = 'y',
};

// The third column is the field size of text typed after the key. Only Id and Name have one, and
// their helpers read that text from call.menuArg. The empty row ends the table.
const KeyRow nodeEditMenu[] = {
    {'a', "Access setting", 0, EDIT_ACCESS, nullptr},
    {'b', "Baud change", 0, EDIT_SPEED, nullptr},
    {'d', "Disable", 0, EDIT_DISABLE, nullptr},
    {'i', "Id change ", kNodeArgField, EDIT_ID, nullptr},
    {'k', "Kill node", 0, EDIT_KILL, nullptr},
    {'l', "Local", 0, EDIT_LOCAL, nullptr},
    {'n', "Name change ", kNodeArgField, EDIT_NAME, nullptr},
    {'o', "toggle call Once", 0, EDIT_ONCE, nullptr},
    {'p', "Passwords", 0, EDIT_PASSWORDS, nullptr},
    {'q', "Quit", 0, EDIT_QUIT, nullptr},
    {'r', "Rooms shared", 0, EDIT_ROOMS, nullptr},
    {'s', "System settings", 0, EDIT_SETTINGS, nullptr},
    {'v', "toggle role reVersal", 0, EDIT_ROLE_REVERSAL, nullptr},
    {'y', "tYpe", 0, EDIT_TYPE, nullptr},
    {},
};

// Gives the first part of a word that the format completes with "abled".
const char* enabled(bool on) { return on ? "en" : "dis"; }

// The bit operations work on int, hence the cast back to the 16 bits of nodeFlags.
void setFlag(NodeRecord& n, uint16_t flag, bool on) {
    n.nodeFlags = static_cast<uint16_t>(on ? n.nodeFlags | flag : n.nodeFlags & ~flag);
}

void changeAccess(Board& b, NodeRecord& n) {
    std::string access;
    // An empty answer is stored and clears the access string; only an abort keeps the old one.
    if (askString(b, "Access string (null deactivates)", access, kAccessField, true) == KEY_ABORTED) return;
    n.accessString = access;
}

void changeId(Board& b, NodeRecord& n) {
    const std::string id = normalizeSpaces(b.call.menuArg);
    // Id without any text after it leaves the ID as it was, with no message.
    if (id.empty()) return;
    if (!nodeIdOk(id)) {
        showText(b, TEXT_BAD_NODE_ID);
        return;
    }
    n.nodeId = id;
}

void changeName(Board& b, NodeRecord& n, int slot) {
    const std::string name = normalizeSpaces(b.call.menuArg);
    // The node's own slot goes along so that its present name is not taken for a duplicate, for
    // instance when only the capitals change. nodeNameAllowed has already told the sysop the
    // reason when it refuses.
    if (name.empty() || !nodeNameAllowed(b, name, slot)) return;
    n.nodeName = name;
}

// One of the node's two passwords: whether it is set (never what it is), then a new one, or none.
void changePassword(Board& b, std::string& password, const char* whose) {
    printOutLine(b, "\f%s password is %s", whose, password.empty() ? "not set" : "set");
    std::string typed;
    if (askString(b, fmt::sprintf("%s new password", toLowerAscii(whose)), typed, kNodeTextField, false) == KEY_ABORTED)
        return;
    // Typed text replaces the password. An empty answer leads to the question whether to remove
    // it, and anything but yes there keeps it.
    if (!typed.empty())
        password = typed;
    else if (askYesNo(b, false, "Remove") == 1)
        password.clear();
}

void systemSettings(Board& b, NodeRecord& n) {
    // askYesNo gives 1 for yes and 0 for no; with true as its second argument the code also allows
    // for a negative result, which is neither.
    const int every = askYesNo(b, true, "Call %s every net session", n.nodeName);
    if (every == 1) {
        n.nodeFlags |= NODE_CALL_EVERY_SESSION;
        // Calling every session and never calling exclude each other, so a yes here takes the
        // other flag away.
        setFlag(n, NODE_NEVER_CALL, false);
    } else if (every == 0) {
        setFlag(n, NODE_CALL_EVERY_SESSION, false);
        const int never = askYesNo(b, true, "Never call %s (they initiate calls)", n.nodeName);
        // A negative result leaves the never-call flag as it stood.
        if (never >= 0) setFlag(n, NODE_NEVER_CALL, never == 1);
    } else {
        setFlag(n, NODE_NEVER_CALL, false);
    }
}

void changeType(Board& b, NodeRecord& n) {
    for (int t = 0; t < 2; ++t) printOutLine(b, "\f%2d: %s", t + 1, nodeTypeName(t));
    long type = askNumber(b, "Select", 1, 2);
    // The list counts from 1 and the record from 0: answer 2 stores type 1, shown as KESTRL.
    // Without a number the type stays.
    if (type > 0) n.nodeType = static_cast<uint8_t>(type - 1);
}

// Kill node: true when the node is gone. Its spool files go first, so that the slot is free only
// once nothing of the node is left for the next one to inherit.
bool killNode(Board& b, int slot) {
    endLine(b);
    // The warnings only inform; the sysop may still confirm, and the waiting work is then removed
    // with the spool files.
    if (b.nodeBuf.nodeFlags & NODE_MAIL_WAITING) putLine(b, "There is outgoing mail outstanding");
    if (b.nodeBuf.nodeFlags & NODE_REQUESTS_WAITING) putLine(b, "There are file requests outstanding");
    if (askYesNo(b, false, "Confirm") != 1) return false;
    // If the files cannot be removed the record is left untouched, and false keeps the editor open
    // on the node.
    if (Status removed = removeSpoolFiles(b, slot); !removed.ok()) {
        b.operatorMessage(removed.message() + "\n");
        printOutLine(b, "%s: the node is kept", removed.message());
        return false;
    }
    // An empty record has no NODE_IN_USE flag, and saving it is what frees the slot.
    b.nodeBuf = NodeRecord{};
    saveNode(b, slot);
    return true;
}

}  // namespace

void editNode(Board& b) {
    std::string name;
    // A group name such as "&L" is a valid answer to the prompt but has no single record to edit.
    if (askNodeName(b, "system to edit", name) != 1 || isGroupName(name)) return;
    const std::optional<int> found = findNodeByName(b, name);
    if (!found) return;
    const int slot = *found;
    loadNode(b, slot);
    showNode(b);
    // n is nodeBuf itself, not a copy. A command in this loop that loaded another node would drop
    // the edits made so far, and Quit would then save that other node into this slot.
    NodeRecord& n = b.nodeBuf;
    for (;;) {
        // Built anew each round so that a changed name shows in the next prompt.
        const std::string prompt = fmt::sprintf("(%s) edit fn: ", n.nodeName);
        const int code = menuKey(b, nullptr, prompt.c_str(), nodeEditMenu);
        switch (code) {
            case EDIT_ACCESS: changeAccess(b, n); break;
            case EDIT_SPEED:
                // askSpeed gives -1 when no code was entered, which must not reach the unsigned
                // maxSpeed.
                if (int speed = askSpeed(b, false); speed >= 0) n.maxSpeed = static_cast<uint16_t>(speed);
                break;
            case EDIT_DISABLE: setFlag(n, NODE_DISABLED, askYesNo(b, false, "Disable") == 1); break;
            case EDIT_ID: changeId(b, n); break;
            case EDIT_KILL:
                // After a kill the editor must return without saving, since the slot no longer
                // belongs to this node.
                if (killNode(b, slot)) return;
                break;
            case EDIT_LOCAL: setFlag(n, NODE_LOCAL, askYesNo(b, false, "Is system local") == 1); break;
            case EDIT_NAME: changeName(b, n, slot); break;
            case EDIT_ONCE:
                n.nodeFlags ^= NODE_ONE_A_DAY;
                printOutLine(b, "\fOne-a-day %sabled", enabled(n.nodeFlags & NODE_ONE_A_DAY));
                break;
            case EDIT_PASSWORDS:
                changePassword(b, n.ourPassword, "Our");
                changePassword(b, n.theirPassword, "Their");
                break;
            case EDIT_QUIT: saveNode(b, slot); return;
            case EDIT_ROOMS:
                endLine(b);
                showSharedRooms(b, slot);
                break;
            case EDIT_SETTINGS: systemSettings(b, n); break;
            case EDIT_ROLE_REVERSAL:
                n.nodeFlags ^= NODE_NO_ROLE_REVERSAL;
                // The flag means that reversal is off, so it is negated for the message.
                printOutLine(b, "\fRole Reversal %sabled", enabled(!(n.nodeFlags & NODE_NO_ROLE_REVERSAL)));
                break;
            case EDIT_TYPE: changeType(b, n); break;
            default: break;
        }
    }
}

}  // namespace vlmr
