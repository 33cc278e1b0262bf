#include "platform/virtualmodem.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace vlmr {

namespace {

// Output handed to the connection in chunks of this size; a purge drops only what is not yet there.
constexpr size_t kWireChunk = 16384;

// Reads of the caller's connection in a row that bring something before the look at everything else.
constexpr int kReadsWithoutLook = 16;

// The time for the decisions taken between words (flush, look): the coarse clock costs a fraction of
// the precise one, and its few milliseconds of lag do not matter there.
std::chrono::steady_clock::time_point coarseNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) +
                                                 std::chrono::nanoseconds(ts.tv_nsec));
}

std::string upper(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c != ' ') r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return r;
}

}  // namespace

VirtualModem::VirtualModem(std::unique_ptr<ModemTransport> transport, VirtualModemOptions options)
    : opt_(std::move(options)), transport_(std::move(transport)) {}

VirtualModem::~VirtualModem() {
    dropCaller();
    if (epollFd_ >= 0) close(epollFd_);
}

bool VirtualModem::listen() {
    if (listening_) return true;
    error_.clear();
    if (epollFd_ < 0) epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0) {
        error_ = std::string("epoll: ") + std::strerror(errno);
        return false;
    }
    if (Status s = transport_->listen(opt_.address, opt_.port); !s.ok()) {
        error_ = s.message();
        return false;
    }
    boundPort_ = transport_->boundPort();
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = transport_->fd();
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, transport_->fd(), &ev);
    listening_ = true;
    return true;
}

bool VirtualModem::init() { return listen(); }

void VirtualModem::setDtr(bool raised) {
    if (raised) return;
    // Dropping DTR hangs up and puts the modem back on hook, in command state.
    if (state_ == State::Connected) dropCaller();
    offHook_ = false;
    answering_ = false;
    command_.clear();
}

LineStatus VirtualModem::status() {
    look();
    LineStatus s;
    s.charWaiting = !input_.empty();
    s.transmitterEmpty = pending_.empty() && (!call_ || call_->queued() == 0);
    s.carrier = state_ == State::Connected;
    if (state_ == State::Ringing && opt_.ringText.empty()) {
        auto sinceRing = (Clock::now() - ringStarted_) % std::chrono::milliseconds(std::max(opt_.ringIntervalMs, 2));
        s.ring = sinceRing < std::chrono::milliseconds(std::max(opt_.ringIntervalMs, 2) / 2);
    }
    return s;
}

// The cheap look the board takes between words: held output goes out once it has waited long enough,
// and the connection is looked at only when something went out since or the look interval has passed.
void VirtualModem::look() {
    if (!listening_) return;
    auto now = coarseNow();
    bool sent = false;
    if (!pending_.empty() && now - pendingSince_ >= std::chrono::milliseconds(opt_.flushDelayMs)) {
        flushOutput();
        sent = true;
    }
    // A ring is due by the precise clock, which nextTimeoutMs goes by: the coarse one lags it by a few
    // milliseconds, and a wait woken for the ring would find it not yet due and look again at once.
    bool ringDue = state_ == State::Ringing && Clock::now() >= nextRing_;
    if (sent || now >= nextLook_ || ringDue) service();
}

// What the system still holds is looked at only here, for whoever waits for the output to drain (a
// hang-up): asked after every send, it would cost every key's echo a system call.
bool VirtualModem::allSent() {
    look();
    if (!pending_.empty()) return false;
    if (!call_) return true;
    if (call_->queued() != 0) return false;
    call_->lookSent();
    return !call_->kernelHolds();
}

int VirtualModem::receive() {
    if (input_.empty()) look();
    if (input_.empty()) return -1;
    int c = input_.front();
    input_.pop_front();
    if (state_ == State::Connected && !(callInterest_ & EPOLLIN)) updateInterest();
    return c;
}

size_t VirtualModem::readBlock(std::span<uint8_t> out) {
    if (input_.empty()) look();
    size_t n = std::min(out.size(), input_.size());
    std::copy_n(input_.begin(), n, out.begin());
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    updateInterest();
    return n;
}

bool VirtualModem::transmit(uint8_t c) {
    if (state_ != State::Connected) {
        commandChar(c);
        return true;
    }
    if (outputHeld() >= opt_.outputLimit) {
        flushOutput();
        if (state_ != State::Connected) return true;  // the call broke: nobody to send to
        if (outputHeld() >= opt_.outputLimit) return false;
    }
    // Characters collect until the board waits, a chunk is full or the flush delay has passed, so a
    // screen of text leaves in a few segments rather than one per word.
    if (pending_.empty()) pendingSince_ = coarseNow();
    pending_.push_back(static_cast<char>(c));
    if (pending_.size() >= kWireChunk) flushOutput(true);
    return true;
}

size_t VirtualModem::transmitSome(std::span<const uint8_t> data) {
    if (state_ != State::Connected) {
        for (uint8_t c : data) commandChar(c);
        return data.size();
    }
    if (outputHeld() >= opt_.outputLimit) flushOutput();
    if (state_ != State::Connected) return data.size();  // the call broke: nobody to send to
    size_t held = outputHeld();
    size_t n = std::min(data.size(), held < opt_.outputLimit ? opt_.outputLimit - held : 0);
    if (n == 0) return 0;
    if (pending_.empty()) pendingSince_ = coarseNow();
    pending_.append(reinterpret_cast<const char*>(data.data()), n);
    if (pending_.size() >= kWireChunk) flushOutput(true);
    return n;
}

size_t VirtualModem::writeBlock(std::span<const uint8_t> data) {
    if (state_ != State::Connected) {
        for (uint8_t c : data) commandChar(c);
        return data.size();
    }
    size_t held = outputHeld();
    size_t room = opt_.outputLimit > held ? opt_.outputLimit - held : 0;
    size_t n = std::min(room, data.size());
    pending_.append(reinterpret_cast<const char*>(data.data()), n);
    flushOutput();
    return n;
}

void VirtualModem::purgeOutput() { pending_.clear(); }

void VirtualModem::flush() {
    if (state_ == State::Connected && !pending_.empty()) flushOutput();
}

void VirtualModem::service() {
    if (!listening_) return;
    auto now = Clock::now();
    nextLook_ = now + std::chrono::milliseconds(opt_.lookIntervalMs);
    // During a call it is nearly always the caller's keys that wake the board: the connection is read
    // first, and when that brings something the look at what else is ready (a new caller, room for
    // output) waits for the next wake-up, which comes at once while anything is (the wait's
    // descriptor stays readable), and a few reads in a row at the most.
    bool readFirst = state_ == State::Connected && (callInterest_ & EPOLLIN) && readsWithoutLook_ < kReadsWithoutLook;
    bool gotData = readFirst && readCaller();
    bool newCaller = false, callReady = false;
    if (gotData) {
        ++readsWithoutLook_;
    } else {
        readsWithoutLook_ = 0;
        // One look at what is ready spares a failed accept and a failed read on every call.
        epoll_event ready[4];
        int n = epoll_wait(epollFd_, ready, 4, 0);
        for (int i = 0; i < n; ++i) {
            if (ready[i].data.fd == transport_->fd())
                newCaller = true;
            else if (call_ && ready[i].data.fd == call_->fd())
                callReady = true;
        }
    }
    // The current call first: a caller who has just hung up must be let go before the next one is
    // taken, or the next one would hear busy.
    if (state_ == State::Ringing) {
        if (callReady && call_->gone()) dropCaller();
        if (state_ == State::Ringing && now >= nextRing_) ring(now);
    } else if (state_ == State::Connected) {
        if ((callReady && !readFirst) || call_->holdsInput()) readCaller();
        bool due = !pending_.empty() && now - pendingSince_ >= std::chrono::milliseconds(opt_.flushDelayMs);
        if (state_ == State::Connected && (due || call_->queued() != 0)) flushOutput();
    }
    if (newCaller) acceptCallers();
    if (state_ == State::Connected && stalled_ &&
        now - stalledSince_ >= std::chrono::milliseconds(opt_.stallTimeoutMs)) {
        dropCaller();
    }
    updateInterest();
}

int VirtualModem::nextTimeoutMs() const {
    using std::chrono::milliseconds;
    auto now = Clock::now();
    auto until = [&](Clock::time_point t) {
        auto ms = std::chrono::ceil<milliseconds>(t - now).count();
        return static_cast<int>(std::clamp<long long>(ms, 0, 24 * 3600 * 1000));
    };
    if (state_ == State::Ringing) {
        if (!opt_.ringText.empty()) return until(nextRing_);
        // The ring indicator changes at every half interval.
        int half = std::max(opt_.ringIntervalMs, 2) / 2;
        auto since = std::chrono::duration_cast<milliseconds>(now - ringStarted_).count();
        return static_cast<int>(half - since % half);
    }
    if (state_ == State::Connected) {
        // Input the connection took off its descriptor and still holds wakes nothing: look at once.
        if (call_->holdsInput() && input_.size() < opt_.inputLimit) return 0;
        int ms = -1;
        if (stalled_) ms = until(stalledSince_ + milliseconds(opt_.stallTimeoutMs));
        // Held-back output is due after the flush delay (the board flushes before it waits anyway);
        // behind output the connection has refused, its room wakes the wait instead.
        if (!pending_.empty() && call_->queued() == 0) {
            int flushMs = until(pendingSince_ + milliseconds(opt_.flushDelayMs));
            ms = ms < 0 ? flushMs : std::min(ms, flushMs);
        }
        return ms;
    }
    return -1;
}

void VirtualModem::acceptCallers() {
    while (auto caller = transport_->accept()) {
        // The call in progress may have ended without the board having looked yet.
        if (state_ != State::Idle && call_->gone()) dropCaller();
        if (state_ != State::Idle || offHook_) {
            refuseCaller(std::move(caller));
            continue;
        }
        takeCaller(std::move(caller));
    }
}

void VirtualModem::takeCaller(std::unique_ptr<ModemConnection> caller) {
    call_ = std::move(caller);
    callInterest_ = 0;
    epoll_event ev{};
    ev.data.fd = call_->fd();
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, call_->fd(), &ev);
    if (answering_) {
        // The board answered already and waits for carrier: no ring, the call is on at once.
        answering_ = false;
        state_ = State::Ringing;
        answer();
        return;
    }
    state_ = State::Ringing;
    firstRingDone_ = false;
    ringStarted_ = Clock::now();
    nextRing_ = ringStarted_;
    updateInterest();
}

void VirtualModem::refuseCaller(std::unique_ptr<ModemConnection> caller) {
    std::string address = caller->address();
    caller->refuse(opt_.busyText);
    caller.reset();
    if (busyNotice_) busyNotice_(address);
}

void VirtualModem::ring(Clock::time_point now) {
    if (!opt_.ringText.empty()) deliver("\r\n" + opt_.ringText + "\r\n");
    if (!firstRingDone_ && !opt_.callerIdPrefix.empty()) deliver(opt_.callerIdPrefix + call_->address() + "\r\n");
    firstRingDone_ = true;
    auto interval = std::chrono::milliseconds(std::max(opt_.ringIntervalMs, 1));
    while (nextRing_ <= now) nextRing_ += interval;
}

void VirtualModem::deliver(std::string_view text) { input_.insert(input_.end(), text.begin(), text.end()); }

void VirtualModem::commandChar(uint8_t c) {
    if (c == '\r') {
        answering_ = false;  // any command ends a wait for a caller to answer
        std::string line = upper(command_);
        command_.clear();
        if (line.starts_with("AT")) runCommand(line);
        return;
    }
    if (c == '\n' || command_.size() >= 80) return;
    command_ += static_cast<char>(c);
}

void VirtualModem::runCommand(const std::string& line) {
    if (line == upper(opt_.answerCommand)) {
        if (state_ == State::Ringing) {
            answer();
        } else {
            deliver("\r\nNO CARRIER\r\n");
            answering_ = !offHook_;
        }
        return;
    }
    // The hook commands: H or H0 on hook, H1 off hook (busy), Z resets to on hook.
    for (size_t i = 2; i < line.size(); ++i) {
        if (line[i] == 'H') offHook_ = i + 1 < line.size() && line[i + 1] == '1';
        if (line[i] == 'Z') offHook_ = false;
    }
    if (offHook_ && state_ == State::Ringing) {
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, call_->fd(), nullptr);
        callInterest_ = 0;
        state_ = State::Idle;
        refuseCaller(std::move(call_));
    }
    deliver("\r\nOK\r\n");
}

void VirtualModem::answer() {
    state_ = State::Connected;
    deliver("\r\n" + opt_.resultText + "\r\n");
    stalled_ = false;
    pending_.clear();
    call_->start();
    flushOutput();
    updateInterest();
}

bool VirtualModem::readCaller() {
    bool got = false;
    while (state_ == State::Connected && input_.size() < opt_.inputLimit) {
        ModemConnection::Read r = call_->read(input_);
        if (r == ModemConnection::Read::Nothing) return got;
        if (r == ModemConnection::Read::Closed) {
            dropCaller();
            return got;
        }
        got = true;
        // Replies the caller's requests provoke: sent as they come, and dropped with him when he
        // provokes more than he reads.
        if (call_->queued() >= kWireChunk) flushOutput();
        if (state_ == State::Connected && outputHeld() > opt_.outputLimit + opt_.protocolLimit) {
            dropCaller();
            return got;
        }
        if (r == ModemConnection::Read::Done) return got;
    }
    return got;
}

void VirtualModem::flushOutput(bool wholeChunks) {
    if (state_ != State::Connected) return;
    for (;;) {
        // A full chunk collected while the board writes goes on alone; the short rest waits for more.
        if (call_->queued() < kWireChunk && !pending_.empty() && (!wholeChunks || pending_.size() >= kWireChunk)) {
            size_t n = std::min(pending_.size(), kWireChunk);
            call_->encode(pending_.data(), n);
            pending_.consume(n);
        }
        if (call_->queued() == 0) break;
        ModemConnection::Sent sent = call_->send();
        if (sent == ModemConnection::Sent::Some) continue;
        if (sent == ModemConnection::Sent::Blocked) break;
        dropCaller();
        return;
    }
    noteBacklog();
    updateInterest();
}

// A caller who reads nothing, or a byte now and then, keeps the output above half the limit: that is
// a stall, however much he takes. Output that falls below half again ends it.
void VirtualModem::noteBacklog() {
    bool backlog = outputHeld() > opt_.outputLimit / 2;
    if (backlog && !stalled_) stalledSince_ = Clock::now();
    stalled_ = backlog;
}

void VirtualModem::dropCaller() {
    if (call_) {
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, call_->fd(), nullptr);
        call_.reset();
    }
    state_ = State::Idle;
    callInterest_ = 0;
    input_.clear();  // what the caller typed and the board did not read goes with him
    pending_.clear();
    stalled_ = false;
    command_.clear();
}

void VirtualModem::updateInterest() {
    if (!call_) return;
    uint32_t want = EPOLLRDHUP;  // while it rings: only a hang-up wakes the board
    if (state_ == State::Connected) {
        if (input_.size() < opt_.inputLimit) want |= EPOLLIN;
        // Room for output matters only for output the connection has refused; held-back output is
        // sent by flush.
        if (call_->wantsWrite()) want |= EPOLLOUT;
    }
    if (want == callInterest_) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.fd = call_->fd();
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, call_->fd(), &ev);
    callInterest_ = want;
}

void VirtualModem::setBulkOutput(bool on) {
    if (call_) call_->setBulkOutput(on);
}

const TerminalInfo& VirtualModem::terminalInfo() const {
    static const TerminalInfo none;
    return call_ ? call_->terminal() : none;
}

}  // namespace vlmr
