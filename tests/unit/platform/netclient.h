// Small helpers for the line tests: a raw TCP client and a loop that lets a line do its work the way the
// board's key wait does (poll on its descriptor, then service()).
#pragma once

#include "platform/line.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vlmr {

class NetClient {
public:
    // `receiveBuffer` > 0 fixes the socket's receive buffer (and so the window it offers).
    explicit NetClient(uint16_t port, int receiveBuffer = 0);
    ~NetClient();
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;
    void send(std::string_view bytes);
    // Whatever arrives within `ms` milliseconds (stops early once `atLeast` bytes are in).
    std::string read(int ms, size_t atLeast = SIZE_MAX);
    // True when the other side closed the connection within `ms` (what arrived before goes to `heard`).
    bool closedWithin(int ms, std::string* heard = nullptr);
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Runs the line's work until `done` holds or `ms` milliseconds pass; returns `done()`.
bool pumpUntil(Line& line, const std::function<bool()>& done, int ms = 3000);
// Lets the line work for about `ms` milliseconds.
void pumpFor(Line& line, int ms);
// Everything the line has received for the board.
std::string drain(Line& line);
// Sends text to the line character by character.
void sendText(Line& line, std::string_view text);
// Waits for the first ring of a virtual modem, answers with ATA and returns with carrier up.
void answerCall(Line& modem);

}  // namespace vlmr
