// The Water treatment capabilities answered through the engine's JSON road, as a user sends them:
// in SI and in everyday units (flows per day and hour, velocities per hour, minutes, degrees
// Celsius, lists as text), every output to its 12 significant digits, every domain message in the
// order the checks run, the engine's own refusals of a value, and the verify wrapper's refusals of
// inputs whose arithmetic fails past the checks.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using orvane::json::Value;
using namespace orvane::test;

// Worked examples in SI as their structured examples state them, templates in the units an
// engineer writes, and the edges the capabilities name.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentAdsorption, CapabilitySolved,
    testing::Values(
        SolvedCase{"freundlich_fit_worked_example", "freundlich_fit",
                   R"({"Ce": [0.5, 1.0, 2.0, 5.0, 10.0], "qe": [28.0, 40.0, 55.0, 86.0, 120.0]})",
                   {{"K", "39.4762342855"}, {"inv_n", "0.483576413036"}, {"n", "2.06792550886"},
                    {"r2", "0.999809339847"}}},
        SolvedCase{"freundlich_fit_lists_as_text", "freundlich_fit",
                   R"({"Ce": "[1.2, 3.5, 8, 20]", "qe": "[12, 19.5, 27, 41]"})",
                   {{"K", "11.1445806716"}, {"inv_n", "0.433303339928"}, {"n", "2.30785204694"},
                    {"r2", "0.999278484569"}}},
        // Data on an exact power law come back exact after rounding.
        SolvedCase{"freundlich_fit_exact_power_law", "freundlich_fit",
                   R"({"Ce": "[1, 10, 100]", "qe": "[2, 20, 200]"})",
                   {{"K", "2.0"}, {"inv_n", "1.0"}, {"n", "1.0"}, {"r2", "1.0"}}},
        SolvedCase{"freundlich_dose_si", "freundlich_carbon_dose",
                   R"({"C0": "0.01 kg/m^3", "Ce": "0.001 kg/m^3", "K": 50, "n": 2})",
                   {{"qe", "50.0"}, {"dose", "0.18"}, {"dose_mgL", "180.0"}}},
        SolvedCase{"freundlich_dose_everyday", "freundlich_carbon_dose",
                   R"({"C0": "5 mg/L", "Ce": "0.5 mg/L", "K": 120.0, "n": 3.0})",
                   {{"qe", "95.2440631181"}, {"dose", "0.0472470393711"},
                    {"dose_mgL", "47.2470393711"}}},
        // The dose follows the drop C0 - Ce: twice the drop, twice the dose, the same loading.
        SolvedCase{"freundlich_dose_twice_the_drop", "freundlich_carbon_dose",
                   R"({"C0": "19 mg/L", "Ce": "1 mg/L", "K": 50.0, "n": 2.0})",
                   {{"qe", "50.0"}, {"dose", "0.36"}, {"dose_mgL", "360.0"}}},
        SolvedCase{"langmuir_fit_worked_example", "langmuir_fit",
                   R"({"Ce": [0.5, 1.0, 2.0, 5.0, 10.0], "qe": [40.0, 66.0, 97.0, 133.0, 152.0]})",
                   {{"qmax", "177.900483764"}, {"b", "0.589675737336"}, {"r2", "0.999972823331"}}},
        SolvedCase{"langmuir_fit_lists_as_text", "langmuir_fit",
                   R"({"Ce": "[2, 6, 15, 40]", "qe": "[20, 42, 66, 85]"})",
                   {{"qmax", "102.998151779"}, {"b", "0.118021164379"}, {"r2", "0.999894329783"}}},
        // On an exact Langmuir curve (qmax 2, b 1).
        SolvedCase{"langmuir_fit_exact_curve", "langmuir_fit",
                   R"({"Ce": "[1, 3, 7]", "qe": "[1, 1.5, 1.75]"})",
                   {{"qmax", "2.0"}, {"b", "1.0"}, {"r2", "1.0"}}},
        SolvedCase{"langmuir_dose_si", "langmuir_carbon_dose",
                   R"({"C0": "0.01 kg/m^3", "Ce": "0.001 kg/m^3", "qmax": 150, "b": 0.8})",
                   {{"qe", "66.6666666667"}, {"dose", "0.135"}, {"dose_mgL", "135.0"}}},
        SolvedCase{"langmuir_dose_everyday", "langmuir_carbon_dose",
                   R"({"C0": "20 mg/L", "Ce": "4 mg/L", "qmax": 300.0, "b": 0.3})",
                   {{"qe", "163.636363636"}, {"dose", "0.0977777777778"},
                    {"dose_mgL", "97.7777777778"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentSettling, CapabilitySolved,
    testing::Values(
        // The bisection ends on a midpoint where the balance is exactly zero.
        SolvedCase{"terminal_worked_example", "terminal_settling_velocity",
                   R"({"d": "0.0005 m", "rho_p": "2650 kg/m^3", "rho_f": "998.2 kg/m^3",
                      "mu": "0.001002 Pa*s"})",
                   {{"vt", "0.0905805628428"}, {"Re", "45.1185218711"}, {"Cd", "1.3185581361"}}},
        SolvedCase{"terminal_everyday", "terminal_settling_velocity",
                   R"({"d": "2 mm", "rho_p": "1500 kg/m^3", "rho_f": "998.2 kg/m^3",
                      "mu": "0.001 Pa*s"})",
                   {{"vt", "0.148638452472"}, {"Re", "296.741806514"}, {"Cd", "0.59503176301"}}},
        SolvedCase{"terminal_turbulent_inside_the_bound", "terminal_settling_velocity",
                   R"({"d": "0.05 m", "rho_p": "8000 kg/m^3", "rho_f": "998.2 kg/m^3",
                      "mu": "0.001 Pa*s"})",
                   {{"vt", "3.63442603636"}, {"Re", "181394.203475"}, {"Cd", "0.34717614966"}}},
        // So small that the drag law's extra terms vanish in the rounding of the balance: it is
        // exactly zero at the Stokes velocity, which is returned as it is.
        SolvedCase{"terminal_vanishing_particle", "terminal_settling_velocity",
                   R"({"d": "1e-15 m", "rho_p": "2650 kg/m^3", "rho_f": "998.2 kg/m^3",
                      "mu": "0.001002 Pa*s"})",
                   {{"vt", "8.98127327013e-25"}, {"Re", "8.94721255313e-34"},
                    {"Cd", "2.68239967001e+34"}}},
        SolvedCase{"stokes_worked_example", "stokes_settling_velocity",
                   R"({"d": "5e-05 m", "rho_p": "2650 kg/m^3", "rho_w": "998.2 kg/m^3",
                      "mu": "0.001002 Pa*s"})",
                   {{"vs", "0.00224531831753"}, {"Re", "0.111840156914"},
                    {"vs_m_per_h", "8.08314594311"}}},
        SolvedCase{"stokes_everyday", "stokes_settling_velocity",
                   R"({"d": "0.02 mm", "rho_p": "1200 kg/m^3", "rho_w": "999.7 kg/m^3",
                      "mu": "0.001307 Pa*s"})",
                   {{"vs", "3.33974665476e-05"}, {"Re", "0.000510902024601"},
                    {"vs_m_per_h", "0.120230879572"}}},
        // The bound is included: this diameter gives a Reynolds number of exactly 1.0.
        SolvedCase{"stokes_reynolds_exactly_one", "stokes_settling_velocity",
                   R"({"d": "0.00010377770966776862 m", "rho_p": "2650 kg/m^3",
                      "rho_w": "998.2 kg/m^3", "mu": "0.001002 Pa*s"})",
                   {{"vs", "0.00967266338357"}, {"Re", "1.0"}, {"vs_m_per_h", "34.8215881809"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentBasins, CapabilitySolved,
    testing::Values(
        // The quotient 0.48000000000000004 is rounded to 12 digits.
        SolvedCase{"ideal_worked_example", "ideal_basin_removal",
                   R"({"vs": "0.0001388888888888889 m/s", "Q": "0.11574074074074074 m^3/s",
                      "A": "400 m^2"})",
                   {{"v0", "0.000289351851852"}, {"R", "0.48"}}},
        SolvedCase{"ideal_everyday", "ideal_basin_removal",
                   R"({"vs": "2 m/h", "Q": "20000 m^3/day", "A": "300 m^2"})",
                   {{"v0", "0.000771604938272"}, {"R", "0.72"}}},
        SolvedCase{"ideal_faster_than_overflow", "ideal_basin_removal",
                   R"({"vs": "3 m/h", "Q": "20000 m^3/day", "A": "300 m^2"})",
                   {{"v0", "0.000771604938272"}, {"R", "1.0"}}},
        // vs equal to the computed v0 removes everything.
        SolvedCase{"ideal_settling_at_the_overflow_rate", "ideal_basin_removal",
                   R"({"vs": "0.3333333333333333 m/s", "Q": "1 m^3/s", "A": "3 m^2"})",
                   {{"v0", "0.333333333333"}, {"R", "1.0"}}},
        SolvedCase{"sizing_worked_example", "sedimentation_basin_sizing",
                   R"({"Q": "0.1736111111111111 m^3/s", "v0": "0.000462962962962963 m/s",
                      "theta": "7200 s"})",
                   {{"A", "375.0"}, {"V", "1250.0"}, {"depth", "3.33333333333"},
                    {"D", "21.8509686118"}}},
        // V / A is just below 3.75 before rounding.
        SolvedCase{"sizing_everyday", "sedimentation_basin_sizing",
                   R"({"Q": "40000 m^3/day", "v0": "30 m/day", "theta": "3 h"})",
                   {{"A", "1333.33333333"}, {"V", "5000.0"}, {"depth", "3.75"},
                    {"D", "41.2025815491"}}},
        SolvedCase{"overflow_worked_example", "overflow_rate_circular",
                   R"({"Q": "0.11574074074074074 m^3/s", "D": "20 m"})",
                   {{"A", "314.159265359"}, {"v0", "0.00036841422012"},
                    {"v0_m_per_day", "31.8309886184"}}},
        SolvedCase{"overflow_everyday", "overflow_rate_circular",
                   R"({"Q": "43200 m^3/day", "D": "35 m"})",
                   {{"A", "962.112750162"}, {"v0", "0.000519689610096"},
                    {"v0_m_per_day", "44.9011823123"}}},
        SolvedCase{"weir_worked_example", "weir_loading_rate",
                   R"({"Q": "0.11574074074074074 m^3/s", "D": "20 m"})",
                   {{"weir_length", "62.8318530718"}, {"WL", "0.0018420711006"},
                    {"WL_m3_per_m_day", "159.154943092"}}},
        SolvedCase{"weir_everyday", "weir_loading_rate",
                   R"({"Q": "30000 m^3/day", "D": "32 m"})",
                   {{"weir_length", "100.530964915"}, {"WL", "0.00345388331363"},
                    {"WL_m3_per_m_day", "298.415518297"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentMixingAndMembranes, CapabilitySolved,
    testing::Values(
        // Without t the answer has no Gt row at all.
        SolvedCase{"gradient_without_time", "velocity_gradient",
                   R"({"P": "2000 W", "mu": "0.001002 Pa*s", "V": "50 m^3"})",
                   {{"G", "199.800299501"}}},
        SolvedCase{"gradient_with_time", "velocity_gradient",
                   R"({"P": "500 W", "mu": "0.001307 Pa*s", "V": "400 m^3", "t": "30 min"})",
                   {{"G", "30.9255343747"}, {"Gt", "55665.9618744"}}},
        // The inverse of the mixing power's worked example.
        SolvedCase{"gradient_from_mixing_power", "velocity_gradient",
                   R"({"P": "4909.8 W", "mu": "0.001002 Pa*s", "V": "10 m^3"})",
                   {{"G", "700.0"}}},
        SolvedCase{"power_worked_example", "mixing_power",
                   R"({"G": "700 1/s", "mu": "0.001002 Pa*s", "V": "10 m^3"})",
                   {{"P", "4909.8"}}},
        SolvedCase{"power_everyday", "mixing_power",
                   R"({"G": "40 1/s", "mu": "0.001307 Pa*s", "V": "500 m^3"})",
                   {{"P", "1045.6"}}},
        SolvedCase{"membrane_worked_example", "membrane_mass_balance",
                   R"({"Qf": "0.011574074074074073 m^3/s", "Qp": "0.008680555555555556 m^3/s",
                      "Cf": "2 kg/m^3", "Cp": "0.05 kg/m^3", "A": "1500 m^2"})",
                   {{"recovery", "0.75"}, {"rejection", "0.975"}, {"J", "5.78703703704e-06"},
                    {"J_LMH", "20.8333333333"}, {"Qc", "0.00289351851852"}, {"Cc", "7.85"},
                    {"Cc_mgL", "7850.0"}}},
        SolvedCase{"membrane_everyday", "membrane_mass_balance",
                   R"({"Qf": "5000 m^3/day", "Qp": "2250 m^3/day", "Cf": "35000 mg/L",
                      "Cp": "200 mg/L", "A": "6000 m^2"})",
                   {{"recovery", "0.45"}, {"rejection", "0.994285714286"},
                    {"J", "4.34027777778e-06"}, {"J_LMH", "15.625"}, {"Qc", "0.0318287037037"},
                    {"Cc", "63.4727272727"}, {"Cc_mgL", "63472.7272727"}}},
        SolvedCase{"membrane_solute_free_permeate", "membrane_mass_balance",
                   R"({"Qf": "0.011574074074074073 m^3/s", "Qp": "0.008680555555555556 m^3/s",
                      "Cf": "2 kg/m^3", "Cp": "0 kg/m^3", "A": "1500 m^2"})",
                   {{"recovery", "0.75"}, {"rejection", "1.0"}, {"J", "5.78703703704e-06"},
                    {"J_LMH", "20.8333333333"}, {"Qc", "0.00289351851852"}, {"Cc", "8.0"},
                    {"Cc_mgL", "8000.0"}}},
        SolvedCase{"osmotic_worked_example", "osmotic_pressure",
                   R"({"C": "35 kg/m^3", "M": "0.05844 kg/mol", "i": 2, "T": "298.15 K"})",
                   {{"pi", "2969318.82396"}, {"pi_bar", "29.6931882396"}}},
        SolvedCase{"osmotic_everyday", "osmotic_pressure",
                   R"({"C": "2 g/L", "M": "110.98 g/mol", "i": 3, "T": "293.15 K"})",
                   {{"pi", "131774.268328"}, {"pi_bar", "1.31774268328"}}},
        // 25 degC reaches the body as 298.15 K.
        SolvedCase{"osmotic_in_celsius", "osmotic_pressure",
                   R"({"C": "35 g/L", "M": "58.44 g/mol", "i": 2.0, "T": "25 degC"})",
                   {{"pi", "2969318.82396"}, {"pi_bar", "29.6931882396"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentWaterChemistry, CapabilitySolved,
    testing::Values(
        SolvedCase{"hardness_worked_example", "water_hardness",
                   R"({"Ca": "0.06 kg/m^3", "Mg": "0.015 kg/m^3"})",
                   {{"total_hardness", "211.607492876"}, {"calcium_hardness", "149.838165577"},
                    {"magnesium_hardness", "61.7693272989"}, {"classification", "very hard"}}},
        SolvedCase{"hardness_soft", "water_hardness",
                   R"({"Ca": "12 mg/L", "Mg": "4 mg/L"})",
                   {{"total_hardness", "46.4394537285"}, {"calcium_hardness", "29.9676331154"},
                    {"magnesium_hardness", "16.471820613"}, {"classification", "soft"}}},
        SolvedCase{"hardness_none", "water_hardness",
                   R"({"Ca": "0 mg/L", "Mg": "0 mg/L"})",
                   {{"total_hardness", "0.0"}, {"calcium_hardness", "0.0"},
                    {"magnesium_hardness", "0.0"}, {"classification", "soft"}}},
        // Totals of exactly 60, 120 and 180 belong to the harder class.
        SolvedCase{"hardness_exactly_60", "water_hardness",
                   R"({"Ca": "0.02402592147423889 kg/m^3", "Mg": "0 kg/m^3"})",
                   {{"total_hardness", "60.0"}, {"calcium_hardness", "60.0"},
                    {"magnesium_hardness", "0.0"}, {"classification", "moderately hard"}}},
        SolvedCase{"hardness_exactly_120", "water_hardness",
                   R"({"Ca": "0.04805184294847778 kg/m^3", "Mg": "0 kg/m^3"})",
                   {{"total_hardness", "120.0"}, {"calcium_hardness", "120.0"},
                    {"magnesium_hardness", "0.0"}, {"classification", "hard"}}},
        SolvedCase{"hardness_exactly_180", "water_hardness",
                   R"({"Ca": "0.07207776442271666 kg/m^3", "Mg": "0 kg/m^3"})",
                   {{"total_hardness", "180.0"}, {"calcium_hardness", "180.0"},
                    {"magnesium_hardness", "0.0"}, {"classification", "very hard"}}},
        // The class follows the unrounded total (59.99999999999999), which rounds to 60.
        SolvedCase{"hardness_just_below_60", "water_hardness",
                   R"({"Ca": "0.024025921474238886 kg/m^3", "Mg": "0 kg/m^3"})",
                   {{"total_hardness", "60.0"}, {"calcium_hardness", "60.0"},
                    {"magnesium_hardness", "0.0"}, {"classification", "soft"}}},
        SolvedCase{"hocl_given_pka", "hypochlorous_acid_fraction",
                   R"({"pH": 7, "pKa": 7.54})",
                   {{"alpha_HOCl", "0.776154575342"}, {"alpha_OCl", "0.223845424658"},
                    {"pKa", "7.54"}}},
        SolvedCase{"hocl_from_temperature", "hypochlorous_acid_fraction",
                   R"({"pH": 8, "T": "20 degC"})",
                   {{"alpha_HOCl", "0.276273046828"}, {"alpha_OCl", "0.723726953172"},
                    {"pKa", "7.58176377025"}}},
        SolvedCase{"hocl_at_the_pka", "hypochlorous_acid_fraction",
                   R"({"pH": 7.54, "pKa": 7.54})",
                   {{"alpha_HOCl", "0.5"}, {"alpha_OCl", "0.5"}, {"pKa", "7.54"}}},
        SolvedCase{"hocl_freezing_water", "hypochlorous_acid_fraction",
                   R"({"pH": 0, "T": "0 degC"})",
                   {{"alpha_HOCl", "0.99999998504"}, {"alpha_OCl", "1.49598970989e-08"},
                    {"pKa", "7.8250713866"}}},
        SolvedCase{"hocl_warmest_water", "hypochlorous_acid_fraction",
                   R"({"pH": 14, "T": "308.15 K"})",
                   {{"alpha_HOCl", "2.90478029759e-07"}, {"alpha_OCl", "0.999999709522"},
                    {"pKa", "7.46311341636"}}},
        // A given pKa has no range of its own.
        SolvedCase{"hocl_negative_pka_unchecked", "hypochlorous_acid_fraction",
                   R"({"pH": 7, "pKa": -2})",
                   {{"alpha_HOCl", "9.99999999e-10"}, {"alpha_OCl", "0.999999999"}, {"pKa", "-2.0"}}},
        SolvedCase{"log_removal_worked_example", "log_removal",
                   R"({"N0": 1e+06, "N": 100})",
                   {{"log_removal", "4.0"}, {"percent_removal", "99.99"}}},
        SolvedCase{"log_removal_second_template", "log_removal",
                   R"({"N0": 250000, "N": 4000})",
                   {{"log_removal", "1.79588001734"}, {"percent_removal", "98.4"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentDisinfection, CapabilitySolved,
    testing::Values(
        SolvedCase{"chick_worked_example", "chick_law",
                   R"({"N0": 1e+06, "k": "0.0033333333333333335 1/s", "t": "1800 s"})",
                   {{"N", "2478.75217667"}, {"survival", "0.00247875217667"},
                    {"log_removal", "2.60576689142"}, {"percent_removal", "99.7521247823"}}},
        SolvedCase{"chick_everyday", "chick_law",
                   R"({"N0": 5000, "k": "0.05 1/min", "t": "20 min"})",
                   {{"N", "1839.39720586"}, {"survival", "0.367879441171"},
                    {"log_removal", "0.434294481903"}, {"percent_removal", "63.2120558829"}}},
        SolvedCase{"chick_no_contact", "chick_law",
                   R"({"N0": 1000000, "k": "0.2 1/min", "t": "0 s"})",
                   {{"N", "1000000.0"}, {"survival", "1.0"}, {"log_removal", "0.0"},
                    {"percent_removal", "0.0"}}},
        SolvedCase{"watson_worked_example", "chick_watson",
                   R"({"k": 0.1, "n": 1, "C": "0.001 kg/m^3", "t": "1800 s"})",
                   {{"survival", "0.0497870683679"}, {"log_inactivation", "1.30288344571"}}},
        // Both ends of n are accepted.
        SolvedCase{"watson_lowest_dilution", "chick_watson",
                   R"({"k": 0.1, "n": 0.3, "C": "1 mg/L", "t": "30 min"})",
                   {{"survival", "0.0497870683679"}, {"log_inactivation", "1.30288344571"}}},
        SolvedCase{"watson_highest_dilution", "chick_watson",
                   R"({"k": 0.1, "n": 3, "C": "1 mg/L", "t": "30 min"})",
                   {{"survival", "0.0497870683679"}, {"log_inactivation", "1.30288344571"}}},
        SolvedCase{"watson_cubed", "chick_watson",
                   R"({"k": 0.1, "n": 3, "C": "0.002 kg/m^3", "t": "1800 s"})",
                   {{"survival", "3.77513454428e-11"}, {"log_inactivation", "10.4230675657"}}},
        // The negative zero of lnS ends as 0.0.
        SolvedCase{"watson_no_contact", "chick_watson",
                   R"({"k": 0.1, "n": 1, "C": "1 mg/L", "t": "0 min"})",
                   {{"survival", "1.0"}, {"log_inactivation", "0.0"}}},
        SolvedCase{"watson_everyday", "chick_watson",
                   R"({"k": 0.3, "n": 0.8, "C": "2 mg/L", "t": "10 min"})",
                   {{"survival", "0.00538949613555"}, {"log_inactivation", "2.26845183514"}}},
        SolvedCase{"ct_worked_example", "ct_log_inactivation",
                   R"({"C": "0.0012 kg/m^3", "t10": "2400 s", "CT999": "6.24 kg*s/m^3"})",
                   {{"CT", "2.88"}, {"ratio", "0.461538461538"},
                    {"log_inactivation", "1.38461538462"}}},
        SolvedCase{"ct_everyday", "ct_log_inactivation",
                   R"({"C": "1.2 mg/L", "t10": "40 min", "CT999": "104 mg*min/L"})",
                   {{"CT", "2.88"}, {"ratio", "0.461538461538"},
                    {"log_inactivation", "1.38461538462"}}},
        SolvedCase{"ct_three_logs", "ct_log_inactivation",
                   R"({"C": "0.001 kg/m^3", "t10": "6240 s", "CT999": "6.24 kg*s/m^3"})",
                   {{"CT", "6.24"}, {"ratio", "1.0"}, {"log_inactivation", "3.0"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentContactAndDosing, CapabilitySolved,
    testing::Values(
        SolvedCase{"detention_worked_example", "detention_time",
                   R"({"V": "1000 m^3", "Q": "0.1388888888888889 m^3/s"})",
                   {{"theta", "7200.0"}, {"theta_h", "2.0"}}},
        SolvedCase{"detention_hourly_flow", "detention_time",
                   R"({"V": "1000 m^3", "Q": "500 m^3/h"})",
                   {{"theta", "7200.0"}, {"theta_h", "2.0"}}},
        SolvedCase{"detention_daily_flow", "detention_time",
                   R"({"V": "250 m^3", "Q": "4320 m^3/day"})",
                   {{"theta", "5000.0"}, {"theta_h", "1.38888888889"}}},
        SolvedCase{"detention_equal_numbers", "detention_time",
                   R"({"V": "3 m^3", "Q": "3 m^3/s"})",
                   {{"theta", "1.0"}, {"theta_h", "0.000277777777778"}}},
        SolvedCase{"ct_basin_worked_example", "disinfection_ct",
                   R"({"C": "0.001 kg/m^3", "V": "1000 m^3", "Q": "0.23148148148148148 m^3/s",
                      "BF": 0.5})",
                   {{"t10", "2160.0"}, {"CT", "2.16"}, {"CT_mg_min_L", "36.0"}}},
        SolvedCase{"ct_basin_everyday", "disinfection_ct",
                   R"({"C": "0.8 mg/L", "V": "2500 m^3", "Q": "40000 m^3/day", "BF": 0.7})",
                   {{"t10", "3780.0"}, {"CT", "3.024"}, {"CT_mg_min_L", "50.4"}}},
        SolvedCase{"ct_basin_plug_flow", "disinfection_ct",
                   R"({"C": "0.001 kg/m^3", "V": "1000 m^3", "Q": "0.23148148148148148 m^3/s",
                      "BF": 1})",
                   {{"t10", "4320.0"}, {"CT", "4.32"}, {"CT_mg_min_L", "72.0"}}},
        // With purity 1 the product feed is the chlorine feed.
        SolvedCase{"chlorine_worked_example", "chlorine_dose_feed",
                   R"({"Q": "0.23148148148148148 m^3/s", "demand": "0.0025 kg/m^3",
                      "residual": "0.0005 kg/m^3", "purity": 1})",
                   {{"dose", "0.003"}, {"dose_mgL", "3.0"}, {"feed", "0.000694444444444"},
                    {"feed_kg_per_day", "60.0"}, {"product_kg_per_day", "60.0"}}},
        SolvedCase{"chlorine_hypochlorite", "chlorine_dose_feed",
                   R"({"Q": "5000 m^3/day", "demand": "1.8 mg/L", "residual": "0.7 mg/L",
                      "purity": 0.65})",
                   {{"dose", "0.0025"}, {"dose_mgL", "2.5"}, {"feed", "0.000144675925926"},
                    {"feed_kg_per_day", "12.5"}, {"product_kg_per_day", "19.2307692308"}}},
        SolvedCase{"chlorine_no_demand", "chlorine_dose_feed",
                   R"({"Q": "0.23148148148148148 m^3/s", "demand": "0 kg/m^3",
                      "residual": "0.0005 kg/m^3", "purity": 1})",
                   {{"dose", "0.0005"}, {"dose_mgL", "0.5"}, {"feed", "0.000115740740741"},
                    {"feed_kg_per_day", "10.0"}, {"product_kg_per_day", "10.0"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentFiltration, CapabilitySolved,
    testing::Values(
        SolvedCase{"filtration_worked_example", "filtration_rate",
                   R"({"Q": "0.46296296296296297 m^3/s", "A": "50 m^2", "N": 6})",
                   {{"v", "0.00154320987654"}, {"v_m_per_h", "5.55555555556"},
                    {"v_one_out", "0.00185185185185"}, {"v_one_out_m_per_h", "6.66666666667"}}},
        SolvedCase{"filtration_everyday", "filtration_rate",
                   R"({"Q": "12000 m^3/day", "A": "30 m^2", "N": "4"})",
                   {{"v", "0.00115740740741"}, {"v_m_per_h", "4.16666666667"},
                    {"v_one_out", "0.00154320987654"}, {"v_one_out_m_per_h", "5.55555555556"}}},
        // With one of two out of service the rate is Q/A.
        SolvedCase{"filtration_two_filters", "filtration_rate",
                   R"({"Q": "1 m^3/s", "A": "4 m^2", "N": 2})",
                   {{"v", "0.125"}, {"v_m_per_h", "450.0"}, {"v_one_out", "0.25"},
                    {"v_one_out_m_per_h", "900.0"}}},
        SolvedCase{"filtration_largest_bank", "filtration_rate",
                   R"({"Q": "1 m^3/s", "A": "4 m^2", "N": 200})",
                   {{"v", "0.00125"}, {"v_m_per_h", "4.5"}, {"v_one_out", "0.00125628140704"},
                    {"v_one_out_m_per_h", "4.52261306533"}}},
        SolvedCase{"headloss_worked_example", "filter_clean_bed_headloss",
                   R"({"d": "0.0005 m", "eps": 0.4, "psi": 0.85, "L": "0.7 m",
                      "v": "0.0022222222222222222 m/s", "rho": "998.2 kg/m^3",
                      "mu": "0.001002 Pa*s"})",
                   {{"dP", "7414.17092785"}, {"h", "0.757398347116"}, {"Re", "1.56810453168"}}},
        SolvedCase{"headloss_everyday", "filter_clean_bed_headloss",
                   R"({"d": "1 mm", "eps": 0.45, "psi": 0.75, "L": "1 m", "v": "12 m/h",
                      "rho": "999.7 kg/m^3", "mu": "0.001307 Pa*s"})",
                   {{"dP", "4013.08926485"}, {"h", "0.409344021956"}, {"Re", "3.47673367184"}}},
        SolvedCase{"headloss_spheres", "filter_clean_bed_headloss",
                   R"({"d": "0.5 mm", "eps": 0.4, "psi": 1, "L": "0.7 m", "v": "8 m/h",
                      "rho": "998.2 kg/m^3", "mu": "0.001002 Pa*s"})",
                   {{"dP", "5373.72175926"}, {"h", "0.548955239626"}, {"Re", "1.8448288608"}}},
        SolvedCase{"backwash_worked_example", "backwash_bed_expansion",
                   R"({"L": "0.7 m", "eps": 0.42, "vb": "0.013888888888888888 m/s",
                      "vs": "0.08333333333333333 m/s"})",
                   {{"eps_e", "0.674227907706"}, {"Le", "1.24627004462"},
                    {"expansion", "0.780385778031"}}},
        SolvedCase{"backwash_everyday", "backwash_bed_expansion",
                   R"({"L": "1 m", "eps": 0.4, "vb": "30 m/h", "vs": "250 m/h"})",
                   {{"eps_e", "0.627219965337"}, {"Le", "1.60952825851"},
                    {"expansion", "0.609528258513"}}}),
    case_label);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Domain messages: INVALID_INPUT with "{name}: {message}.", the first failing check deciding.

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentAdsorption, CapabilityRefused,
    testing::Values(
        // The length test runs first, whatever the values.
        RefusedCase{"fit_lengths_differ", "freundlich_fit",
                    R"({"Ce": "[1, 2, 0]", "qe": "[10, 20, 30, 40]"})",
                    "give at least three points (Ce and qe of equal length)"},
        RefusedCase{"fit_zero_concentration", "freundlich_fit",
                    R"({"Ce": "[1, 0, 3]", "qe": "[10, 20, 30]"})",
                    "every concentration and loading must be positive"},
        RefusedCase{"fit_negative_loading", "langmuir_fit",
                    R"({"Ce": "[1, 2, 3]", "qe": "[10, -20, 30]"})",
                    "every concentration and loading must be positive"},
        RefusedCase{"freundlich_equal_concentrations", "freundlich_fit",
                    R"({"Ce": "[2, 2, 2]", "qe": "[10, 20, 30]"})", "the data must vary"},
        // Equal loadings do not vary: that message, not the one on a falling loading.
        RefusedCase{"freundlich_equal_loadings", "freundlich_fit",
                    R"({"Ce": "[1, 2, 3]", "qe": "[20, 20, 20]"})", "the data must vary"},
        RefusedCase{"freundlich_falling_loadings", "freundlich_fit",
                    R"({"Ce": "[1, 2, 3]", "qe": "[30, 20, 10]"})",
                    "the loading must rise with concentration"},
        // Loadings proportional to the concentrations make every Ce/qe equal.
        RefusedCase{"langmuir_proportional_loadings", "langmuir_fit",
                    R"({"Ce": "[1, 2, 4]", "qe": "[4, 8, 16]"})", "the data must vary"},
        RefusedCase{"langmuir_falling_ratio", "langmuir_fit",
                    R"({"Ce": "[1, 2, 4]", "qe": "[1, 4, 16]"})",
                    "the data do not follow a Langmuir isotherm (the linearised slope and "
                    "intercept must be positive)"},
        RefusedCase{"langmuir_negative_intercept", "langmuir_fit",
                    R"({"Ce": "[1, 2, 4]", "qe": "[10, 8, 5]"})",
                    "the data do not follow a Langmuir isotherm (the linearised slope and "
                    "intercept must be positive)"},
        RefusedCase{"freundlich_dose_zero_exponent", "freundlich_carbon_dose",
                    R"({"C0": "10 mg/L", "Ce": "10 mg/L", "K": 50, "n": 0})",
                    "C0, Ce, K and n must be a positive number"},
        RefusedCase{"freundlich_dose_target_not_below", "freundlich_carbon_dose",
                    R"({"C0": "10 mg/L", "Ce": "10 mg/L", "K": 50, "n": 2})",
                    "the target concentration must be below the initial concentration"},
        RefusedCase{"langmuir_dose_zero_capacity", "langmuir_carbon_dose",
                    R"({"C0": "10 mg/L", "Ce": "12 mg/L", "qmax": 0, "b": 0.8})",
                    "C0, Ce, qmax and b must be a positive number"},
        RefusedCase{"langmuir_dose_target_above", "langmuir_carbon_dose",
                    R"({"C0": "10 mg/L", "Ce": "12 mg/L", "qmax": 150, "b": 0.8})",
                    "the target concentration must be below the initial concentration"}),
    case_label);
// clang-format on

INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentSettling, CapabilityRefused,
    testing::Values(
        // A zero density is refused as a number before the densities are compared.
        RefusedCase{"terminal_no_fluid", "terminal_settling_velocity",
                    R"({"d": "0.5 mm", "rho_p": "2650 kg/m^3", "rho_f": "0 kg/m^3",
                        "mu": "0.001 Pa*s"})",
                    "d, rho_p, rho_f and mu must be a positive number"},
        RefusedCase{"terminal_equal_densities", "terminal_settling_velocity",
                    R"({"d": "0.5 mm", "rho_p": "998.2 kg/m^3", "rho_f": "998.2 kg/m^3",
                        "mu": "0.001 Pa*s"})",
                    "the particle must be denser than the fluid"},
        // The whole bisection runs (vt about 5.16 m/s) before the bound on its result.
        RefusedCase{"terminal_beyond_the_drag_law", "terminal_settling_velocity",
                    R"({"d": "0.1 m", "rho_p": "8000 kg/m^3", "rho_f": "998.2 kg/m^3",
                        "mu": "0.001 Pa*s"})",
                    "the drag law holds up to a Reynolds number of 2e5"},
        // Absurd inputs give the balance one sign at both ends of the bracket.
        RefusedCase{"terminal_absurd_density", "terminal_settling_velocity",
                    R"({"d": "1 m", "rho_p": "1e30 kg/m^3", "rho_f": "998.2 kg/m^3",
                        "mu": "0.001002 Pa*s"})",
                    "no root in the interval"},
        // Here the rounded balance stays positive at the Stokes velocity: no sign change.
        RefusedCase{"terminal_vanishing_particle_no_root", "terminal_settling_velocity",
                    R"({"d": "1e-16 m", "rho_p": "2650 kg/m^3", "rho_f": "998.2 kg/m^3",
                        "mu": "0.001002 Pa*s"})",
                    "no root in the interval"},
        RefusedCase{"stokes_no_viscosity", "stokes_settling_velocity",
                    R"({"d": "0.05 mm", "rho_p": "2650 kg/m^3", "rho_w": "998.2 kg/m^3",
                        "mu": "0 Pa*s"})",
                    "d, rho_p, rho_w and mu must be a positive number"},
        RefusedCase{"stokes_floating_particle", "stokes_settling_velocity",
                    R"({"d": "0.05 mm", "rho_p": "990 kg/m^3", "rho_w": "998.2 kg/m^3",
                        "mu": "0.001002 Pa*s"})",
                    "the particle must be denser than the water"},
        // The terminal worked example (Re about 112) is beyond Stokes' law.
        RefusedCase{"stokes_sand_grain", "stokes_settling_velocity",
                    R"({"d": "0.0005 m", "rho_p": "2650 kg/m^3", "rho_w": "998.2 kg/m^3",
                        "mu": "0.001002 Pa*s"})",
                    "Stokes' law needs a particle Reynolds number of at most 1 (use the general "
                    "terminal velocity)"},
        RefusedCase{"stokes_reynolds_just_above_one", "stokes_settling_velocity",
                    R"({"d": "0.00010377770966776863 m", "rho_p": "2650 kg/m^3",
                        "rho_w": "998.2 kg/m^3", "mu": "0.001002 Pa*s"})",
                    "Stokes' law needs a particle Reynolds number of at most 1 (use the general "
                    "terminal velocity)"}),
    case_label);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentBasinsMixingMembranes, CapabilityRefused,
    testing::Values(
        RefusedCase{"ideal_no_area", "ideal_basin_removal",
                    R"({"vs": "0.5 m/h", "Q": "10000 m^3/day", "A": "0 m^2"})",
                    "vs, Q and A must be a positive number"},
        RefusedCase{"sizing_negative_time", "sedimentation_basin_sizing",
                    R"({"Q": "15000 m^3/day", "v0": "40 m/day", "theta": "-2 h"})",
                    "Q, v0 and theta must be a positive number"},
        RefusedCase{"overflow_no_diameter", "overflow_rate_circular",
                    R"({"Q": "10000 m^3/day", "D": "0 m"})", "Q and D must be a positive number"},
        RefusedCase{"weir_no_flow", "weir_loading_rate", R"({"Q": "0 m^3/day", "D": "20 m"})",
                    "Q and D must be a positive number"},
        RefusedCase{"gradient_no_power_before_time", "velocity_gradient",
                    R"({"P": "0 W", "mu": "0.001 Pa*s", "V": "50 m^3", "t": "0 s"})",
                    "P, mu and V must be a positive number"},
        RefusedCase{"gradient_zero_time", "velocity_gradient",
                    R"({"P": "2000 W", "mu": "0.001 Pa*s", "V": "50 m^3", "t": "0 s"})",
                    "the time t must be a positive number"},
        RefusedCase{"power_negative_volume", "mixing_power",
                    R"({"G": "700 1/s", "mu": "0.001 Pa*s", "V": "-10 m^3"})",
                    "G, mu and V must be a positive number"},
        RefusedCase{"membrane_no_area_first", "membrane_mass_balance",
                    R"({"Qf": "1000 m^3/day", "Qp": "1000 m^3/day", "Cf": "2000 mg/L",
                        "Cp": "-50 mg/L", "A": "0 m^2"})",
                    "Qf, Qp, Cf and A must be a positive number"},
        RefusedCase{"membrane_negative_permeate_before_flows", "membrane_mass_balance",
                    R"({"Qf": "1000 m^3/day", "Qp": "1000 m^3/day", "Cf": "2000 mg/L",
                        "Cp": "-50 mg/L", "A": "1500 m^2"})",
                    "the permeate concentration Cp must be zero or positive"},
        // With both a flow and a concentration wrong, the flow is reported.
        RefusedCase{"membrane_permeate_equals_feed", "membrane_mass_balance",
                    R"({"Qf": "1000 m^3/day", "Qp": "1000 m^3/day", "Cf": "2000 mg/L",
                        "Cp": "2000 mg/L", "A": "1500 m^2"})",
                    "the permeate flow must be below the feed flow"},
        RefusedCase{"membrane_permeate_as_salty", "membrane_mass_balance",
                    R"({"Qf": "1000 m^3/day", "Qp": "750 m^3/day", "Cf": "2000 mg/L",
                        "Cp": "2000 mg/L", "A": "1500 m^2"})",
                    "the permeate must be cleaner than the feed"},
        RefusedCase{"osmotic_no_ions", "osmotic_pressure",
                    R"({"C": "35 g/L", "M": "58.44 g/mol", "i": 0, "T": "25 degC"})",
                    "C, M, i and T must be a positive number"}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentWaterChemistry, CapabilityRefused,
    testing::Values(
        RefusedCase{"hardness_negative_magnesium", "water_hardness",
                    R"({"Ca": "60 mg/L", "Mg": "-1 mg/L"})", "Ca and Mg must be zero or positive"},
        RefusedCase{"hocl_acid_beyond_the_scale", "hypochlorous_acid_fraction",
                    R"({"pH": -0.1, "pKa": 7.54, "T": "20 degC"})", "pH must lie between 0 and 14"},
        RefusedCase{"hocl_base_beyond_the_scale", "hypochlorous_acid_fraction",
                    R"({"pH": 14.5, "pKa": 7.54})", "pH must lie between 0 and 14"},
        RefusedCase{"hocl_both", "hypochlorous_acid_fraction",
                    R"({"pH": 7, "pKa": 7.54, "T": "20 degC"})",
                    "give either pKa or the temperature T (to compute pKa), not both"},
        // Neither is refused with the same words.
        RefusedCase{"hocl_neither", "hypochlorous_acid_fraction", R"({"pH": 7})",
                    "give either pKa or the temperature T (to compute pKa), not both"},
        RefusedCase{"hocl_too_warm", "hypochlorous_acid_fraction",
                    R"({"pH": 7, "T": "35.5 degC"})", "the pKa correlation holds between 0 and 35 degC"},
        RefusedCase{"hocl_ice", "hypochlorous_acid_fraction", R"({"pH": 7, "T": "273.1 K"})",
                    "the pKa correlation holds between 0 and 35 degC"},
        RefusedCase{"log_removal_no_survivors", "log_removal", R"({"N0": 1000000, "N": 0})",
                    "N0 and N must be a positive number"},
        RefusedCase{"log_removal_no_removal", "log_removal", R"({"N0": 100, "N": 100})",
                    "the final count must be below the initial count"}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentDisinfection, CapabilityRefused,
    testing::Values(
        RefusedCase{"chick_no_organisms", "chick_law",
                    R"({"N0": 0, "k": "0.2 1/min", "t": "-1 min"})", "N0 and k must be a positive number"},
        RefusedCase{"chick_negative_time", "chick_law",
                    R"({"N0": 1000000, "k": "0.2 1/min", "t": "-1 s"})",
                    "the contact time t must be zero or positive"},
        // n = 0 fails as a number, before the range of n is looked at.
        RefusedCase{"watson_zero_dilution", "chick_watson",
                    R"({"k": 0.1, "n": 0, "C": "1 mg/L", "t": "30 min"})",
                    "k, n and C must be a positive number"},
        RefusedCase{"watson_negative_time_before_range", "chick_watson",
                    R"({"k": 0.1, "n": 5, "C": "1 mg/L", "t": "-30 min"})",
                    "the contact time t must be zero or positive"},
        RefusedCase{"watson_dilution_below", "chick_watson",
                    R"({"k": 0.1, "n": 0.29, "C": "1 mg/L", "t": "30 min"})",
                    "the coefficient of dilution n must lie between 0.3 and 3"},
        RefusedCase{"watson_dilution_above", "chick_watson",
                    R"({"k": 0.1, "n": 3.01, "C": "1 mg/L", "t": "30 min"})",
                    "the coefficient of dilution n must lie between 0.3 and 3"},
        RefusedCase{"ct_no_residual", "ct_log_inactivation",
                    R"({"C": "0 mg/L", "t10": "40 min", "CT999": "104 mg*min/L"})",
                    "C, t10 and CT999 must be a positive number"},
        RefusedCase{"detention_no_volume", "detention_time",
                    R"({"V": "0 m^3", "Q": "12000 m^3/day"})", "V and Q must be a positive number"},
        RefusedCase{"ct_basin_no_residual", "disinfection_ct",
                    R"({"C": "0 mg/L", "V": "1000 m^3", "Q": "20000 m^3/day", "BF": 2})",
                    "C, V and Q must be a positive number"},
        RefusedCase{"ct_basin_unbaffled_to_nothing", "disinfection_ct",
                    R"({"C": "1 mg/L", "V": "1000 m^3", "Q": "20000 m^3/day", "BF": 0})",
                    "the baffling factor BF must be a fraction between 0 and 1"},
        RefusedCase{"ct_basin_beyond_plug_flow", "disinfection_ct",
                    R"({"C": "1 mg/L", "V": "1000 m^3", "Q": "20000 m^3/day", "BF": 1.06})",
                    "the baffling factor BF must be a fraction between 0 and 1"},
        // A zero flow with a purity of 2 reports the flow.
        RefusedCase{"chlorine_no_flow_first", "chlorine_dose_feed",
                    R"({"Q": "0 m^3/day", "demand": "-1 mg/L", "residual": "0.5 mg/L", "purity": 2})",
                    "the flow Q must be a positive number"},
        RefusedCase{"chlorine_negative_demand", "chlorine_dose_feed",
                    R"({"Q": "20000 m^3/day", "demand": "-1 mg/L", "residual": "0.5 mg/L",
                        "purity": 1})",
                    "the demand and the residual must be zero or positive"},
        // A percentage given as a bare number is no fraction.
        RefusedCase{"chlorine_purity_as_percent", "chlorine_dose_feed",
                    R"({"Q": "20000 m^3/day", "demand": "2.5 mg/L", "residual": "0.5 mg/L",
                        "purity": 65})",
                    "the available chlorine fraction purity must be a fraction between 0 and 1"},
        RefusedCase{"chlorine_no_chlorine", "chlorine_dose_feed",
                    R"({"Q": "20000 m^3/day", "demand": "0 mg/L", "residual": "0 mg/L", "purity": 1})",
                    "demand plus residual must be positive"}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentFiltration, CapabilityRefused,
    testing::Values(
        RefusedCase{"filtration_no_area", "filtration_rate",
                    R"({"Q": "40000 m^3/day", "A": "0 m^2", "N": 6})", "Q and A must be a positive number"},
        // d is refused before eps is looked at.
        RefusedCase{"headloss_no_grain_before_porosity", "filter_clean_bed_headloss",
                    R"({"d": "0 mm", "eps": 1, "psi": 0.85, "L": "0.7 m", "v": "8 m/h",
                        "rho": "998.2 kg/m^3", "mu": "0.001002 Pa*s"})",
                    "d, L, v, rho and mu must be a positive number"},
        RefusedCase{"headloss_solid_bed", "filter_clean_bed_headloss",
                    R"({"d": "0.5 mm", "eps": 0, "psi": 0.85, "L": "0.7 m", "v": "8 m/h",
                        "rho": "998.2 kg/m^3", "mu": "0.001002 Pa*s"})",
                    "the porosity eps must be a fraction between 0 and 1"},
        RefusedCase{"headloss_empty_bed", "filter_clean_bed_headloss",
                    R"({"d": "0.5 mm", "eps": 1, "psi": 0.85, "L": "0.7 m", "v": "8 m/h",
                        "rho": "998.2 kg/m^3", "mu": "0.001002 Pa*s"})",
                    "the porosity eps must be a fraction between 0 and 1"},
        RefusedCase{"headloss_sphericity_above_one", "filter_clean_bed_headloss",
                    R"({"d": "0.5 mm", "eps": 0.4, "psi": 1.265, "L": "0.7 m", "v": "8 m/h",
                        "rho": "998.2 kg/m^3", "mu": "0.001002 Pa*s"})",
                    "the sphericity psi must be a fraction between 0 and 1"},
        RefusedCase{"backwash_porosity_one_before_fluidising", "backwash_bed_expansion",
                    R"({"L": "0.7 m", "eps": 1, "vb": "300 m/h", "vs": "300 m/h"})",
                    "the porosity eps must be a fraction between 0 and 1"},
        // vb equal to vs gives (vb/vs)^0.22 of exactly 1.
        RefusedCase{"backwash_rate_equals_settling", "backwash_bed_expansion",
                    R"({"L": "0.7 m", "eps": 0.42, "vb": "300 m/h", "vs": "300 m/h"})",
                    "the backwash rate must fluidise the bed (eps < (vb/vs)^0.22 < 1)"},
        RefusedCase{"backwash_rate_too_low", "backwash_bed_expansion",
                    R"({"L": "0.7 m", "eps": 0.675, "vb": "50 m/h", "vs": "300 m/h"})",
                    "the backwash rate must fluidise the bed (eps < (vb/vs)^0.22 < 1)"}),
    case_label);
// clang-format on

// ---------------------------------------------------------------------------------------------
// The engine's own refusals, before any body runs: the message is the engine's, not the
// capability's. A unit with a number other than a lone 1 ("2/min") is no unit.

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentEngine, CapabilityRefused,
    testing::Values(
        RefusedCase{"raised_rate_unit", "chick_law",
                    R"({"N0": 1000000, "k": "0.2 2/min", "t": "30 min"})",
                    "cannot read k='0.2 2/min': give a number and a unit of first order rate "
                    "constant (e.g. '3 1/s').", true},
        RefusedCase{"raised_gradient_unit", "mixing_power",
                    R"({"G": "700 2/s", "mu": "0.001002 Pa*s", "V": "10 m^3"})",
                    "cannot read G='700 2/s': give a number and a unit of velocity gradient "
                    "(e.g. '3 1/s').", true},
        RefusedCase{"two_points", "freundlich_fit", R"({"Ce": "[0.5, 1]", "qe": "[28, 40]"})",
                    "Ce: needs at least 3 entries, got 2.", true},
        RefusedCase{"one_filter", "filtration_rate",
                    R"({"Q": "40000 m^3/day", "A": "50 m^2", "N": 1})",
                    "N: must be at least 2, got 1.", true},
        RefusedCase{"too_many_filters", "filtration_rate",
                    R"({"Q": "40000 m^3/day", "A": "50 m^2", "N": "201"})",
                    "N: must be at most 200, got 201.", true},
        RefusedCase{"half_a_filter", "filtration_rate",
                    R"({"Q": "40000 m^3/day", "A": "50 m^2", "N": 6.5})",
                    "N: expected a whole number written exactly, got 6.5.", true}),
    case_label);
// clang-format on

// Fifty-one points are one beyond the vectors' limit; fifty are accepted.
TEST(WaterTreatmentVectors, HoldAtMostFiftyPoints) {
  // Both list texts are built as the page would type them, "[1, 2, ..., 51", and left without
  // their closing bracket, which the JSON text on the ask line adds; leaving it off here is what
  // lets the later rfind cut the last entry cleanly.
  std::string ce = "[";
  // qe gets the same shape and the same count as Ce, so the two lists always have equal length and
  // a length mismatch can never be the reason for the refusal.
  std::string qe = "[";
  // Fifty-one entries, one more than the vectors' limit of fifty, so the engine's reading, not the
  // capability body, decides the first request.
  for (int i = 1; i <= 51; ++i) {
    // A separator goes only before every entry after the first, so the text never starts with a
    // stray comma; for i = 2 the texts become "[1, 2" and "[11, 24".
    if (i > 1) {
      // The comma and space are appended in the same step for both lists, so each comma sits at
      // the same entry boundary in Ce and qe, which keeps the later rfind cuts in step.
      ce += ", ";
      // Each separator is ", ", so rfind(',') later lands just after the previous entry.
      qe += ", ";
    }
    // Concentrations are the whole numbers 1 to 51, all positive and all different, so they pass
    // the positive-value and must-vary checks.
    ce += std::to_string(i);
    // Loadings follow 10 i + i * i: 11, 24, 39, up to 510 + 2601 = 3111 for i = 51, so they are
    // positive and strictly rising with Ce and Freundlich data are accepted. For Langmuir the
    // ratio Ce/qe = 1/(10 + i) falls from 1/11 to 1/12 and onward, giving a negative linearised
    // slope, so the Langmuir body would refuse these points whatever their number.
    qe += std::to_string(10 * i + i * i);
  }
  // The lists travel as JSON strings, the lists-as-text form, with the closing bracket added here.
  // Langmuir is asked because the count is refused by the engine before any body runs, so the
  // body's verdict on the falling ratio never comes into play.
  Value refused = ask("enveng_langmuir_fit", R"({"Ce": ")" + ce + R"(]", "qe": ")" + qe + R"(]"})");
  // The exact engine wording is expected, naming Ce with the limit of 50 and the count of 51 it
  // met; a refusal from the capability body would carry other words and fail this check.
  EXPECT_EQ(text_of(refused.find("message")), "Ce: allows at most 50 entries, got 51.");
  // rfind finds the comma before " 51" and substr stops just before it, so ", 51" is dropped and
  // the text ends "..., 49, 50" with fifty entries. This works only because the closing bracket is
  // not yet in the string.
  std::string ce50 = ce.substr(0, ce.rfind(','));
  // The same cut removes ", 3111" from the loadings, keeping qe at fifty entries, the same length
  // as Ce50, and so keeping each pair matched.
  std::string qe50 = qe.substr(0, qe.rfind(','));
  // The fifty-point case goes to the Freundlich fit, because the Langmuir fit would refuse these
  // rising loadings for their falling Ce/qe ratio, and that refusal would hide whether fifty
  // entries pass the engine's limit.
  Value solved = ask("enveng_freundlich_fit", R"({"Ce": ")" + ce50 + R"(]", "qe": ")" + qe50 + R"(]"})");
  // On failure the streamed message shows which check refused the fifty points, whether the
  // engine's entry count or a domain check of the fit.
  EXPECT_EQ(text_of(solved.find("outcome")), "SOLVED") << text_of(solved.find("message"));
}

// ---------------------------------------------------------------------------------------------
// Accepted inputs that take the arithmetic where it refuses to go: an operation that fails is the
// question's (INVALID_INPUT, what it met after the capability's name), and so is an output beyond
// the double range.

INSTANTIATE_TEST_SUITE_P(
    WaterTreatmentRuntime, CapabilityRefused,
    testing::Values(
        // (1000 Ce)^(1/n) beyond the double range.
        RefusedCase{"freundlich_dose_power_overflows", "freundlich_carbon_dose",
                    R"({"C0": "20 mg/L", "Ce": "10 mg/L", "K": 50, "n": 0.001})", kBeyondRange},
        // A power that underflows leaves no loading to divide by.
        RefusedCase{"freundlich_dose_power_underflows", "freundlich_carbon_dose",
                    R"({"C0": "20 mg/L", "Ce": "0.1 mg/L", "K": 50, "n": 0.001})", kDividesByZero},
        RefusedCase{"hocl_pka_far_below_ph", "hypochlorous_acid_fraction", R"({"pH": 7, "pKa": -400})",
                    kBeyondRange},
        RefusedCase{"watson_concentration_power_overflows", "chick_watson",
                    R"({"k": 0.1, "n": 2, "C": "1e200 kg/m^3", "t": "30 min"})", kBeyondRange},
        // mu V underflows to zero before the division.
        RefusedCase{"gradient_product_underflows", "velocity_gradient",
                    R"({"P": "1 W", "mu": "1e-200 Pa*s", "V": "1e-200 m^3"})", kDividesByZero},
        RefusedCase{"headloss_denominator_underflows", "filter_clean_bed_headloss",
                    R"({"d": "1e-170 m", "eps": 0.4, "psi": 0.85, "L": "0.7 m", "v": "8 m/h",
                        "rho": "998.2 kg/m^3", "mu": "0.001002 Pa*s"})",
                    kDividesByZero},
        // pi D beyond the double range: an infinite weir length.
        RefusedCase{"weir_beyond_the_double_range", "weir_loading_rate",
                    R"({"Q": "1 m^3/s", "D": "1e308 m"})", kBeyondRange},
        // k t beyond the double range: an infinite log removal.
        RefusedCase{"chick_beyond_the_double_range", "chick_law",
                    R"({"N0": 1000000, "k": "1e200 1/s", "t": "1e200 s"})", kBeyondRange}),
    case_label);

}  // namespace
