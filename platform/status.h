// The outcome of an operation that can fail in a way its caller is expected to handle: a file that
// will not open, a malformed line of a settings file, a port already in use. Either ok, or an error
// with a message for the person who must act on it, naming what is wrong (the file, the line).
//
// Every loader, parser and tool reports its expected failures this way. A fatal inconsistency of the
// board is a crash code (core/crashcodes.h) and a lost caller is an exception; neither is a Status.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace vlmr {

class [[nodiscard]] Status {
public:
    Status() = default;  // ok

    static Status error(std::string message) { return Status(std::move(message)); }
    // "<what>: <the system's words for errno>", as a failed system call leaves it.
    static Status fromErrno(std::string_view what, int err = errno) {
        return Status(std::string(what) + ": " + std::strerror(err));
    }

    bool ok() const { return !failed_; }
    const std::string& message() const { return message_; }

    // The same error with `context` in front ("vlmrcnfg.sys: " + message).
    Status withContext(std::string_view context) const {
        return ok() ? *this : Status(std::string(context) + message_);
    }

private:
    explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

    bool failed_ = false;
    std::string message_;
};

}  // namespace vlmr
