/*
 * Runs one binkp session as a state machine around a single poll loop. Bytes read from the wire
 * become frames, and a frame either moves the state or goes to the sender or the receiver, whose
 * replies return to the wire's queue. The caller waits for an address and then for M_OK, the
 * answering side for an address and then for M_PWD, and both then transfer files. Sender and
 * receiver exist only once the transfer begins, so frames for them are refused before that. When
 * the loop ends, queued bytes get a few seconds to leave and the counts are collected.
 */
#include "net/binkpsession.h"

#include <openssl/crypto.h>
#include <poll.h>

#include <fmt/format.h>
#include <chrono>
#include <ctime>
#include <memory>

#include "net/binkpframe.h"
#include "net/binkprecv.h"
#include "net/binkpsend.h"
#include "net/crammd5.h"

namespace vlmr {

namespace {

using Clock = std::chrono::steady_clock;

// Each round asks the sender for half of this, so with 65,535 bytes pending one more round brings
// the queue to about 98,000 before telnet escaping.
constexpr size_t kOutputAhead = 65536;  // queued for the line before the next file data is read
constexpr int kFarewellSeconds = 5;     // for an M_ERR to leave before the line is closed
constexpr std::string_view kVersion = "vorozu/1.0 binkp/1.0";

std::string peerKey(const FtnAddress& a) { return fmt::format("{}.{}.{}.{}", a.zone, a.net, a.node, a.point); }

// Words that do not parse are dropped, so an empty result means that no word was an address.
std::vector<FtnAddress> addressesIn(std::string_view text) {
    std::vector<FtnAddress> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        if (auto a = parseFtnAddress(text.substr(pos, end - pos))) out.push_back(*a);
        pos = end + 1;
    }
    return out;
}

// The time taken does not tell where the texts differ. The lengths are compared first because
// CRYPTO_memcmp reads a.size() bytes of both.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Serves one run. It keeps references to the wire and the settings, so both must outlive it.
class Session {
public:
    Session(BinkpWire& wire, const BinkpSessionSettings& s) : w_(wire), s_(s) {}
    BinkpSessionResult run();

private:
    enum class State { WaitAdr, WaitPwd, WaitOk, Transfer, Done };

    void log(const std::string& text) {
        if (s_.log) s_.log(text);
    }
    void send(BinkpCommand command, std::string_view text) {
        auto frame = encodeCommandFrame(command, text);
        w_.queue(frame);
    }
    // The first failure wins: once the state is Done, a later call neither replaces the reason nor
    // queues a second M_ERR. The frame is only queued here; farewell() writes it.
    void fail(const std::string& why) {
        if (state_ == State::Done) return;
        r_.failure = why;
        send(BinkpCommand::Err, why);
        state_ = State::Done;
    }
    void greet();
    void beginTransfer();
    void fillOutput();
    bool finished() const;
    void onBytes(std::vector<uint8_t>& bytes);
    void onFrame(const BinkpFrame& f);
    void onCommand(const BinkpFrame& f);
    void onAdr(const std::string& text);
    void onPwd(const std::string& text);
    void farewell();

    BinkpWire& w_;
    const BinkpSessionSettings& s_;
    BinkpSessionResult r_;
    State state_ = State::WaitAdr;
    BinkpFrameReader reader_;
    std::vector<uint8_t> challenge_;               // answering: what we offered
    // Must be filled before the peer's M_ADR is handled, because onAdr() chooses the form of the
    // password at that moment.
    std::optional<std::vector<uint8_t>> offered_;  // calling: the answering side's challenge
    std::optional<BinkpPeer> peer_;
    std::unique_ptr<BinkpSender> sender_;
    std::unique_ptr<BinkpReceiver> receiver_;
    bool eobSent_ = false, peerEob_ = false;
    bool skipping_ = false;
    std::vector<uint8_t> skipped_;
};

// The challenge goes first: a caller that skips a board's texts looks for this OPT frame, and any
// caller needs it before M_ADR. Without random bytes no OPT is sent, and onPwd() then accepts no
// CRAM response.
void Session::greet() {
    if (!s_.originating) {
        challenge_ = cramChallenge();
        if (!challenge_.empty()) send(BinkpCommand::Nul, "OPT " + std::string(kCramOption) + hexText(challenge_));
    }
    send(BinkpCommand::Nul, "SYS " + (s_.systemName.empty() ? std::string("-") : s_.systemName));
    send(BinkpCommand::Nul, "ZYZ " + (s_.sysopName.empty() ? std::string("-") : s_.sysopName));
    send(BinkpCommand::Nul, "VER " + std::string(kVersion));
    std::time_t now = std::time(nullptr);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%a, %d %b %Y %H:%M:%S %z", std::localtime(&now));
    send(BinkpCommand::Nul, std::string("TIME ") + stamp);
    send(BinkpCommand::Adr, s_.own.text());
}

// Needs peer_, which onAdr() sets before either password state is entered. Setting `secure` also
// lifts the handshake limit in run().
void Session::beginTransfer() {
    r_.secure = true;
    state_ = State::Transfer;
    sender_ = std::make_unique<BinkpSender>(peer_->outboundDir);
    receiver_ = std::make_unique<BinkpReceiver>(s_.inboundDir, peerKey(peer_->address));
    log(fmt::format("secure session with {} ({})", peer_->nodeId, peer_->address.text()));
}

// Tops up the queue while files remain, then sends M_EOB once. A file the peer asks for again
// later still goes out, without a second M_EOB.
void Session::fillOutput() {
    if (state_ != State::Transfer) return;
    while (w_.pending() < kOutputAhead && !sender_->allSent()) {
        std::vector<uint8_t> out;
        if (Status produced = sender_->produce(out, kOutputAhead / 2); !produced.ok()) {
            fail(produced.message());
            return;
        }
        w_.queue(out);
    }
    if (sender_->allSent() && !eobSent_) {
        send(BinkpCommand::Eob, "");
        eobSent_ = true;
    }
}

// Both M_EOBs are not enough: files we sent may still await their answer, and one may still be
// coming in. Bytes left in the wire's queue are not looked at here.
bool Session::finished() const {
    return state_ == State::Transfer && eobSent_ && peerEob_ && sender_->allAnswered() && !receiver_->receiving();
}

void Session::onAdr(const std::string& text) {
    std::vector<FtnAddress> addresses = addressesIn(text);
    if (addresses.empty()) return fail("no address in M_ADR");
    if (s_.originating) {
        const BinkpPeer& called = *s_.called;
        bool found = false;
        for (const auto& a : addresses) found = found || a.sameNode(called.address);
        if (!found) return fail(fmt::format("the system answering is not {}", called.address.text()));
        // The configured node is kept, not the addresses presented, so the outbound directory and
        // the password come from our own settings.
        peer_ = called;
        r_.nodeId = called.nodeId;
        if (called.password.empty()) return fail(fmt::format("no password for node {}: not secure", called.nodeId));
        // A challenge is answered even when the node allows plain text; the plain password goes
        // out only when none was offered.
        if (offered_) {
            send(BinkpCommand::Pwd, cramResponse(called.password, *offered_));
        } else if (called.plainPassword) {
            send(BinkpCommand::Pwd, called.password);
        } else {
            return fail("CRAM-MD5 required");
        }
        state_ = State::WaitOk;
        return;
    }
    peer_ = s_.findPeer ? s_.findPeer(addresses) : std::nullopt;
    if (!peer_) return fail(fmt::format("no node here has the address {}", addresses.front().text()));
    r_.nodeId = peer_->nodeId;
    // Refused before any M_PWD is read, since an empty password would equal an empty plain text
    // answer.
    if (peer_->password.empty()) return fail(fmt::format("node {} has no password: not secure", peer_->nodeId));
    state_ = State::WaitPwd;
}

// The prefix of the text decides how it is checked. A CRAM response counts only if we offered a
// challenge, and plain text only if the node allows it.
void Session::onPwd(const std::string& text) {
    const std::string& password = peer_->password;
    bool proved;
    if (text.starts_with(kCramOption)) {
        proved = !challenge_.empty() && cramResponseMatches(text, password, challenge_);
    } else {
        if (!peer_->plainPassword) return fail("CRAM-MD5 required");
        proved = sameText(text, password);
    }
    if (!proved) return fail("Incorrect password");
    // Queued before the transfer begins, so the peer sees M_OK ahead of the first M_FILE.
    send(BinkpCommand::Ok, "secure");
    beginTransfer();
}

void Session::onCommand(const BinkpFrame& f) {
    const std::string& text = f.argument;
    switch (f.command) {
        case BinkpCommand::Nul:
            // The first challenge found is kept; a later OPT cannot replace it.
            if (text.starts_with("OPT ")) offered_ = offered_ ? offered_ : cramChallengeOffered(text.substr(4));
            return;
        case BinkpCommand::Err:
            r_.failure = "the peer: " + text;
            state_ = State::Done;
            return;
        case BinkpCommand::Bsy:
            r_.busy = true;
            r_.failure = "the peer is busy: " + text;
            state_ = State::Done;
            return;
        case BinkpCommand::Adr:
            if (state_ != State::WaitAdr) return fail("M_ADR twice");
            return onAdr(text);
        case BinkpCommand::Pwd:
            if (s_.originating || state_ != State::WaitPwd) return fail("M_PWD out of turn");
            return onPwd(text);
        case BinkpCommand::Ok:
            if (!s_.originating || state_ != State::WaitOk) return fail("M_OK out of turn");
            // A plain "secure" does not contain this text and passes. The session is given up here
            // before any file is offered.
            if (text.find("non-secure") != std::string::npos)
                return fail("the peer holds no password for us: not secure");
            return beginTransfer();
        default: break;
    }
    // The commands below use sender_ and receiver_, which are null until the transfer begins.
    // M_NUL, M_ERR and M_BSY were handled above and are taken in any state.
    if (state_ != State::Transfer)
        return fail(fmt::format("{} before the password was accepted", binkpCommandName(f.command)));
    std::vector<uint8_t> reply;
    Status handled;
    if (f.command == BinkpCommand::File) {
        handled = receiver_->onFile(text, reply);
        if (std::string note = receiver_->takeNote(); !note.empty()) log(note);
    } else if (f.command == BinkpCommand::Eob) {
        peerEob_ = true;
    } else {
        auto args = parseFileArgs(text, f.command == BinkpCommand::Get);
        if (!args) return fail(fmt::format("{} \"{}\" is not understood", binkpCommandName(f.command), text));
        if (f.command == BinkpCommand::Got)
            handled = sender_->onGot(*args);
        else if (f.command == BinkpCommand::Get)
            handled = sender_->onGet(*args);
        else
            sender_->onSkip(*args);
    }
    if (!handled.ok()) return fail(handled.message());
    w_.queue(reply);
}

void Session::onFrame(const BinkpFrame& f) {
    if (f.isCommand) return onCommand(f);
    if (state_ != State::Transfer) return fail("data before the password was accepted");
    std::vector<uint8_t> reply;
    if (Status handled = receiver_->onData(f.data, reply); !handled.ok()) return fail(handled.message());
    w_.queue(reply);
}

void Session::onBytes(std::vector<uint8_t>& bytes) {
    if (skipping_) {
        // The answering side begins with an M_NUL "OPT ...": the two header bytes, a zero, "OPT ".
        skipped_.insert(skipped_.end(), bytes.begin(), bytes.end());
        static const uint8_t kMark[] = {0, 'O', 'P', 'T', ' '};
        auto at = std::search(skipped_.begin(), skipped_.end(), std::begin(kMark), std::end(kMark));
        // The frame starts two bytes before the mark, so a mark at offset 40 means a frame at 38.
        // With fewer than two bytes ahead of it there is no room for the header.
        if (at == skipped_.end() || at - skipped_.begin() < 2) {
            // A frame start cut off by the end of a read is at most two header bytes and four of
            // the mark, so the last 8 bytes are enough to find it with the next read.
            if (skipped_.size() > 65536) skipped_.erase(skipped_.begin(), skipped_.end() - 8);
            return;
        }
        bytes.assign(at - 2, skipped_.end());
        skipped_.clear();
        skipping_ = false;
        // Our greeting is queued before the peer's frames are handled, so our M_ADR precedes the
        // M_PWD that its M_ADR may call for in this same read.
        greet();
    }
    reader_.feed(bytes);
    BinkpFrame frame;
    std::string error;
    // One read may bring several frames or part of one. Frames that follow the one ending the
    // session are not handled.
    while (state_ != State::Done) {
        auto got = reader_.next(frame, error);
        if (got == BinkpFrameReader::Result::NeedMore) break;
        if (got == BinkpFrameReader::Result::Bad) return fail("bad frame: " + error);
        onFrame(frame);
    }
}

void Session::farewell() {
    auto until = Clock::now() + std::chrono::seconds(kFarewellSeconds);
    while (w_.pending() > 0 && Clock::now() < until) {
        if (w_.flush() == BinkpWire::Io::Closed) return;
        if (w_.pending() == 0) return;
        pollfd p{w_.outFd(), POLLOUT, 0};
        // The short wait brings the loop back to the deadline even when the line takes nothing.
        poll(&p, 1, 200);
    }
}

BinkpSessionResult Session::run() {
    auto sessionEnd = Clock::now() + std::chrono::seconds(s_.sessionLimitSeconds);
    auto idleEnd = Clock::now() + std::chrono::seconds(s_.idleLimitSeconds);
    // Fixed, unlike idleEnd, which moves whenever bytes pass. It is set before any skipping, so a
    // board's texts use up handshake time too.
    const auto handshakeEnd = Clock::now() + std::chrono::seconds(s_.handshakeLimitSeconds);
    // Over a board's line our frames wait for the answering program's first one: what comes before it
    // started is the board's to read, and lost.
    skipping_ = s_.skipUntilFirstFrame;
    if (!skipping_) greet();
    while (state_ != State::Done) {
        fillOutput();
        if (state_ == State::Done) break;
        // The queue must be empty as well, so that our last M_GOT or M_EOB has been written before
        // the session counts as completed.
        if (finished() && w_.pending() == 0) {
            r_.completed = true;
            break;
        }
        auto now = Clock::now();
        if (now >= sessionEnd) {
            fail(fmt::format("the session limit of {} seconds is reached", s_.sessionLimitSeconds));
            break;
        }
        if (now >= idleEnd) {
            fail(fmt::format("nothing from the peer for {} seconds", s_.idleLimitSeconds));
            break;
        }
        if (!r_.secure && now >= handshakeEnd) {
            fail(fmt::format("no password proved within {} seconds", s_.handshakeLimitSeconds));
            break;
        }
        // Sleeps until the nearest deadline: with limits of 900, 60 and 30 seconds, 30 at first,
        // and no longer the 30 once the session is secure.
        auto end = std::min(sessionEnd, idleEnd);
        if (!r_.secure) end = std::min(end, handshakeEnd);
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        pollfd p[2];
        nfds_t n = 1;
        p[0] = {w_.inFd(), POLLIN, 0};
        // Writability is asked for only with bytes pending; otherwise an idle line, nearly always
        // writable, would wake poll at once.
        if (w_.pending() > 0) {
            if (w_.outFd() == w_.inFd()) {
                p[0].events |= POLLOUT;
            } else {
                p[1] = {w_.outFd(), POLLOUT, 0};
                n = 2;
            }
        }
        // The cast cuts off fractions, so with 0.4 ms left the wait would be 0 and the loop would
        // spin; the extra millisecond carries it past the deadline.
        int ready = poll(p, n, static_cast<int>(wait.count()) + 1);
        if (ready < 0 && errno != EINTR) {
            fail("poll: " + std::string(std::strerror(errno)));
            break;
        }
        if (ready <= 0) continue;
        bool gone = false;
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            std::vector<uint8_t> bytes;
            gone = w_.readAvailable(bytes) == BinkpWire::Io::Closed;
            // Handled even when the peer has gone, since its last frames may arrive in the same
            // read as the end of file.
            onBytes(bytes);
        }
        // Tried without looking at POLLOUT, so replies queued just above leave in this turn; a
        // full line simply takes nothing.
        if (state_ != State::Done && w_.pending() > 0 && w_.flush() == BinkpWire::Io::Closed) gone = true;
        if (w_.takeProgress()) idleEnd = Clock::now() + std::chrono::seconds(s_.idleLimitSeconds);
        if (gone && state_ != State::Done) {
            // A peer may hang up right after its last frame, which is a normal end if nothing is
            // left open.
            if (finished()) {
                r_.completed = true;
            } else {
                r_.failure = "the peer hung up";
            }
            state_ = State::Done;
        }
    }
    farewell();
    // Null when the session ended before the transfer, which leaves the counts at zero.
    if (sender_) {
        r_.filesSent = sender_->filesAcknowledged();
        r_.bytesSent = sender_->bytesSent();
    }
    if (receiver_) {
        r_.received = receiver_->received();
        r_.bytesReceived = receiver_->bytesReceived();
    }
    return r_;
}

}  // namespace

BinkpSessionResult runBinkpSession(BinkpWire& wire, const BinkpSessionSettings& settings) {
    Session session(wire, settings);
    return session.run();
}

}  // namespace vlmr
