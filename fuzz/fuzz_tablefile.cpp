// The table file: whatever vlmrtabl.sys holds, the board loads it or names what is wrong with it, and
// a table file that loads is written back byte for byte (the bytes after its last block aside), with
// the one field the board sets itself (loadQuietly, the first byte of the configuration record).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/exit.h"
#include "core/tablefile.h"
#include "formats/configrecord.h"
#include "fuzz/fuzzcheck.h"

using namespace vlmr;

namespace {

constexpr size_t kTableHeaderSize = 12;  // six 16-bit block sizes in front of the configuration record

// The board directory of the run: both base headers are there, the table file and the name index are
// written for each input.
void prepareDirectory() {
    enterScratchDirectory("tablefile");
    std::array<uint8_t, kBaseHeaderSize> header{};
    writeWholeFile("vlmrmsg.sys", header.data(), header.size());
    writeWholeFile("vlmrmail.sys", header.data(), header.size());
}

// A name index of as many slots as the configuration record in `table` asks for (none when the table
// is too short to say), each slot a name taken from the input so that the names vary too.
std::vector<uint8_t> nameIndexFor(const std::vector<uint8_t>& table) {
    if (table.size() < kTableHeaderSize + ConfigRecord::kSize) return {};
    ConfigRecord cfg = ConfigRecord::decode(
        std::span<const uint8_t, ConfigRecord::kSize>(table.data() + kTableHeaderSize, ConfigRecord::kSize));
    std::vector<uint8_t> index(size_t{cfg.logSlots} * kUserNameSize, 0);
    for (size_t i = 0; i < index.size() && i < table.size(); ++i) index[i] = table[table.size() - 1 - i];
    return index;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepareDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> table(data, data + size);
    writeWholeFile(kTableFile, table.data(), table.size());
    std::vector<uint8_t> index = nameIndexFor(table);
    writeWholeFile(kUserIndexFile, index.data(), index.size());

    Board b;
    b.cfg.loadQuietly = 1;  // a failure is returned, not shown, and the files stay where they are
    Status loaded;
    try {
        loaded = loadTables(b, false);
    } catch (const ProgramExit&) { fuzzCheck(false, "a quiet load returns its failure instead of ending the program"); }
    if (!loaded.ok()) {
        fuzzCheck(!loaded.message().empty(), "a failed load says why");
        fuzzCheck(access(kTableFile, F_OK) == 0, "a failed quiet load leaves the table file in place");
        return 0;
    }
    fuzzCheck(b.usernames.size() == b.cfg.logSlots, "the name index has a name for every log slot");
    std::vector<uint8_t> written = encodeTables(b);
    fuzzCheck(written.size() <= table.size(), "the loaded tables are no longer than the file they came from");
    std::vector<uint8_t> expected(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(written.size()));
    expected[kTableHeaderSize] = b.cfg.loadQuietly;
    fuzzCheck(written == expected, "a table file that loads is written back byte for byte");
    return 0;
}
