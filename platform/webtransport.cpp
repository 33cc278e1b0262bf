#include "platform/webtransport.h"

#include "platform/bytequeue.h"
#include "platform/file.h"
#include "platform/process.h"

#include <fcntl.h>
#include <libwebsockets.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <uv.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace vlmr {

namespace {

// Connections at a time that libwebsockets holds: the caller, a browser loading the page, someone
// turned away busy. A connection past these is closed as it comes.
constexpr size_t kMaxConnections = 16;
// The longest message a caller may send: far more than a keyboard or a paste sends at once.
constexpr size_t kMessageMax = 64 * 1024;
// What a caller sent that the modem has not taken yet: past this, no more is read from him.
constexpr size_t kInputHeld = 16 * 1024;
// The board's output handed on and not yet written: one frame's worth at most.
constexpr size_t kOutputHeld = 16 * 1024;
// libwebsockets' receive buffer, and the pieces the page's files are written in.
constexpr size_t kRxBuffer = 4096;
constexpr size_t kHttpChunk = 16 * 1024;
// Seconds a caller who is let go has to take the rest of his output and the close.
constexpr int kLetGoSeconds = 5;
// The largest page file: the terminal emulator's script is a few hundred kilobytes.
constexpr size_t kPageFileMax = 4 << 20;

constexpr const char* kTransferRefusal =
    "File transfers do not work in the browser: call the board with a telnet client to send or receive "
    "files.";

// The installed page directory, seen from the installed program, and the build tree's.
#ifndef VLMR_INSTALLED_WEB
#define VLMR_INSTALLED_WEB "../share/vellmor/web"
#endif
#ifndef VLMR_BUILD_WEB
#define VLMR_BUILD_WEB "web"
#endif

struct PageFile {
    const char* name;  // in the page directory
    const char* type;
    std::vector<const char*> paths;
};

const PageFile kPageFiles[] = {
    {"index.html", "text/html; charset=utf-8", {"/", "/index.html"}},
    {"vellmor.js", "text/javascript; charset=utf-8", {"/vellmor.js"}},
    {"xterm.js", "text/javascript; charset=utf-8", {"/xterm.js"}},
    {"xterm.css", "text/css; charset=utf-8", {"/xterm.css"}},
};

}  // namespace

// One WebSocket: what libwebsockets delivers for it and what waits to be written, shared by the
// transport (while the socket is open) and the modem's connection (while the modem holds him).
struct WebSession {
    WebTransport* owner = nullptr;
    lws* wsi = nullptr;  // null once closed
    std::string address;
    std::string in;                     // received, not yet taken by the modem
    std::string out;                    // the board's output, not yet written
    size_t message = 0;                 // bytes of the message being received
    bool paused = false;                // no more is read from the caller until the modem takes what he sent
    bool taken = false;                 // the modem holds him
    bool letGo = false;                 // the modem let him go: the rest of his output, then the close
    int wakeRead = -1, wakeWrite = -1;  // the modem's descriptor: a byte says "look", a close "gone"
    bool woken = false;

    ~WebSession() {
        if (wakeRead >= 0) close(wakeRead);
        if (wakeWrite >= 0) close(wakeWrite);
    }
    void wake() {
        if (woken || wakeWrite < 0) return;
        char c = 1;
        woken = write(wakeWrite, &c, 1) == 1;
    }
    void closed() {
        wsi = nullptr;
        if (wakeWrite >= 0) close(wakeWrite);  // the read side hangs up: the modem sees him gone
        wakeWrite = -1;
    }
    void release(int seconds) {
        if (letGo) return;
        letGo = true;
        if (!wsi) return;
        lws_callback_on_writable(wsi);
        lws_set_timeout(wsi, PENDING_TIMEOUT_USER_OK, seconds);
        if (owner) owner->kick();
    }
};

namespace {

// What libwebsockets keeps for each of its connections.
struct PerConnection {
    WebSession* session;  // a WebSocket's
    const void* file;     // an HTTP response being written: its Served
    size_t sent;
};

// A caller on a WebSocket, as the modem sees him.
class WebConnection final : public ModemConnection {
public:
    explicit WebConnection(std::shared_ptr<WebSession> s) : ModemConnection(s->address), s_(std::move(s)) {}
    ~WebConnection() override { s_->release(kLetGoSeconds); }

    int fd() const override { return s_->wakeRead; }
    bool gone() const override { return s_->wsi == nullptr; }
    // The page is a terminal of 80 columns and 25 lines, and an xterm.
    void start() override {
        kernelHolds_ = false;
        terminal_ = TerminalInfo{80, 25, "xterm"};
    }
    Read read(std::deque<uint8_t>& in) override {
        char sink[64];
        while (::read(s_->wakeRead, sink, sizeof sink) > 0) {}
        s_->woken = false;
        if (s_->in.empty()) return s_->wsi ? Read::Nothing : Read::Closed;
        in.insert(in.end(), s_->in.begin(), s_->in.end());
        s_->in.clear();
        if (s_->paused && s_->wsi) {
            s_->paused = false;
            lws_rx_flow_control(s_->wsi, 1);
            if (s_->owner) s_->owner->kick();
        }
        return Read::Done;
    }
    void encode(const char* data, size_t size) override { wire_.append(data, size); }
    Sent send() override {
        if (!s_->wsi) return Sent::Broken;
        size_t room = kOutputHeld > s_->out.size() ? kOutputHeld - s_->out.size() : 0;
        size_t n = std::min(room, wire_.size());
        if (n == 0) return Sent::Blocked;
        s_->out.append(wire_.data(), n);
        wire_.consume(n);
        lws_callback_on_writable(s_->wsi);
        if (s_->owner) s_->owner->kick();
        kernelHolds_ = true;
        return Sent::Some;
    }
    void lookSent() override {
        if (!kernelHolds_) return;
        if (!s_->wsi) {
            kernelHolds_ = false;
            return;
        }
        if (!s_->out.empty() || lws_partial_buffered(s_->wsi)) return;
        int queued = 0;
        if (ioctl(lws_get_socket_fd(s_->wsi), SIOCOUTQ, &queued) != 0 || queued == 0) kernelHolds_ = false;
    }
    // Room for output is told by the wake descriptor, which is never writable.
    bool wantsWrite() const override { return false; }
    void refuse(std::string_view busyText) override {
        s_->out.assign(busyText);
        s_->release(kLetGoSeconds);
    }

private:
    std::shared_ptr<WebSession> s_;
};

int lwsCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    if (!wsi) return 0;
    auto* t = static_cast<WebTransport*>(lws_context_user(lws_get_context(wsi)));
    if (!t) return 0;
    return t->event(wsi, reason, user, in, len);
}

const lws_protocols kProtocols[] = {
    {"vellmor", lwsCallback, sizeof(PerConnection), kRxBuffer, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

}  // namespace

WebTransport::WebTransport(std::string pageDir) : pageDir_(std::move(pageDir)) {}

WebTransport::~WebTransport() {
    for (auto& [wsi, s] : sessions_) s->owner = nullptr;
    for (auto& s : arrived_) s->owner = nullptr;
    if (context_) lws_context_destroy(context_);
    if (loop_) {
        // The loop closes what libwebsockets left on it, in a few turns; on a loop of the caller's, the
        // context is freed by a second destroy once its handles are closed.
        for (int i = 0; i < 1000 && uv_loop_alive(loop_.get()); ++i) uv_run(loop_.get(), UV_RUN_NOWAIT);
        if (context_) lws_context_destroy(context_);
        for (int i = 0; i < 1000 && uv_loop_close(loop_.get()) == UV_EBUSY; ++i) uv_run(loop_.get(), UV_RUN_NOWAIT);
    }
    if (tickFd_ >= 0) close(tickFd_);
    if (epollFd_ >= 0) close(epollFd_);
}

std::string WebTransport::defaultPageDir() {
    std::string installed = ownProgramDirectory() + VLMR_INSTALLED_WEB;
    struct stat st {};
    if (stat((installed + "/index.html").c_str(), &st) == 0) return installed;
    return VLMR_BUILD_WEB;
}

std::string WebTransport::transferRefusal() const { return kTransferRefusal; }

Status WebTransport::loadPage() {
    std::string dir = pageDir_.empty() ? defaultPageDir() : pageDir_;
    served_.clear();
    for (const PageFile& f : kPageFiles) {
        std::string body;
        std::string path = dir + "/" + f.name;
        if (Status s = readTextFile(path, kPageFileMax, body); !s.ok())
            return Status::error("the web page's file " + path + ": " + s.message());
        for (const char* p : f.paths) served_.push_back(Served{p, f.type, body});
    }
    return {};
}

Status WebTransport::listen(const std::string& address, uint16_t port) {
    if (context_) return {};
    if (Status s = loadPage(); !s.ok()) return s;
    if (Status s = listener_.listen(address, port); !s.ok()) return s;
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    tickFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (epollFd_ < 0 || tickFd_ < 0) return Status::error(std::string("epoll: ") + std::strerror(errno));
    loop_ = std::make_unique<uv_loop_t>();
    if (int rc = uv_loop_init(loop_.get()); rc != 0) {
        loop_.reset();
        return Status::error(std::string("the web line's event loop: ") + uv_strerror(rc));
    }
    for (int fd : {listener_.fd(), tickFd_, uv_backend_fd(loop_.get())}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    }
    // libwebsockets says nothing on the board's console.
    lws_set_log_level(0, nullptr);
    lws_context_creation_info info{};
    void* loops[] = {loop_.get()};
    info.options = LWS_SERVER_OPTION_LIBUV;
    info.foreign_loops = loops;
    info.port = CONTEXT_PORT_NO_LISTEN_SERVER;  // the sockets come from our own listener
    info.protocols = kProtocols;
    info.user = this;
    info.vhost_name = "vellmor";
    info.gid = -1;
    info.uid = -1;
    info.fd_limit_per_thread = kMaxConnections + 8;
    info.timeout_secs = 10;
    info.keepalive_timeout = 5;
    context_ = lws_create_context(&info);
    if (!context_) return Status::error("cannot start the web line on " + address + ":" + std::to_string(port));
    vhost_ = lws_get_vhost_by_name(context_, "vellmor");
    if (!vhost_) return Status::error("cannot start the web line on " + address + ":" + std::to_string(port));
    return {};
}

std::unique_ptr<ModemConnection> WebTransport::accept() {
    if (!context_) return nullptr;
    uint64_t ticks = 0;
    (void)!read(tickFd_, &ticks, sizeof ticks);
    acceptSockets();
    runLoop();
    updateTick();
    while (!arrived_.empty()) {
        std::shared_ptr<WebSession> s = std::move(arrived_.front());
        arrived_.erase(arrived_.begin());
        if (!s->wsi) continue;
        s->taken = true;
        return std::make_unique<WebConnection>(std::move(s));
    }
    return nullptr;
}

void WebTransport::acceptSockets() {
    std::string address;
    for (;;) {
        int fd = listener_.accept(address);
        if (fd < 0) return;
        if (connections_.size() >= kMaxConnections) {
            close(fd);
            continue;
        }
        if (lws* wsi = lws_adopt_socket_vhost(vhost_, fd)) connections_.insert(wsi);
    }
}

// The loop runs what is ready and due without waiting. What its callbacks change (a socket to be
// watched for room to write, say) reaches the system only at the loop's next turn, so it turns until
// a turn finds nothing ready and calls back nothing: then nothing it asked for waits unapplied.
void WebTransport::runLoop() {
    constexpr int kMaxTurns = 16;
    int turn = 0;
    for (; turn < kMaxTurns; ++turn) {
        pollfd p{uv_backend_fd(loop_.get()), POLLIN, 0};
        bool ready = poll(&p, 1, 0) > 0;
        uint64_t before = callbacks_;
        uv_run(loop_.get(), UV_RUN_NOWAIT);
        if (!ready && callbacks_ == before) break;
    }
    if (turn == kMaxTurns) kick();  // still busy: the next wait goes on at once
}

void WebTransport::kick() {
    if (tickFd_ < 0) return;
    itimerspec t{};
    t.it_value.tv_nsec = 1;
    timerfd_settime(tickFd_, 0, &t, nullptr);
    ticking_ = true;
}

// The loop's timers (libwebsockets' time-outs, and its work that no socket announces) show on no
// descriptor: the timer descriptor is set to the next of them.
void WebTransport::updateTick() {
    if (!loop_ || tickFd_ < 0) return;
    int ms = uv_backend_timeout(loop_.get());
    itimerspec t{};
    if (ms == 0) {
        t.it_value.tv_nsec = 1;
    } else if (ms > 0) {
        t.it_value.tv_sec = ms / 1000;
        t.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
    }
    bool on = ms >= 0;
    if (!on && !ticking_) return;
    timerfd_settime(tickFd_, 0, &t, nullptr);
    ticking_ = on;
}

int WebTransport::event(lws* wsi, int reason, void* user, void* in, size_t len) {
    ++callbacks_;
    auto* c = static_cast<PerConnection*>(user);
    switch (reason) {
        case LWS_CALLBACK_WSI_DESTROY: connections_.erase(wsi); return 0;
        case LWS_CALLBACK_HTTP: return httpRequest(wsi, c, static_cast<const char*>(in));
        case LWS_CALLBACK_HTTP_WRITEABLE: return httpWriteable(wsi, c);
        case LWS_CALLBACK_ESTABLISHED: {
            auto s = std::make_shared<WebSession>();
            int wake[2];
            if (!c || pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
            s->wakeRead = wake[0];
            s->wakeWrite = wake[1];
            s->owner = this;
            s->wsi = wsi;
            char address[64] = "";
            lws_get_peer_simple(wsi, address, sizeof address);
            s->address = address;
            c->session = s.get();
            sessions_[wsi] = s;
            arrived_.push_back(std::move(s));
            return 0;
        }
        case LWS_CALLBACK_RECEIVE:
            if (!c || !c->session) return -1;
            return received(wsi, *c->session, in, len);
        case LWS_CALLBACK_SERVER_WRITEABLE:
            if (!c || !c->session) return -1;
            return writeable(wsi, *c->session);
        case LWS_CALLBACK_CLOSED:
            if (c && c->session) c->session->closed();
            if (c) c->session = nullptr;
            sessions_.erase(wsi);
            return 0;
        default: return lws_callback_http_dummy(wsi, static_cast<lws_callback_reasons>(reason), user, in, len);
    }
}

int WebTransport::httpRequest(lws* wsi, void* user, const char* path) {
    auto* c = static_cast<PerConnection*>(user);
    const Served* file = nullptr;
    if (c && path && lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) > 0) {
        for (const Served& s : served_)
            if (s.path == path) file = &s;
    }
    if (!file) {
        if (lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr)) return -1;
        return lws_http_transaction_completed(wsi) ? -1 : 0;
    }
    unsigned char headers[LWS_PRE + 1024];
    unsigned char *start = headers + LWS_PRE, *p = start, *end = headers + sizeof headers - 1;
    static const char kNoCache[] = "no-cache", kNoSniff[] = "nosniff";
    if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, file->type.c_str(), file->body.size(), &p, end) ||
        lws_add_http_header_by_token(wsi, WSI_TOKEN_HTTP_CACHE_CONTROL,
                                     reinterpret_cast<const unsigned char*>(kNoCache), sizeof kNoCache - 1, &p, end) ||
        lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>("x-content-type-options:"),
                                    reinterpret_cast<const unsigned char*>(kNoSniff), sizeof kNoSniff - 1, &p, end) ||
        lws_finalize_write_http_header(wsi, start, &p, end)) {
        return 1;
    }
    c->file = file;
    c->sent = 0;
    lws_callback_on_writable(wsi);
    return 0;
}

int WebTransport::httpWriteable(lws* wsi, void* user) {
    auto* c = static_cast<PerConnection*>(user);
    if (!c || !c->file) return 0;
    const auto& file = *static_cast<const Served*>(c->file);
    size_t n = std::min(kHttpChunk, file.body.size() - c->sent);
    bool last = c->sent + n == file.body.size();
    frame_.resize(LWS_PRE + n);
    std::memcpy(frame_.data() + LWS_PRE, file.body.data() + c->sent, n);
    if (lws_write(wsi, frame_.data() + LWS_PRE, n, last ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP) !=
        static_cast<int>(n)) {
        return 1;
    }
    c->sent += n;
    if (!last) {
        lws_callback_on_writable(wsi);
        return 0;
    }
    c->file = nullptr;
    return lws_http_transaction_completed(wsi) ? -1 : 0;
}

int WebTransport::received(lws* wsi, WebSession& s, const void* data, size_t len) {
    static const char kBinaryOnly[] = "binary frames only", kTooLong[] = "message too long";
    if (!lws_frame_is_binary(wsi)) {
        lws_close_reason(wsi, LWS_CLOSE_STATUS_UNACCEPTABLE_OPCODE,
                         reinterpret_cast<unsigned char*>(const_cast<char*>(kBinaryOnly)), sizeof kBinaryOnly - 1);
        return -1;
    }
    if (lws_is_first_fragment(wsi)) s.message = 0;
    s.message += len;
    if (s.message + lws_remaining_packet_payload(wsi) > kMessageMax) {
        lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE,
                         reinterpret_cast<unsigned char*>(const_cast<char*>(kTooLong)), sizeof kTooLong - 1);
        return -1;
    }
    if (s.letGo) return 0;  // a caller on his way out: what he types goes nowhere
    s.in.append(static_cast<const char*>(data), len);
    s.wake();
    if (s.in.size() >= kInputHeld && !s.paused) {
        s.paused = true;
        lws_rx_flow_control(wsi, 0);
    }
    return 0;
}

int WebTransport::writeable(lws* wsi, WebSession& s) {
    if (!s.out.empty()) {
        size_t n = std::min(s.out.size(), kOutputHeld);
        frame_.resize(LWS_PRE + n);
        std::memcpy(frame_.data() + LWS_PRE, s.out.data(), n);
        if (lws_write(wsi, frame_.data() + LWS_PRE, n, LWS_WRITE_BINARY) < static_cast<int>(n)) return -1;
        s.out.erase(0, n);
        if (!s.out.empty() || s.letGo) {
            lws_callback_on_writable(wsi);
        } else {
            s.wake();  // room for more of the board's output
        }
        return 0;
    }
    if (s.letGo) {
        static const char kEnded[] = "the call has ended";
        lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, reinterpret_cast<unsigned char*>(const_cast<char*>(kEnded)),
                         sizeof kEnded - 1);
        return -1;
    }
    return 0;
}

}  // namespace vlmr
