#include "tools/brackle/brackle.h"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <vector>

#include "core/board.h"
#include "core/fileopen.h"
#include "core/tablefile.h"
#include "formats/userrecord.h"

namespace {

constexpr size_t kRegistrationSize = 150;

struct Stop {
    std::string message;
};

void say(FILE* out, const std::string& text) {
    fputs(text.c_str(), out);
    fflush(out);
}

File openOrStop(Board& b, const char* name, const char* mode) {
    File f = safeOpen(b.clock, name, mode, Share::None);
    if (!f) throw Stop{name};
    return f;
}

// Copies record `from` of `in` to record `to` of `out`.
void copyRecord(File& in, File& out, size_t size, size_t from, size_t to, const char* readFail, const char* writeFail) {
    std::vector<uint8_t> rec(size);
    if (!in.seek(static_cast<int64_t>(from * size)) || !in.readExact(rec)) throw Stop{readFail};
    if (!out.seek(static_cast<int64_t>(to * size)) || !out.write(rec)) throw Stop{writeFail};
}

void replace(const char* current, const char* oldName, const char* newName) {
    remove(oldName);
    rename(current, oldName);
    rename(newName, current);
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

    b.cfg.loadQuietly = 0;  // a table file that does not load ends the program (ProgramExit)
    (void)loadTables(b, true);
    // What goes back into the table file when the run stops or is abandoned.
    const uint16_t oldSlots = b.cfg.logSlots;
    const std::vector<LogTabEntry> oldLogtab = b.logtab;
    const std::vector<std::string> oldNames = b.usernames;
    auto restoreTables = [&] {
        b.cfg.logSlots = oldSlots;
        b.logtab = oldLogtab;
        b.usernames = oldNames;
        (void)writeTables(b, true);  // a failure is told on the console
    };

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
    if (n <= 0) {
        restoreTables();
        return 0;
    }

    say(out, "\nDoing it, hang out...");
    try {
        File oldLog = openOrStop(b, "vlmrlog.sys", "rb");
        File newLog = openOrStop(b, "vlmrlog.new", "wb");
        File oldRegis = safeOpen(b.clock, "regisdat.sys", "rb", Share::None);
        File newRegis;
        if (oldRegis) newRegis = openOrStop(b, "regisdat.new", "wb");

        std::vector<LogTabEntry> logtab = b.logtab;
        std::vector<std::string> names(static_cast<size_t>(n));
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            size_t s = logtab[i].logSlot;
            std::array<uint8_t, UserRecord::kSize> rec{};
            if (!oldLog.seek(static_cast<int64_t>(s * UserRecord::kSize)) || !oldLog.readExact(rec))
                throw Stop{"log read"};
            if (!newLog.seek(static_cast<int64_t>(i * UserRecord::kSize)) || !newLog.write(rec))
                throw Stop{"log write"};
            if (oldRegis) copyRecord(oldRegis, newRegis, kRegistrationSize, s, i, "regis read", "regis write");
            logtab[i].logSlot = static_cast<uint16_t>(i);
            names[i] = UserRecord::decode(rec).userName;
        }
        oldLog.close();
        if (!newLog.flush() || !newLog.close()) throw Stop{"log write"};
        if (newRegis && (!newRegis.flush() || !newRegis.close())) throw Stop{"regis write"};
        oldRegis.close();

        logtab.resize(static_cast<size_t>(n));
        b.logtab = logtab;
        b.usernames = names;
        b.cfg.logSlots = static_cast<uint16_t>(n);
        if (!writeTables(b, true).ok()) throw Stop{"table write"};
    } catch (const Stop& stop) {
        say(out, fmt::format("\nBarf-O-la - {} -\n", stop.message));
        restoreTables();
        return 1;
    }

    say(out, "and DON'T FORGET TO UPDATE VLMRCNFG.SYS!\n");
    say(out, "Also: Note that any door programs you may have that are specific\n");
    say(out, "to Vellmor (ie PLUM, MINGLE), WILL HAVE TO HAVE ALL THEIR\n");
    say(out, "DATA FILES WIPED CLEAN.  User's log numbers HAVE CHANGED!\n");
    say(out, "(this is your FINAL warning!)\n");

    replace("vlmrlog.sys", "vlmrlog.old", "vlmrlog.new");
    if (fileExists("regisdat.new")) replace("regisdat.sys", "regisdat.old", "regisdat.new");
    return 0;
}
