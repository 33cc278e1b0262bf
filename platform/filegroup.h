// Several files of one directory replaced as one, so that a kill or a power cut at any moment leaves
// either all the old files or all the new ones.
//
// commit() writes each new file in full under a temporary name (<name>.tmp-XXXXXX) and syncs it, then
// writes the commit file vlmrcmt.sys naming them all (itself through a temporary name and a rename, so
// it is there whole or not at all), then renames each temporary into place, and last removes the
// commit file. An interruption before the commit file exists leaves only temporaries beside the old
// files; after it, finishFileGroup completes the renames. Every program of the board runs
// finishFileGroup on its directory, holding the directory's run lock, before it reads anything there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/status.h"

namespace vlmr {

constexpr const char* kCommitFile = "vlmrcmt.sys";

class FileGroup {
public:
    // `name` is relative to the directory the group is committed in; a later add of the same name
    // replaces the earlier one.
    void add(const std::string& name, std::vector<uint8_t> data);
    bool empty() const { return files_.empty(); }

    // Replaces the files in `dir`. On an error before the commit file nothing has changed and the
    // temporaries are gone; the error names the file.
    Status commit(const std::string& dir = ".");

private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> data;
    };
    std::vector<Entry> files_;
};

// A private copy of `path` beside it, under a temporary's name (so that a copy a kill leaves behind
// is removed by the next finishFileGroup); its name comes back in `copy`.
Status makeTemporaryCopy(const std::string& path, std::string& copy);

// Completes an interrupted commit in `dir` (its commit file is there: the renames it names are done)
// and removes the temporaries that an interrupted write left behind. An error names what could not be
// put in place; the commit file then stays for the next try.
Status finishFileGroup(const std::string& dir = ".");

}  // namespace vlmr
