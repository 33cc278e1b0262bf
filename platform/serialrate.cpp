// Exact line rates through termios2. This file cannot include <termios.h>: the kernel's termios2
// definitions clash with the C library's.
#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cstdint>

namespace vlmr {

extern "C" int ioctl(int fd, unsigned long request, ...);

bool setExactRate(int fd, uint32_t bitsPerSecond) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = bitsPerSecond;
    t.c_ospeed = bitsPerSecond;
    if (ioctl(fd, TCSETS2, &t) != 0) return false;
    termios2 back{};
    return ioctl(fd, TCGETS2, &back) == 0 && back.c_ospeed == bitsPerSecond;
}

uint32_t readRate(int fd) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

}  // namespace vlmr
