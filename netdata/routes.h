// The mail routing table mailrout.sys: which node mail for a destination node goes through. Kept in
// b.routetab from start-up to shutdown and written whole after every change.
#pragma once

#include <optional>
#include <string_view>

#include "platform/status.h"

namespace vlmr {

struct Board;

constexpr const char* kRouteFile = "mailrout.sys";

// Reads mailrout.sys into b.routetab (no file: no routes). A file that is not a whole number of
// 40-byte routes, or a route whose IDs do not end inside their fields or hold other than printable
// characters, is refused, naming the file: nothing is loaded.
Status loadRoutes(Board& b);
// Writes the live routes (deleted entries disappear from the file), replacing the file as a whole;
// with `freeAfter` the table is given back. Only a table that was loaded is written. The error names
// the file; the old file then stays as it was.
Status saveRoutes(Board& b, bool freeAfter);

// The via node of the first live route whose destination equals `destinationId` ignoring case, found
// by its ID (findNodeById, which leaves it in nodeBuf); none when there is no such route or its via
// node does not exist.
std::optional<int> routeFor(Board& b, std::string_view destinationId);
// A route appended to the table, which is then saved.
Status addRoute(Board& b, std::string_view destinationId, std::string_view viaId);
// The first live route for `destinationId` (ignoring case) is deleted and the table saved; false when
// there is none.
bool deleteRoute(Board& b, std::string_view destinationId, Status& saved);

}  // namespace vlmr
