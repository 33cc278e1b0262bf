// A caller typing into a real socket-pair line as a script run in a thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/pairline.h"

namespace vlmr {

// The caller's side as a script run in a thread: each step waits until the board's output (since the
// previous step) holds `waitFor`, then types `keys`. Keys typed during output would be read as output
// keys; a script types them when the board is waiting. A prompt that does not come within
// `promptWait` ends the script there, untyped, and fails the test.
class CallerScript {
public:
    CallerScript(PairLine& line, std::vector<std::pair<std::string, std::string>> steps,
                 std::chrono::milliseconds promptWait = std::chrono::seconds(10))
        : thread_([this, &line, steps = std::move(steps), promptWait] {
              size_t from = 0;
              for (const auto& [waitFor, keys] : steps) {
                  auto until = std::chrono::steady_clock::now() + promptWait;
                  size_t at;
                  while ((at = output_.find(waitFor, from)) == std::string::npos) {
                      if (std::chrono::steady_clock::now() > until) {
                          missed_ = waitFor;
                          return;
                      }
                      output_ += line.received();
                  }
                  from = at + waitFor.size();
                  line.send(keys);
              }
          }) {}
    // Waits for the script to end; everything the board sent up to its last step.
    std::string finish() {
        if (thread_.joinable()) {
            thread_.join();
            if (!missed_.empty())
                ADD_FAILURE() << "the caller waited in vain for \"" << missed_ << "\"; the board sent:\n" << output_;
        }
        return output_;
    }
    ~CallerScript() { finish(); }

private:
    std::string output_;
    std::string missed_;
    std::thread thread_;
};

}  // namespace vlmr
