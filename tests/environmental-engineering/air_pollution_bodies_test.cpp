// The Air pollution bodies reached through the model's native solver with inputs in SI, as the
// engine hands them over: the choices and values the engine's own reading keeps from a request (a
// class in capitals, a terrain or condition outside the list, a tray count written as a float,
// values that are not finite), the order in which the stack-plume chain checks, inputs whose
// arithmetic fails past the checks (refused in the verify wrapper's words), and the work one
// maximum search counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/body_fixtures.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using namespace orvane::test;

// The worked examples in SI, with one input replaced.
InputMap with(InputMap inputs, const char* symbol, InputValue value) {
  inputs.insert_or_assign(symbol, std::move(value));
  return inputs;
}
InputMap with(InputMap inputs, const char* s1, InputValue v1, const char* s2, InputValue v2) {
  return with(with(std::move(inputs), s1, std::move(v1)), s2, std::move(v2));
}

const InputMap kStack = {{"Q", num(0.1)},    {"u", num(6.0)},           {"vs", num(10.0)}, {"d", num(1.5)},
                         {"Ts", num(400.0)}, {"Ta", num(290.0)},        {"hs", num(50.0)}, {"x", num(3000.0)},
                         {"cls", text("c")}, {"terrain", text("rural")}};
const InputMap kStability = {{"Q", num(0.2)},    {"u", num(5.0)},           {"H", num(80.0)},
                             {"x", num(2000.0)}, {"y", num(0.0)},           {"z", num(0.0)},
                             {"cls", text("c")}, {"terrain", text("rural")}};
// clang-format off
const InputMap kLid = {{"Q", num(0.1)},         {"u", num(4.0)},  {"sigma_y", num(900.0)},
                       {"sigma_z", num(600.0)}, {"H", num(80.0)}, {"Lm", num(500.0)},
                       {"y", num(0.0)},         {"z", num(0.0)}};
// clang-format on
const InputMap kChamber = {{"dp", num(5e-05)},   {"rho_p", num(2000.0)}, {"rho_g", num(1.2)},
                           {"mu", num(1.8e-05)}, {"L", num(5.0)},        {"W", num(2.0)},
                           {"Q", num(10.0)},     {"N", whole(1)}};
// clang-format off
const InputMap kMaximum = {{"Q", num(0.1)},
                           {"u", num(5.0)},
                           {"H", num(50.0)},
                           {"cls", text("c")},
                           {"terrain", text("rural")}};
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    AirPollutionBeyondTheEnginesReading, CapabilityBody,
    testing::Values(
        BodyCase{"class_in_capitals", "plume_concentration_stability",
                 with(kStability, "cls", text("C")), Invalid,
                 "the stability class must be one of A to F"},
        BodyCase{"distance_before_class", "plume_concentration_stability",
                 with(kStability, "cls", text("g"), "x", num(50.0)), Invalid,
                 "the Briggs coefficients hold for x between 100 m and 10 km"},
        BodyCase{"class_before_terrain",
                 "briggs_dispersion_coefficients",
                 {{"x", num(1000.0)}, {"cls", text("g")}, {"terrain", text("hills")}},
                 Invalid,
                 "the stability class must be one of A to F"},
        BodyCase{"unknown_terrain",
                 "briggs_dispersion_coefficients",
                 {{"x", num(1000.0)}, {"cls", text("d")}, {"terrain", text("hills")}},
                 Invalid,
                 "terrain must be rural or urban"},
        BodyCase{"maximum_emission_before_class", "max_ground_concentration_briggs",
                 with(kMaximum, "Q", num(0.0), "cls", text("g")), Invalid,
                 "Q, u and H must be a positive number"},
        BodyCase{"maximum_unknown_terrain", "max_ground_concentration_briggs",
                 with(kMaximum, "terrain", text("hills")), Invalid,
                 "terrain must be rural or urban"},
        // The stack-plume chain: its class first, then the plume rise, the distance, the terrain.
        BodyCase{"stack_stable_class_first", "stack_plume_ground_concentration",
                 with(kStack, "cls", text("e"), "vs", num(0.0)), Invalid,
                 "the neutral/unstable plume-rise formula needs a class A to D"},
        BodyCase{"stack_class_in_capitals", "stack_plume_ground_concentration",
                 with(kStack, "cls", text("A")), Invalid,
                 "the neutral/unstable plume-rise formula needs a class A to D"},
        BodyCase{"stack_rise_before_distance", "stack_plume_ground_concentration",
                 with(kStack, "Ts", num(290.0), "x", num(50.0)), Invalid,
                 "the stack gas must be warmer than the air (Ts > Ta) for a buoyant plume"},
        BodyCase{"stack_distance_before_terrain", "stack_plume_ground_concentration",
                 with(kStack, "terrain", text("hills"), "x", num(50.0)), Invalid,
                 "the Briggs coefficients hold for x between 100 m and 10 km"},
        BodyCase{"stack_terrain_last", "stack_plume_ground_concentration",
                 with(kStack, "terrain", text("hills")), Invalid, "terrain must be rural or urban"},
        BodyCase{"condition_in_capitals",
                 "stability_class",
                 {{"u", num(2.5)}, {"condition", text("Strong")}},
                 Invalid,
                 "condition: strong, moderate or slight insolation, overcast, night_cloudy or "
                 "night_clear"},
        BodyCase{"no_wind_before_condition",
                 "stability_class",
                 {{"u", num(0.0)}, {"condition", text("sunny")}},
                 Invalid,
                 "the surface wind speed u must be a positive number"},
        BodyCase{"trays_as_a_float", "settling_chamber_efficiency", with(kChamber, "N", num(2.0)),
                 Invalid, "the number of trays N must be a whole number of at least 1"},
        BodyCase{"no_trays", "settling_chamber_efficiency", with(kChamber, "N", whole(0)), Invalid,
                 "the number of trays N must be a whole number of at least 1"},
        BodyCase{"density_before_trays", "settling_chamber_efficiency",
                 with(kChamber, "N", whole(0), "rho_g", num(2000.0)), Invalid,
                 "the particles must be denser than the gas"},
        BodyCase{"many_trays", "settling_chamber_efficiency", with(kChamber, "N", whole(1000)),
                 Solved, ""},
        BodyCase{"crosswind_not_finite", "plume_mixing_lid", with(kLid, "y", num(kNaN)), Invalid,
                 "every input must be a finite number"},
        BodyCase{"exponent_not_a_number",
                 "wind_power_law",
                 {{"u1", num(4.0)}, {"z1", num(10.0)}, {"z2", num(100.0)}, {"p", num(kNaN)}},
                 Invalid,
                 "the exponent p must lie between 0 and 1"},
        BodyCase{"exponent_infinite",
                 "wind_power_law",
                 {{"u1", num(4.0)}, {"z1", num(10.0)}, {"z2", num(100.0)}, {"p", num(kInf)}},
                 Invalid,
                 "the exponent p must lie between 0 and 1"},
        BodyCase{"efficiency_not_finite",
                 "esp_area",
                 {{"w", num(0.1)}, {"Q", num(200.0)}, {"eta", num(kNaN)}},
                 Invalid,
                 "every input must be a finite number"},
        BodyCase{"sulfur_not_finite",
                 "so2_emission",
                 {{"m_fuel", num(10.0)}, {"S", num(kInf)}, {"eta", num(0.5)}},
                 Invalid,
                 "every input must be a finite number"}),
    case_label);
// clang-format on

// Inputs that pass the checks and still take the arithmetic where it refuses to go are refused as
// the question's (a division by zero here), never answered with a wrong number.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    AirPollutionRuntimeFailures, CapabilityBody,
    testing::Values(
        // (2 sigma_z) sigma_z underflows to 0 and the image series divides by it.
        BodyCase{"lid_spread_underflows", "plume_mixing_lid", with(kLid, "sigma_z", num(1e-170)),
                 kDividesByZero},
        // u s underflows to 0 below the smallest positive double.
        BodyCase{"stable_rise_without_stability",
                 "briggs_stable_plume_rise",
                 {{"vs", num(15.0)},
                  {"d", num(3.0)},
                  {"Ts", num(420.0)},
                  {"Ta", num(288.0)},
                  {"u", num(1e-200)},
                  {"dtheta", num(1e-200)},
                  {"hs", num(100.0)}},
                 kDividesByZero},
        BodyCase{"ratio_denominator_underflows",
                 "max_ground_concentration_ratio",
                 {{"Q", num(1.0)}, {"u", num(1e-100)}, {"H", num(1e-100)}, {"k", num(1e-200)}},
                 kDividesByZero}),
    case_label);
// clang-format on

// The image series runs from -N to N with N = int(4 sigma_z/Lm) + 6: 4N + 2 exponentials, each
// five counted operations, however small the far terms are. sigma_z = Lm/2 gives N = 8, not 7.
TEST(AirPollutionBodies, MixingLidAddsEveryImageTerm) {
  auto steps_of = [](double sigma_z) {
    uint64_t before = orvane::thread_work_limit().work_steps;
    NativeOutcome out =
        orvane::model::solve_native("enveng_plume_mixing_lid", with(kLid, "sigma_z", num(sigma_z)));
    EXPECT_EQ(out.kind, Solved) << out.message;
    return orvane::thread_work_limit().work_steps - before;
  };
  uint64_t at_eight = steps_of(250.0);         // 4 * 0.5 = 2 exactly: N = 8
  uint64_t just_below = steps_of(249.9);       // N = 7
  uint64_t at_ten_heights = steps_of(5000.0);  // N = 46
  EXPECT_GT(at_eight, just_below);
  // Both runs of the verify wrapper add the terms; the rest of the body does not depend on N.
  uint64_t per_image_pair = (at_eight - just_below) / 2;
  EXPECT_EQ(at_ten_heights - at_eight, 2 * (46 - 8) * per_image_pair);
}

// The maximum search counts from about two thousand to about twelve thousand steps per run: the
// scan stops at its first sign change, and the bisection adds fewer than fifty halvings.
TEST(AirPollutionBodies, MaximumSearchWorkStaysInItsRange) {
  const InputMap cases[] = {
      kMaximum,
      with(kMaximum, "cls", text("d"), "terrain", text("urban")),
      with(kMaximum, "H", num(20.0), "cls", text("b")),
      with(kMaximum, "H", num(300.0)),
  };
  for (const InputMap& inputs : cases) {
    uint64_t before = orvane::thread_work_limit().work_steps;
    NativeOutcome out = orvane::model::solve_native("enveng_max_ground_concentration_briggs", inputs);
    uint64_t steps = orvane::thread_work_limit().work_steps - before;
    ASSERT_EQ(out.kind, Solved) << out.message;
    EXPECT_EQ(out.residual, 0.0);
    EXPECT_GE(steps, 2 * 2000u);
    EXPECT_LE(steps, 2 * 12000u);
  }
}

// The stack-plume chain reads only the rounded flux of the plume-rise body, so its effective
// height can differ from the plume-rise capability's in the twelfth digit.
TEST(AirPollutionBodies, StackPlumeWorksTheRiseOutFromTheRoundedFlux) {
  NativeOutcome rise = orvane::model::solve_native("enveng_briggs_plume_rise", {{"vs", num(10.0)},
                                                                                {"d", num(1.5)},
                                                                                {"Ts", num(400.0)},
                                                                                {"Ta", num(290.0)},
                                                                                {"u", num(6.0)},
                                                                                {"hs", num(50.0)}});
  NativeOutcome stack = orvane::model::solve_native("enveng_stack_plume_ground_concentration", kStack);
  ASSERT_EQ(rise.kind, Solved);
  ASSERT_EQ(stack.kind, Solved);
  ASSERT_EQ(rise.items[3].symbol, "H");
  ASSERT_EQ(stack.items[0].symbol, "H");
  EXPECT_EQ(orvane::json::write(rise.items[3].value), "77.4471996331");
  EXPECT_EQ(orvane::json::write(stack.items[0].value), "77.447199633");
}

}  // namespace
