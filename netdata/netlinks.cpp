/*
 * Finds a link or an area by a linear scan that returns the first match, or nullptr. The pointers
 * lead into the links and areas vectors, so adding to those or replacing the NetLinks can leave
 * them dangling.
 */
#include "netdata/netlinks.h"

#include "core/stringutil.h"

namespace vlmr {

const NetLink* NetLinks::byNodeId(std::string_view nodeId) const {
    for (const auto& l : links)
        if (equalsIgnoreCase(l.nodeId, nodeId)) return &l;
    return nullptr;
}

const NetLink* NetLinks::byAddress(const FtnAddress& address) const {
    for (const auto& l : links)
        if (l.address.sameNode(address)) return &l;
    return nullptr;
}

const AreaLink* NetLinks::areaByTag(std::string_view tag) const {
    for (const auto& a : areas)
        if (equalsIgnoreCase(a.tag, tag)) return &a;
    return nullptr;
}

const AreaLink* NetLinks::areaByRoom(std::string_view roomName) const {
    for (const auto& a : areas)
        if (equalsIgnoreCase(a.roomName, roomName)) return &a;
    return nullptr;
}

}  // namespace vlmr
