/*
 * Converts the configuration record between its bytes and its fields, each at a fixed offset.
 * Decoding keeps the whole block in raw, and encoding starts from that block and writes the fields
 * over it, so bytes that belong to no field survive. Both directions spell out the same offsets
 * and widths, so a change to one has to be made in the other.
 */
#include "formats/configrecord.h"

#include "formats/bytes.h"

namespace vlmr {

ConfigRecord ConfigRecord::decode(std::span<const uint8_t, kSize> b) {
    ConfigRecord c;
    std::copy(b.begin(), b.end(), c.raw.begin());
    c.loadQuietly = le::get8(b, 0x000);
    // The fields are packed without padding, so this word sits at an odd offset; get16 puts it
    // together byte by byte and needs no alignment.
    c.callLogSize = le::get16(b, 0x001);
    c.nodeName = le::getStr(b, 0x003, 20);
    c.systemName = le::getStr(b, 0x017, 40);
    c.nodeId = le::getStr(b, 0x03F, 20);
    c.nodeNValue = le::getStr(b, 0x053, 20);
    c.baseRoomName = le::getStr(b, 0x067, 20);
    c.sysopName = le::getStr(b, 0x07B, 20);
    c.morePrompt = le::getStr(b, 0x08F, 60);
    // Each string starts where the one before it ends: 0x08F + 60 = 0x0CB. Widening one would move
    // all that follow.
    c.morePromptExpert = le::getStr(b, 0x0CB, 60);
    c.morePromptPriority = le::getStr(b, 0x107, 60);
    c.morePromptPriorityExpert = le::getStr(b, 0x143, 60);
    c.helpDir = le::getStr(b, 0x17F, 64);
    c.blurbDir = le::getStr(b, 0x1BF, 64);
    c.infoDir = le::getStr(b, 0x1FF, 64);
    c.dirFileDir = le::getStr(b, 0x23F, 64);
    c.faxDir = le::getStr(b, 0x27F, 64);
    c.faxProgram = le::getStr(b, 0x2BF, 64);
    c.faxArgs = le::getStr(b, 0x2FF, 64);
    c.anytimeNetDays = le::get8(b, 0x33F);
    c.anytimeNetStart = le::get16(b, 0x340);
    c.anytimeNetEnd = le::get16(b, 0x342);
    c.flags = le::get8(b, 0x344);
    c.flags2 = le::get8(b, 0x345);
    c.flags3 = le::get8(b, 0x346);
    // Byte 0x347, between flags3 and this word, is not decoded; it is carried in raw alone.
    c.logSlots = le::get16(b, 0x348);
    c.roomSlots = le::get16(b, 0x34A);
    c.newRoomMaxMsgs = le::get16(b, 0x34C);
    c.comPort = le::get8(b, 0x34E);
    c.defaultTimeLimit = le::get8(b, 0x34F);
    c.lastRoomId = le::get16(b, 0x350);
    c.eventCount = le::get8(b, 0x352);
    c.doorCount = le::get8(b, 0x353);
    c.archiverCount = le::get8(b, 0x354);
    c.redirectorKind = le::get8(b, 0x355);
    return c;
}

void ConfigRecord::encode(std::span<uint8_t, kSize> b) const {
    // Has to come first: it would overwrite fields already stored, and putStr needs the old text
    // in place to tell whether a string has changed.
    std::copy(raw.begin(), raw.end(), b.begin());
    le::put8(b, 0x000, loadQuietly);
    le::put16(b, 0x001, callLogSize);
    // A changed name is cut to 19 characters to leave room for the NUL; an unchanged one that
    // fills all 20 bytes stays as it was.
    le::putStr(b, 0x003, 20, nodeName);
    le::putStr(b, 0x017, 40, systemName);
    le::putStr(b, 0x03F, 20, nodeId);
    le::putStr(b, 0x053, 20, nodeNValue);
    le::putStr(b, 0x067, 20, baseRoomName);
    le::putStr(b, 0x07B, 20, sysopName);
    le::putStr(b, 0x08F, 60, morePrompt);
    le::putStr(b, 0x0CB, 60, morePromptExpert);
    le::putStr(b, 0x107, 60, morePromptPriority);
    le::putStr(b, 0x143, 60, morePromptPriorityExpert);
    le::putStr(b, 0x17F, 64, helpDir);
    le::putStr(b, 0x1BF, 64, blurbDir);
    le::putStr(b, 0x1FF, 64, infoDir);
    le::putStr(b, 0x23F, 64, dirFileDir);
    le::putStr(b, 0x27F, 64, faxDir);
    le::putStr(b, 0x2BF, 64, faxProgram);
    le::putStr(b, 0x2FF, 64, faxArgs);
    le::put8(b, 0x33F, anytimeNetDays);
    le::put16(b, 0x340, anytimeNetStart);
    le::put16(b, 0x342, anytimeNetEnd);
    le::put8(b, 0x344, flags);
    le::put8(b, 0x345, flags2);
    le::put8(b, 0x346, flags3);
    le::put16(b, 0x348, logSlots);
    le::put16(b, 0x34A, roomSlots);
    le::put16(b, 0x34C, newRoomMaxMsgs);
    le::put8(b, 0x34E, comPort);
    le::put8(b, 0x34F, defaultTimeLimit);
    le::put16(b, 0x350, lastRoomId);
    le::put8(b, 0x352, eventCount);
    le::put8(b, 0x353, doorCount);
    le::put8(b, 0x354, archiverCount);
    le::put8(b, 0x355, redirectorKind);
}

std::array<uint8_t, ConfigRecord::kSize> ConfigRecord::encode() const {
    // The zeros do not reach the result, since the other encode first copies raw over the whole
    // block.
    std::array<uint8_t, kSize> out{};
    encode(out);
    return out;
}

}  // namespace vlmr
