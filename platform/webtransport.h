// The web line's transport: one TCP port that serves the terminal page (its HTML, its script, the
// terminal emulator's script and style) over HTTP, and takes callers over a WebSocket, the board's
// bytes as they stand in binary frames both ways. libwebsockets does the HTTP and WebSocket protocol
// on an event loop of ours (libuv), which is run only when its descriptor (in fd()) says something is
// ready or its next timer (a timer descriptor, also in fd()) is due: the modem's wait covers the line,
// and an idle line costs nothing.
//
// - Only the page's own files are served, held in memory from the page directory since listen(); any
//   other path is 404 and nothing is listed. A page file that is missing fails listen() naming it.
// - A WebSocket that opens is a caller for the modem. A browser and anything else that connects is
//   bounded: a few connections that are not (yet) callers at a time (more are closed at once), a text
//   frame closes the call (1003), a message longer than any keyboard sends closes it (1009), what a
//   caller sent and the board has not read is held up to a limit and then no more is read from him.
// - The board's file transfers cannot run in a browser: transferRefusal() says so.
#pragma once

#include "platform/modemtransport.h"
#include "platform/tcplistener.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct lws;
struct lws_context;
struct lws_vhost;
struct uv_loop_s;

namespace vlmr {

struct WebSession;

class WebTransport final : public ModemTransport {
public:
    // `pageDir`: where the page's files are; empty = where the board's own installation keeps them.
    explicit WebTransport(std::string pageDir = {});
    ~WebTransport() override;

    Status listen(const std::string& address, uint16_t port) override;
    uint16_t boundPort() const override { return listener_.boundPort(); }
    int fd() const override { return epollFd_; }
    std::unique_ptr<ModemConnection> accept() override;
    std::string transferRefusal() const override;

    // The page directory the board uses when the port map names none.
    static std::string defaultPageDir();

    // What libwebsockets calls back for every connection on the line (the protocol's callback).
    int event(lws* wsi, int reason, void* user, void* in, size_t len);
    // Sets the timer descriptor to the event loop's next timer.
    void updateTick();
    // Makes the line run the event loop at the next wait: what is asked of libwebsockets outside the
    // loop (a write, reading again, a close) takes effect only in the loop, and shows on no descriptor
    // before it has run.
    void kick();

private:
    struct Served {
        std::string path;  // the request path
        std::string type;  // its Content-Type
        std::string body;
    };

    Status loadPage();
    void runLoop();
    void acceptSockets();
    int httpRequest(lws* wsi, void* user, const char* path);
    int httpWriteable(lws* wsi, void* user);
    int received(lws* wsi, WebSession& s, const void* data, size_t len);
    int writeable(lws* wsi, WebSession& s);

    std::string pageDir_;
    std::vector<Served> served_;
    TcpListener listener_;
    int epollFd_ = -1;
    int tickFd_ = -1;  // becomes readable when the event loop's next timer is due
    bool ticking_ = false;
    std::unique_ptr<uv_loop_s> loop_;
    uint64_t callbacks_ = 0;  // libwebsockets' calls so far
    lws_context* context_ = nullptr;
    lws_vhost* vhost_ = nullptr;
    std::set<lws*> connections_;                            // the sockets handed to libwebsockets
    std::map<lws*, std::shared_ptr<WebSession>> sessions_;  // open WebSockets
    std::vector<std::shared_ptr<WebSession>> arrived_;      // WebSockets not yet handed to the modem
    std::vector<unsigned char> frame_;                      // what is being written, behind its padding
};

}  // namespace vlmr
