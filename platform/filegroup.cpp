/*
 * Commits a set of files through a list kept on disk. FileGroup holds the new contents in memory.
 * Its commit writes them to temporaries and then hands over to finishFileGroup, which works only
 * from what it finds in the directory. The normal path and the recovery after an interruption
 * therefore run the same code, and it can be repeated until it succeeds.
 */
#include "platform/filegroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"

namespace vlmr {

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kTempRandom = 6;  // the XXXXXX of mkostemp

// The commit file records paths in this form, so a relative `dir` must mean the same place when a
// commit is finished later.
std::string joined(const std::string& dir, const std::string& name) {
    return dir.empty() || dir == "." ? name : dir + "/" + name;
}

// Example: "a.sys.tmp-Ab12Cd" has the mark at 5, and 5 + 5 + 6 is its length of 16. A name that
// starts with the mark is not taken.
bool isTemporaryName(std::string_view name) {
    size_t at = name.rfind(kTempMark);
    return at != std::string_view::npos && at > 0 && name.size() == at + kTempMark.size() + kTempRandom;
}

// The (temporary, final) pairs of a commit file; false when it cannot be read or is not one.
bool readCommitFile(const std::string& path, std::vector<std::pair<std::string, std::string>>& moves) {
    std::string text;
    if (!readTextFile(path, 1 << 20, text).ok()) return false;
    size_t pos = 0;
    bool ended = false;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) return false;
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        // The marker has no tab, so it cannot be mistaken for a pair. Without it the list counts
        // as cut short and is refused.
        if (line == "end") {
            ended = true;
            break;
        }
        size_t tab = line.find('\t');
        if (tab == std::string::npos) return false;
        moves.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return ended;
}

}  // namespace

void FileGroup::add(const std::string& name, std::vector<uint8_t> data) {
    for (Entry& e : files_) {
        if (e.name == name) {
            e.data = std::move(data);
            return;
        }
    }
    files_.push_back({name, std::move(data)});
}

Status FileGroup::commit(const std::string& dir) {
    std::vector<std::string> temps;
    auto dropTemps = [&] {
        for (const std::string& t : temps) unlink(t.c_str());
    };
    std::string list;
    for (const Entry& e : files_) {
        std::string tmp;
        Status written = writeTemporaryBeside(joined(dir, e.name), e.data, tmp);
        if (!written.ok()) {
            dropTemps();
            return written;
        }
        temps.push_back(tmp);
        list += tmp + "\t" + joined(dir, e.name) + "\n";
    }
    list += "end\n";
    const std::string commitPath = joined(dir, kCommitFile);
    // An empty group gets here too: its list is just the marker, and finishing it only removes the
    // commit file again.
    Status committed =
        writeFileAtomically(commitPath, std::span(reinterpret_cast<const uint8_t*>(list.data()), list.size()));
    if (!committed.ok()) {
        dropTemps();
        return committed;
    }
    // From here on the new files are the directory's: finishFileGroup completes what this does not.
    return finishFileGroup(dir);
}

Status makeTemporaryCopy(const std::string& path, std::string& copy) {
    std::string bytes;
    if (Status read = readTextFile(path, size_t{1} << 31, bytes); !read.ok()) return read;
    return writeTemporaryBeside(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), copy);
}

Status finishFileGroup(const std::string& dir) {
    const std::string commitPath = joined(dir, kCommitFile);
    std::vector<std::pair<std::string, std::string>> moves;
    if (fileExists(commitPath)) {
        // Stopping here also skips the clean-up below, which would delete the temporaries that
        // still hold the new contents.
        if (!readCommitFile(commitPath, moves))
            return Status::error(commitPath + ": an interrupted write left this file, and it cannot be read");
        for (const auto& [tmp, target] : moves) {
            if (!fileExists(tmp)) continue;  // already in place
            if (rename(tmp.c_str(), target.c_str()) != 0) return Status::fromErrno(target);
        }
        // The renames must reach the disk before the commit file goes, or a power cut could keep
        // the removal and lose a rename.
        syncDirectoryOf(commitPath);
        if (unlink(commitPath.c_str()) != 0 && errno != ENOENT) return Status::fromErrno(commitPath);
        syncDirectoryOf(commitPath);
    }
    // Temporaries of writes that never reached their rename.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return Status::fromErrno(dir.empty() ? "." : dir);
    // Names are gathered first and removed after the scan, so the directory does not change under
    // readdir. Live temporaries match as well, including a makeTemporaryCopy still in use in
    // `dir`.
    std::vector<std::string> stale;
    while (dirent* e = readdir(d))
        if (isTemporaryName(e->d_name)) stale.push_back(joined(dir, e->d_name));
    closedir(d);
    for (const std::string& s : stale) unlink(s.c_str());
    return {};
}

}  // namespace vlmr
