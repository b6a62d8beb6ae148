#pragma once
// Checks of what the engine takes for granted between its steps (no page
// waiting to be written outside a write lock, the change count even once a
// change is whole, a cursor reading the page the cache holds). They cost
// time on every operation, so they are compiled only where VELM_INVARIANTS
// is defined (the sanitizer build); elsewhere they vanish, arguments and all.
// A broken invariant stops the process at once, naming the check: going on
// would write a damaged index for every other user of the folder.
#ifdef VELM_INVARIANTS
#include <cstdio>
#include <cstdlib>

namespace velm::xbase {
[[noreturn]] inline void invariantBroken(const char* check, const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: engine invariant broken: %s (%s)\n", file, line, what, check);
  std::fflush(stderr);
  std::abort();
}
}  // namespace velm::xbase

#define VELM_INVARIANT(cond, what) \
  ((cond) ? static_cast<void>(0) : ::velm::xbase::invariantBroken(#cond, what, __FILE__, __LINE__))
// A call of a function made of such checks: made only where they are.
#define VELM_INVARIANTS_HOLD(call) call
#else
#define VELM_INVARIANT(cond, what) static_cast<void>(0)
#define VELM_INVARIANTS_HOLD(call) static_cast<void>(0)
#endif
