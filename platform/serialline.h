// The caller's line on a real serial port (a tty device with a modem behind it).
//
// The port is opened in init() non-blocking and close-on-exec, and set raw: 8 data bits, no parity,
// one stop bit, RTS/CTS flow control, receiver on, modem-control lines ignored for the tty's own
// hang-up handling (CLOCAL: carrier is read with TIOCMGET instead, so a lost carrier never makes the
// descriptor unusable) and DTR left alone on close (no HUPCL: only setDtr hangs up, so releasing the
// port for a transfer program keeps the call). deinit() closes the port.
//
// Rates: every rate Linux has a Bnnn constant for is set with cfsetspeed; any other rate is set exactly
// through termios2 with BOTHER, and where the driver refuses that, to the nearest standard rate.
//
// On a device without modem-control lines (a pty, some USB adapters) the ioctls fail; the line then
// degrades as follows: setDtr only drops unread input, carrier is "the other side is still open" (no hang-up seen
// on the descriptor), and the ring indicator is never up.
//
// What only a real port and modem can show (not covered by the tests on a pty): DTR actually dropping
// the modem's call, the carrier-detect and ring-indicator lines, hardware flow control holding output,
// and the electrical line rate.
#pragma once

#include "platform/line.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vlmr {

class SerialLine final : public Line {
public:
    explicit SerialLine(std::string device) : device_(std::move(device)) {}
    ~SerialLine() override;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    const std::string& device() const { return device_; }
    const std::string& error() const override { return error_; }
    // The rate last set (as asked; see rateSet for what the device took).
    uint32_t rate() const { return rate_; }

    bool init() override;
    void deinit() override;
    void setRate(uint32_t bitsPerSecond) override;
    void setDtr(bool raised) override;
    LineStatus status() override;
    int receive() override;
    bool transmit(uint8_t c) override;
    void purgeOutput() override;
    size_t readBlock(std::span<uint8_t> out) override;
    size_t writeBlock(std::span<const uint8_t> data) override;
    // The device, unless the other side has hung up (a pty whose master closed would wake poll forever).
    int waitFd() const override;
    // Carrier and ring come through no descriptor: the key wait looks at them twice a second (and
    // sooner while output is refused).
    int nextTimeoutMs() const override;

private:
    bool applySettings();
    void fill();
    bool hungUp() const;

    std::string device_;
    std::string error_;
    int fd_ = -1;
    uint32_t rate_ = 38400;
    bool modemLines_ = true;      // false once TIOCMGET has failed: a device without them
    bool outputRefused_ = false;  // the last write found the device's buffer full
    std::vector<uint8_t> in_;
    size_t inPos_ = 0;
};

// The standard termios rate constant for `bitsPerSecond`, or 0 when Linux has none for it.
unsigned standardRateCode(uint32_t bitsPerSecond);
// The nearest standard rate to `bitsPerSecond`.
uint32_t nearestStandardRate(uint32_t bitsPerSecond);
// Sets any rate exactly through termios2 (BOTHER); false when the driver refuses.
bool setExactRate(int fd, uint32_t bitsPerSecond);
// The output rate the device is set to, in bits per second (through termios2); 0 when unknown.
uint32_t readRate(int fd);

}  // namespace vlmr
