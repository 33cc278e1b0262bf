// The line and console state that lives as long as the program: the ring matcher, the window of the
// last characters received, the carrier-test counter and the pushed-back local key.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace vlmr {

constexpr int kTypedKeyMask = 0xFF;
constexpr int kTypedKeyLineEnd = 0x100;  // one line end seen by a kept key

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

    // --- network listeners: the one with a connection waiting (index into Board::netListeners); -1 none
    int netConnectionAt = -1;

    // --- local console
    int pushedKey = 0;  // a key pushed back for localGetKey; 0 = none
    // The session's copy for the console, written in one piece when the board waits (or it fills).
    std::string consoleOut;
    // False once the console said it has no key, until a wait sees its descriptor readable again: the
    // key wait then asks it nothing on each pass.
    bool consoleMayHaveKey = true;
    // While above 0 (a help or blurb file is being shown), line ends leave the console copy to be
    // written at the next wait, when it fills, or when the file ends: one write for many lines.
    int consoleHeld = 0;

    // Keys typed while output was running that were not output keys (pause, next, jump, stop): the
    // start of the caller's next answer, returned by the next key waits in the order typed. They never
    // answer a pause, and go with the call when it ends (resetModem).
    std::deque<int> typeAhead;
    // Each entry is the key (kTypedKeyMask) and, above it, how many line ends of output it has seen
    // (a stop or skip key typed during output is dropped at its second: term/output.cpp).
    // The kept keys are one typed sequence, kept whole until used up: the board has begun to take them
    // as answers, or they were typed before a prompt was shown.
    bool typeAheadWhole = false;
};

}  // namespace vlmr
