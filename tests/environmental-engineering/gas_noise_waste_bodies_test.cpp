// The Gas transfer, Noise and Solid waste bodies reached through the model's native solver with
// inputs in SI, as the engine hands them over: the checks the engine's own reading makes
// unreachable from a request (a choice in other letter case, vectors of the wrong length, values
// that are not finite, a population of 0), and the verify wrapper's residual.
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

// Builds n copies of one level, so a whole day of equal hourly levels is one call. For example,
// hours(60.0, 23) gives 23 values of 60, one short of the 24 hourly levels that day_night_level
// asks for. That case is refused on length alone, before the metric is read. hours(60.0, 24) is
// the full day used with "LDN" and "lden".
std::vector<double> hours(double level, std::size_t n) { return std::vector<double>(n, level); }

// Each BodyCase pairs a label and a capability with SI inputs built by num, text, vec and whole,
// and with the message the body is expected to give. The engine's reading would normally refuse
// these inputs or adjust them first. Choices in another letter case ("ATM", "Point", "LDN") are
// refused because the body sees that exact text. Some cases show which check runs first: "ppm"
// with a NaN temperature gives the positivity message, not the form list. An infinite C fails the
// zero-or-positive test for C and Cg. A NaN cover or growth rate fails its range check. Both a
// population of 0 and 50000.0 given as num rather than whole get the same whole-number message.
INSTANTIATE_TEST_SUITE_P(
    GasNoiseWasteBeyondTheEnginesReading, CapabilityBody,
    testing::Values(
        BodyCase{"henry_form_in_other_case",
                 "henry_constant_conversion",
                 {{"H", num(0.0055)}, {"form", text("ATM")}, {"T", num(298.15)}},
                 "form: pa_m3_per_mol, atm_m3_per_mol, dimensionless, atm, mol_per_m3_pa, "
                 "m_per_atm"},
        BodyCase{"henry_positivity_before_form",
                 "henry_constant_conversion",
                 {{"H", num(0.0055)}, {"form", text("ppm")}, {"T", num(kNaN)}},
                 "H and T must be a positive number"},
        BodyCase{"van_t_hoff_coefficient_not_finite",
                 "henry_temperature_dependence",
                 {{"Hcp", num(1.3e-05)}, {"B", num(kInf)}, {"T", num(283.15)}, {"Tref", num(298.15)}},
                 "every input must be a finite number"},
        BodyCase{"equilibrium_molar_mass_not_finite",
                 "henry_law_equilibrium",
                 {{"p", num(101.325)}, {"H", num(557.2875)}, {"M", num(kNaN)}},
                 "the molar mass M must be a positive number"},
        BodyCase{
            "two_film_concentration_not_finite",
            "two_film_transfer",
            {{"kl", num(2e-05)}, {"kg", num(0.005)}, {"H", num(0.2)}, {"C", num(kInf)}, {"Cg", num(0.0)}},
            "C and Cg must be zero or positive"},
        BodyCase{"one_level_to_add", "decibel_addition", {{"L", vec({85.0})}}, "give at least two levels"},
        BodyCase{"level_not_finite",
                 "decibel_addition",
                 {{"L", vec({85.0, kNaN})}},
                 "every level must be a sound level in dB between -50 and 250"},
        BodyCase{"source_capitalised",
                 "noise_distance_attenuation",
                 {{"L1", num(90.0)}, {"r1", num(10.0)}, {"r2", num(80.0)}, {"source", text("Point")}},
                 "source: point or line"},
        BodyCase{"no_interval",
                 "equivalent_sound_level",
                 {{"L", vec({})}, {"t", vec({})}},
                 "give one duration per level"},
        BodyCase{"duration_not_finite",
                 "equivalent_sound_level",
                 {{"L", vec({70.0, 80.0})}, {"t", vec({1.0, kInf})}},
                 "durations must be zero or positive"},
        BodyCase{"twenty_three_hours",
                 "day_night_level",
                 {{"L", vec(hours(60.0, 23))}, {"metric", text("ldn")}},
                 "give 24 hourly levels, starting with the hour from midnight to 01:00"},
        BodyCase{"metric_in_capitals",
                 "day_night_level",
                 {{"L", vec(hours(60.0, 24))}, {"metric", text("LDN")}},
                 "metric: ldn or lden"},
        BodyCase{"no_exposure",
                 "occupational_noise_dose",
                 {{"L", vec({})}, {"hours", vec({})}},
                 "give one exposure time per level"},
        BodyCase{"exposure_not_finite",
                 "occupational_noise_dose",
                 {{"L", vec({90.0})}, {"hours", vec({kNaN})}},
                 "exposure times must be zero or positive"},
        BodyCase{
            "fraction_not_finite",
            "dulong_heating_value",
            {{"C", num(0.48)}, {"H", num(0.064)}, {"O", num(kNaN)}, {"S", num(0.004)}, {"N", num(0.008)}},
            "every input must be a finite number"},
        BodyCase{"no_component",
                 "waste_moisture_content",
                 {{"m", vec({})}, {"w", vec({})}},
                 "give one moisture fraction per component mass"},
        BodyCase{"mass_not_finite",
                 "waste_moisture_content",
                 {{"m", vec({kInf})}, {"w", vec({0.5})}},
                 "every mass must be zero or positive"},
        BodyCase{"population_zero",
                 "solid_waste_generation",
                 {{"pop", whole(0)}, {"rate", num(1.5)}, {"rho", num(400.0)}, {"Vt", num(15.0)}},
                 "the population must be a whole number of at least 1"},
        BodyCase{"population_not_whole",
                 "solid_waste_generation",
                 {{"pop", num(50000.0)}, {"rate", num(1.5)}, {"rho", num(400.0)}, {"Vt", num(15.0)}},
                 "the population must be a whole number of at least 1"},
        BodyCase{"cover_not_a_number",
                 "landfill_life",
                 {{"capacity", num(2e6)},
                  {"M", num(1.5844)},
                  {"rho", num(600.0)},
                  {"cover", num(kNaN)},
                  {"g", num(0.0)}},
                 "the cover ratio must lie between 0 and 1"},
        BodyCase{"growth_not_a_number",
                 "landfill_life",
                 {{"capacity", num(2e6)},
                  {"M", num(1.5844)},
                  {"rho", num(600.0)},
                  {"cover", num(0.25)},
                  {"g", num(kNaN)}},
                 "the growth rate must lie between 0 and 20 % a year"},
        BodyCase{"time_not_finite",
                 "landfill_gas_generation",
                 {{"M", num(3.16881)},
                  {"L0", num(0.1)},
                  {"k", num(1.5844e-09)},
                  {"tc", num(6.31152e+08)},
                  {"t", num(kInf)}},
                 "the time t must be zero or positive"}),
    case_label);

// Every body is deterministic: the verify wrapper's second run gives the first run's outputs.
TEST(GasNoiseWasteBodies, RunTwiceToTheSameOutputs) {
  // clang-format off
  expect_runs_repeat({
      {"enveng_henry_constant_conversion",
       {{"H", num(0.25)}, {"form", text("dimensionless")}, {"T", num(288.15)}}, 6},
      {"enveng_henry_law_equilibrium", {{"p", num(101.325)}, {"H", num(557.2875)}}, 1},
      {"enveng_henry_law_equilibrium",
       {{"p", num(21278.25)}, {"H", num(80046.75)}, {"M", num(0.0319988)}}, 3},
      {"enveng_air_stripping_tower",
       {{"Qw", num(0.1)}, {"Qa", num(2.0)}, {"H", num(0.5)}, {"Cin", num(0.001)},
        {"Cout", num(1e-05)}, {"HTU", num(0.8)}}, 4},
      {"enveng_day_night_level", {{"L", vec(hours(60.0, 24))}, {"metric", text("lden")}}, 1},
      {"enveng_occupational_noise_dose",
       {{"L", vec({90.0, 95.0, 85.0})}, {"hours", vec({4.0, 2.0, 2.0})}}, 2},
      {"enveng_solid_waste_generation",
       {{"pop", whole(50000)}, {"rate", num(1.5)}, {"rho", num(400.0)}, {"Vt", num(15.0)}}, 5},
      {"enveng_landfill_gas_generation",
       {{"M", num(3.16881)}, {"L0", num(0.1)}, {"k", num(1.5844e-09)}, {"tc", num(6.31152e+08)},
        {"t", num(7.8894e+08)}}, 4},
  });
  // clang-format on
}

}  // namespace
