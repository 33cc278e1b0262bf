// The destination of a net message, asked before its text: in the Mail room a node (or "&L", all
// local systems), in a network room every system sharing the room.
#pragma once

namespace vlmr {

struct Board;

// Sets netDest of curMsg (and, for a room message, originName): true when the message may be
// entered. Refuses, with its text, a caller without network privileges (63), "&L" from a non-aide
// (61), a long-distance node when the board allows no long-distance mail (59) or the caller has no
// credits for it (60), and a room that is not a network room (62); an abandoned prompt gives false.
bool askNetAddress(Board& b);

}  // namespace vlmr
