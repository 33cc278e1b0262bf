/*
 * Runs outside programs by fork and exec and builds their argument lists from text. startProcess
 * blocks until the child has either entered the new program or sent its errno back through a pipe,
 * so a failed start is known at once. The Process it returns then goes to waitProcess or
 * pollProcess, which reap the child and reset the handle.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace vlmr {

namespace {

int closeFrom(unsigned first, unsigned last) { return static_cast<int>(syscall(SYS_close_range, first, last, 0)); }

// Everything the child needs is prepared before the fork: after it only async-signal-safe calls run.
[[noreturn]] void runChild(const ProcessSpec& spec, char* const argv[], int errorPipe) {
    // The order of the redirections decides who wins: stdoutFd replaces the output half of
    // stdioFd, errorsToOutput copies whatever standard output has become by then, and quietErrors
    // comes last and overrides that.
    if (spec.stdioFd >= 0) {
        if (dup2(spec.stdioFd, 0) < 0 || dup2(spec.stdioFd, 1) < 0) goto failed;
    }
    if (spec.stdoutFd >= 0 && dup2(spec.stdoutFd, 1) < 0) goto failed;
    if (spec.errorsToOutput && dup2(1, 2) < 0) goto failed;
    if (spec.quietErrors) {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) dup2(null, 2);
    }
    // Nothing of the board passes to the program but the three standard descriptors.
    if (errorPipe > 3) closeFrom(3, static_cast<unsigned>(errorPipe) - 1);
    // With the error pipe at 5, descriptors 3 to 4 and 6 upward are closed. The pipe stays open to
    // report a failure and closes itself at a successful exec.
    closeFrom(static_cast<unsigned>(errorPipe) + 1, UINT_MAX);
    // Comes before the exec, so a relative program path containing a slash is resolved in the new
    // directory.
    if (!spec.directory.empty() && chdir(spec.directory.c_str()) != 0) goto failed;
    execvp(argv[0], argv);
failed:
    int err = errno;
    (void)!write(errorPipe, &err, sizeof err);
    // _exit, not exit: the parent's exit handlers and copied stdio buffers must not run in the
    // child.
    _exit(127);
}

}  // namespace

Process startProcess(const ProcessSpec& spec) {
    Process p;
    if (spec.args.empty() || spec.args[0].empty()) {
        p.error = ENOENT;
        return p;
    }
    std::vector<char*> argv;
    for (const auto& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        p.error = errno;
        return p;
    }
    pid_t pid = fork();
    if (pid < 0) {
        p.error = errno;
        close(pipeFds[0]);
        close(pipeFds[1]);
        return p;
    }
    if (pid == 0) {
        close(pipeFds[0]);
        runChild(spec, argv.data(), pipeFds[1]);
    }
    // The parent's copy of the write end must go first, or the read below would never see the end
    // of the pipe. No bytes read means the exec worked.
    close(pipeFds[1]);
    int err = 0;
    ssize_t n;
    do { n = read(pipeFds[0], &err, sizeof err); } while (n < 0 && errno == EINTR);
    close(pipeFds[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        // the exec failed: the child has already ended
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        p.error = err;
        return p;
    }
    p.pid = pid;
    p.pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return p;
}

namespace {
// Exit code 3 gives 3, death by signal 9 gives 137.
int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}
void ended(Process& p) {
    if (p.pidFd >= 0) close(p.pidFd);
    p.pidFd = -1;
    p.pid = -1;
}
}  // namespace

int waitProcess(Process& p) {
    if (p.pid < 0) return -1;
    int status = 0;
    while (waitpid(p.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            ended(p);
            return -1;
        }
    }
    ended(p);
    return decodeStatus(status);
}

// -1 also means the child could not be waited for; p.pid is then -1, while for a running child it
// is unchanged.
int pollProcess(Process& p) {
    if (p.pid < 0) return -1;
    int status = 0;
    pid_t r = waitpid(p.pid, &status, WNOHANG);
    if (r == 0) return -1;
    ended(p);
    return r < 0 ? -1 : decodeStatus(status);
}

std::vector<std::string> splitWords(const std::string& text) {
    WordBuilder words;
    words.literal(text);
    return words.finish();
}

// The quote state carries over between calls. The text a "b c" "" gives three words, the last one
// empty, because a quote alone already starts a word.
void WordBuilder::literal(std::string_view text) {
    for (char c : text) {
        if (c == '"') {
            quoted_ = !quoted_;
            inWord_ = true;
        } else if (c == ' ' && !quoted_) {
            if (inWord_) words_.push_back(word_);
            word_.clear();
            inWord_ = false;
        } else {
            word_ += c;
            inWord_ = true;
        }
    }
}

void WordBuilder::verbatim(std::string_view text) {
    word_.append(text);
    inWord_ = true;
}

std::vector<std::string> WordBuilder::finish() {
    if (inWord_) words_.push_back(word_);
    word_.clear();
    inWord_ = quoted_ = false;
    // A moved-from vector has no promised content, so it is cleared before the builder is used
    // again.
    std::vector<std::string> out = std::move(words_);
    words_.clear();
    return out;
}

std::string ownProgramDirectory() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero; the length it returns bounds the string.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace vlmr
