/*
 * Makes a sender's name fit to store under. Both public functions clean the name first, then try
 * it and a run of numbered variants against takenIn until one is free. Nothing is reserved here,
 * so a caller must create the file before it asks for the next name.
 */
#include "tools/vlmrdsz/receivednames.h"

#include <dirent.h>

#include "core/stringutil.h"
#include "files/fileenum.h"
#include "files/upload.h"

namespace vlmr {

namespace {

constexpr int kCounters = 1000;
constexpr size_t kShortBase = 8, kShortExtension = 3;

// Reads through the directory because case is ignored: README.TXT blocks readme.txt, which a
// lookup by path would miss on a case-sensitive file system.
bool takenIn(const std::string& dir, const std::string& name) {
    if (isRoomDataName(name)) return true;
    bool taken = false;
    if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (dirent* e = readdir(d))
            if (equalsIgnoreCase(e->d_name, name)) taken = true;
        closedir(d);
    }
    return taken;
}

}  // namespace

std::string cleanReceivedName(std::string_view given) {
    std::string name(given);
    if (name.empty()) return "_";
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    if (name[0] == '.') name[0] = '_';
    return name;
}

std::string freeReceivedName(const std::string& dir, std::string_view given) {
    std::string name = cleanReceivedName(given);
    if (!takenIn(dir, name)) return name;
    for (int i = 1; i < kCounters; ++i) {
        std::string candidate = name + "." + std::to_string(i);
        if (!takenIn(dir, candidate)) return candidate;
    }
    return "";
}

std::string freeBatchName(const std::string& dir, std::string_view given) {
    std::string name = cleanReceivedName(given);
    if (name.size() <= kBatchNameLimit && !takenIn(dir, name)) return name;
    size_t dot = name.rfind('.');
    std::string base = name.substr(0, dot);
    for (char& c : base)
        if (c == '.') c = '_';
    // The dot is counted apart, so ".jpeg" gives ".jpe".
    std::string extension = dot == std::string::npos ? "" : name.substr(dot, 1 + kShortExtension);
    std::string shortName = base.substr(0, kShortBase) + extension;
    if (!takenIn(dir, shortName)) return shortName;
    for (int i = 1; i < kCounters; ++i) {
        std::string counter = "~" + std::to_string(i);
        // The counter eats into the eight characters: "holiday_pictures.jpeg" gives
        // "holida~1.jpe", then "holid~10.jpe" from 10 on. "~999" still leaves four, so the
        // subtraction cannot wrap.
        std::string candidate = base.substr(0, kShortBase - counter.size()) + counter + extension;
        if (!takenIn(dir, candidate)) return candidate;
    }
    return "";
}

}  // namespace vlmr
