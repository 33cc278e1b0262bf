// The Goto history of one call: the last moves between rooms, so that Ungoto can step back through
// them. A ring of 32 steps with a head and a tail; empty when they are equal, so it holds 31 steps and
// every newer move drops the oldest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vlmr {

struct GotoStep {
    uint16_t room = 0;  // the room left
    uint16_t age = 0;   // its roomAge before it was left
    uint8_t floor = 0;  // curFloor before the move
};

struct GotoHistory {
    static constexpr size_t kSteps = 32;

    std::array<GotoStep, kSteps> steps{};
    uint8_t head = 0;
    uint8_t tail = 0;

    bool empty() const { return head == tail; }
    void clear() { head = tail = 0; }
    void push(const GotoStep& s) {
        head = static_cast<uint8_t>((head + 1) % kSteps);
        if (head == tail) tail = static_cast<uint8_t>((tail + 1) % kSteps);
        steps[head] = s;
    }
    // The newest step, taken out of the history. Only when not empty.
    GotoStep pop() {
        GotoStep s = steps[head];
        head = static_cast<uint8_t>((head + kSteps - 1) % kSteps);
        return s;
    }
};

}  // namespace vlmr
