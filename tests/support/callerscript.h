// A caller typing into a real socket-pair line as a script run in a thread.
#pragma once

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/pairline.h"

// The caller's side as a script run in a thread: each step waits until the board's output (since the
// previous step) holds `waitFor`, then types `keys`. Keys typed during output would be read as output
// keys; a script types them when the board is waiting.
class CallerScript {
public:
    CallerScript(PairLine& line, std::vector<std::pair<std::string, std::string>> steps)
        : thread_([this, &line, steps = std::move(steps)] {
              size_t from = 0;
              for (const auto& [waitFor, keys] : steps) {
                  for (int i = 0; i < 250; ++i) {
                      size_t at = output_.find(waitFor, from);
                      if (at != std::string::npos) {
                          from = at + waitFor.size();
                          break;
                      }
                      output_ += line.received();
                  }
                  line.send(keys);
              }
          }) {}
    // Waits for the script to end; everything the board sent up to its last step.
    std::string finish() {
        if (thread_.joinable()) thread_.join();
        return output_;
    }
    ~CallerScript() { finish(); }

private:
    std::string output_;
    std::thread thread_;
};
