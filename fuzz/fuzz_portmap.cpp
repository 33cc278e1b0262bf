// The port map parser: any text gives either a map or one error naming the file and the line; a map
// holds each port 0..254 at most once, and every network line has times the modem can wait on.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzzcheck.h"
#include "platform/portmap.h"

using namespace vlmr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PortMap map = defaultPortMap();
    Status parsed = parsePortMap(text, "vlmrport.sys", map);
    if (!parsed.ok()) {
        fuzzCheck(parsed.message().starts_with("vlmrport.sys line "), "an error names the file and the line");
        return 0;
    }
    std::set<int> ports;
    for (const PortMapEntry& e : map.entries) {
        fuzzCheck(e.port >= 0 && e.port < kNoPort, "a mapped port is 0 to 254");
        fuzzCheck(ports.insert(e.port).second, "a port is mapped once");
        fuzzCheck(map.find(e.port) == &e, "find gives the entry of its port");
        if (e.kind != PortMapEntry::Kind::Serial)
            fuzzCheck(e.modem.ringIntervalMs > 0 && e.modem.stallTimeoutMs > 0, "a network line's times are positive");
    }
    fuzzCheck(map.find(kNoPort) == nullptr, "port 255 is never in the map");
    return 0;
}
