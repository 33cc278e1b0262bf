// A real byte channel for line tests: the board side of a socket pair as a Line, the other end held by
// the test as the caller. Carrier is up while the caller's end is open; lowering DTR shuts the board's
// end (the caller reads what was sent, then the end of the line).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/line.h"

namespace vlmr {

class PairLine final : public Line {
public:
    PairLine();
    ~PairLine() override;
    PairLine(const PairLine&) = delete;
    PairLine& operator=(const PairLine&) = delete;

    bool init() override { return true; }
    void deinit() override {}
    void setRate(uint32_t bps) override { rate = bps; }
    void setDtr(bool raised) override;
    LineStatus status() override;
    int receive() override;
    bool transmit(uint8_t c) override;
    void purgeOutput() override {}
    size_t readBlock(std::span<uint8_t> out) override;
    size_t writeBlock(std::span<const uint8_t> data) override;
    int waitFd() const override { return boardFd_; }
    // Room for output is not polled for: a refused character is tried again soon.
    int nextTimeoutMs() const override { return outputRefused_ ? 10 : -1; }
    bool modemSettles() const override { return settles; }
    const TerminalInfo& terminalInfo() const override { return terminal; }

    // --- the caller's side
    void send(std::string_view text);  // what the caller types
    std::string received();            // everything the board sent so far (waits briefly for it)
    // Runs `boardSide` while the caller's side reads what it sends (a socket pair holds only a little
    // unread output, one byte at a time); everything sent.
    std::string receivedDuring(const std::function<void()>& boardSide);
    // A caller who answers prompts: while `boardSide` runs, each step's keys are typed once the board
    // has sent the step's text (after what the steps before waited for; an empty text: at once).
    // Returns everything sent. A step whose text the board never sent fails the test.
    using Step = std::pair<std::string, std::string>;  // {text to wait for, keys to type then}
    std::string converse(const std::vector<Step>& steps, const std::function<void()>& boardSide);
    void hangUpCaller();  // the caller goes away: carrier drops
    void reconnect();     // a new caller on a new connection, after a hang-up
    // The caller's end itself, for a protocol program run as the caller (its standard input and output).
    int callerFd() const { return callerFd_; }

    uint32_t rate = 0;
    bool ring = false;  // the ring indicator, set by the test
    bool dtr = true;
    bool settles = true;    // a modem with settle times behind the line, as on a serial port
    TerminalInfo terminal;  // what the caller's terminal program reports (window, type), set by the test

private:
    void fill();
    int boardFd_ = -1;
    int callerFd_ = -1;
    bool peerGone_ = false;
    bool boardHungUp_ = false;  // DTR dropped: the board's end is shut down
    bool outputRefused_ = false;
    std::string inbox_;  // read from the socket, not yet taken by the board
};

}  // namespace vlmr
