// The file rules every file command shares, and the transfer program with them: a spec typed by a
// caller is matched against the ordinary files of one directory, and nothing it names can reach outside
// that directory. They need no board, so that the transfer program links the very same rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

constexpr size_t MAX_LISTED_FILES = 630;

// A caller's spec is a plain name or a DOS wildcard pattern: no path separator (either slash), no
// "..", no NUL, no drive. Anything else matches nothing.
bool isPlainFileSpec(std::string_view spec);

// The search spec: empty stands for "*.*", a spec beginning with '.' gets "*" before it, a spec
// without '.' gets ".*" appended.
std::string searchSpec(std::string_view spec);

// DOS wildcard matching without regard to case: '?' one character, '*' any run; a pattern ending in
// ".*" also matches the name without an extension.
bool matchesDosPattern(std::string_view pattern, std::string_view name);

// The files through which the board keeps a room's own data in its directory: the download passwords
// (password.sys), the extended directory (dir.dir), the upload list (upl_move.dat) and the batch list
// (zupfiles.id). They are never offered to anyone, and no caller's upload may take their names.
bool isRoomDataName(std::string_view name);

// Who looks at a room's files: the held uploads (files/heldupload.h) are offered to aides only.
enum class Viewer { Caller, Aide };

enum class EnumResult { Found, NoMatch, TooMany };

// The names (as they are on disk) of the files matching `spec` that are offered to `viewer`, sorted by
// their lower-cased form. Offered are the ordinary, visible files that lie inside `dir` (a symbolic link
// is followed and must stay in the directory), but not the room's own files, nor held uploads to a
// caller who is no aide. TooMany leaves the first MAX_LISTED_FILES found, in the order of the directory.
EnumResult findFiles(const std::string& dir, std::string_view spec, std::vector<std::string>& names,
                     Viewer viewer = Viewer::Caller);

// True when `name` in `dir` is a file offered to `viewer`: an ordinary, visible file inside `dir` (a
// symbolic link is followed and must stay in the directory), not one of the room's own files, and for
// a caller who is no aide not a held upload.
bool isOfferedFile(const std::string& dir, const std::string& name, Viewer viewer);

}  // namespace vlmr
