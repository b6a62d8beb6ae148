#pragma once
// What an engine step that a window drives gives back instead of throwing:
// its value, or the engine's error that stopped it (another station holding
// the table past the wait limit, a file out of reach). The rules' results
// (schema::RuleResult) take one as it stands and say the error in the
// user's words, so a grid or a list shows a message and stays usable.
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "xbase/env.h"

namespace velm::xbase {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  // By value: safe on a temporary (a range-for over a step's rows).
  T value() && { return std::get<0>(std::move(v_)); }
  const Error& error() const { return std::get<1>(v_); }
  // For a step inside work that has its own catch point: the value, or the
  // error thrown there.
  T orThrow() && {
    if (!ok()) throw error();
    return std::get<0>(std::move(v_));
  }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }
  void orThrow() const {
    if (error_) throw *error_;
  }

 private:
  std::optional<Error> error_;
};

// Runs `work`: what it returns, or the engine's error it threw. Anything
// else thrown (memory running out) goes on up.
template <class F>
auto caught(F&& work) -> Result<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  try {
    if constexpr (std::is_void_v<T>) {
      work();
      return {};
    } else {
      return Result<T>(work());
    }
  } catch (const Error& e) {
    return e;
  }
}

}  // namespace velm::xbase
