// The Water treatment bodies reached through the model's native solver with inputs in SI, as the
// engine hands them over: the checks the engine's own reading makes unreachable from a request (a
// Float or too small a number of filters, short vectors, values that are not finite, both or
// neither of the optional pKa and T), and the optional detention time of the velocity gradient.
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

const InputMap kBankOfFilters = {{"Q", num(0.46296296296296297)}, {"A", num(50.0)}};
InputMap filters(InputValue n) {
  InputMap m = kBankOfFilters;
  m.emplace("N", std::move(n));
  return m;
}

InputMap headloss(double eps, double psi) {
  // clang-format off
  return {{"d", num(0.0005)}, {"eps", num(eps)}, {"psi", num(psi)}, {"L", num(0.7)},
          {"v", num(0.0022222222222222222)}, {"rho", num(998.2)}, {"mu", num(0.001002)}};
  // clang-format on
}

INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentBeyondTheEnginesReading, CapabilityBody,
    testing::Values(
        // A whole number of filters only: 6.0 is a Float and is refused before its size.
        BodyCase{"filters_as_float", "filtration_rate", filters(num(6.0)), Invalid,
                 "give at least two filters (one may be out of service)"},
        BodyCase{"one_filter", "filtration_rate", filters(whole(1)), Invalid,
                 "give at least two filters (one may be out of service)"},
        // The body itself sets no upper bound; the pack's maximum of 200 is the engine's.
        BodyCase{"filters_beyond_the_declared_most", "filtration_rate", filters(whole(201)), Solved, ""},
        BodyCase{"no_flow_before_filters",
                 "filtration_rate",
                 {{"Q", num(0.0)}, {"A", num(50.0)}, {"N", num(1.5)}},
                 Invalid,
                 "Q and A must be a positive number"},
        BodyCase{"two_points",
                 "freundlich_fit",
                 {{"Ce", vec({1.0, 2.0})}, {"qe", vec({3.0, 4.0})}},
                 Invalid,
                 "give at least three points (Ce and qe of equal length)"},
        BodyCase{"concentration_not_a_number",
                 "freundlich_fit",
                 {{"Ce", vec({1.0, kNaN, 3.0})}, {"qe", vec({3.0, 4.0, 5.0})}},
                 Invalid,
                 "every concentration and loading must be positive"},
        BodyCase{"loading_infinite",
                 "langmuir_fit",
                 {{"Ce", vec({1.0, 2.0, 3.0})}, {"qe", vec({3.0, kInf, 5.0})}},
                 Invalid,
                 "every concentration and loading must be positive"},
        BodyCase{"ph_not_a_number",
                 "hypochlorous_acid_fraction",
                 {{"pH", num(kNaN)}, {"pKa", num(7.54)}},
                 Invalid,
                 "every input must be a finite number"},
        BodyCase{"neither_pka_nor_temperature",
                 "hypochlorous_acid_fraction",
                 {{"pH", num(7.0)}},
                 Invalid,
                 "give either pKa or the temperature T (to compute pKa), not both"},
        BodyCase{"temperature_not_a_number",
                 "hypochlorous_acid_fraction",
                 {{"pH", num(7.0)}, {"T", num(kNaN)}},
                 Invalid,
                 "the pKa correlation holds between 0 and 35 degC"},
        // check_fraction tests finiteness before its bounds, with its own message.
        BodyCase{"porosity_not_a_number", "filter_clean_bed_headloss", headloss(kNaN, 0.85), Invalid,
                 "every input must be a finite number"},
        BodyCase{"sphericity_infinite", "filter_clean_bed_headloss", headloss(0.4, kInf), Invalid,
                 "every input must be a finite number"},
        BodyCase{"baffling_not_a_number",
                 "disinfection_ct",
                 {{"C", num(0.001)}, {"V", num(1000.0)}, {"Q", num(0.23)}, {"BF", num(kNaN)}},
                 Invalid,
                 "every input must be a finite number"},
        BodyCase{"calcium_infinite",
                 "water_hardness",
                 {{"Ca", num(kInf)}, {"Mg", num(0.0)}},
                 Invalid,
                 "Ca and Mg must be zero or positive"},
        BodyCase{"diameter_not_a_number",
                 "terminal_settling_velocity",
                 {{"d", num(kNaN)}, {"rho_p", num(2650.0)}, {"rho_f", num(998.2)}, {"mu", num(0.001)}},
                 Invalid,
                 "d, rho_p, rho_f and mu must be a positive number"},
        BodyCase{"time_not_a_number",
                 "velocity_gradient",
                 {{"P", num(2000.0)}, {"mu", num(0.001002)}, {"V", num(50.0)}, {"t", num(kNaN)}},
                 Invalid,
                 "the time t must be a positive number"}),
    case_label);

// The Camp number is an output only when the detention time is given: absent, not zero or null.
TEST(WaterTreatmentBodyOutputs, CampNumberOnlyWithADetentionTime) {
  InputMap without = {{"P", num(2000.0)}, {"mu", num(0.001002)}, {"V", num(50.0)}};
  NativeOutcome a = orvane::model::solve_native("enveng_velocity_gradient", without);
  ASSERT_EQ(a.kind, Solved);
  ASSERT_EQ(a.items.size(), 1u);
  EXPECT_EQ(a.items[0].symbol, "G");
  EXPECT_LE(a.residual, 1e-9);

  InputMap with = without;
  with.emplace("t", num(1800.0));
  NativeOutcome b = orvane::model::solve_native("enveng_velocity_gradient", with);
  ASSERT_EQ(b.kind, Solved);
  ASSERT_EQ(b.items.size(), 2u);
  EXPECT_EQ(b.items[1].symbol, "Gt");
  EXPECT_EQ(b.residual, 0.0);
}

}  // namespace
