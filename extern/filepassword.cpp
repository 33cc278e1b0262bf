/*
 * Decides whether a file may go out by looking for its name in the password file of its own
 * directory. The first line that names it settles the matter, and case is ignored in both name and
 * password. No password file or no matching line lets the file through, while a password file that
 * will not open refuses it.
 */
#include "extern/filepassword.h"

#include "core/board.h"
#include "core/fileopen.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "platform/file.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {
constexpr size_t kPasswordLineMax = 99;
constexpr size_t kPasswordAnswerSize = 20;
}  // namespace

bool checkFilePassword(Board& b, const std::string& path) {
    size_t slash = path.rfind('/');
    // The slash stays with the directory, so the password file's name can be appended directly.
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pwPath = resolveName(dir + kPasswordFile);
    if (!fileExists(pwPath)) return true;
    File f = safeOpen(b.clock, pwPath, "rt", Share::DenyWrite);
    if (!f) {
        putLine(b, "Couldn't open password file, please try again later...");
        return false;
    }
    std::string line;
    while (f.readLine(line)) {
        if (line.size() > kPasswordLineMax) line.resize(kPasswordLineMax);
        size_t end = line.find_first_of(" \t");
        std::string word = line.substr(0, end);
        if (!equalsIgnoreCase(word, name)) continue;
        std::string password;
        if (end != std::string::npos) {
            // The password runs to the end of the line and may hold blanks: "a.zip  open me" asks
            // for "open me".
            size_t start = line.find_first_not_of(" \t", end);
            if (start != std::string::npos) password = line.substr(start);
        }
        // Closed before the prompt, so it is not held open while the caller types.
        f.close();
        if (password.empty()) {
            showText(b, TEXT_NOT_DOWNLOADABLE, name);
            return false;
        }
        std::string answer;
        std::string prompt = "password for " + name;
        // A negative result refuses the file without the wrong-password text.
        if (askString(b, prompt, answer, kPasswordAnswerSize, false) < 0) return false;
        if (!equalsIgnoreCase(answer, password)) {
            showText(b, TEXT_WRONG_PASSWORD);
            return false;
        }
        return true;
    }
    return true;
}

}  // namespace vlmr
