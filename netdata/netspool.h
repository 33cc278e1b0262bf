// The network's spool files in netSpoolDir, one set per node slot, which the network program carries
// out and clears on its next session: mail for the node ("%s%d.ml"), mail passed on through it
// ("%s%03d%03d.rml", via slot then destination slot), files asked of it ("%s%d.rfl") and files sent
// to it ("%s%d.sfl"). Each spooling sets the node's waiting flag in nettab and in the node file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "formats/msgpointer.h"
#include "platform/status.h"

namespace vlmr {

struct Board;

// The directory of the spool files: netSpoolDir up to its last separator ("" for the current one).
std::string spoolDirectory(const Board& b);

std::string mailSpoolName(const Board& b, int slot);
std::string routedSpoolName(const Board& b, int viaSlot, int destinationSlot);
std::string requestSpoolName(const Board& b, int slot);
std::string sendSpoolName(const Board& b, int slot);

// Appends one record to the spool file `name`, flushed to the disk. A file that cannot be opened or
// written is an error naming it, and a record written only in part is taken back out.
Status appendSpoolRecord(Board& b, const std::string& name, std::span<const uint8_t> record);

// Spools mail `p`: for "&L" to every local node in use, each directly; otherwise to the node named
// exactly `destination`, through the via node of its route when it has one. A destination that names
// no node, or a spool file that cannot be written, is an error naming it (the mail then is spooled to
// the other local nodes, and no flag is set for what was not written).
Status spoolNetMail(Board& b, std::string_view destination, MsgPointer p);

// Removes every spool file of node `slot`: its mail, requests and sends, and each routed-mail file
// naming it as via or as destination. The error names a file that is there and could not be removed.
Status removeSpoolFiles(Board& b, int slot);

}  // namespace vlmr
