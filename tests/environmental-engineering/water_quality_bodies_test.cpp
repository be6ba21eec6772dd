// The Water quality bodies reached through the model's native solver with inputs in SI, as the
// engine hands them over: the checks the engine's own reading makes unreachable from a request
// (a method or choice outside the pack's list, vectors too short, values that are not finite),
// inputs whose arithmetic fails past the checks (refused in the verify wrapper's words), the
// equal-rate band of the oxygen sag, and the verify wrapper's residual.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/body_fixtures.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using namespace orvane::test;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterQualityBeyondTheEnginesReading, CapabilityBody,
    testing::Values(
        BodyCase{"unknown_method_before_velocity", "reaeration_coefficient",
                 {{"method", text("manning")}, {"u", num(0.0)}, {"H", num(2.0)}}, Invalid,
                 "method: o_connor_dobbins, churchill or owens_gibbs"},
        BodyCase{"method_in_capitals", "reaeration_coefficient",
                 {{"method", text("Churchill")}, {"u", num(0.8)}, {"H", num(1.5)}}, Invalid,
                 "method: o_connor_dobbins, churchill or owens_gibbs"},
        BodyCase{"nitrification_neither", "theoretical_oxygen_demand",
                 {{"formula", text("C6H12O6")}, {"nitrification", text("maybe")}}, Invalid,
                 "nitrification: yes or no"},
        BodyCase{"formula_error_before_choice", "theoretical_oxygen_demand",
                 {{"formula", text("H2O")}, {"nitrification", text("maybe")}}, Invalid,
                 "the compound must contain carbon and hydrogen"},
        BodyCase{"two_times", "bod_rate_fit",
                 {{"t", vec({1.0, 2.0})}, {"y", vec({10.0, 20.0})}}, Invalid,
                 "give at least three times and as many BOD values"},
        BodyCase{"time_not_finite", "bod_rate_fit",
                 {{"t", vec({1.0, kNaN, 3.0})}, {"y", vec({10.0, 20.0, 30.0})}}, Invalid,
                 "every time must be positive (days)"},
        BodyCase{"bod_infinite", "bod_rate_fit",
                 {{"t", vec({1.0, 2.0, 3.0})},
                  {"y", vec({10.0, std::numeric_limits<double>::infinity(), 30.0})}},
                 Invalid, "every BOD value must be positive (mg/L)"},
        BodyCase{"one_stream", "mixing_several_streams",
                 {{"Q", vec({1.0})}, {"C", vec({5.0})}}, Invalid,
                 "give at least two flows and as many concentrations"},
        BodyCase{"flow_not_a_number", "mixing_several_streams",
                 {{"Q", vec({1.0, kNaN})}, {"C", vec({5.0, 6.0})}}, Invalid,
                 "every flow must be positive"},
        BodyCase{"sample_fraction_not_finite", "bod_dilution_test",
                 {{"D1", num(0.0085)}, {"D2", num(0.004)}, {"P", num(kNaN)}}, Invalid,
                 "every input must be a finite number"},
        BodyCase{"seed_fraction_not_finite", "bod_dilution_test",
                 {{"D1", num(0.0085)}, {"D2", num(0.004)}, {"P", num(0.05)}, {"B1", num(0.009)},
                  {"B2", num(0.008)}, {"f", num(kNaN)}},
                 Invalid, "every input must be a finite number"},
        BodyCase{"saturation_temperature_not_a_number", "do_saturation",
                 {{"T", num(kNaN)}, {"S", num(0.0)}}, Invalid,
                 "the formula holds between 0 and 40 degC"},
        // H ** 1.85 underflows to 0.0 for a depth this small.
        BodyCase{"reaeration_depth_underflows", "reaeration_coefficient",
                 {{"method", text("owens_gibbs")}, {"u", num(0.3)}, {"H", num(1e-300)}},
                 kDividesByZero}),
    case_label);
// clang-format on

// The number of an output of a solved outcome, or NaN.
double output(const NativeOutcome& out, const std::string& symbol) {
  for (const auto& item : out.items) {
    if (item.symbol == symbol) return item.value.to_double().value_or(kNaN);
  }
  return kNaN;
}

struct SagCase {
  const char* label;
  double ka;
  double D;    // deficit body
  double t_c;  // critical-point body
};

void PrintTo(const SagCase& c, std::ostream* os) { *os << c.label; }

class EqualRateBand : public testing::TestWithParam<SagCase> {};

// kd = 0.3 per day; ka within 1e-9 of ka of it takes the equal-rate formulas, farther off the
// general ones, whose results differ from them in the tenth digit: the true change of the sag
// with the rates, which the general forms keep without cancelling it.
TEST_P(EqualRateBand, ChoosesTheFormula) {
  const SagCase& c = GetParam();
  const double kd = 0.3 / 86400.0;
  // clang-format off
  NativeOutcome deficit = orvane::model::solve_native(
      "enveng_streeter_phelps_deficit",
      {{"kd", num(kd)}, {"ka", num(c.ka)}, {"L0", num(0.008)}, {"D0", num(0.0015)},
       {"t", num(129600.0)}, {"DOsat", num(0.0084)}});
  // clang-format on
  ASSERT_EQ(deficit.kind, Solved) << deficit.message;
  EXPECT_EQ(output(deficit, "D"), c.D);
  // clang-format off
  NativeOutcome critical = orvane::model::solve_native(
      "enveng_streeter_phelps_critical_point",
      {{"kd", num(kd)}, {"ka", num(c.ka)}, {"L0", num(0.008)}, {"D0", num(0.0015)},
       {"DOsat", num(0.0084)}});
  // clang-format on
  ASSERT_EQ(critical.kind, Solved) << critical.message;
  EXPECT_EQ(output(critical, "t_c"), c.t_c);
}

INSTANTIATE_TEST_SUITE_P(
    OxygenSag, EqualRateBand,
    testing::Values(SagCase{"equal", 0.3 / 86400.0, 0.00325190357327, 234000.0},
                    SagCase{"within_the_band", 3.4722222239583333e-06, 0.00325190357327, 234000.0},
                    SagCase{"outside_the_band", 3.472222229166666e-06, 0.00325190357138, 233999.999702}),
    case_label);

TEST(WaterQualityBodies, RunTwiceToTheSameOutputs) {
  // clang-format off
  expect_runs_repeat({
      {"enveng_bod_rate_fit",
       {{"t", vec({1.0, 2.0, 3.0, 5.0, 7.0, 10.0})},
        {"y", vec({41.0, 74.0, 98.0, 132.0, 152.0, 168.0})}}},
      {"enveng_oxygen_sag_distance",
       {{"kd", num(2.66204e-06)}, {"ka", num(5.32407e-06)}, {"L0", num(0.01)}, {"D0", num(0.001)},
        {"x", num(30000.0)}, {"v", num(0.3)}, {"DOsat", num(0.0091)}}},
      {"enveng_theoretical_oxygen_demand",
       {{"formula", text("C6H12O6")}, {"nitrification", text("no")}}},
  });
  // clang-format on
}

TEST(WaterQualityBodies, TravelTimeComesLast) {
  // clang-format off
  NativeOutcome out = orvane::model::solve_native(
      "enveng_oxygen_sag_distance",
      {{"kd", num(2.66204e-06)}, {"ka", num(5.32407e-06)}, {"L0", num(0.01)}, {"D0", num(0.001)},
       {"x", num(30000.0)}, {"v", num(0.3)}, {"DOsat", num(0.0091)}});
  // clang-format on
  ASSERT_EQ(out.kind, Solved);
  std::vector<std::string> symbols;
  for (const auto& item : out.items) symbols.push_back(item.symbol);
  EXPECT_EQ(symbols, (std::vector<std::string>{"D", "DO", "D_mgL", "DO_mgL", "t"}));
}

}  // namespace
