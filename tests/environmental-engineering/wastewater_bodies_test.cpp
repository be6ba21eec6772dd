// The Wastewater bodies reached through the model's native solver with inputs in SI, as the engine
// hands them over: values the engine's reading never lets through (not finite, vectors of unequal
// or short length), the optional inputs left out, the order of the outputs, and the verify
// wrapper's residual.
#include <gtest/gtest.h>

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
    WastewaterBeyondTheEnginesReading, CapabilityBody,
    testing::Values(
        // A value that is not finite fails the same check as a zero or a negative one.
        BodyCase{"design_yield_not_a_number", "activated_sludge_cstr_design",
                 {{"Y", num(kNaN)}, {"k", num(5.787037037037037e-05)}, {"Ks", num(0.06)},
                  {"kd", num(6.944444444444444e-07)}, {"SRT", num(864000.0)},
                  {"HRT", num(21600.0)}, {"S0", num(0.25)}},
                 "Y, k, Ks, SRT, HRT and S0 must be a positive number"},
        BodyCase{"design_decay_infinite", "activated_sludge_cstr_design",
                 {{"Y", num(0.5)}, {"k", num(5.787037037037037e-05)}, {"Ks", num(0.06)},
                  {"kd", num(kInf)}, {"SRT", num(864000.0)}, {"HRT", num(21600.0)},
                  {"S0", num(0.25)}},
                 "kd must be zero or positive"},
        BodyCase{"srt_effluent_not_a_number", "solids_retention_time",
                 {{"V", num(3000.0)}, {"X", num(2.5)}, {"Qw", num(0.0011574074074074073)},
                  {"Xw", num(10.0)}, {"Qe", num(kNaN)}, {"Xe", num(0.015)}},
                 "Qe and Xe must be zero or positive"},
        BodyCase{"oxygen_ratio_infinite", "aeration_oxygen_requirement",
                 {{"Q", num(0.11574074074074074)}, {"S0", num(0.25)}, {"S", num(0.005)},
                  {"f", num(kInf)}, {"Px", num(0.009259259259259259)}},
                 "every input must be a finite number"},
        BodyCase{"field_pressure_not_a_number", "field_oxygen_transfer",
                 {{"SOTR", num(0.027777777777777776)}, {"alpha", num(0.6)}, {"beta", num(0.95)},
                  {"theta", num(1.024)}, {"CsT", num(0.00826)}, {"Cs20", num(0.00909)},
                  {"CL", num(0.002)}, {"T", num(298.15)}, {"Fp", num(kNaN)}},
                 "the pressure correction Fp must be a positive number"},
        BodyCase{"volume_fraction_not_a_number", "sludge_volume",
                 {{"Ms", num(0.011574074074074073)}, {"Ps", num(kNaN)}, {"Ssl", num(1.02)}},
                 "every input must be a finite number"},
        BodyCase{"svi_settled_volume_infinite", "sludge_volume_index",
                 {{"V30", num(kInf)}, {"MLSS", num(2.5)}},
                 "V30 and MLSS must be a positive number"},
        BodyCase{"regression_reading_not_a_number", "kla_regression",
                 {{"t", vec({2.0, 4.0, 6.0})}, {"C", vec({2.5, kNaN, 5.4})}, {"Cs", num(0.0091)}},
                 "every DO reading must be below the saturation concentration"},
        // The engine's length limits keep these from a request; the body stands on its own.
        BodyCase{"regression_two_points", "kla_regression",
                 {{"t", vec({2.0, 4.0})}, {"C", vec({2.5, 4.1})}, {"Cs", num(0.0091)}},
                 "give at least three times and as many DO readings"},
        BodyCase{"regression_lengths_before_saturation", "kla_regression",
                 {{"t", vec({2.0, 4.0, 6.0})}, {"C", vec({2.5, 4.1})}, {"Cs", num(kNaN)}},
                 "give at least three times and as many DO readings"},
        BodyCase{"methane_temperature_infinite", "anaerobic_methane_yield",
                 {{"COD", num(0.05787037037037037)}, {"Px", num(0.0)}, {"T", num(kInf)},
                  {"P", num(101325.0)}},
                 "COD, T and P must be a positive number"}),
    case_label);
// clang-format on

std::vector<std::string> symbols_of(const NativeOutcome& out) {
  std::vector<std::string> symbols;
  for (const auto& item : out.items) symbols.push_back(item.symbol);
  return symbols;
}

// The net rates follow the gross ones only when the decay coefficient is given.
TEST(WastewaterBodies, MonodNetRatesOnlyWithDecay) {
  InputMap inputs = {{"mu_max", num(3.472222222222222e-05)}, {"Ks", num(0.06)}, {"S", num(0.01)}};
  NativeOutcome gross = orvane::model::solve_native("enveng_monod_growth_rate", inputs);
  ASSERT_EQ(gross.kind, Solved) << gross.message;
  EXPECT_EQ(symbols_of(gross), (std::vector<std::string>{"mu", "mu_per_day"}));
  inputs.emplace("kd", num(0.0));
  NativeOutcome net = orvane::model::solve_native("enveng_monod_growth_rate", inputs);
  ASSERT_EQ(net.kind, Solved) << net.message;
  EXPECT_EQ(symbols_of(net), (std::vector<std::string>{"mu", "mu_per_day", "mu_net", "mu_net_per_day"}));
}

// Without Fp the field transfer computes exactly as with Fp = 1.
TEST(WastewaterBodies, FieldTransferWithoutPressureCorrectionIsFpOne) {
  // clang-format off
  InputMap inputs = {{"SOTR", num(0.027777777777777776)}, {"alpha", num(0.6)},
                     {"beta", num(0.95)}, {"theta", num(1.024)}, {"CsT", num(0.00826)},
                     {"Cs20", num(0.00909)}, {"CL", num(0.002)}, {"T", num(285.15)}};
  // clang-format on
  NativeOutcome without = orvane::model::solve_native("enveng_field_oxygen_transfer", inputs);
  inputs.emplace("Fp", num(1.0));
  NativeOutcome with = orvane::model::solve_native("enveng_field_oxygen_transfer", inputs);
  ASSERT_EQ(without.kind, Solved) << without.message;
  ASSERT_EQ(with.kind, Solved) << with.message;
  ASSERT_EQ(without.items.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(without.items[i].symbol, with.items[i].symbol);
    EXPECT_TRUE(without.items[i].value == with.items[i].value) << without.items[i].symbol;
  }
}

// The pairs are fitted in the order given: the same points in another order give the same line.
TEST(WastewaterBodies, RegressionTakesThePairsAsGiven) {
  // clang-format off
  NativeOutcome in_order = orvane::model::solve_native(
      "enveng_kla_regression", {{"t", vec({1.0, 3.0, 5.0, 9.0})},
                                {"C", vec({1.2, 3.0, 4.3, 6.1})}, {"Cs", num(0.0088)}});
  // clang-format on
  // clang-format off
  NativeOutcome shuffled = orvane::model::solve_native(
      "enveng_kla_regression", {{"t", vec({9.0, 1.0, 5.0, 3.0})},
                                {"C", vec({6.1, 1.2, 4.3, 3.0})}, {"Cs", num(0.0088)}});
  // clang-format on
  ASSERT_EQ(in_order.kind, Solved) << in_order.message;
  ASSERT_EQ(shuffled.kind, Solved) << shuffled.message;
  ASSERT_EQ(in_order.items.size(), 4u);
  ASSERT_EQ(shuffled.items.size(), 4u);
  // Sums taken in another order may differ in the last bits; 12 digits hide that here.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(in_order.items[i].value.to_double(), shuffled.items[i].value.to_double())
        << in_order.items[i].symbol;
  }
}

TEST(WastewaterBodies, RunTwiceToTheSameOutputs) {
  // clang-format off
  expect_runs_repeat({
      {"enveng_activated_sludge_cstr_design",
       {{"Y", num(0.5)}, {"k", num(5.787037037037037e-05)}, {"Ks", num(0.06)},
        {"kd", num(6.944444444444444e-07)}, {"SRT", num(864000.0)}, {"HRT", num(21600.0)},
        {"S0", num(0.25)}}},
      {"enveng_kla_regression",
       {{"t", vec({2.0, 4.0, 6.0, 8.0, 10.0, 12.0})}, {"C", vec({2.5, 4.1, 5.4, 6.3, 7.0, 7.6})},
        {"Cs", num(0.0091)}}},
      {"enveng_monod_growth_rate",
       {{"mu_max", num(5.787037037037037e-05)}, {"Ks", num(0.04)}, {"S", num(0.1)},
        {"kd", num(1.1574074074074074e-06)}}},
      {"enveng_field_oxygen_transfer",
       {{"SOTR", num(0.06944444444444445)}, {"alpha", num(0.5)}, {"beta", num(0.98)},
        {"theta", num(1.024)}, {"CsT", num(0.01008)}, {"Cs20", num(0.00909)}, {"CL", num(0.0015)},
        {"T", num(285.15)}, {"Fp", num(0.9)}}},
  });
  // clang-format on
}

}  // namespace
