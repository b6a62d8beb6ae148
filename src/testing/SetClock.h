#pragma once
// The engine's clock set by the test: it stands still until the test moves
// it (pass) or the engine sleeps through this Env (a lock waited for, a
// batch letting waiters in), which moves it by the sleep and gives the
// machine to other threads rather than wait. A batch's hold, its looks for
// waiters and its yields then follow the test's steps, not the machine's
// speed. Give each station of a test its own clock: a station's waits pass
// its own time.
#include <atomic>
#include <chrono>
#include <thread>

#include "xbase/env.h"

namespace velm::testing {

class SetClock : public xbase::EnvWrapper {
 public:
  explicit SetClock(xbase::Env& inner = *xbase::Env::posix()) : EnvWrapper(inner) {}
  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(at_.load()));
  }
  void pass(std::chrono::steady_clock::duration d) {
    at_ += std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  }
  void sleepMs(int ms) override {
    pass(std::chrono::milliseconds(ms));
    std::this_thread::yield();
  }

 private:
  // Far from zero, as a machine's clock is.
  std::atomic<long long> at_{
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::hours(1)).count()};
};

}  // namespace velm::testing
