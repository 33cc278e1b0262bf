// The line a binkp session runs on: the peer's bytes in from one descriptor and out to another (a
// socket both ways, or the board's line on standard input and output), as they stand or inside
// telnet's escaping (a session over a board's telnet line). Non-blocking both ways, so that a session
// reads while it sends and two peers sending at once never wait on each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct telnet_t;
union telnet_event_t;

namespace vlmr {

class BinkpWire {
public:
    // Takes neither descriptor: the caller closes them. Their blocking mode is put back at the end.
    BinkpWire(int inFd, int outFd, bool telnet);
    ~BinkpWire();
    BinkpWire(const BinkpWire&) = delete;
    BinkpWire& operator=(const BinkpWire&) = delete;

    int inFd() const { return in_; }
    int outFd() const { return out_; }

    enum class Io { Ok, Closed };
    // What the peer sent and is there now, decoded, at the end of `bytes`. Closed when the peer has
    // gone (end of file or an error).
    Io readAvailable(std::vector<uint8_t>& bytes);
    // Queues `bytes` for the peer (escaped for telnet when the line is one).
    void queue(std::span<const uint8_t> bytes);
    // Writes what the line takes now of the queue; Closed when the peer has gone.
    Io flush();
    size_t pending() const { return wire_.size() - sent_; }
    // Whether anything went either way since the last call.
    bool takeProgress();

private:
    static void telnetEvent(telnet_t* t, ::telnet_event_t* ev, void* self);

    int in_, out_;
    int inFlags_ = -1, outFlags_ = -1;
    telnet_t* telnet_ = nullptr;
    std::vector<uint8_t>* decoded_ = nullptr;  // where telnet's data goes during a read
    std::vector<uint8_t> wire_;
    size_t sent_ = 0;
    bool progress_ = false;
};

// Connects to host:port within `timeoutSeconds`; the connected socket, or -1 with `error` saying why.
int connectTcp(const std::string& host, uint16_t port, int timeoutSeconds, std::string& error);

}  // namespace vlmr
