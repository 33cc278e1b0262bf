#include "netdata/netspool.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/board.h"
#include "core/fileopen.h"
#include "core/stringutil.h"
#include "netdata/nodetable.h"
#include "netdata/routes.h"

namespace vlmr {

namespace {

// The node of `slot`, in nodeBuf, gets the mail directly or through the via node of its route.
Status spoolTo(Board& b, int slot, std::span<const uint8_t> record) {
    const std::string id = b.nodeBuf.nodeId;  // routeFor reads the via node into nodeBuf
    if (const std::optional<int> via = routeFor(b, id)) {
        if (Status s = appendSpoolRecord(b, routedSpoolName(b, *via, slot), record); !s.ok()) return s;
        setNodeFlag(b, *via, NODE_ROUTED_MAIL_WAITING);
        return {};
    }
    if (Status s = appendSpoolRecord(b, mailSpoolName(b, slot), record); !s.ok()) return s;
    setNodeFlag(b, slot, NODE_MAIL_WAITING);
    return {};
}

}  // namespace

std::string spoolDirectory(const Board& b) {
    const std::string& prefix = b.netBlock.netSpoolDir;
    const size_t slash = prefix.find_last_of('/');
    return slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1);
}

std::string mailSpoolName(const Board& b, int slot) { return fmt::format("{}{}.ml", b.netBlock.netSpoolDir, slot); }

std::string routedSpoolName(const Board& b, int viaSlot, int destinationSlot) {
    return fmt::format("{}{:03}{:03}.rml", b.netBlock.netSpoolDir, viaSlot, destinationSlot);
}

std::string requestSpoolName(const Board& b, int slot) { return fmt::format("{}{}.rfl", b.netBlock.netSpoolDir, slot); }

std::string sendSpoolName(const Board& b, int slot) { return fmt::format("{}{}.sfl", b.netBlock.netSpoolDir, slot); }

Status appendSpoolRecord(Board& b, const std::string& name, std::span<const uint8_t> record) {
    File f = safeOpen(b.clock, name, "ab", Share::DenyWrite);
    if (!f) return Status::fromErrno(fmt::format("cannot open the spool file {}", name));
    const int64_t before = f.size();
    if (f.write(record) && f.flush() && f.close()) return {};
    const int why = errno;
    if (f && before >= 0) {
        (void)ftruncate(f.fd(), before);  // a record cut short would shift every record after it
        (void)f.flush();
    }
    return Status::fromErrno(fmt::format("cannot write to the spool file {}", name), why);
}

Status spoolNetMail(Board& b, std::string_view destination, MsgPointer p) {
    std::array<uint8_t, MsgPointer::kSize> record{};
    p.encode(record);
    if (equalsIgnoreCase(destination, kAllLocalNodes)) {
        Status first;
        for (size_t slot = 0; slot < b.nettab.size(); ++slot) {
            const uint16_t flags = b.nettab[slot].nodeFlags;
            if (!(flags & NODE_IN_USE) || !(flags & NODE_LOCAL)) continue;
            // Mail to all local systems goes to each directly, never through a route.
            Status s = appendSpoolRecord(b, mailSpoolName(b, static_cast<int>(slot)), record);
            if (s.ok())
                setNodeFlag(b, static_cast<int>(slot), NODE_MAIL_WAITING);
            else if (first.ok())
                first = s;
        }
        return first;
    }
    // The destination is a node's name as stored: a part of a name could select another node.
    const std::optional<int> slot = nodeNamedExactly(b, destination);
    if (!slot) return Status::error(fmt::format("no system called {} is in the node table", destination));
    loadNode(b, *slot);
    return spoolTo(b, *slot, record);
}

Status removeSpoolFiles(Board& b, int slot) {
    std::vector<std::string> names = {mailSpoolName(b, slot), requestSpoolName(b, slot), sendSpoolName(b, slot)};
    // The slot may be the one just past the table, which a new node is about to take.
    const size_t slots = std::max(b.nettab.size(), static_cast<size_t>(slot) + 1);
    for (size_t other = 0; other < slots; ++other) {
        names.push_back(routedSpoolName(b, static_cast<int>(other), slot));
        if (static_cast<int>(other) != slot) names.push_back(routedSpoolName(b, slot, static_cast<int>(other)));
    }
    Status first;
    for (const std::string& name : names)
        if (std::remove(name.c_str()) != 0 && errno != ENOENT && first.ok())
            first = Status::fromErrno(fmt::format("cannot remove the spool file {}", name));
    return first;
}

}  // namespace vlmr
