#pragma once
// The planned-request generation's progress shown nowhere, under no menu:
// for tests of the rules that report it.
#include "shell/core/DailyTrigger.h"

namespace velm::testing {

struct NoProgress : shell::GenerationProgress {
  bool menuVisible() const override { return false; }
  void begin(int, const QString&) override {}
  void step() override {}
  void end() override {}
};

}  // namespace velm::testing
