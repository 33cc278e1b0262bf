// The settings file of the configuration tool: any text either gives settings the board's files can
// hold, or leaves the caller's settings alone and names every bad line.
#include <cstdint>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "tools/vlmrcnfg/settings.h"

using namespace vlmr;

namespace {

// A record made from the settings is written and read back as it is.
template <typename R>
void survivesItsFile(const R& record, const char* what) {
    auto bytes = record.encode();
    fuzzCheck(R::decode(bytes).encode() == bytes, std::string(what) + " made from the settings reads back as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    BoardSettings settings;
    settings.dszPath = "untouched";
    Status parsed = parseSettings(text, "vlmrcnfg.sys", settings);
    if (!parsed.ok()) {
        fuzzCheck(settings.dszPath == "untouched" && settings.events.empty(),
                  "a failed parse leaves the settings alone");
        fuzzCheck(parsed.message().starts_with("vlmrcnfg.sys"), "an error names the file");
        return 0;
    }
    fuzzCheck(settings.events.size() == settings.eventDetails.size(), "each event has its detail record");
    fuzzCheck(settings.cfg.eventCount == settings.events.size(), "the event count is the number of events");
    for (const EventDetail& d : settings.eventDetails)
        fuzzCheck(d.encode().size() == EventDetail::kSize, "an event detail record has its size");
    survivesItsFile(settings.cfg, "the configuration record");
    survivesItsFile(settings.modcfg, "the modem record");
    survivesItsFile(settings.netBlock, "the network block");
    return 0;
}
