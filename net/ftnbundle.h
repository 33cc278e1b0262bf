// Mail bundles: the ZIP archives a hub packs its packets into ("ARCmail"), named by 8 hex digits and the
// day of the week it was made ("0f3c11a2.mo0", ".tu1", ... ".su9", a letter also allowed as the last
// character). Their packets are taken out into the inbound, where the tosser finds them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace vlmr {

// Largest packet taken out of a bundle, and the most a whole bundle may unpack to: a bundle that
// promises more is refused rather than filling the disk.
constexpr size_t kMaxBundledPacketBytes = 64u << 20;
constexpr size_t kMaxBundleBytes = 256u << 20;

bool isBundleName(std::string_view name);

// A temporary file unpackBundle was writing when it was stopped ("BUNDLE-PACKET.pkt.tmp-XXXXXX"): it
// holds nothing the bundle does not, and goes.
bool isUnpackingLeftover(std::string_view name);

// The packets (*.pkt, any case) of the ZIP archive `path`, written into `inDir` as "BUNDLE-PACKET.pkt"
// (the bundle's name with its dot made a dash, then the packet's own name without any directory), each
// whole before it gets its name; the names written. Other members are passed over. Run again on the same
// bundle, it writes the same packets under the same names. An archive that is no ZIP, is damaged, or
// holds a packet or a total larger than the limits above is an error saying why, with `damaged` set and
// no packet of it left in `inDir`; a packet that cannot be written is an error with `damaged` clear.
Status unpackBundle(const std::string& path, const std::string& inDir, std::vector<std::string>& written,
                    bool& damaged);

}  // namespace vlmr
