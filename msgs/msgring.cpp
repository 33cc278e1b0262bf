/*
 * Moves bytes between the ring files and the single sector buffer in b.msgCursor, wrapping from
 * the last sector to the first. seekMsg must come first, since it picks the base and loads the
 * sector that the get, take and put functions then work on. Writing changes the buffer and stores
 * each sector as it fills, so a writer ends with flushMsgSector. The headers live in memory as
 * encoded bytes, and reach their file only through writeBaseHeader.
 */
#include "msgs/msgring.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/board.h"
#include "core/exit.h"
#include "formats/roomrecord.h"

namespace vlmr {

namespace {

std::array<uint8_t, kBaseHeaderSize>& headerBytes(Board& b, MsgBase base) {
    return base == MsgBase::Mail ? b.mailBaseHeader : b.msgBaseHeader;
}

// Reads sector `sector` of the cursor's base into the cursor, from the file's view when it has one
// (a copy from the page cache, no system call); crashes with `code` when it cannot.
void readSector(Board& b, uint16_t sector, uint16_t code) {
    MsgCursor& c = b.msgCursor;
    File& f = baseFile(b, c.base);
    const auto at = static_cast<size_t>(kRingStart + kMsgSectorSize * sector);
    std::span<const uint8_t> view = f.view();
    // Without a view, or with one that ends before this sector does, the read goes through the
    // file instead.
    if (at + kMsgSectorSize <= view.size()) {
        std::memcpy(c.sectorBuf.data(), view.data() + at, kMsgSectorSize);
        return;
    }
    if (!f.seek(static_cast<int64_t>(at)) || !f.readExact(c.sectorBuf)) crash(code);
}

// Reports failure rather than crashing, so that each caller can stop with its own code.
bool writeSector(Board& b) {
    MsgCursor& c = b.msgCursor;
    File& f = baseFile(b, c.base);
    return f.seek(static_cast<int64_t>(kRingStart + kMsgSectorSize * c.bufSector)) && f.write(c.sectorBuf) && f.flush();
}

// The caller's marks of a base follow its oldest message: entry 7 holds lowestMsgNo.
void noteLowestMsgNo(Board& b, MsgBase base, uint32_t lowest) {
    (base == MsgBase::Mail ? b.call.curUser.mailMark : b.call.curUser.msgMark)[7] = lowest;
}

// In a ring of 72 sectors, 71 is followed by 0. The divisor must not be zero; seekMsg stops the
// board on a header with no sectors, as no sector number is below 0.
uint16_t nextSector(const Board& b) {
    uint16_t n = baseHeader(b, b.msgCursor.base).ringSectors;
    return static_cast<uint16_t>((b.msgCursor.bufSector + 1u) % n);
}

}  // namespace

MsgBase currentBase(const Board& b) { return b.call.curRoomNo == MAIL ? MsgBase::Mail : MsgBase::Msg; }

const char* baseFileName(MsgBase base) { return base == MsgBase::Mail ? "vlmrmail.sys" : "vlmrmsg.sys"; }

File& baseFile(Board& b, MsgBase base) { return base == MsgBase::Mail ? b.mailFile : b.msgFile; }

// Returns a decoded copy: a change to it counts only once it is handed to setBaseHeader.
MsgBaseHeader baseHeader(const Board& b, MsgBase base) {
    return MsgBaseHeader::decode(base == MsgBase::Mail ? b.mailBaseHeader : b.msgBaseHeader);
}

void setBaseHeader(Board& b, MsgBase base, const MsgBaseHeader& h) { h.encode(headerBytes(b, base)); }

uint32_t ringBytes(const Board& b, MsgBase base) {
    return static_cast<uint32_t>(baseHeader(b, base).ringSectors) * kMsgSectorSize;
}

void seekMsg(Board& b, MsgBase base, uint16_t sector, uint16_t offset) {
    MsgCursor& c = b.msgCursor;
    c.pushbackByte = 0;
    c.bytesTaken = 0;
    // Tested against the `base` argument, because c.base still names the previous base here.
    if (sector >= baseHeader(b, base).ringSectors || offset >= kMsgSectorSize) crash(CRASH_MSG_SEEK);
    // Must be set before readSector, which chooses the file by it.
    c.base = base;
    c.bufOffset = offset;
    c.bufSector = sector;
    readSector(b, sector, CRASH_MSG_SEEK_READ);
}

uint8_t getMsgByte(Board& b) {
    MsgCursor& c = b.msgCursor;
    ++c.bytesTaken;
    // Zero means nothing is pushed back, so a NUL cannot be pushed back.
    if (c.pushbackByte != 0) {
        uint8_t byte = c.pushbackByte;
        c.pushbackByte = 0;
        return byte;
    }
    uint8_t byte = c.sectorBuf[c.bufOffset++];
    // The next sector is loaded as soon as this one is used up, so bufOffset stays below the
    // sector size and bufSector names the sector of the next byte, not of the one returned.
    if (c.bufOffset == kMsgSectorSize) {
        c.bufOffset = 0;
        c.bufSector = nextSector(b);
        readSector(b, c.bufSector, CRASH_MSG_READ_NEXT);
    }
    return byte;
}

bool takeMsgBytesThrough(Board& b, uint8_t stop, uint32_t limit, std::string* out, size_t room) {
    MsgCursor& c = b.msgCursor;
    while (c.bytesTaken < limit) {
        // A pushed-back byte comes before the buffer's bytes, so it is taken and tested on its own
        // first.
        if (c.pushbackByte != 0) {
            uint8_t byte = getMsgByte(b);
            if (byte == stop) return true;
            if (out && out->size() < room) out->push_back(static_cast<char>(byte));
            continue;
        }
        // The rest of the sector up to the byte at once, as getMsgByte would take it a byte at a time.
        const uint8_t* at = c.sectorBuf.data() + c.bufOffset;
        // Stops at the sector end or at the limit, whichever is nearer: at offset 120 with 20
        // bytes left, 8 are searched here and 12 in the next sector.
        size_t span = std::min<size_t>(kMsgSectorSize - c.bufOffset, limit - c.bytesTaken);
        const auto* found = static_cast<const uint8_t*>(std::memchr(at, stop, span));
        size_t before = found ? static_cast<size_t>(found - at) : span;
        // Bytes beyond `room` are still taken, just not kept. The inner min keeps the unsigned
        // subtraction from wrapping when `out` is already longer than `room`.
        if (out) out->append(reinterpret_cast<const char*>(at), std::min(before, room - std::min(room, out->size())));
        size_t taken = found ? before + 1 : before;
        c.bytesTaken += static_cast<uint32_t>(taken);
        c.bufOffset = static_cast<uint16_t>(c.bufOffset + taken);
        if (c.bufOffset == kMsgSectorSize) {
            c.bufOffset = 0;
            c.bufSector = nextSector(b);
            readSector(b, c.bufSector, CRASH_MSG_READ_NEXT);
        }
        // Tested after the sector change, so the cursor already stands on the byte behind `stop`.
        if (found) return true;
    }
    return false;
}

std::string getMsgString(Board& b, size_t size) {
    std::string out;
    // The limit is a bytesTaken value, not a length, hence the sum. A size of 40 keeps up to 39
    // bytes.
    takeMsgBytesThrough(b, 0, b.msgCursor.bytesTaken + ringBytes(b, b.msgCursor.base), &out, size > 0 ? size - 1 : 0);
    return out;
}

void putMsgByte(Board& b, uint8_t byte) {
    MsgCursor& c = b.msgCursor;
    // Looked up before the byte is replaced: losing its start byte is what removes an old message
    // from the ring.
    bool overwroteStart = c.sectorBuf[c.bufOffset] == MSG_START;
    c.sectorBuf[c.bufOffset++] = byte;
    if (c.bufOffset == kMsgSectorSize) {
        c.bufOffset = 0;
        if (!writeSector(b)) crash(CRASH_MSG_PUT_WRITE);
        c.bufSector = nextSector(b);
        // The old content is needed in the buffer, both to notice start bytes about to be
        // overwritten and to keep the bytes behind the new message.
        readSector(b, c.bufSector, CRASH_MSG_PUT_READ);
    }
    if (overwroteStart) {
        MsgBaseHeader h = baseHeader(b, c.base);
        // Messages lie in number order, so the one overwritten is the oldest: with lowest 41,
        // losing its start makes it 42.
        ++h.lowestMsgNo;
        setBaseHeader(b, c.base, h);
        noteLowestMsgNo(b, c.base, h.lowestMsgNo);
        writeBaseHeader(b, c.base);
    }
}

// putMsgByte writes a sector only when it is full, so the tail of a message stays in memory until
// this call.
void flushMsgSector(Board& b) {
    if (!writeSector(b)) crash(CRASH_MSG_FLUSH);
}

void writeBaseHeader(Board& b, MsgBase base) {
    File& f = baseFile(b, base);
    if (!f.seek(0) || !f.write(headerBytes(b, base)) || !f.flush()) crash(CRASH_MSG_FLUSH);
}

// Replaces both in-memory headers, so a change not yet written with writeBaseHeader is lost.
void refreshHeaders(Board& b) {
    for (MsgBase base : {MsgBase::Msg, MsgBase::Mail}) {
        File& f = baseFile(b, base);
        if (!f.seek(0) || !f.readExact(headerBytes(b, base))) crash(CRASH_MSG_SEEK_READ);
    }
}

void checkBaseHeader(Board& b, MsgBase base) {
    Status sound = validateBaseHeader(baseHeader(b, base), baseFile(b, base).size());
    if (sound.ok()) return;
    b.operatorMessage(std::string(baseFileName(base)) + ": " + sound.message() + "\n");
    crash(CRASH_MSG_SEEK);
}

Status createEmptyRing(const std::string& path, uint16_t ringSectors) {
    std::vector<uint8_t> bytes;
    // Returns before the file is touched, so a refused size leaves `path` as it was.
    if (Status made = emptyRing(ringSectors, bytes); !made.ok()) return made.withContext(path + ": ");
    return writeFileAtomically(path, bytes);
}

Status emptyRing(uint16_t ringSectors, std::vector<uint8_t>& bytes) {
    if (ringSectors < kMinRingSectors)
        return Status::error(fmt::format("a ring needs at least {} sectors, not {}", kMinRingSectors, ringSectors));
    // For 72 sectors this is 1024 + 128 * 72 = 10240 bytes. As zero is not a start byte, the first
    // turn of writing does not raise lowestMsgNo until it meets a message.
    bytes.assign(kRingStart + kMsgSectorSize * ringSectors, 0);
    MsgBaseHeader h;
    h.ringSectors = ringSectors;
    h.lowestMsgNo = 1;
    h.encode(std::span<uint8_t, MsgBaseHeader::kSize>(bytes.data(), MsgBaseHeader::kSize));
    return {};
}

}  // namespace vlmr
