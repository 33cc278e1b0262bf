/*
 * Decides which files of a directory a spec or a name can reach. findFiles refuses a spec that is
 * not plain, widens it with searchSpec, and puts each directory entry through the pattern, then
 * nameInRoom, then the held uploads. isOfferedFile applies the last two of these tests to a single
 * name, so a change to nameInRoom affects both. Nothing is kept between calls: the disk is looked
 * at afresh each time.
 */
#include "files/fileenum.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

#include "core/roomdirfiles.h"
#include "core/stringutil.h"
#include "extern/filepassword.h"
#include "files/heldupload.h"
#include "files/uploadlist.h"
#include "platform/file.h"

namespace vlmr {

namespace {

// Empty when the path cannot be resolved, which nameInRoom takes as not offered.
std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// On a mismatch only the last '*' is retried, its run one character longer. "a*c" on "abcc": the
// run grows to "b", 'c' matches but a character is left over, so it grows to "bc" and the last 'c'
// fits.
bool wildMatch(std::string_view p, std::string_view n) {
    size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || toLowerAscii(p.substr(pi, 1)) == toLowerAscii(n.substr(ni, 1)))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}
}  // namespace

bool isPlainFileSpec(std::string_view spec) {
    if (spec.find('/') != std::string_view::npos || spec.find('\\') != std::string_view::npos) return false;
    if (spec.find('\0') != std::string_view::npos || spec.find(':') != std::string_view::npos) return false;
    // Refused anywhere in the spec, so "a..b" is turned down as well.
    if (spec.find("..") != std::string_view::npos) return false;
    return true;
}

std::string searchSpec(std::string_view spec) {
    if (spec.empty()) return "*.*";
    std::string s(spec);
    // This comes before the test for a missing dot: ".zip" becomes "*.zip" and is then left alone,
    // while "readme" becomes "readme.*".
    if (s[0] == '.') s = "*" + s;
    if (s.find('.') == std::string::npos) s += ".*";
    return s;
}

bool matchesDosPattern(std::string_view pattern, std::string_view name) {
    if (wildMatch(pattern, name)) return true;
    // "*.*" is cut to "*" here and so finds "readme"; a name with a dot gets no second try.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return wildMatch(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool isRoomDataName(std::string_view name) {
    for (const char* own : kRoomDataNames)
        if (equalsIgnoreCase(name, own)) return true;
    return false;
}

namespace {
// The name in `dir` of the file `name` is (itself, or the file of the directory its link leads to);
// empty when it is no ordinary, visible file inside the directory or one of the room's own files.
std::string nameInRoom(const std::string& dir, const std::string& name) {
    // Also drops the entries "." and "..".
    if (name.empty() || name[0] == '.') return {};
    if (isRoomDataName(name)) return {};
    std::string path = makePath(dir, name);
    struct stat st;
    // stat follows links, so a link to an ordinary file passes here and its target is judged
    // below.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::string realDir = realPath(dir.empty() ? "." : dir);
    std::string realFile = realPath(path);
    if (realDir.empty() || realFile.empty()) return {};
    // The slash belongs to the comparison: without it "/rooms/a2/x" would count as inside
    // "/rooms/a".
    if (realFile.compare(0, realDir.size() + 1, realDir + "/") != 0) return {};
    // a link to a protected file of the directory is as protected as the file
    std::string real = realFile.substr(realDir.size() + 1);
    return isRoomDataName(real) ? std::string() : real;
}
}  // namespace

bool isOfferedFile(const std::string& dir, const std::string& name, Viewer viewer) {
    std::string real = nameInRoom(dir, name);
    if (real.empty()) return false;
    if (viewer == Viewer::Aide) return true;
    HeldUploads held(dir);
    // Both names are looked up, so a held upload is not offered through a link to it either.
    return !held.holds(name) && !held.holds(real);
}

EnumResult findFiles(const std::string& dir, std::string_view spec, std::vector<std::string>& names, Viewer viewer) {
    names.clear();
    if (!isPlainFileSpec(spec)) return EnumResult::NoMatch;
    std::string pattern = searchSpec(spec);
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return EnumResult::NoMatch;
    std::optional<HeldUploads> held;
    if (viewer == Viewer::Caller) held.emplace(dir);
    bool tooMany = false;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (!matchesDosPattern(pattern, name)) continue;
        std::string real = nameInRoom(dir, name);
        if (real.empty() || (held && (held->holds(name) || held->holds(real)))) continue;
        // Tested before adding, so exactly MAX_LISTED_FILES matches are still Found; one more
        // makes it TooMany.
        if (names.size() == MAX_LISTED_FILES) {
            tooMany = true;
            break;
        }
        names.push_back(name);
    }
    closedir(d);
    if (tooMany) return EnumResult::TooMany;
    if (names.empty()) return EnumResult::NoMatch;
    // readdir promises no order, hence the sort.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return toLowerAscii(a) < toLowerAscii(b); });
    return EnumResult::Found;
}

}  // namespace vlmr
