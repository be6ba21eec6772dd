// The verify wrapper: turns a body's first run into the engine's outcome, and before reporting a
// success runs the body again from fresh inputs and measures how far the two runs disagree.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/py.hpp"
#include "environmental-engineering/src/procedures/framework.hpp"

namespace orvane::model {

// One input of a body's input list.
struct InputSlot {
  std::string_view symbol;
  bool optional = false;
};
// The most inputs a capability declares, with room to spare (the generated table checks it).
inline constexpr std::size_t kMaxInputs = 16;

// A body's arguments from the inputs, in pack order, each value converted afresh and read at its
// place in the map when the map is in that order; an optional input not given stays None. Stops at
// the first required input not given and names it.
std::optional<std::string_view> read_arguments(std::span<const InputSlot> slots, const InputMap& inputs,
                                               std::span<PyValue> args);

// The outcome of one computation. `first` is the body's first run (taken over); `slots` are the
// body's inputs in pack order.
NativeOutcome run_verified(PyResult first, const InputMap& inputs, BodyFn body,
                           std::span<const InputSlot> slots);

// The relative difference of one output of the two runs: 0.0 when they agree, infinity when they
// cannot be compared.
[[nodiscard]] PyResult relative_residual(const PyValue& a, const PyValue& b);

// A residual as the "check failed" line writes it: plain decimal digits that read back exactly,
// "inf" or "NaN".
std::string residual_text(double residual);

}  // namespace orvane::model
