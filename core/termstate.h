// The line and console state that lives as long as the program: the ring matcher, the window of the
// last characters received, the carrier-test counter and the pushed-back local key.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

struct TermState {
    // --- ring matcher (ringCheck)
    size_t ringPos = 0;      // position in modcfg.ringString
    size_t callerIdPos = 0;  // position in modcfg.callerIdPrefix
    uint8_t ringCount = 0;
    uint32_t lastRingTime = 0;  // second of the day plus one of the last completed ring; 0 = never
    bool ringSeen = false;      // waitForKey: ringCheck said answer; answer on the next quiet pass

    // --- received and sent characters
    std::array<uint8_t, 3> recvWindow{};  // the last three characters from the line, newest last
    uint16_t sentSinceCarrierTest = 0;

    // --- local console
    int pushedKey = 0;  // a key pushed back for localGetKey; 0 = none

    // Keys typed while output was running that were not output keys (pause, next, jump, stop): the
    // start of the caller's next answer, returned by the next key waits in the order typed.
    std::deque<int> typeAhead;
};
