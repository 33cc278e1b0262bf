// The record of the messages tossed into the board, which makes tossing idempotent: each message's key
// (its area and MSGID) is written and synced before the message is stored, with the place it is about
// to take (the pointer it will get, in a room's list or an account's mailbox), and a done line after
// the store. A toss killed between the two leaves one unfinished entry; the next toss looks at that
// place: a message that reached it counts as tossed, one that did not is tossed again.
#pragma once

#include <string>
#include <unordered_set>

#include "formats/msgpointer.h"
#include "platform/file.h"
#include "platform/status.h"

namespace vlmr {

struct Board;

constexpr const char* kTossLogFile = "tossed.log";

// Where a tossed message goes.
struct TossPlace {
    bool mailbox = false;  // the mailbox of account `slot`; else the list of room `slot`
    int slot = 0;
    MsgPointer p;
};

class TossLog {
public:
    // Opens (or creates) the log at `path` and settles an unfinished last entry as above. Once it has
    // grown past a limit it is rewritten with its newer half.
    Status open(Board& b, const std::string& path);
    bool has(const std::string& key) const { return keys_.count(key) != 0; }
    // The key and its place, synced to the disk before the store.
    Status begin(const std::string& key, const TossPlace& where);
    // After the store.
    Status done();

private:
    Status append(const std::string& line);

    std::string path_;
    File file_;
    std::unordered_set<std::string> keys_;
};

}  // namespace vlmr
