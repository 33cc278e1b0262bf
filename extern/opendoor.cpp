#include "extern/opendoor.h"

#include <cstdio>
#include <optional>

#include "calllog/calllog.h"
#include "core/board.h"
#include "core/textnumbers.h"
#include "extern/doortable.h"
#include "extern/dropfiles.h"
#include "extern/runoutside.h"
#include "platform/file.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// The drop files exist only while the door runs: they go when it ends, however the run ends.
class DropFilesWritten {
public:
    DropFilesWritten() = default;
    DropFilesWritten(const DropFilesWritten&) = delete;
    DropFilesWritten& operator=(const DropFilesWritten&) = delete;
    ~DropFilesWritten() {
        for (const char* name : kDropFileNames) std::remove(name);
    }

    // False, with the caller told, when one cannot be written: the door is not started without them.
    bool write(Board& b, const std::vector<DropFile>& files) {
        for (const DropFile& f : files) {
            if (Status written = writeFileAtomically(f.name, f.bytes); !written.ok()) {
                printOut(b, "Can't write %s: the door is not opened\n", f.name);
                b.operatorMessage(written.message() + "\n");
                return false;
            }
        }
        return true;
    }
};

}  // namespace

void openDoor(Board& b) {
    endLine(b);
    if (!b.call.loggedIn) {
        showText(b, TEXT_DOOR_NOT_LOGGED_IN);
        return;
    }
    std::optional<int> smallest;
    for (size_t n = 1; n <= b.doortab.size(); ++n) {
        if (!doorOpenTo(b, b.doortab[n - 1])) continue;
        printOut(b, "%2d: %s\n", static_cast<int>(n), b.doortab[n - 1].name);
        if (!smallest) smallest = static_cast<int>(n);
    }
    if (!smallest) {
        showText(b, TEXT_NO_DOORS);
        return;
    }
    std::optional<DoorEntry> door;
    while (!door) {
        long n = askNumber(b, "Select", *smallest, static_cast<long>(b.doortab.size()));
        if (n == KEY_ABORTED) return;
        const DoorEntry& picked = b.doortab[static_cast<size_t>(n) - 1];
        if (doorOpenTo(b, picked))
            door = picked;
        else
            showText(b, TEXT_DOOR_NOT_OPEN);
    }
    writeCallLog(b, LogKind::Door, door->name);

    DropFilesWritten drops;
    if (!drops.write(b, dropFiles(b, door->flags, dropFileName(b, door->flags)))) return;
    // The runner expands the texts' codes once: what a code brings in (the caller's name) is never
    // read as codes again, and stays one argument.
    runOutside(b, door->directory, door->program, door->arguments, door->flags);
}

}  // namespace vlmr
