/*
 * Drives a tty without ever blocking. Input passes through one buffer, in_ with its read position
 * inPos_, which status, receive and readBlock all refill through fill. Output is written straight
 * to the device, and a refused write only shortens the time until the next look. init must succeed
 * before data moves; on a closed port the calls do nothing or report nothing, but a rate set then
 * is kept for the next init.
 */
#include "platform/serialline.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vlmr {

namespace {

struct RateCode {
    uint32_t bps;
    speed_t code;
};

const RateCode kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

constexpr int kModemLinesLookMs = 500;
constexpr int kRefusedRetryMs = 10;

}  // namespace

// 0 can stand for "none" because the table has no entry for B0.
unsigned standardRateCode(uint32_t bitsPerSecond) {
    for (const auto& r : kRates) {
        if (r.bps == bitsPerSecond) return r.code;
    }
    return 0;
}

uint32_t nearestStandardRate(uint32_t bitsPerSecond) {
    uint32_t best = kRates[0].bps;
    for (const auto& r : kRates) {
        // The larger value comes first in the subtraction, since unsigned values would wrap. On a
        // tie the lower rate stays: 450 is 150 away from both 300 and 600 and gives 300.
        auto dist = [&](uint32_t x) { return x > bitsPerSecond ? x - bitsPerSecond : bitsPerSecond - x; };
        if (dist(r.bps) < dist(best)) best = r.bps;
    }
    return best;
}

SerialLine::~SerialLine() { deinit(); }

bool SerialLine::init() {
    if (fd_ >= 0) return true;
    error_.clear();
    // O_NONBLOCK also keeps the open from waiting for carrier, and O_NOCTTY keeps the port from
    // becoming the process's controlling terminal.
    fd_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = device_ + ": " + std::strerror(errno);
        return false;
    }
    if (!isatty(fd_)) {
        error_ = device_ + ": not a terminal device";
        close(fd_);
        fd_ = -1;
        return false;
    }
    // Each init assumes modem lines again. This must precede setDtr, which clears the flag when
    // its ioctl fails.
    modemLines_ = true;
    if (!applySettings()) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    setDtr(true);
    return true;
}

void SerialLine::deinit() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    in_.clear();
    inPos_ = 0;
}

bool SerialLine::applySettings() {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) {
        error_ = device_ + ": " + std::strerror(errno);
        return false;
    }
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL);
    t.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
    // With both at zero a read returns at once with whatever is there.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t code = standardRateCode(rate_);
    // A rate without a constant gets 38400 for the moment, so that the other settings take effect;
    // the exact rate is then set on top. For 250000 that is tried next, and if the driver refuses,
    // 230400 is used.
    cfsetispeed(&t, code ? code : B38400);
    cfsetospeed(&t, code ? code : B38400);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) {
        error_ = device_ + ": " + std::strerror(errno);
        return false;
    }
    if (!code && !setExactRate(fd_, rate_)) {
        // The driver takes no exact rate: the nearest standard one.
        uint32_t nearest = nearestStandardRate(rate_);
        cfsetispeed(&t, standardRateCode(nearest));
        cfsetospeed(&t, standardRateCode(nearest));
        tcsetattr(fd_, TCSANOW, &t);
    }
    return true;
}

void SerialLine::setRate(uint32_t bitsPerSecond) {
    // Zero is ignored and the former rate stays; to a tty a speed of zero means hang up.
    if (bitsPerSecond == 0) return;
    rate_ = bitsPerSecond;
    if (fd_ >= 0) applySettings();
}

void SerialLine::setDtr(bool raised) {
    if (fd_ < 0) return;
    int bits = TIOCM_DTR;
    if (ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &bits) != 0) modemLines_ = false;
    if (!raised) {
        // The hang-up ends the call: what its caller sent and the board did not read goes with it.
        tcflush(fd_, TCIFLUSH);
        // Bytes already taken from the kernel are beyond the reach of tcflush, so the own buffer
        // is emptied as well.
        in_.clear();
        inPos_ = 0;
    }
}

bool SerialLine::hungUp() const {
    // No events are asked for: poll reports hang-up, error and a bad descriptor regardless.
    pollfd p{fd_, 0, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

LineStatus SerialLine::status() {
    LineStatus s;
    if (fd_ < 0) return s;
    // Filling first lets charWaiting count bytes the kernel still holds.
    fill();
    s.charWaiting = inPos_ < in_.size();
    int queued = 0;
    // A device that cannot tell its queue length counts as empty, so nobody waits on it forever.
    s.transmitterEmpty = ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0;
    int lines = 0;
    if (modemLines_ && ioctl(fd_, TIOCMGET, &lines) == 0) {
        s.carrier = lines & TIOCM_CD;
        s.ring = lines & TIOCM_RI;
    } else {
        // One failure settles it until the next init; ring then stays false.
        modemLines_ = false;
        s.carrier = !hungUp();
    }
    return s;
}

void SerialLine::fill() {
    // Reads only once the buffer is used up, so unread bytes are never overwritten.
    if (inPos_ < in_.size()) return;
    in_.resize(4096);
    inPos_ = 0;
    ssize_t n = read(fd_, in_.data(), in_.size());
    // An error and "nothing there" both leave the buffer empty, which callers see as no input.
    in_.resize(n > 0 ? static_cast<size_t>(n) : 0);
}

int SerialLine::receive() {
    if (fd_ < 0) return -1;
    fill();
    if (inPos_ >= in_.size()) return -1;
    return in_[inPos_++];
}

size_t SerialLine::readBlock(std::span<uint8_t> out) {
    if (fd_ < 0) return 0;
    size_t done = 0;
    while (done < out.size()) {
        // Refills as often as needed to fill the request, and stops when a refill brings nothing.
        fill();
        size_t n = std::min(out.size() - done, in_.size() - inPos_);
        if (n == 0) break;
        std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(inPos_), n,
                    out.begin() + static_cast<std::ptrdiff_t>(done));
        inPos_ += n;
        done += n;
    }
    return done;
}

bool SerialLine::transmit(uint8_t c) {
    outputRefused_ = fd_ >= 0 && write(fd_, &c, 1) != 1;
    return fd_ >= 0 && !outputRefused_;
}

size_t SerialLine::writeBlock(std::span<const uint8_t> data) {
    if (fd_ < 0) return 0;
    ssize_t n = write(fd_, data.data(), data.size());
    // A partial write is no refusal: the count returned tells the caller how much is left to send.
    outputRefused_ = n <= 0 && !data.empty();
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void SerialLine::purgeOutput() {
    if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

int SerialLine::nextTimeoutMs() const {
    if (fd_ < 0) return -1;
    // The device's readiness for output is not polled: a refused character is tried again soon.
    return outputRefused_ ? kRefusedRetryMs : kModemLinesLookMs;
}

// -1 leaves a hung-up device out of the wait, and nextTimeoutMs still brings the caller back to
// notice the lost carrier.
int SerialLine::waitFd() const { return fd_ >= 0 && !hungUp() ? fd_ : -1; }

}  // namespace vlmr
