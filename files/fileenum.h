// The file enumeration every file command shares: a spec typed by a caller is matched against the
// ordinary files of one directory, and nothing it names can reach outside that directory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Board;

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
// The viewer the current caller is.
Viewer viewerOf(const Board& b);

enum class EnumResult { Found, NoMatch, TooMany };

// The names (as they are on disk) of the files matching `spec` that are offered to `viewer`, sorted by
// their lower-cased form. Offered are the ordinary, visible files that lie inside `dir` (a symbolic link
// is followed and must stay in the directory), but not the room's own files, nor held uploads to a
// caller who is no aide. TooMany leaves the first MAX_LISTED_FILES found, in the order of the directory.
EnumResult findFiles(const std::string& dir, std::string_view spec, std::vector<std::string>& names,
                     Viewer viewer = Viewer::Caller);

// forEachFile: finds the files offered to the caller (an aide sees the held uploads too), reports "Too many files" or
// text 45 with the pattern typed, and calls `action` with each full path while the output is not interrupted. The names
// found stay in `names`.
EnumResult forEachFile(Board& b, const std::function<void(const std::string& path)>& action, const std::string& dir,
                       std::string_view spec, std::vector<std::string>* names = nullptr);
