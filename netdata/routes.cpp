/*
 * Keeps the mail routes in b.routetab in step with their file: a load checks the whole file before
 * it fills the table, while additions and deletions change the table first and then write the file
 * anew. The flag b.routesLoaded ties the two together, since a save without a completed load
 * writes nothing. Lookups match the destination here and leave finding the via node to the node
 * table.
 */
#include "netdata/routes.h"

#include <fmt/format.h>

#include <vector>

#include "core/board.h"
#include "core/stringutil.h"
#include "formats/bytes.h"
#include "netdata/nodetable.h"
#include "platform/file.h"

namespace vlmr {

namespace {

// Far more routes than a network of 205 nodes has use for; a larger file is not a route table.
constexpr size_t kMaxRouteFile = 1 << 20;

}  // namespace

Status loadRoutes(Board& b) {
    b.routetab.clear();
    b.routesLoaded = false;
    const std::string name = resolveName(kRouteFile);
    if (!fileExists(name)) {
        // A missing file counts as loaded, so that a later save may create it. The error returns
        // below leave the flag false, which keeps saveRoutes from writing over a file that was
        // refused.
        b.routesLoaded = true;
        return {};
    }
    std::string bytes;
    if (Status read = readTextFile(name, kMaxRouteFile, bytes); !read.ok()) return read;
    // With 40-byte routes, 80 bytes make two and 90 are refused for the 10 left over; an empty
    // file passes and gives no routes.
    if (bytes.size() % RouteRecord::kSize != 0)
        return Status::error(fmt::format("{}: {} bytes, not a whole number of {}-byte routes: it is damaged",
                                         kRouteFile, bytes.size(), RouteRecord::kSize));
    std::vector<RouteRecord> routes;
    for (size_t at = 0; at < bytes.size(); at += RouteRecord::kSize) {
        auto rec = std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + at, RouteRecord::kSize);
        for (size_t field : {size_t{0}, RouteRecord::kIdField})
            if (!le::isTextField(rec, field, RouteRecord::kIdField))
                return Status::error(
                    fmt::format("{}: route {} holds an ID (\"{}\") that is not a text of at most {} "
                                "printable characters: it is damaged",
                                kRouteFile, at / RouteRecord::kSize,
                                printable(le::getStr(rec, field, RouteRecord::kIdField)), RouteRecord::kIdField - 1));
        routes.push_back(RouteRecord::decode(rec));
    }
    b.routetab = std::move(routes);
    b.routesLoaded = true;
    return {};
}

Status saveRoutes(Board& b, bool freeAfter) {
    if (!b.routesLoaded) return {};
    std::vector<uint8_t> bytes;
    for (const RouteRecord& r : b.routetab) {
        if (r.destination.empty()) continue;
        auto rec = r.encode();
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    Status written = writeFileAtomically(resolveName(kRouteFile), bytes);
    // The table is given up even when the write failed; the cleared flag then stops a later save
    // from replacing the file with an empty table.
    if (freeAfter) {
        b.routetab.clear();
        b.routesLoaded = false;
    }
    return written;
}

std::optional<int> routeFor(Board& b, std::string_view destinationId) {
    for (const RouteRecord& r : b.routetab)
        if (!r.destination.empty() && equalsIgnoreCase(r.destination, destinationId)) {
            const std::string via = r.via;  // findNodeById may not be handed a reference into the table
            return findNodeById(b, via);
        }
    return std::nullopt;
}

Status addRoute(Board& b, std::string_view destinationId, std::string_view viaId) {
    b.routetab.push_back(RouteRecord{std::string(destinationId), std::string(viaId)});
    return saveRoutes(b, false);
}

bool deleteRoute(Board& b, std::string_view destinationId, Status& saved) {
    for (RouteRecord& r : b.routetab)
        if (!r.destination.empty() && equalsIgnoreCase(r.destination, destinationId)) {
            // An empty destination marks the entry as deleted; it stays in the table, so searches
            // skip such entries. The result is true even when the save failed: the caller has to
            // look at `saved`.
            r.destination.clear();
            saved = saveRoutes(b, false);
            return true;
        }
    return false;
}

}  // namespace vlmr
