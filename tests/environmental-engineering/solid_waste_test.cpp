// The Solid waste capabilities answered through the engine's JSON road, as a user sends them:
// in SI and in everyday units (t/yr, m^3/t, 1/yr), every output to its 12 significant digits (the
// truck count an Int), every domain message in the order the checks run, and the engine's own
// refusals.
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using namespace orvane::test;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SolidWasteComposition, CapabilitySolved,
    testing::Values(
        SolvedCase{"dulong_mixed_waste", "dulong_heating_value",
                   R"({"C": 0.48, "H": 0.064, "O": 0.376, "S": 0.004, "N": 0.008})",
                   {{"HHV", "18643900.0"}, {"HHV_kJ_per_kg", "18643.9"}, {"HHV_MJ_per_kg", "18.6439"}}},
        SolvedCase{"dulong_richer_waste", "dulong_heating_value",
                   R"({"C": 0.6, "H": 0.072, "O": 0.228, "S": 0.002, "N": 0.012})",
                   {{"HHV", "26438850.0"}, {"HHV_kJ_per_kg", "26438.85"},
                    {"HHV_MJ_per_kg", "26.43885"}}},
        // Both bounds of a fraction are accepted.
        SolvedCase{"dulong_pure_carbon", "dulong_heating_value",
                   R"({"C": 1, "H": 0, "O": 0, "S": 0, "N": 0})",
                   {{"HHV", "33700000.0"}, {"HHV_kJ_per_kg", "33700.0"}, {"HHV_MJ_per_kg", "33.7"}}},
        // A sum of 1.000000000001 is rounding, not a second kilogram.
        SolvedCase{"dulong_sum_at_the_limit", "dulong_heating_value",
                   R"({"C": 0.5, "H": 0.500000000001, "O": 0, "S": 0, "N": 0})",
                   {{"HHV", "87800000.0001"}, {"HHV_kJ_per_kg", "87800.0000001"},
                    {"HHV_MJ_per_kg", "87.8000000001"}}},
        SolvedCase{"moisture_four_components", "waste_moisture_content",
                   R"({"m": [40.0, 25.0, 15.0, 20.0], "w": [0.7, 0.06, 0.02, 0.2]})",
                   {{"moisture_wet", "0.338"}, {"dry_mass", "66.2"},
                    {"moisture_dry", "0.510574018127"}}},
        SolvedCase{"moisture_as_text", "waste_moisture_content",
                   R"({"m": "[10, 30]", "w": "[0.6, 0.1]"})",
                   {{"moisture_wet", "0.225"}, {"dry_mass", "31.0"},
                    {"moisture_dry", "0.290322580645"}}},
        SolvedCase{"moisture_one_component", "waste_moisture_content",
                   R"({"m": [10], "w": [0.5]})",
                   {{"moisture_wet", "0.5"}, {"dry_mass", "5.0"}, {"moisture_dry", "1.0"}}},
        SolvedCase{"moisture_dry_waste", "waste_moisture_content",
                   R"({"m": [10, 30], "w": [0, 0]})",
                   {{"moisture_wet", "0.0"}, {"dry_mass", "40.0"}, {"moisture_dry", "0.0"}}},
        SolvedCase{"moisture_nearly_all_water", "waste_moisture_content",
                   R"({"m": [10], "w": [0.9999]})",
                   {{"moisture_wet", "0.9999"}, {"dry_mass", "0.000999999999999"},
                    {"moisture_dry", "9999.00000001"}}},
        SolvedCase{"moisture_zero_mass_component", "waste_moisture_content",
                   R"({"m": [0, 10], "w": [0.5, 0.5]})",
                   {{"moisture_wet", "0.5"}, {"dry_mass", "5.0"}, {"moisture_dry", "1.0"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SolidWasteGenerationAndLandfill, CapabilitySolved,
    testing::Values(
        SolvedCase{"generation_structured_example", "solid_waste_generation",
                   R"({"pop": 50000, "rate": 1.5, "rho": "400 kg/m^3", "Vt": "15 m^3"})",
                   {{"m", "0.868055555556"}, {"m_kg_per_day", "75000.0"},
                    {"m_t_per_year", "27375.0"}, {"V_m3_per_day", "187.5"},
                    {"trucks_per_day", "13"}}},
        SolvedCase{"generation_second_question", "solid_waste_generation",
                   R"({"pop": "120000", "rate": 2, "rho": "350 kg/m^3", "Vt": "20 m^3"})",
                   {{"m", "2.77777777778"}, {"m_kg_per_day", "240000.0"},
                    {"m_t_per_year", "87600.0"}, {"V_m3_per_day", "685.714285714"},
                    {"trucks_per_day", "35"}}},
        SolvedCase{"generation_population_with_separator", "solid_waste_generation",
                   R"({"pop": "50,000", "rate": 1.5, "rho": "400 kg/m^3", "Vt": "15 m^3"})",
                   {{"m", "0.868055555556"}, {"m_kg_per_day", "75000.0"},
                    {"m_t_per_year", "27375.0"}, {"V_m3_per_day", "187.5"},
                    {"trucks_per_day", "13"}}},
        // A whole number of loads is not rounded up to the next.
        SolvedCase{"generation_whole_loads", "solid_waste_generation",
                   R"({"pop": 40000, "rate": 1.5, "rho": "400 kg/m^3", "Vt": "15 m^3"})",
                   {{"m", "0.694444444444"}, {"m_kg_per_day", "60000.0"},
                    {"m_t_per_year", "21900.0"}, {"V_m3_per_day", "150.0"},
                    {"trucks_per_day", "10"}}},
        SolvedCase{"generation_below_the_tolerance", "solid_waste_generation",
                   R"({"pop": 1, "rate": 1e-9, "rho": "400 kg/m^3", "Vt": "15 m^3"})",
                   {{"m", "1.15740740741e-14"}, {"m_kg_per_day", "1e-09"},
                    {"m_t_per_year", "3.65e-10"}, {"V_m3_per_day", "2.5e-12"},
                    {"trucks_per_day", "0"}}},
        SolvedCase{"generation_one_person", "solid_waste_generation",
                   R"({"pop": 1, "rate": 1.5, "rho": "400 kg/m^3", "Vt": "15 m^3"})",
                   {{"m", "1.73611111111e-05"}, {"m_kg_per_day", "1.5"},
                    {"m_t_per_year", "0.5475"}, {"V_m3_per_day", "0.00375"},
                    {"trucks_per_day", "1"}}},
        SolvedCase{"life_descriptor_example", "landfill_life",
                   R"({"capacity": 2000000, "M": 1.5844043907014476, "rho": 600, "cover": 0.25,
                       "g": 0})",
                   {{"V_first_year", "104166.666667"}, {"life_years", "19.2"}}},
        SolvedCase{"life_structured_example", "landfill_life",
                   R"({"capacity": "2e+06 m^3", "M": "1.5844 kg/s", "rho": "600 kg/m^3",
                       "cover": 0.25, "g": 0})",
                   {{"V_first_year", "104166.378"}, {"life_years", "19.2000532072"}}},
        SolvedCase{"life_growing_waste", "landfill_life",
                   R"({"capacity": "5000000 m^3", "M": "120000 t/yr", "rho": "700 kg/m^3",
                       "cover": 0.2, "g": 0.03})",
                   {{"V_first_year", "205714.285714"}, {"life_years", "18.5271240835"}}},
        SolvedCase{"life_no_cover", "landfill_life",
                   R"({"capacity": 2000000, "M": 1.5844043907014476, "rho": 600, "cover": 0,
                       "g": 0})",
                   {{"V_first_year", "83333.3333333"}, {"life_years", "24.0"}}},
        SolvedCase{"life_cover_as_much_as_waste", "landfill_life",
                   R"({"capacity": 2000000, "M": 1.5844043907014476, "rho": 600, "cover": 1,
                       "g": 0})",
                   {{"V_first_year", "166666.666667"}, {"life_years", "12.0"}}},
        SolvedCase{"life_highest_growth", "landfill_life",
                   R"({"capacity": 2000000, "M": 1.5844043907014476, "rho": 600, "cover": 0.25,
                       "g": 0.2})",
                   {{"V_first_year", "104166.666667"}, {"life_years", "8.64908543157"}}},
        // 1.0 + g is 1.0: the growth counts all the same, and the life is the structured
        // example's without growth.
        SolvedCase{"life_growth_too_small_to_show", "landfill_life",
                   R"({"capacity": 2000000, "M": 1.5844, "rho": 600, "cover": 0.25, "g": 1e-17})",
                   {{"V_first_year", "104166.378"}, {"life_years", "19.2000532072"}}},
        SolvedCase{"gas_after_closure", "landfill_gas_generation",
                   R"({"M": "100000 t/yr", "L0": "100 m^3/t", "k": "0.05 1/yr", "tc": "20 yr",
                       "t": "25 yr"})",
                   {{"Q_CH4", "0.155999184416"}, {"Q_CH4_m3_per_year", "4922959.86211"},
                    {"V_CH4", "101540802.758"}, {"Q_LFG", "0.311998368831"}}},
        SolvedCase{"gas_structured_example", "landfill_gas_generation",
                   R"({"M": "3.16881 kg/s", "L0": "0.1 m^3/kg", "k": "1.5844e-09 1/s",
                       "tc": "6.31152e+08 s", "t": "7.8894e+08 s"})",
                   {{"Q_CH4", "0.155999100891"}, {"Q_CH4_m3_per_year", "4922957.22627"},
                    {"V_CH4", "101540659.536"}, {"Q_LFG", "0.311998201782"}}},
        SolvedCase{"gas_while_filling", "landfill_gas_generation",
                   R"({"M": "50000 t/yr", "L0": "170 m^3/t", "k": "0.04 1/yr", "tc": "15 yr",
                       "t": "10 yr"})",
                   {{"Q_CH4", "0.0887988823199"}, {"Q_CH4_m3_per_year", "2802279.6087"},
                    {"V_CH4", "14943009.7826"}, {"Q_LFG", "0.17759776464"}}},
        SolvedCase{"gas_at_opening", "landfill_gas_generation",
                   R"({"M": "100000 t/yr", "L0": "100 m^3/t", "k": "0.05 1/yr", "tc": "20 yr",
                       "t": "0 yr"})",
                   {{"Q_CH4", "0.0"}, {"Q_CH4_m3_per_year", "0.0"}, {"V_CH4", "0.0"},
                    {"Q_LFG", "0.0"}}},
        // Long after closure the whole potential M L0 tc has been released.
        SolvedCase{"gas_long_after_closure", "landfill_gas_generation",
                   R"({"M": "100000 t/yr", "L0": "100 m^3/t", "k": "0.05 1/yr", "tc": "20 yr",
                       "t": "1000 yr"})",
                   {{"Q_CH4", "1.05018626746e-22"}, {"Q_CH4_m3_per_year", "3.3141358154e-15"},
                    {"V_CH4", "200000000.0"}, {"Q_LFG", "2.10037253492e-22"}}},
        SolvedCase{"gas_at_closure", "landfill_gas_generation",
                   R"({"M": "100000 t/yr", "L0": "100 m^3/t", "k": "0.05 1/yr", "tc": "20 yr",
                       "t": "20 yr"})",
                   {{"Q_CH4", "0.200306917772"}, {"Q_CH4_m3_per_year", "6321205.58829"},
                    {"V_CH4", "73575888.2343"}, {"Q_LFG", "0.400613835544"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SolidWasteComposition, CapabilityRefused,
    testing::Values(
        RefusedCase{"dulong_per_cent_number", "dulong_heating_value",
                    R"({"C": 48, "H": 0.064, "O": 0.376, "S": 0.004, "N": 0.008})",
                    "C must be a fraction between 0 and 1"},
        RefusedCase{"dulong_hydrogen_before_carbon", "dulong_heating_value",
                    R"({"C": 0, "H": 1.2, "O": 0, "S": 0, "N": 0})",
                    "H must be a fraction between 0 and 1"},
        RefusedCase{"dulong_negative_nitrogen", "dulong_heating_value",
                    R"({"C": 0.5, "H": 0.1, "O": 0.1, "S": 0, "N": -0.01})",
                    "N must be a fraction between 0 and 1"},
        RefusedCase{"dulong_sum_before_carbon", "dulong_heating_value",
                    R"({"C": 0, "H": 0.6, "O": 0.6, "S": 0, "N": 0})",
                    "the mass fractions cannot add to more than 1"},
        RefusedCase{"dulong_sum_past_the_limit", "dulong_heating_value",
                    R"({"C": 0.5, "H": 0.500000000002, "O": 0, "S": 0, "N": 0})",
                    "the mass fractions cannot add to more than 1"},
        RefusedCase{"dulong_no_carbon", "dulong_heating_value",
                    R"({"C": 0, "H": 0.1, "O": 0.5, "S": 0, "N": 0})", "the waste must contain carbon"},
        RefusedCase{"dulong_oxygen_outweighs", "dulong_heating_value",
                    R"({"C": 0.01, "H": 0, "O": 0.99, "S": 0, "N": 0})",
                    "the composition gives no positive heating value"},
        RefusedCase{"moisture_lengths_differ", "waste_moisture_content",
                    R"({"m": [10, 30], "w": [0.5]})", "give one moisture fraction per component mass"},
        RefusedCase{"moisture_mass_before_fraction", "waste_moisture_content",
                    R"({"m": [-1, 10], "w": [2, 0.5]})", "every mass must be zero or positive"},
        RefusedCase{"moisture_fraction_of_one", "waste_moisture_content",
                    R"({"m": [10, 30], "w": [1, 0.5]})",
                    "every moisture fraction must lie between 0 and 1"},
        RefusedCase{"moisture_negative_fraction", "waste_moisture_content",
                    R"({"m": [10, 30], "w": [0.5, -0.1]})",
                    "every moisture fraction must lie between 0 and 1"},
        RefusedCase{"moisture_no_mass", "waste_moisture_content",
                    R"({"m": [0, 0], "w": [0.5, 0.5]})", "the total mass must be positive"},
        RefusedCase{"moisture_too_many_components", "waste_moisture_content",
                    R"({"m": "[1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, )"
                    R"(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, )"
                    R"(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)"
                    R"(]", "w": "[0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, )"
                    R"(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, )"
                    R"(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, )"
                    R"(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, )"
                    R"(0.5, 0.5, 0.5)"
                    R"(]"})",
                    "m: allows at most 50 entries, got 51.", true},
        RefusedCase{"moisture_no_components", "waste_moisture_content",
                    R"({"m": [], "w": []})", "m: needs at least 1 entries, got 0.", true},
        // The dry part is too small to show in the total: total - water is 0.0.
        RefusedCase{"moisture_no_dry_part_left", "waste_moisture_content",
                    R"({"m": [9007199254740992, 1], "w": [0.9999999999999999, 0.9999999999999999]})",
                    kDividesByZero}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SolidWasteGenerationAndLandfill, CapabilityRefused,
    testing::Values(
        RefusedCase{"generation_nobody", "solid_waste_generation",
                    R"({"pop": 0, "rate": 1.5, "rho": "400 kg/m^3", "Vt": "15 m^3"})",
                    "pop: must be at least 1, got 0.", true},
        RefusedCase{"generation_past_the_bound", "solid_waste_generation",
                    R"({"pop": 100000001, "rate": 1.5, "rho": "400 kg/m^3", "Vt": "15 m^3"})",
                    "pop: must be at most 100000000, got 1e+08.", true},
        RefusedCase{"generation_no_rate", "solid_waste_generation",
                    R"({"pop": 50000, "rate": 0, "rho": "-400 kg/m^3", "Vt": "15 m^3"})",
                    "rate, rho and Vt must be a positive number"},
        RefusedCase{"generation_no_truck", "solid_waste_generation",
                    R"({"pop": 50000, "rate": 1.5, "rho": "400 kg/m^3", "Vt": "0 m^3"})",
                    "rate, rho and Vt must be a positive number"},
        // An infinite ratio of volumes cannot be rounded up to a count.
        RefusedCase{"generation_infinite_loads", "solid_waste_generation",
                    R"({"pop": 1, "rate": 1, "rho": "1e-300 kg/m^3", "Vt": "1e-10 m^3"})",
                    kBeyondRange},
        RefusedCase{"life_no_capacity", "landfill_life",
                    R"({"capacity": 0, "M": 1.5844, "rho": 600, "cover": 2, "g": 3})",
                    "capacity, M and rho must be a positive number"},
        RefusedCase{"life_cover_above_one", "landfill_life",
                    R"({"capacity": 2000000, "M": 1.5844, "rho": 600, "cover": 1.1, "g": 3})",
                    "the cover ratio must lie between 0 and 1"},
        RefusedCase{"life_negative_cover", "landfill_life",
                    R"({"capacity": 2000000, "M": 1.5844, "rho": 600, "cover": -0.1, "g": 0})",
                    "the cover ratio must lie between 0 and 1"},
        RefusedCase{"life_growth_as_per_cent", "landfill_life",
                    R"({"capacity": 2000000, "M": 1.5844, "rho": 600, "cover": 0.25, "g": 3})",
                    "the growth rate must lie between 0 and 20 % a year"},
        RefusedCase{"life_growth_just_past_the_bound", "landfill_life",
                    R"({"capacity": 2000000, "M": 1.5844, "rho": 600, "cover": 0.25,
                        "g": 0.2000001})",
                    "the growth rate must lie between 0 and 20 % a year"},
        RefusedCase{"gas_no_rate_constant", "landfill_gas_generation",
                    R"({"M": "100000 t/yr", "L0": "100 m^3/t", "k": "0 1/yr", "tc": "20 yr",
                        "t": "-1 yr"})",
                    "M, L0, k and tc must be a positive number"},
        RefusedCase{"gas_before_opening", "landfill_gas_generation",
                    R"({"M": "100000 t/yr", "L0": "100 m^3/t", "k": "0.05 1/yr", "tc": "20 yr",
                        "t": "-1 yr"})",
                    "the time t must be zero or positive"},
        // A number other than 1 inside a unit is not read.
        RefusedCase{"gas_rate_per_two_years", "landfill_gas_generation",
                    R"({"M": "100000 t/yr", "L0": "100 m^3/t", "k": "0.05 2/yr", "tc": "20 yr",
                        "t": "25 yr"})",
                    "cannot read k='0.05 2/yr': give a number and a unit of first order rate "
                    "constant (e.g. '3 1/s').",
                    true}),
    case_label);
// clang-format on

// The truck count is a count: an Int in the reply (13, not 13.0), whatever its size.
TEST(SolidWasteReply, WritesTheTruckCountAsAWholeNumber) {
  // Both populations need rounding up. For 50000, 75000 kg/day at 400 kg/m^3 is 187.5 m^3, which
  // is 12.5 loads of 15 m^3, so 13 trucks. For 1, 1.5 kg/day is 0.00375 m^3, which is 0.00025
  // loads, so 1 truck.
  for (const char* pop : {"50000", "1"}) {
    // pop is spliced in as a bare JSON number, not a string.
    std::string inputs =
        std::string(R"({"pop": )") + pop + R"(, "rate": 1.5, "rho": "400 kg/m^3", "Vt": "15 m^3"})";
    orvane::json::Value reply = orvane::test::ask("enveng_solid_waste_generation", inputs);
    const orvane::json::Value* values = reply.find("values");
    // The index 4 used below relies on the reply listing five outputs in the order m,
    // m_kg_per_day, m_t_per_year, V_m3_per_day, trucks_per_day.
    ASSERT_TRUE(values && values->items().size() == 5u) << pop;
    // Each value row is an array of the output's name followed by its value.
    const orvane::json::Value& trucks = values->items()[4];
    // Checking the name first makes a reordered reply fail here instead of comparing some other
    // output.
    EXPECT_EQ(trucks.items()[0].text(), "trucks_per_day");
    // Writing the value with json::write must give bare digits with no ".0", which is what marks
    // it as an Int.
    EXPECT_EQ(orvane::json::write(trucks.items()[1]), std::string(pop) == "1" ? "1" : "13");
    // For contrast, the kg-per-day value at index 1 is a double: written 75000.0 when whole and
    // 1.5 for one person.
    EXPECT_EQ(orvane::json::write(values->items()[1].items()[1]),
              std::string(pop) == "1" ? "1.5" : "75000.0");
  }
}

}  // namespace
