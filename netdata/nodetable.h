// The network's node table: the node file vlmrnet.sys, one NodeRecord per node slot read and written
// one at a time through b.nodeBuf, and its mirror nettab in the table file, with the lookups every
// network part uses (by name, by node ID), the need-a-call test and the check of the file at start-up.
// Data only: the viewers link it without terminal or menu code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/noderecord.h"
#include "platform/status.h"

namespace vlmr {

struct Board;

constexpr const char* kNodeFile = "vlmrnet.sys";
// The two names that stand for several systems wherever a node name is asked for; never a node's name.
constexpr const char* kAllLocalNodes = "&L";    // every local node (mail)
constexpr const char* kAllSharingNodes = "&&";  // every node sharing the room (room messages)
// nettab is one block of nodeCount x 319 bytes within 16 bits.
constexpr size_t kMaxNodeSlots = 205;
constexpr size_t kNodeTextField = 20;  // node names and IDs: at most 19 characters

// CallKind of nodeNeedsCall; a negative kind ignores the once-a-day rule.
constexpr int CALL_LONG_DISTANCE = 1, CALL_LOCAL = 2, CALL_ANY = 3, CALL_MAIL_LONG_DISTANCE = 4, CALL_MAIL_LOCAL = 5,
              CALL_MAIL_ANY = 6;

// The slot holds a node (NODE_IN_USE in nettab).
bool nodeInUse(const Board& b, int slot);

// curNodeSlot = slot; for a slot other than -1 its record is read into nodeBuf (crash 0x200 when it
// cannot be).
void loadNode(Board& b, int slot);
// For a slot other than -1: nettab's entry of the slot takes the mirrored fields of nodeBuf, and
// nodeBuf is written to the slot's record and flushed; curNodeSlot = slot. A slot outside the table
// crashes with 0x203, a failed write with 0x602.
void saveNode(Board& b, int slot);

// The node whose name contains `name` (ignoring case), in slot order: a unique partial name selects its
// node, a name of exactly the typed length wins over partial matches, and two or more partial
// matches without an exact one select none.
std::optional<int> findNodeByName(const Board& b, std::string_view name);
// The node whose ID equals `id` ignoring blanks, punctuation and case (found by its idHash); its
// record is then in nodeBuf. None (and curNodeSlot -1) when there is no such node.
std::optional<int> findNodeById(Board& b, std::string_view id);
// The node of `slot` gets `flag`: read into nodeBuf, the flag set, saved (nettab and the node file).
void setNodeFlag(Board& b, int slot, uint16_t flag);

// The node named exactly `name` (ignoring case), other than `except`, if there is one.
std::optional<int> nodeNamedExactly(const Board& b, std::string_view name, int except = -1);

// "&L" or "&&" in any case: names that stand for groups of systems.
bool isGroupName(std::string_view name);
// Characters 4 to 6 of a node ID are digits (so an ID of fewer than six characters is refused).
bool nodeIdOk(std::string_view id);

// The shared-room item counts: it names a room, and that room's slot still carries its id.
bool sharedRoomCounts(const Board& b, const SharedRoomItem& item);
// The node of `slot` has something for a session of `kind` (CALL_..., negative: the once-a-day rule
// is ignored): waiting work, a call every session, or a shared room with newer network messages.
bool nodeNeedsCall(const Board& b, int slot, int kind);

// The slot a new node takes: the first free one, else the slot one past the table; -1 when the table
// holds kMaxNodeSlots slots, all in use.
int freeNodeSlot(const Board& b);
// The same slot, taken: for the slot past the table nettab grows by one entry (nodeCount with it).
int takeFreeNodeSlot(Board& b);

// Start-up check of the node file against nettab (when the network is on): every record mirrors its
// entry, and a node in use has a name and an ID that end inside their fields and hold only printable
// characters. The error names the file and the slot.
Status checkNodeFile(const Board& b);

}  // namespace vlmr
