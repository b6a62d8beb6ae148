#pragma once
// What a rule that a window calls gives back: its value, or the message that
// tells the user why there is none. An error of the tables (a table locked
// by another workstation, a damaged file, a folder out of reach) thrown
// anywhere below becomes that message here, at one catch point, so nothing
// thrown reaches a window's slot, where it would end the program.
//
//   RuleResult<std::vector<ClientRow>> r = loadPeople(store, byName);
//   if (!r) return report(r);   // the window shows r.message() and goes on
//   use(r.value());
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "xbase/env.h"
#include "xbase/result.h"

namespace velm::schema {

// Why a rule could not do its work.
struct Fault {
  std::optional<xbase::ErrorCode> code;  // nullopt: not an error of the tables
  QString file;                          // the table's file the error names, or empty
  QString text;                          // the message shown, whole
};

// The fault of an engine error: which file, what happened to it and what the
// user or the administrator can do about it.
Fault faultOf(const xbase::Error& e);
// The fault of any other exception that reached a rule's catch point.
Fault faultOf(const std::exception& e);
// Inside a catch block: the fault of the exception in flight.
Fault currentFault();
// The closing advice of a damaged or unusable table's message: how the
// administrator repairs it.
QString repairAdvice();

template <class T>
class [[nodiscard]] RuleResult {
 public:
  RuleResult(T value) : v_(std::move(value)) {}
  RuleResult(Fault fault) : v_(std::move(fault)) {}
  // An engine step's result: its value, or its error in the user's words.
  RuleResult(xbase::Result<T> step)
      : v_(step ? std::variant<T, Fault>(std::in_place_index<0>, std::move(step).value())
                : std::variant<T, Fault>(std::in_place_index<1>, faultOf(step.error()))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Fault& fault() const { return std::get<1>(v_); }
  // Empty when the rule did its work.
  QString message() const { return ok() ? QString() : fault().text; }

 private:
  std::variant<T, Fault> v_;
};

template <>
class [[nodiscard]] RuleResult<void> {
 public:
  RuleResult() = default;
  RuleResult(Fault fault) : fault_(std::move(fault)) {}
  RuleResult(const xbase::Result<void>& step) {
    if (!step) fault_ = faultOf(step.error());
  }

  bool ok() const { return !fault_; }
  explicit operator bool() const { return ok(); }
  const Fault& fault() const { return *fault_; }
  QString message() const { return ok() ? QString() : fault_->text; }

 private:
  std::optional<Fault> fault_;
};

// A rule that gives back nothing but whether it did its work.
using Outcome = RuleResult<void>;

// The catch point: runs `work` and gives back what it returns, or the fault
// of what it threw. A rule entry point that a window calls wraps its body in
// it; what it writes it orders so that an error half-way leaves the tables
// as they were, or in a state both readers agree on.
template <class F>
auto attempt(F&& work) -> RuleResult<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  try {
    if constexpr (std::is_void_v<T>) {
      work();
      return {};
    } else {
      return RuleResult<T>(work());
    }
  } catch (...) {
    return currentFault();
  }
}

}  // namespace velm::schema
