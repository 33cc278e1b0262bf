// Every record codec of formats/: the bytes a record was read from are the bytes it writes back, so
// that a read-modify-write of any file keeps what it does not change. The first input byte picks the
// codec; the record is the bytes after it, cut or zero-filled to the record's size.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/calllogrecord.h"
#include "formats/configrecord.h"
#include "formats/evententry.h"
#include "formats/logtab.h"
#include "formats/modcfgrecord.h"
#include "formats/msgbaseheader.h"
#include "formats/msgpointer.h"
#include "formats/netblock.h"
#include "formats/nettab.h"
#include "formats/noderecord.h"
#include "formats/roomrecord.h"
#include "formats/roomtab.h"
#include "formats/userrecord.h"
#include "fuzz/fuzzcheck.h"

using namespace vlmr;

namespace {

using Bytes = std::vector<uint8_t>;

// Records whose encode() returns the whole block.
template <typename R, size_t N>
Bytes blockRoundTrip(std::span<const uint8_t, N> in) {
    auto out = R::decode(in).encode();
    return Bytes(out.begin(), out.end());
}

// Records that encode into a span the caller gives.
template <typename R, size_t N>
Bytes spanRoundTrip(std::span<const uint8_t, N> in) {
    Bytes out(N, 0xA5);  // filled with something else, so a byte encode leaves unwritten shows
    R::decode(in).encode(std::span<uint8_t>(out));
    return out;
}

struct Codec {
    const char* name;
    size_t size;
    Bytes (*roundTrip)(std::span<const uint8_t> record);
};

template <size_t N>
std::span<const uint8_t, N> fixed(std::span<const uint8_t> s) {
    return std::span<const uint8_t, N>(s.data(), N);
}

Bytes msgBaseHeaderRoundTrip(std::span<const uint8_t> in) {
    MsgBaseHeader h = MsgBaseHeader::decode(fixed<MsgBaseHeader::kSize>(in));
    // The check of a header read from a file of any size says yes or no, nothing worse.
    for (int64_t size : {int64_t{-1}, int64_t{0}, int64_t{1024}, int64_t{1024 + 128 * 3}, int64_t{1} << 40})
        (void)validateBaseHeader(h, size).ok();
    auto out = h.encode();
    return Bytes(out.begin(), out.end());
}

const std::array kCodecs{
    Codec{"CallLogHeader", kCallLogHeaderSize,
          [](std::span<const uint8_t> s) { return blockRoundTrip<CallLogHeader>(fixed<kCallLogHeaderSize>(s)); }},
    Codec{"CallLogRecord", CallLogRecord::kSize,
          [](std::span<const uint8_t> s) { return blockRoundTrip<CallLogRecord>(fixed<CallLogRecord::kSize>(s)); }},
    Codec{"ConfigRecord", ConfigRecord::kSize,
          [](std::span<const uint8_t> s) { return blockRoundTrip<ConfigRecord>(fixed<ConfigRecord::kSize>(s)); }},
    Codec{"ModCfgRecord", ModCfgRecord::kSize,
          [](std::span<const uint8_t> s) { return blockRoundTrip<ModCfgRecord>(fixed<ModCfgRecord::kSize>(s)); }},
    Codec{"MsgBaseHeader", MsgBaseHeader::kSize, msgBaseHeaderRoundTrip},
    Codec{"NetBlock", NetBlock::kSize,
          [](std::span<const uint8_t> s) { return blockRoundTrip<NetBlock>(fixed<NetBlock::kSize>(s)); }},
    Codec{"NodeRecord", NodeRecord::kSize,
          [](std::span<const uint8_t> s) {
              NodeRecord n = NodeRecord::decode(s);
              (void)n.tableEntry();  // the node's table entry is made from any record
              auto out = n.encode();
              return Bytes(out.begin(), out.end());
          }},
    Codec{"RoomRecord", RoomRecord::kSize,
          [](std::span<const uint8_t> s) { return blockRoundTrip<RoomRecord>(fixed<RoomRecord::kSize>(s)); }},
    Codec{"UserRecord", UserRecord::kSize,
          [](std::span<const uint8_t> s) { return blockRoundTrip<UserRecord>(fixed<UserRecord::kSize>(s)); }},
    Codec{"EventEntry", EventEntry::kSize,
          [](std::span<const uint8_t> s) { return spanRoundTrip<EventEntry>(fixed<EventEntry::kSize>(s)); }},
    Codec{"LogTabEntry", LogTabEntry::kSize,
          [](std::span<const uint8_t> s) { return spanRoundTrip<LogTabEntry>(fixed<LogTabEntry::kSize>(s)); }},
    Codec{"MsgPointer", MsgPointer::kSize,
          [](std::span<const uint8_t> s) { return spanRoundTrip<MsgPointer>(fixed<MsgPointer::kSize>(s)); }},
    Codec{"SharedRoomItem", SharedRoomItem::kSize,
          [](std::span<const uint8_t> s) { return spanRoundTrip<SharedRoomItem>(fixed<SharedRoomItem::kSize>(s)); }},
    Codec{"NetTabEntry", NetTabEntry::kSize,
          [](std::span<const uint8_t> s) { return spanRoundTrip<NetTabEntry>(fixed<NetTabEntry::kSize>(s)); }},
    Codec{"RoomTabEntry", RoomTabEntry::kSize,
          [](std::span<const uint8_t> s) { return spanRoundTrip<RoomTabEntry>(fixed<RoomTabEntry::kSize>(s)); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Codec& codec = kCodecs[data[0] % kCodecs.size()];
    // An exact-size copy, so that ASan sees any read past the record's end.
    Bytes record(codec.size, 0);
    std::copy_n(data + 1, std::min(size - 1, codec.size), record.begin());
    Bytes written = codec.roundTrip(record);
    fuzzCheck(written == record, std::string(codec.name) + ": decode then encode gives back the bytes read");
    return 0;
}
