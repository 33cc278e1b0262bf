#include "files/archivelisting.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/printf.h>

#include "core/board.h"
#include "core/fileopen.h"
#include "extern/archivertable.h"
#include "files/download.h"
#include "files/fileenum.h"
#include "formats/roomrecord.h"
#include "formats/userrecord.h"
#include "platform/process.h"
#include "term/output.h"
#include "text/textresource.h"

namespace {
constexpr int TEXT_NOT_DIRECTORY_ROOM = 22;
constexpr int TEXT_NO_DOWNLOADS = 24;
constexpr int TEXT_NOT_FOUND = 45;
constexpr int TEXT_NO_NAME = 76;
constexpr int TEXT_NO_DOT = 77;
constexpr int TEXT_NO_LISTER = 110;
}  // namespace

void archiveListing(Board& b, const std::string& name) {
    const auto& room = b.call.roombuf;
    if (!(room.flags & ROOM_DIRECTORY)) return showText(b, TEXT_NOT_DIRECTORY_ROOM, name);
    if (!(room.flags & ROOM_DOWNLOAD) && !(b.call.curUser.userFlags & USER_SYSOP))
        return showText(b, TEXT_NO_DOWNLOADS, name);
    if (name.empty()) return showText(b, TEXT_NO_NAME, name);
    if (name.find('.') == std::string::npos) return showText(b, TEXT_NO_DOT, name);
    if (b.arctab.empty()) return showText(b, TEXT_NO_LISTER, name);
    std::string program, arguments;
    int text = 0;
    if (!archiverCommand(b, name, "", program, arguments, text)) return showText(b, text, name);
    // the name is a plain name of an offered file of the room, like every name a caller types
    std::vector<std::string> found;
    if (name.find_first_of("*?") != std::string::npos ||
        findFiles(room.dirPath, name, found, viewerOf(b)) != EnumResult::Found || found.size() != 1)
        return showText(b, TEXT_NOT_FOUND, name);
    std::string path = makePath(room.dirPath, found[0]);
    (void)archiverCommand(b, name, path, program, arguments, text);
    if (text != 0) showText(b, text, name);
    // The board does the output redirection itself: the lister runs without a shell.
    std::string tmp = fmt::sprintf("arc%03d.tmp", b.cfg.comPort);
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return;
    ProcessSpec spec;
    spec.args = {program};
    for (auto& w : splitWords(arguments)) spec.args.push_back(w);
    spec.stdoutFd = out;
    spec.errorsToOutput = true;
    Process p = startProcess(spec);
    if (p.pid > 0) waitProcess(p);
    close(out);
    if (p.error) printOut(b, "run err %d for %s %s\n", p.error, program, arguments);
    b.call.transfer.protocol = 0;
    b.call.transfer.longBlocks = false;
    downloadFile(b, tmp);
}
