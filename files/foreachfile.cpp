/*
 * Runs the file search with the current caller's view and turns its outcome into output: a message
 * for too many files or for none, otherwise one call of the action for each name until output is
 * interrupted. The search result goes back to the calling code in every case.
 */
#include "files/foreachfile.h"

#include "core/board.h"
#include "core/fileopen.h"
#include "core/textnumbers.h"
#include "term/callersettings.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {}

Viewer viewerOf(const Board& b) { return callerIsAide(b) ? Viewer::Aide : Viewer::Caller; }

EnumResult forEachFile(Board& b, const std::function<void(const std::string& path)>& action, const std::string& dir,
                       std::string_view spec, std::vector<std::string>* names) {
    std::vector<std::string> local;
    std::vector<std::string>& found = names ? *names : local;
    EnumResult r = findFiles(dir, spec, found, viewerOf(b));
    if (r == EnumResult::TooMany) {
        putLine(b, "Too many files");
        return r;
    }
    if (r == EnumResult::NoMatch) {
        showText(b, TEXT_FILE_MISSING, spec);
        return r;
    }
    // Reset first, because a state left by earlier output would end the loop after its first file.
    b.call.outputState = OUT_NORMAL;
    if (!action) return r;
    for (const auto& name : found) {
        action(makePath(dir, name));
        if (b.call.outputState != OUT_NORMAL) break;
    }
    return r;
}

}  // namespace vlmr
