// The caller's line: the operations the board needs from a serial driver, behind which sit the virtual
// modem (telnet, the raw line) and the real serial line. Every operation returns at once; `waitFd` is what the key
// wait blocks on (with poll) until something happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vlmr {

// What the caller's terminal program told the line about itself: its window (telnet NAWS, an SSH pty
// request) and its terminal type (telnet TTYPE, the pty request). 0 and empty for what it did not tell.
// `utf8`: the line's callers use UTF-8 unless they choose otherwise (an SSH line's do).
struct TerminalInfo {
    uint16_t width = 0;
    uint16_t height = 0;
    std::string type;
    bool utf8 = false;
    bool operator==(const TerminalInfo&) const = default;
};

struct LineStatus {
    bool charWaiting = false;
    bool transmitterEmpty = true;  // nothing waits in the line's buffers (see Line::allSent)
    bool carrier = false;
    bool ring = false;  // the ring indicator
};

class Line {
public:
    virtual ~Line() = default;

    // Takes the device into use / gives it back (the driver's initialise and deinitialise).
    virtual bool init() = 0;
    virtual void deinit() = 0;
    // Sets the line rate, 8 data bits, no parity, one stop bit, and RTS/CTS flow control.
    virtual void setRate(uint32_t bitsPerSecond) = 0;
    // Lowering DTR hangs up; raising it makes the line ready again.
    virtual void setDtr(bool raised) = 0;
    virtual LineStatus status() = 0;
    // The next received character, or -1 when none is waiting.
    virtual int receive() = 0;
    // Sends one character unless the output buffer is full; false when it was refused.
    virtual bool transmit(uint8_t c) = 0;
    // Sends as many of `data` as the output buffer takes, as transmit would one by one; the count.
    virtual size_t transmitSome(std::span<const uint8_t> data) {
        size_t n = 0;
        while (n < data.size() && transmit(data[n])) ++n;
        return n;
    }
    // True when everything sent has left: the line's own buffers and the device's (a serial port's, a
    // socket's). A look at the device that the status need not take: only a wait that needs to know
    // asks (the drain before a hang-up), so that a key's echo costs no such look.
    virtual bool allSent() { return status().transmitterEmpty; }
    virtual void purgeOutput() = 0;
    // Moves as many bytes as the line takes or has; returns the count.
    virtual size_t readBlock(std::span<uint8_t> out) = 0;
    virtual size_t writeBlock(std::span<const uint8_t> data) = 0;
    // A file descriptor that becomes readable when the line has something to say (a character, a
    // new caller, a lost connection); -1 when there is none to wait on.
    virtual int waitFd() const = 0;
    // Called when waitFd() is readable: lets the line do its own work (accept, telnet protocol).
    virtual void service() {}
    // Sends what the line holds back for a fuller packet. The board calls it before it blocks, so
    // output goes out when the board waits rather than a word at a time.
    virtual void flush() {}
    // True for a line with a real modem behind it, which needs its settle times (before the first look
    // at the line, around the answer and the result text, after a hang-up); false for a line whose
    // modem acts at once.
    virtual bool modemSettles() const { return true; }
    // How long a wait may block in poll() before it must look at the line again (rings, time-outs and
    // output room that no descriptor announces): milliseconds, -1 when only waitFd() matters. A
    // character already waiting does not shorten it: whoever wants characters asks status() first.
    virtual int nextTimeoutMs() const { return -1; }
    // The bits per second a file transfer really gets on this line, when that is not the rate the modem
    // reported (a network line reports a modem speed it does not have); 0 = the reported rate.
    virtual uint32_t transferRate() const { return 0; }
    // The network address the connected caller called from; empty when the line cannot tell.
    virtual std::string callerAddress() const { return {}; }
    // Called with the caller's address whenever the line turns a caller away busy (a line that takes
    // callers of its own, like the telnet modem, while it is in use); a plain modem never calls it.
    virtual void setBusyNotice(std::function<void(const std::string& address)> notice) { (void)notice; }
    // While an outside program has the line the board purges nothing of its output, which is bulk
    // (a file transfer): the line may then hold more of it in the kernel. Off again when it is done.
    virtual void setBulkOutput(bool) {}
    // What the connected caller's terminal program has told about itself so far; changes when it
    // tells more (a window resized during the call). Empty for a line that cannot tell.
    virtual const TerminalInfo& terminalInfo() const {
        static const TerminalInfo none;
        return none;
    }
    // What a caller is told who asks for a file transfer (Xmodem, Ymodem, Zmodem) on a line that cannot
    // carry one (a terminal in a web page), as one paragraph; empty on a line that can.
    virtual std::string transferRefusal() const { return {}; }
    // Why the line last failed to come up (init), for the operator; empty when it cannot say.
    virtual const std::string& error() const {
        static const std::string none;
        return none;
    }
};

}  // namespace vlmr
