#include "files/lineio.h"

#include <algorithm>

#include "core/board.h"
#include "core/timer.h"
#include "platform/line.h"
#include "term/carrier.h"
#include "term/linewait.h"
#include "term/modem.h"

namespace vlmr {

namespace {

void checkCarrier(Board& b) {
    if (b.call.online && !haveCarrier(b)) carrierLost(b);
}

// Runs `step` until it says done or `tenths` pass; between steps the wait blocks in poll.
template <typename Step>
void untilDone(Board& b, uint32_t tenths, Step step) {
    TimerRecord t;
    startTimer(b.clock, t, static_cast<uint16_t>(std::min<uint32_t>(tenths, 65535)));
    for (;;) {
        if (step()) return;
        checkCarrier(b);
        // The carrier test may have taken bytes off the socket into the line's own buffer, where
        // poll cannot see them: look again before blocking.
        if (b.line->status().charWaiting) continue;
        uint32_t left = tenthsLeft(b.clock, t);
        if (left == 0) return;
        waitDevices(b, static_cast<int>(std::min<uint32_t>(left, 10)) * 100, false);
    }
}

}  // namespace

int lineWaitByte(Board& b, uint32_t tenths) {
    if (!b.line) return -1;
    int c = -1;
    untilDone(b, tenths, [&] {
        c = b.line->receive();
        return c >= 0;
    });
    return c;
}

size_t lineReadBytes(Board& b, uint32_t tenths, std::span<uint8_t> data) {
    if (!b.line) return 0;
    size_t got = 0;
    untilDone(b, tenths, [&] {
        got += b.line->readBlock(data.subspan(got));
        return got == data.size();
    });
    return got;
}

void lineWriteBytes(Board& b, std::span<const uint8_t> data) { modemWriteBlock(b, data); }

void lineWriteByte(Board& b, uint8_t c) { modemWriteBlock(b, std::span<const uint8_t>(&c, 1)); }

void lineDrain(Board& b) {
    if (!b.line) return;
    uint8_t junk[512];
    while (b.line->readBlock(junk) > 0) {}
}

void lineDrainUntilQuiet(Board& b, uint32_t tenths) {
    while (lineWaitByte(b, tenths) >= 0) lineDrain(b);
}

void lineSettleAfterTransfer(Board& b) {
    constexpr uint32_t kQuietTenths = 5;
    constexpr uint16_t kLongestTenths = 50;  // a caller who never stops sending is not waited out
    TimerRecord t;
    startTimer(b.clock, t, kLongestTenths);
    while (tenthsLeft(b.clock, t) > 0 && lineWaitByte(b, kQuietTenths) >= 0) lineDrain(b);
}

void lineSettleAfterTextUpload(Board& b) {
    b.term.typeAhead.clear();
    b.term.typeAheadWhole = false;
    lineSettleAfterTransfer(b);
}

}  // namespace vlmr
