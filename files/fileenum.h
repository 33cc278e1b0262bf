// The file rules every file command shares, and the transfer program with them: a spec typed by a
// caller is matched against the ordinary files of one directory, and nothing it names can reach outside
// that directory. They need no board, so that the transfer program links the very same rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// True when `name` in `dir` is an ordinary, visible file that lies inside `dir` (a symbolic link is
// followed and must stay in the directory) and is not one of the files never offered.
bool isOfferedFile(const std::string& dir, const std::string& name);

// The files through which the board keeps a room's own data in its directory (download passwords,
// descriptions, the upload list, the batch list), compared without regard to case: no upload may take
// such a name.
bool isRoomDataName(std::string_view name);

enum class EnumResult { Found, NoMatch, TooMany };

// The names (as they are on disk) of the offered files matching `spec`, sorted by their lower-cased
// form. TooMany leaves the first MAX_LISTED_FILES found, in the order of the directory.
EnumResult findFiles(const std::string& dir, std::string_view spec, std::vector<std::string>& names);
