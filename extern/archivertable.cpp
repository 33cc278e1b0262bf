/*
 * Fills the board's archiver table from its file, then turns an archive's name and path into the
 * lister's command line. The table must be loaded before archiverCommand can find an entry, and
 * the first entry with a matching extension wins.
 */
#include "extern/archivertable.h"

#include <array>

#include "core/board.h"
#include "core/exit.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "platform/file.h"

namespace vlmr {

namespace {
constexpr size_t kWorkBuffer = 64;
}  // namespace

void loadArchiverTable(Board& b) {
    b.arctab.clear();
    if (b.cfg.archiverCount == 0) return;
    File f = openFile(resolveName(kArchiverFile), "rb", Share::None);
    if (!f) crash(CRASH_ARC_MISSING);
    for (int i = 0; i < b.cfg.archiverCount; ++i) {
        std::array<uint8_t, ArchiverEntry::kSize> rec;
        if (!f.readExact(rec)) crash(CRASH_ARC_READ);
        b.arctab.push_back(ArchiverEntry::decode(rec));
    }
}

bool archiverCommand(const Board& b, const std::string& name, const std::string& path, std::string& program,
                     std::string& arguments, int& text) {
    text = 0;
    size_t dot = name.find('.');
    // At most three characters after the first dot count, so "a.tar.gz" looks for "tar". A name
    // without a dot looks for an empty extension.
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1, 3);
    const ArchiverEntry* entry = nullptr;
    for (const auto& e : b.arctab) {
        if (equalsIgnoreCase(e.extension, ext)) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        text = TEXT_NO_LISTER;
        return false;
    }
    program = entry->command;
    arguments = entry->argTemplate;
    size_t tilde = arguments.find('~');
    if (tilde == std::string::npos) {
        text = TEXT_NOT_FOUND_OR_NO_TILDE;
    } else if (arguments.size() - 1 + path.size() >= kWorkBuffer) {
        // The path takes the tilde's place, and the added quotes are not counted: a 3-character
        // template takes a path of 61 characters (63), but not 62 (64).
        text = TEXT_NO_ROOM_TO_FIT;
    } else {
        // the path is one word of its own, whatever blanks it holds
        arguments = arguments.substr(0, tilde) + "\"" + path + "\"" + arguments.substr(tilde + 1);
    }
    return true;
}

}  // namespace vlmr
