// Bodies reached through the model's native solver with inputs in SI, as the engine hands them
// over: the cases the engine's own reading keeps from a request (values that are not finite, a
// choice in other letter case, vectors of the wrong length, a float where a count belongs) and the
// inputs whose arithmetic fails past the checks, which the verify wrapper refuses in its own words.
// One suite, CapabilityBody, serves every topic: a topic's test file instantiates it with its cases
// under a prefix that names the topic.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::test {

using orvane::InputMap;
using orvane::InputValue;
using orvane::NativeOutcome;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline InputValue num(double x) { return InputValue::of_number(x); }
inline InputValue whole(int64_t n) { return InputValue::of_integer(n); }
inline InputValue text(const char* t) { return InputValue::of_text(t); }
inline InputValue vec(std::vector<double> v) { return InputValue::of_vector(std::move(v)); }

inline constexpr NativeOutcome::Kind Invalid = NativeOutcome::Kind::Invalid;
inline constexpr NativeOutcome::Kind NotComputed = NativeOutcome::Kind::NotComputed;
inline constexpr NativeOutcome::Kind Solved = NativeOutcome::Kind::Solved;

struct BodyCase {
  const char* label;
  const char* key;  // without the "enveng_" of every key
  InputMap inputs;
  NativeOutcome::Kind kind;
  const char* message;  // for Invalid: the message of the refusal

  BodyCase(const char* label, const char* key, InputMap inputs, NativeOutcome::Kind kind, const char* message)
      : label(label), key(key), inputs(std::move(inputs)), kind(kind), message(message) {}
  // A refusal: in the body's own words, or the wrapper's for arithmetic that refused the inputs.
  BodyCase(const char* label, const char* key, InputMap inputs, const char* message)
      : BodyCase(label, key, std::move(inputs), Invalid, message) {}
};
inline void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.label; }

// The body answers with the case's kind and, when it refuses, with the case's message.
inline void expect_body(const BodyCase& c) {
  NativeOutcome out = model::solve_native(std::string("enveng_") + c.key, c.inputs);
  EXPECT_EQ(out.kind, c.kind) << out.message;
  if (c.kind == Invalid) {
    EXPECT_EQ(out.message, c.message);
  }
}

// The shared suite; its test is defined once, in fixtures_test.cpp.
class CapabilityBody : public testing::TestWithParam<BodyCase> {};

// A solve that must give the same outputs on the verify wrapper's second run (a residual of 0),
// and, where `outputs` is not 0, that many outputs.
struct RepeatedRun {
  const char* key;  // the whole key
  InputMap inputs;
  std::size_t outputs = 0;
};

inline void expect_runs_repeat(const std::vector<RepeatedRun>& runs) {
  for (const RepeatedRun& run : runs) {
    NativeOutcome out = model::solve_native(run.key, run.inputs);
    ASSERT_EQ(out.kind, Solved) << run.key << ": " << out.message;
    EXPECT_EQ(out.residual, 0.0) << run.key;
    if (run.outputs != 0) {
      EXPECT_EQ(out.items.size(), run.outputs) << run.key;
    }
  }
}

}  // namespace orvane::test
