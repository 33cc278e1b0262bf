#include "platform/sshmodem.h"

#include "platform/socketconnection.h"
#include "platform/sshhostkey.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vlmr {

namespace {

// The most handed to the channel at once: what a send may add to libssh's own buffer.
constexpr size_t kWriteChunk = 16 * 1024;

}  // namespace

// One SSH connection, from its TCP connection through the handshake to the end of the call.
class SshConnection final : public ModemConnection {
public:
    SshConnection(int fd, std::string address, std::chrono::steady_clock::time_point deadline)
        : ModemConnection(std::move(address)), fd_(fd), deadline_(deadline) {
        terminal_.utf8 = true;
    }
    ~SshConnection() override;

    // Takes the socket into an SSH session of `bind`; false when libssh will not.
    bool begin(ssh_bind bind);
    enum class Step { Working, Ready, Failed };
    // Moves the handshake on with whatever has arrived.
    Step handshake();
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }

    int fd() const override { return fd_; }
    bool gone() const override;
    void start() override {
        callSocketOptions(fd_);
        holdsInput_ = true;  // what the caller typed while it rang is in libssh already
    }
    bool holdsInput() const override { return holdsInput_; }
    Read read(std::deque<uint8_t>& in) override;
    void encode(const char* data, size_t size) override { wire_.append(data, size); }
    Sent send() override;
    void lookSent() override;
    // Waits for room in the socket while libssh holds output it could not send yet; output the
    // caller's window has no room for waits for his window adjust, which arrives as input.
    bool wantsWrite() const override { return libsshHolds_; }
    void refuse(std::string_view busyText) override;
    void setBulkOutput(bool on) override { bulkSocketOptions(fd_, on); }

private:
    // Hands what libssh holds to the socket as far as it takes it; false when the connection broke.
    bool flush() {
        int rc = ssh_blocking_flush(session_, 0);
        libsshHolds_ = rc == SSH_AGAIN;
        return rc != SSH_ERROR;
    }
    void setTerminal(const char* type, int width, int height);

    static int authNone(ssh_session, const char*, void* self);
    static int authPassword(ssh_session, const char*, const char*, void* self);
    static int message(ssh_session, ssh_message msg, void* self);
    static ssh_channel openSession(ssh_session, void* self);
    static int ptyRequest(ssh_session, ssh_channel, const char* term, int width, int height, int, int, void* self);
    static int windowChange(ssh_session, ssh_channel, int width, int height, int, int, void* self);
    static int shellRequest(ssh_session, ssh_channel, void* self);
    static int refuseExec(ssh_session, ssh_channel, const char*, void*) { return 1; }
    static int refuseEnv(ssh_session, ssh_channel, const char*, const char*, void*) { return 1; }
    static int refuseSubsystem(ssh_session, ssh_channel, const char*, void*) { return 1; }

    int fd_;
    std::chrono::steady_clock::time_point deadline_;
    ssh_session session_ = nullptr;
    ssh_event event_ = nullptr;  // during the handshake after the key exchange
    ssh_channel channel_ = nullptr;
    bool keysExchanged_ = false;
    bool authenticated_ = false;
    bool shell_ = false;
    bool libsshHolds_ = false;  // libssh has output the socket did not take yet
    bool holdsInput_ = false;   // libssh may have the caller's bytes that read() has not given yet
    ssh_server_callbacks_struct serverCallbacks_{};
    ssh_channel_callbacks_struct channelCallbacks_{};
};

SshConnection::~SshConnection() {
    if (!session_) {
        close(fd_);
        return;
    }
    if (event_) {
        ssh_event_remove_session(event_, session_);
        ssh_event_free(event_);
    }
    ssh_disconnect(session_);  // closes the socket
    ssh_free(session_);        // and the channel with it
}

bool SshConnection::begin(ssh_bind bind) {
    session_ = ssh_new();
    if (!session_) return false;
    if (ssh_bind_accept_fd(bind, session_, fd_) != SSH_OK) {
        ssh_free(session_);
        session_ = nullptr;
        return false;
    }
    serverCallbacks_.userdata = this;
    serverCallbacks_.auth_none_function = &SshConnection::authNone;
    serverCallbacks_.auth_password_function = &SshConnection::authPassword;
    serverCallbacks_.channel_open_request_session_function = &SshConnection::openSession;
    ssh_callbacks_init(&serverCallbacks_);
    ssh_set_server_callbacks(session_, &serverCallbacks_);
    // Keyboard-interactive has no callback of its own; every other request the message callback
    // declines gets libssh's refusal.
    ssh_set_message_callback(session_, &SshConnection::message, this);
    ssh_set_auth_methods(session_, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE);
    ssh_set_blocking(session_, 0);
    return handshake() != Step::Failed;
}

SshConnection::Step SshConnection::handshake() {
    if (!keysExchanged_) {
        int rc = ssh_handle_key_exchange(session_);
        if (rc == SSH_AGAIN) return Step::Working;
        if (rc != SSH_OK) return Step::Failed;
        keysExchanged_ = true;
        event_ = ssh_event_new();
        if (!event_ || ssh_event_add_session(event_, session_) != SSH_OK) return Step::Failed;
    }
    if (ssh_event_dopoll(event_, 0) == SSH_ERROR) return Step::Failed;
    if ((ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) || !ssh_is_connected(session_))
        return Step::Failed;
    if (!shell_) return Step::Working;
    // The call reads its channel itself from now on.
    ssh_event_remove_session(event_, session_);
    ssh_event_free(event_);
    event_ = nullptr;
    return Step::Ready;
}

int SshConnection::authNone(ssh_session, const char*, void* self) {
    static_cast<SshConnection*>(self)->authenticated_ = true;
    return SSH_AUTH_SUCCESS;
}

// The board's login is the caller's authentication: the password is not looked at.
int SshConnection::authPassword(ssh_session, const char*, const char*, void* self) {
    static_cast<SshConnection*>(self)->authenticated_ = true;
    return SSH_AUTH_SUCCESS;
}

int SshConnection::message(ssh_session, ssh_message msg, void* self) {
    if (ssh_message_type(msg) == SSH_REQUEST_AUTH && ssh_message_subtype(msg) == SSH_AUTH_METHOD_INTERACTIVE) {
        static_cast<SshConnection*>(self)->authenticated_ = true;
        ssh_message_auth_reply_success(msg, 0);
        return 0;
    }
    return 1;  // refused
}

ssh_channel SshConnection::openSession(ssh_session session, void* self) {
    auto* c = static_cast<SshConnection*>(self);
    if (c->channel_ || !c->authenticated_) return nullptr;  // one session per connection
    c->channel_ = ssh_channel_new(session);
    if (!c->channel_) return nullptr;
    auto& cb = c->channelCallbacks_;
    cb.userdata = c;
    cb.channel_pty_request_function = &SshConnection::ptyRequest;
    cb.channel_pty_window_change_function = &SshConnection::windowChange;
    cb.channel_shell_request_function = &SshConnection::shellRequest;
    cb.channel_exec_request_function = &SshConnection::refuseExec;
    cb.channel_env_request_function = &SshConnection::refuseEnv;
    cb.channel_subsystem_request_function = &SshConnection::refuseSubsystem;
    ssh_callbacks_init(&cb);
    ssh_set_channel_callbacks(c->channel_, &cb);
    return c->channel_;
}

void SshConnection::setTerminal(const char* type, int width, int height) {
    terminal_.width = static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF));
    terminal_.height = static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF));
    if (type) terminal_.type = terminalTypeFrom(type);
}

int SshConnection::ptyRequest(ssh_session, ssh_channel, const char* term, int width, int height, int, int, void* self) {
    auto* c = static_cast<SshConnection*>(self);
    if (c->shell_) return -1;
    c->setTerminal(term, width, height);
    return 0;
}

int SshConnection::windowChange(ssh_session, ssh_channel, int width, int height, int, int, void* self) {
    auto* c = static_cast<SshConnection*>(self);
    c->setTerminal(nullptr, width, height);
    return 0;
}

int SshConnection::shellRequest(ssh_session, ssh_channel, void* self) {
    auto* c = static_cast<SshConnection*>(self);
    if (c->shell_) return 1;
    c->shell_ = true;
    return 0;
}

bool SshConnection::gone() const {
    pollfd p{fd_, POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return true;
    return !ssh_is_connected(session_) || ssh_channel_is_closed(channel_);
}

ModemConnection::Read SshConnection::read(std::deque<uint8_t>& in) {
    char buf[4096];
    int n = ssh_channel_read_nonblocking(channel_, buf, sizeof buf, 0);
    holdsInput_ = false;
    if (n == SSH_EOF || n == SSH_ERROR || (n == 0 && (ssh_channel_is_closed(channel_) || !ssh_is_connected(session_))))
        return Read::Closed;
    if (n <= 0) return Read::Nothing;
    in.insert(in.end(), buf, buf + n);
    // libssh reads its socket ahead of the channel: what it still has, the socket no longer announces.
    holdsInput_ = ssh_channel_poll(channel_, 0) > 0;
    return holdsInput_ ? Read::More : Read::Done;
}

ModemConnection::Sent SshConnection::send() {
    if (libsshHolds_ && !flush()) return Sent::Broken;
    if (libsshHolds_) return Sent::Blocked;
    if (!ssh_is_connected(session_) || ssh_channel_is_closed(channel_)) return Sent::Broken;
    size_t n = std::min({wire_.size(), kWriteChunk, static_cast<size_t>(ssh_channel_window_size(channel_))});
    if (n == 0) return Sent::Blocked;  // the caller's window is full: his adjust comes as input
    int w = ssh_channel_write(channel_, wire_.data(), static_cast<uint32_t>(n));
    if (w == SSH_AGAIN || w == 0) return Sent::Blocked;
    if (w < 0) return Sent::Broken;
    wire_.consume(static_cast<size_t>(w));
    kernelHolds_ = true;
    return flush() ? Sent::Some : Sent::Broken;
}

void SshConnection::lookSent() {
    if (!kernelHolds_) return;
    if (libsshHolds_ && (!flush() || libsshHolds_)) return;
    int queued = 0;
    if (ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued == 0) kernelHolds_ = false;
}

void SshConnection::refuse(std::string_view busyText) {
    if (channel_ && ssh_is_connected(session_)) {
        ssh_channel_write(channel_, busyText.data(), static_cast<uint32_t>(busyText.size()));
        ssh_channel_send_eof(channel_);
        ssh_channel_close(channel_);
        flush();
    }
}

SshTransport::SshTransport(SshOptions options) : opt_(std::move(options)) {}

SshTransport::~SshTransport() {
    handshaking_.clear();
    if (bind_) ssh_bind_free(bind_);
    if (timerFd_ >= 0) close(timerFd_);
    if (epollFd_ >= 0) close(epollFd_);
}

Status SshTransport::listen(const std::string& address, uint16_t port) {
    std::string keyText;
    if (Status key = readHostKey(opt_.hostKey, keyText); !key.ok()) return key;
    ssh_key key = nullptr;
    int imported = ssh_pki_import_privkey_base64(keyText.c_str(), nullptr, nullptr, nullptr, &key);
    std::fill(keyText.begin(), keyText.end(), '\0');
    if (imported != SSH_OK) return Status::error(opt_.hostKey + ": not an SSH private key");
    bind_ = ssh_bind_new();
    if (!bind_ || ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
        ssh_key_free(key);
        return Status::error(opt_.hostKey + ": the SSH library does not take the key");
    }
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (epollFd_ < 0 || timerFd_ < 0) return Status::fromErrno("ssh line");
    if (Status s = listener_.listen(address, port); !s.ok()) return s;
    for (int fd : {listener_.fd(), timerFd_}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    }
    return {};
}

void SshTransport::takeConnections() {
    std::string address;
    for (int fd; (fd = listener_.accept(address)) >= 0;) {
        if (handshaking_.size() >= opt_.maxHandshakes) {
            close(fd);  // too many at once: this one is not even greeted
            continue;
        }
        auto c = std::make_unique<SshConnection>(fd, address,
                                                 Clock::now() + std::chrono::milliseconds(opt_.handshakeTimeoutMs));
        if (!c->begin(bind_)) continue;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = fd;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
        handshaking_.push_back(std::move(c));
    }
}

std::unique_ptr<ModemConnection> SshTransport::accept() {
    if (!bind_) return nullptr;
    uint64_t expirations = 0;
    (void)!::read(timerFd_, &expirations, sizeof expirations);
    epoll_event ready[16];
    int n = epoll_wait(epollFd_, ready, 16, 0);
    bool listenerReady = false;
    std::vector<int> readyFds;
    for (int i = 0; i < n; ++i) {
        if (ready[i].data.fd == listener_.fd())
            listenerReady = true;
        else if (ready[i].data.fd != timerFd_)
            readyFds.push_back(ready[i].data.fd);
    }
    std::unique_ptr<ModemConnection> caller;
    auto now = Clock::now();
    for (auto it = handshaking_.begin(); it != handshaking_.end();) {
        SshConnection& c = **it;
        bool isReady = std::find(readyFds.begin(), readyFds.end(), c.fd()) != readyFds.end();
        SshConnection::Step step = SshConnection::Step::Working;
        if (!caller && isReady) step = c.handshake();
        if (step == SshConnection::Step::Working && now >= c.deadline()) step = SshConnection::Step::Failed;
        if (step == SshConnection::Step::Working) {
            ++it;
            continue;
        }
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd(), nullptr);
        if (step == SshConnection::Step::Ready) caller = std::move(*it);
        it = handshaking_.erase(it);
    }
    if (listenerReady) takeConnections();
    armTimer();
    return caller;
}

void SshTransport::armTimer() {
    itimerspec spec{};
    if (!handshaking_.empty()) {
        auto first = std::min_element(handshaking_.begin(), handshaking_.end(),
                                      [](const auto& a, const auto& b) { return a->deadline() < b->deadline(); });
        auto left = std::chrono::ceil<std::chrono::milliseconds>((*first)->deadline() - Clock::now()).count();
        left = std::max<long long>(left, 1);
        spec.it_value.tv_sec = left / 1000;
        spec.it_value.tv_nsec = (left % 1000) * 1'000'000;
    }
    timerfd_settime(timerFd_, 0, &spec, nullptr);
}

}  // namespace vlmr
