#include "files/archivelisting.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <fmt/printf.h>

#include "core/board.h"
#include "core/fileopen.h"
#include "core/textnumbers.h"
#include "extern/archivertable.h"
#include "files/download.h"
#include "files/foreachfile.h"
#include "formats/roomrecord.h"
#include "formats/userrecord.h"
#include "platform/file.h"
#include "platform/process.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// Copies the lister's output into the listing file with CR LF line ends: its lines end with a bare LF,
// on which a terminal goes down a line without going back to the left.
void copyWithLineEnds(int from, File& to) {
    char in[4096];
    std::string out;
    bool afterCr = false;
    for (;;) {
        ssize_t n = read(from, in, sizeof in);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        out.clear();
        for (ssize_t i = 0; i < n; ++i) {
            if (in[i] == '\n' && !afterCr) out += '\r';
            out += in[i];
            afterCr = in[i] == '\r';
        }
        if (!to.write(out)) return;
    }
}
}  // namespace

void archiveListing(Board& b, const std::string& name) {
    const auto& room = b.call.roombuf;
    if (!(room.flags & ROOM_DIRECTORY)) return showText(b, TEXT_NOT_DIRECTORY_ROOM, name);
    if (!(room.flags & ROOM_DOWNLOAD) && !(b.call.curUser.userFlags & USER_SYSOP))
        return showText(b, TEXT_NO_DOWNLOADS, name);
    if (name.empty()) return showText(b, TEXT_NO_ARCHIVE_NAME, name);
    if (name.find('.') == std::string::npos) return showText(b, TEXT_NO_DOT, name);
    if (b.arctab.empty()) return showText(b, TEXT_NO_LISTER, name);
    std::string program, arguments;
    int text = 0;
    if (!archiverCommand(b, name, "", program, arguments, text)) return showText(b, text, name);
    // the name is a plain name of an offered file of the room, like every name a caller types
    std::vector<std::string> found;
    if (name.find_first_of("*?") != std::string::npos ||
        findFiles(room.dirPath, name, found, viewerOf(b)) != EnumResult::Found || found.size() != 1)
        return showText(b, TEXT_FILE_MISSING, name);
    std::string path = makePath(room.dirPath, found[0]);
    (void)archiverCommand(b, name, path, program, arguments, text);
    if (text != 0) showText(b, text, name);
    // The board does the output redirection itself: the lister runs without a shell.
    std::string tmp = fmt::sprintf("arc%03d.tmp", b.cfg.comPort);
    File out = openFile(tmp, "wb", Share::None);
    if (!out) return;
    int fromLister[2];
    if (pipe2(fromLister, O_CLOEXEC) != 0) return;
    ProcessSpec spec;
    spec.args = {program};
    for (auto& w : splitWords(arguments)) spec.args.push_back(w);
    spec.stdoutFd = fromLister[1];
    spec.errorsToOutput = true;
    Process p = startProcess(spec);
    close(fromLister[1]);
    copyWithLineEnds(fromLister[0], out);
    close(fromLister[0]);
    if (p.pid > 0) waitProcess(p);
    out.close();
    if (p.error) printOut(b, "run err %d for %s %s\n", p.error, program, arguments);
    b.call.transfer.protocol = 0;
    b.call.transfer.longBlocks = false;
    downloadFile(b, tmp);
}

}  // namespace vlmr
