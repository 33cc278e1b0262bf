// The room file vlmrroom.sys and its summary table `roomtab`: reading and writing room records, the
// current room `roombuf`, lookups by name, room ids and the check of roombuf against roomtab.
#pragma once

#include "platform/status.h"

#include <cstdint>
#include <vector>

#include <optional>
#include <string>
#include <string_view>

#include "formats/roomrecord.h"
#include "formats/roomtab.h"

namespace vlmr {

struct Board;

constexpr const char* kRoomFile = "vlmrroom.sys";
constexpr const char* kMailRoomName = "Mail";

// Record `slot` of the room file; a short read crashes with 0x300.
void readRoom(Board& b, int slot, RoomRecord& rec);
// Writes record `slot` and flushes it to the disk. A short write, a slot beyond the configured rooms or
// one that would leave a gap behind the end of the file crashes with 0x303.
void writeRoom(Board& b, int slot, const RoomRecord& rec);

// Makes `slot` the current room: curRoomNo, roombuf and isRoomAideHere.
void loadRoom(Board& b, int slot);
// Refreshes the roomtab entry of curRoomNo from roombuf (the run-time ROOM_SKIPPED bit is kept).
void updateRoomTab(Board& b);
// updateRoomTab, then roombuf written to its slot. Every change to roombuf is saved this way.
void storeRoom(Board& b);

// The roomtab entry that summarises `rec`, written over `entry`.
void summariseRoom(const RoomRecord& rec, RoomTabEntry& entry);

// The first room in use whose name equals `name` ignoring case, if there is one.
std::optional<int> findRoom(const Board& b, std::string_view name);
// Rooms in use that the caller can see and whose name contains `text` ignoring case, from slot 0: the
// first one; with wantUnique the only one, or among several the one named exactly `text`; none when
// there is no such room (or, with wantUnique, several and none of them named so).
std::optional<int> findRoomPartial(const Board& b, std::string_view text, bool wantUnique);
// The first slot without ROOM_INUSE, if there is one.
std::optional<int> freeRoomSlot(const Board& b);

// The next room id from cfg.lastRoomId; reaching 0x8000 crashes with 0x302.
uint16_t newRoomId(Board& b);

// ']' directory room, ':' directory and network room, ')' network room, '>' any other.
char roomMarker(uint16_t flags);

// Before every command prompt: roombuf must carry the name of its roomtab entry and room 1 must be
// "Mail", else a line goes to "crash%d.foo" and the board crashes with 2; then the name index must be
// printable (crash 1).
void checkRoomBuffer(Board& b);

// Whether the open room file fits the room table: exactly cfg.roomSlots records, each summarised by its
// roomtab entry (name, flags, id), Mail in slot 1. The error names the file and the slot.
Status checkRoomFile(const Board& b);

// For the configuration tool:
// Creates vlmrroom.sys with Lobby (0), Mail (1) and Aide (2), the other cfg.roomSlots slots free, and
// lays out roomtab to match. Refuses to overwrite an existing file.
Status createRoomFile(Board& b);
// The same into `bytes`, nothing written (for a board made as one group of files).
Status newRoomFile(Board& b, std::vector<uint8_t>& bytes);
// Rebuilds roomtab from the open room file when the table file is lost, and raises cfg.lastRoomId to
// the highest id in use. A file shorter than cfg.roomSlots records, or without its Mail room, is
// reported and nothing is changed.
Status rebuildRoomTab(Board& b);

}  // namespace vlmr
