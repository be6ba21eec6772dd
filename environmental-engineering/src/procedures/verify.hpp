// The verify wrapper: turns a body's first run into the engine's outcome, and before reporting a
// success runs the body again from fresh inputs and measures how far the two runs disagree.
#pragma once
#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/procedures/framework.hpp"

namespace orvane::model {

// One input of a body's input list.
struct InputSlot {
  std::string_view symbol;
  bool optional = false;
};
// The most inputs a capability declares, with room to spare (the generated table checks it).
inline constexpr std::size_t kMaxInputs = 16;

// Room for a body's arguments on the stack: only the first `n` (at most kMaxInputs) are made and
// released, so that a body of six inputs pays for six.
class ArgumentBuffer {
 public:
  explicit ArgumentBuffer(std::size_t n) : n_(n < kMaxInputs ? n : kMaxInputs) {
    for (std::size_t i = 0; i < n_; ++i) new (&values_[i]) PyValue();
  }
  ~ArgumentBuffer() {
    for (std::size_t i = 0; i < n_; ++i) values_[i].~PyValue();
  }
  ArgumentBuffer(const ArgumentBuffer&) = delete;
  ArgumentBuffer& operator=(const ArgumentBuffer&) = delete;
  std::span<PyValue> values() { return std::span<PyValue>(values_, n_); }

 private:
  union {
    PyValue values_[kMaxInputs];
  };
  std::size_t n_;
};

// A body's arguments from the inputs, in pack order, each value converted afresh; an optional
// input not given stays None. Stops at the first required input not given and names it.
// `in_place`: the map's entries are known to be the slots' declaration, one entry per slot in
// order, so each is read at its place without comparing symbols; otherwise a slot is read at its
// place when the entry there is its symbol's, else by name.
std::optional<std::string_view> read_arguments(std::span<const InputSlot> slots, const InputMap& inputs,
                                               std::span<PyValue> args, bool in_place = false);

// A body's first run: its result, and whether a floating-point overflow was raised while it ran.
struct FirstRun {
  FirstRun(PyResult r, bool overflowed_) : result(std::move(r)), overflowed(overflowed_) {}
  PyResult result;
  bool overflowed;
};

// Runs a body once and notes whether it overflowed. The flag is the thread's own, cleared just
// before the body starts, so that what earlier work on the thread raised is not taken for the
// body's.
FirstRun run_noting_overflow(BodyFn body, std::span<PyValue> args);

// The outcome of one computation. `first` is the body's first run (taken over); `slots` are the
// body's inputs in pack order; `in_place` as for read_arguments. A first run that failed is
// Invalid when the failure is the question's (the body's own Value refusal, with its message, or
// arithmetic that refused the numbers the inputs led to: a division by zero, an overflow, a math
// domain error), and NotComputed otherwise. A result whose check fails is Invalid too when one of
// its outputs is not finite and its run overflowed: the inputs carried the formula past the
// largest double. Every other failed check stays a failed check, for the engine to answer as its
// own fault.
NativeOutcome run_verified(FirstRun first, const InputMap& inputs, BodyFn body, std::span<const InputSlot> slots,
                           bool in_place = false);

// The relative difference of one output of the two runs: 0.0 when they agree, infinity when they
// cannot be compared.
[[nodiscard]] PyResult relative_residual(const PyValue& a, const PyValue& b);

// A residual as the "check failed" line writes it: plain decimal digits that read back exactly,
// "inf" or "NaN".
std::string residual_text(double residual);

}  // namespace orvane::model
