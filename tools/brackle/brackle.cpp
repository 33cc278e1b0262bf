#include "tools/brackle/brackle.h"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/fileopen.h"
#include "core/tablefile.h"
#include "formats/userrecord.h"
#include "platform/filegroup.h"
#include "rooms/boardcheck.h"

namespace vlmr {

namespace {

constexpr size_t kRegistrationSize = 150;

void say(FILE* out, const std::string& text) {
    fputs(text.c_str(), out);
    fflush(out);
}

// The whole of `name` into `bytes`; a file that is there but cannot be read is the error `failure`.
Status readWhole(const char* name, const char* failure, std::string& bytes) {
    if (!readTextFile(resolveName(name), size_t{1} << 31, bytes).ok()) return Status::error(failure);
    return {};
}

// Record `from` of `in`, `size` bytes, if `in` holds it.
std::optional<std::span<const uint8_t>> recordOf(const std::string& in, size_t size, size_t from) {
    if ((from + 1) * size > in.size()) return std::nullopt;
    return std::span(reinterpret_cast<const uint8_t*>(in.data()) + from * size, size);
}

// Keeps the first `n` accounts of the logtab, renumbered 0 to n - 1, in the log, the registrations,
// the table file and the name index, all changed as one group.
Status shrinkLog(Board& b, size_t n) {
    std::string oldLog, oldRegis;
    if (Status read = readWhole("vlmrlog.sys", "log read", oldLog); !read.ok()) return read;
    bool haveRegis = fileExists(resolveName("regisdat.sys"));
    if (haveRegis)
        if (Status read = readWhole("regisdat.sys", "regis read", oldRegis); !read.ok()) return read;

    std::vector<LogTabEntry> logtab = b.logtab;
    std::vector<std::string> names(n);
    std::vector<uint8_t> newLog, newRegis;
    for (size_t i = 0; i < n; ++i) {
        size_t s = logtab[i].logSlot;
        std::optional<std::span<const uint8_t>> rec = recordOf(oldLog, UserRecord::kSize, s);
        if (!rec) return Status::error("log read");
        newLog.insert(newLog.end(), rec->begin(), rec->end());
        if (haveRegis) {
            std::optional<std::span<const uint8_t>> regis = recordOf(oldRegis, kRegistrationSize, s);
            if (!regis) return Status::error("regis read");
            newRegis.insert(newRegis.end(), regis->begin(), regis->end());
        }
        logtab[i].logSlot = static_cast<uint16_t>(i);
        names[i] =
            UserRecord::decode(std::span<const uint8_t, UserRecord::kSize>(rec->data(), UserRecord::kSize)).userName;
    }
    logtab.resize(n);
    b.logtab = logtab;
    b.usernames = names;
    b.cfg.logSlots = static_cast<uint16_t>(n);

    // The old log and registrations stay as .old copies; everything changes as one group, so a kill
    // at any moment leaves the old board or the new one.
    FileGroup group;
    group.add("vlmrlog.old", std::vector<uint8_t>(oldLog.begin(), oldLog.end()));
    group.add(resolveName("vlmrlog.sys"), std::move(newLog));
    if (haveRegis) {
        group.add("regisdat.old", std::vector<uint8_t>(oldRegis.begin(), oldRegis.end()));
        group.add(resolveName("regisdat.sys"), std::move(newRegis));
    }
    group.add(kTableFile, encodeTables(b));
    group.add(kUserIndexFile, encodeUserIndex(b));
    return group.commit().withContext("write: ");
}

}  // namespace

int runBrackle(Board& b, const AskSize& askSize, FILE* out) {
    say(out, "Brackle version 1.02(1).\n");
    say(out, "(a little over zealous, eh? :) )\n");
    say(out, "WARNING: This program will CHANGE EVERY USERS LOG NUMBER!\n");
    say(out, "This will screw up ANY AND ALL DOORS THAT USE IT!\n");
    say(out, "This includes PLUM and MINGLE!  You will HAVE to re-init their\n");
    say(out, "respective databases, else you will have a fun disaster on your\n");
    say(out, "hands.  You have been WARNED.\n");

    // What an earlier run or start left part-way is completed or undone first.
    if (Status finished = finishFileGroup(); !finished.ok()) {
        say(out, finished.message() + "\n");
        return 1;
    }
    recoverHeldTables();
    b.cfg.loadQuietly = 1;  // a table file that does not load is left where it is
    Status sound = loadTables(b, false);
    if (sound.ok()) sound = tryOpenDataFiles(b);
    if (sound.ok()) sound = checkBoardFiles(b);
    closeDataFiles(b);
    if (!sound.ok()) {
        say(out, sound.message() + "\nNothing was changed.\n");
        return 1;
    }

    say(out, fmt::format("Current size is {}\n", b.cfg.logSlots));
    long n;
    for (;;) {
        n = askSize("New size (0 to abort)");
        if (n < -1) {
            say(out, fmt::format("Must be at least {}.\n", 0));
        } else if (n > static_cast<long>(b.cfg.logSlots) - 1) {
            say(out, fmt::format("Must be no more than {}.\n", b.cfg.logSlots - 1));
        } else {
            break;
        }
    }
    if (n <= 0) return 0;  // the table file was never moved: nothing to put back

    say(out, "\nDoing it, hang out...");
    if (Status shrunk = shrinkLog(b, static_cast<size_t>(n)); !shrunk.ok()) {
        say(out, fmt::format("\nBarf-O-la - {} -\n", shrunk.message()));
        return 1;
    }

    say(out, "and DON'T FORGET TO UPDATE VLMRCNFG.SYS!\n");
    say(out, "Also: Note that any door programs you may have that are specific\n");
    say(out, "to Vellmor (ie PLUM, MINGLE), WILL HAVE TO HAVE ALL THEIR\n");
    say(out, "DATA FILES WIPED CLEAN.  User's log numbers HAVE CHANGED!\n");
    say(out, "(this is your FINAL warning!)\n");
    return 0;
}

}  // namespace vlmr
