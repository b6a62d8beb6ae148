#pragma once
// The engine's waits for a lock, slept in no time while it is in scope: the
// engine's limits count the sleeps, so a table held by another open is
// given up at once, and a test can act at each wait (look at a window that
// waits, let the holder go).
#include <functional>

#include "xbase/env.h"
#include "xbase/share_env.h"

namespace velm::testing {

class WaitsInNoTime : public xbase::EnvWrapper {
 public:
  WaitsInNoTime() : EnvWrapper(*xbase::standardEnv()), scope_(this) {}
  void sleepMs(int) override {
    ++waits;
    if (onWait) onWait(waits);
  }
  int waits = 0;
  // Called at each wait with the count so far.
  std::function<void(int)> onWait;

 private:
  xbase::ScopedStandardEnv scope_;
};

}  // namespace velm::testing
