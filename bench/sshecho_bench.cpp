// The keystroke echo over SSH, in the same run: the board's SSH line (the virtual modem over libssh)
// echoing each key at a prompt, beside OpenSSH's own echo path (the system's sshd, run as this user on
// a port of its own with its own host key, running `cat`). The same client, libssh's, times both:
// one key sent, the time until it comes back. Medians and their ratio.
#include <libssh/libssh.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchnet.h"
#include "core/board.h"
#include "platform/file.h"
#include "platform/sshhostkey.h"
#include "platform/sshmodem.h"
#include "platform/virtualmodem.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"

using namespace vlmr;

// Runs two SSH servers in turn and times single keystrokes against each through the same Client.
// viaBoard plays both ends in one process: one thread connects while the main thread drives the
// board to the online state, then a second thread echoes keys as the main thread measures. viaSshd
// starts a child sshd, retries until it accepts a login, measures in the same way and stops the
// child. Both use file names relative to the scratch directory that main enters first, and both
// return an empty vector when their side can't be measured.
extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

// A libssh client session on 127.0.0.1:port with one channel: the board's shell (with a pty, as a
// caller's terminal asks), or `command` on sshd with the key `identity`.
struct Client {
    ssh_session session = nullptr;
    ssh_channel channel = nullptr;

    // Stops at the first step that fails and leaves the handles made so far to the destructor, so
    // a failed Client is thrown away, not opened again.
    bool open(uint16_t port, const std::string& user, ssh_key identity, const char* command) {
        session = ssh_new();
        // libssh reads the port through a pointer to an int-sized value, so the 16-bit port is
        // widened first.
        int p = port;
        ssh_options_set(session, SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(session, SSH_OPTIONS_PORT, &p);
        ssh_options_set(session, SSH_OPTIONS_USER, user.c_str());
        if (ssh_connect(session) != SSH_OK) return fail("connect");
        // A null identity means asking to be let in with no credentials, as viaBoard does; viaSshd
        // passes its generated key.
        int auth = identity ? ssh_userauth_publickey(session, nullptr, identity) : ssh_userauth_none(session, nullptr);
        if (auth != SSH_AUTH_SUCCESS) return fail("authentication");
        channel = ssh_channel_new(session);
        if (ssh_channel_open_session(channel) != SSH_OK) return fail("session");
        if (command) {
            if (ssh_channel_request_exec(channel, command) != SSH_OK) return fail("exec");
        } else if (ssh_channel_request_pty_size(channel, "xterm", 80, 24) != SSH_OK ||
                   ssh_channel_request_shell(channel) != SSH_OK) {
            return fail("shell");
        }
        return true;
    }
    bool quiet = false;  // while the server may not be listening yet
    bool fail(const char* what) {
        if (!quiet) std::fprintf(stderr, "ssh client: %s: %s\n", what, ssh_get_error(session));
        return false;
    }
    // One key sent; microseconds until it comes back.
    double roundTrip(char c) {
        auto start = Steady::now();
        ssh_channel_write(channel, &c, 1);
        // A read may return other output before or around the echo, so chunks are searched until
        // one holds the letter. End of stream or an error gives -1.
        for (;;) {
            char buf[256];
            int got = ssh_channel_read(channel, buf, sizeof buf, 0);
            if (got <= 0) return -1;
            if (std::find(buf, buf + got, c) != buf + got) break;
        }
        return std::chrono::duration<double, std::micro>(Steady::now() - start).count();
    }
    // The channel belongs to the session and is freed first. The null checks cover a client whose
    // open stopped halfway.
    ~Client() {
        if (channel) ssh_channel_free(channel);
        if (session) {
            ssh_disconnect(session);
            ssh_free(session);
        }
    }
};

// Rates are held in tenths: 3840 goes with the 38400 in the result string.
void configure(Board& b) {
    b.cfg.comPort = 0;
    b.modcfg.ringString = "RING";
    b.modcfg.answerString = "ATA\r";
    b.modcfg.ringsToAnswer = 1;
    b.modcfg.portRate10 = 3840;
    b.modcfg.answerTimeout = 5;
    b.modcfg.resultCodes[0] = {"CONNECT 38400", 3840, 11};
    b.cfg.flags2 = CFG2_SPEEDFROMRESULT;
}

std::vector<double> viaBoard(int rounds) {
    bool made = false;
    std::string fingerprint;
    if (Status key = makeHostKey("board_key", made, fingerprint); !key.ok()) {
        std::fprintf(stderr, "%s\n", key.message().c_str());
        return {};
    }
    SshOptions so;
    so.hostKey = "board_key";
    VirtualModemOptions o;
    // Port 0 lets the system choose a free port, which boundPort reports to the client once listen
    // has succeeded.
    o.port = 0;
    VirtualModem modem(std::make_unique<SshTransport>(so), o);
    if (!modem.listen()) {
        std::fprintf(stderr, "ssh line: %s\n", modem.error().c_str());
        return {};
    }
    Board b;
    configure(b);
    b.line = &modem;
    b.call.curUser.screenWidth = 80;
    b.call.curUser.charset = CHARSET_CP437;
    resetModem(b);
    Client client;
    // Shared between the connecting thread and the loop below. ok is stored before opened, so
    // opened with ok still false can only mean that the attempt failed.
    std::atomic<bool> opened{false}, ok{false};
    // open blocks through the handshake and the shell request, so it needs its own thread while
    // this one keeps running waitForKey.
    std::thread connecting([&] {
        ok = client.open(modem.boundPort(), "caller", nullptr, nullptr);
        opened = true;
    });
    // Ends when the call is online, when the client has failed, or after 100000 passes; the limit
    // counts passes, not time.
    for (int i = 0; i < 100000 && !b.call.online && !(opened && !ok); ++i) waitForKey(b);
    connecting.join();
    if (!ok || !b.call.online) return {};
    std::thread board([&] {
        try {
            while (getKey(b, true) != 'Z') b.call.crtColumn = 0;  // no line wrapping in the way
        } catch (...) {}
    });
    std::vector<double> times;
    // The letters run from 'a' to 'y' (i = 24 gives 'y', i = 25 gives 'a' again), so neighbouring
    // rounds differ and none sends the 'Z' that ends the echo thread.
    for (int i = 0; i < rounds; ++i) times.push_back(client.roundTrip(static_cast<char>('a' + i % 25)));
    // Must come before the join: the echo loop leaves on 'Z' or an exception.
    ssh_channel_write(client.channel, "Z", 1);
    board.join();
    return times;
}

std::vector<double> viaSshd(int rounds) {
    const char* sshd = "/usr/sbin/sshd";
    if (access(sshd, X_OK) != 0) {
        std::printf("no %s: the OpenSSH echo is left out\n", sshd);
        return {};
    }
    bool made = false;
    std::string fingerprint;
    if (Status key = makeHostKey("sshd_key", made, fingerprint); !key.ok()) {
        std::fprintf(stderr, "%s\n", key.message().c_str());
        return {};
    }
    ssh_key identity = nullptr;
    // The private half stays in memory; only the public half is written, as the one line of
    // authorized_keys.
    ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &identity);
    char* pub = nullptr;
    ssh_pki_export_pubkey_base64(identity, &pub);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return {};
    std::string dir = cwd;
    std::ofstream(dir + "/authorized_keys") << "ssh-ed25519 " << pub << "\n";
    ssh_string_free_char(pub);
    uint16_t port = freePort();
    // Paths are absolute, so they don't depend on sshd's working directory. StrictModes is off
    // because it would refuse a key file below a directory that everyone can write to, such as
    // /tmp.
    std::ofstream(dir + "/sshd_config") << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << dir
                                        << "/sshd_key\nAuthorizedKeysFile " << dir
                                        << "/authorized_keys\nPidFile none\nStrictModes no\nUsePAM no\n"
                                           "PermitRootLogin yes\nPasswordAuthentication no\n"
                                           "KbdInteractiveAuthentication no\n";
    std::string config = dir + "/sshd_config";
    // -D keeps sshd in the foreground, so the spawned pid is the server to stop later; -e sends
    // its log to stderr, where the "see above" message points.
    const char* argv[] = {sshd, "-D", "-e", "-f", config.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, sshd, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return {};
    passwd* me = getpwuid(getuid());
    std::vector<double> times;
    {
        // This scope closes the client's connection before sshd is told to stop.
        std::unique_ptr<Client> client;
        bool ok = false;
        bool ended = false;
        // Up to 50 tries, each after 0.1 s, so about 5 s of waiting plus the attempts themselves.
        // Each try gets a new Client, and only the last (tries = 49) reports its error. An sshd
        // that has exited ends the loop early.
        for (int tries = 0; tries < 50 && !ok && !ended; ++tries) {  // until sshd listens
            usleep(100000);
            ended = waitpid(pid, nullptr, WNOHANG) == pid;
            client = std::make_unique<Client>();
            client->quiet = tries < 49;
            if (!ended) ok = client->open(port, me ? me->pw_name : "root", identity, "cat");
        }
        if (ok)
            for (int i = 0; i < rounds; ++i) times.push_back(client->roundTrip(static_cast<char>('a' + i % 25)));
        else
            std::printf("sshd %s: the OpenSSH echo is left out\n",
                        ended ? "did not start (see above)" : "would not take the client");
        // waitpid has already reaped this child, so its pid must not be signalled or waited for
        // again.
        if (ended) pid = 0;
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    ssh_key_free(identity);
    return times;
}

}  // namespace

int main() {
    char dir[] = "/tmp/vlmrbench.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::perror("scratch directory");
        return 1;
    }
    restrictNewFiles();
    const int rounds = 2000;
    std::vector<double> board = viaBoard(rounds);
    std::vector<double> sshd = viaSshd(rounds);
    if (!board.empty())
        std::printf("keystroke echo via the board's SSH line: median %.1f us over %d keys\n", median(board), rounds);
    if (!sshd.empty()) std::printf("OpenSSH sshd running cat:                median %.1f us\n", median(sshd));
    if (!board.empty() && !sshd.empty()) std::printf("ratio: %.2f\n", median(board) / median(sshd));
    // rmdir removes only an empty directory, so each file that either half may have left goes
    // first; names that don't exist are passed over.
    for (const char* f : {"board_key", "board_key.pub", "sshd_key", "sshd_key.pub", "authorized_keys", "sshd_config",
                          "audit.000", "audit.con"})
        std::remove(f);
    rmdir(dir);
    // Only a missing board measurement counts as failure; without sshd the run still succeeds,
    // just with no ratio.
    return board.empty() ? 1 : 0;
}
