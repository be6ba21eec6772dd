// The Gas transfer capabilities answered through the engine's JSON road, as a user sends them:
// in SI and in everyday units, every output to its 12 significant digits, every domain message in
// the order the checks run, and the engine's own refusals.
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using namespace orvane::test;

// The six outputs of 557.2875 Pa m^3/mol at 298.15 K, whichever form states it.
const std::vector<orvane::test::Out> kVolatility557 = {
    {"H_pa_m3_per_mol", "557.2875"},         {"H_atm_m3_per_mol", "0.0055"},
    {"H_dimensionless", "0.22480724488"},    {"H_atm", "304.395245"},
    {"H_mol_per_m3_pa", "0.00179440593948"}, {"H_m_per_atm", "0.181818181818"}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    GasTransferHenrysLaw, CapabilitySolved,
    testing::Values(
        SolvedCase{"conversion_from_atm_m3_per_mol", "henry_constant_conversion",
                   R"({"H": 0.0055, "form": "atm_m3_per_mol", "T": "298.15 K"})", kVolatility557},
        SolvedCase{"conversion_from_dimensionless", "henry_constant_conversion",
                   R"({"H": 0.25, "form": "dimensionless", "T": "288.15 K"})",
                   {{"H_pa_m3_per_mol", "598.953100855"},
                    {"H_atm_m3_per_mol", "0.00591120750906"},
                    {"H_dimensionless", "0.25"},
                    {"H_atm", "327.153355994"},
                    {"H_mol_per_m3_pa", "0.00166957980278"},
                    {"H_m_per_atm", "0.169170173517"}}},
        // Each form's own output gives back the value stated in it.
        SolvedCase{"conversion_from_pa_m3_per_mol", "henry_constant_conversion",
                   R"({"H": 557.2875, "form": "pa_m3_per_mol", "T": "25 degC"})", kVolatility557},
        SolvedCase{"conversion_from_atm", "henry_constant_conversion",
                   R"({"H": 304.395245, "form": "atm", "T": "298.15 K"})", kVolatility557},
        SolvedCase{"conversion_from_mol_per_m3_pa", "henry_constant_conversion",
                   R"({"H": 0.00179440593948, "form": "mol_per_m3_pa", "T": "298.15 K"})",
                   {{"H_pa_m3_per_mol", "557.287500001"},
                    {"H_atm_m3_per_mol", "0.00550000000001"},
                    {"H_dimensionless", "0.22480724488"},
                    {"H_atm", "304.395245001"},
                    {"H_mol_per_m3_pa", "0.00179440593948"},
                    {"H_m_per_atm", "0.181818181818"}}},
        SolvedCase{"conversion_from_m_per_atm", "henry_constant_conversion",
                   R"({"H": 0.181818181818, "form": "m_per_atm", "T": "298.15 K"})",
                   {{"H_pa_m3_per_mol", "557.287500001"},
                    {"H_atm_m3_per_mol", "0.00550000000001"},
                    {"H_dimensionless", "0.22480724488"},
                    {"H_atm", "304.395245"},
                    {"H_mol_per_m3_pa", "0.00179440593948"},
                    {"H_m_per_atm", "0.181818181818"}}},
        // The engine reads a choice without regard to letter case and hands the body the pack's
        // own text.
        SolvedCase{"conversion_form_in_capitals", "henry_constant_conversion",
                   R"({"H": 0.0055, "form": "ATM_M3_PER_MOL", "T": "298.15 K"})", kVolatility557},
        SolvedCase{"equilibrium_descriptor_example", "henry_law_equilibrium",
                   R"({"p": 21278.25, "H": 80046.75, "M": 0.0319988})",
                   {{"C", "0.26582278481"},
                    {"C_mass", "0.00850601012658"},
                    {"C_mgL", "8.50601012658"}}},
        SolvedCase{"equilibrium_structured_example", "henry_law_equilibrium",
                   R"({"p": "21278.2 Pa", "H": "80046.8 Pa*m^3/mol", "M": "0.0319988 kg/mol"})",
                   {{"C", "0.265821994133"},
                    {"C_mass", "0.00850598482588"},
                    {"C_mgL", "8.50598482588"}}},
        SolvedCase{"equilibrium_everyday_units", "henry_law_equilibrium",
                   R"({"p": "0.21 atm", "H": "0.79 atm*m^3/mol", "M": "31.9988 g/mol"})",
                   {{"C", "0.26582278481"},
                    {"C_mass", "0.00850601012658"},
                    {"C_mgL", "8.50601012658"}}},
        // Without a molar mass the answer is C alone: no mass concentration, not even a null.
        SolvedCase{"equilibrium_without_molar_mass", "henry_law_equilibrium",
                   R"({"p": "0.001 atm", "H": "0.0055 atm*m^3/mol"})", {{"C", "0.181818181818"}}},
        SolvedCase{"temperature_colder", "henry_temperature_dependence",
                   R"j({"Hcp": "1.3e-05 mol/(m^3*Pa)", "B": 1500, "T": "283.15 K",
                       "Tref": "298.15 K"})j",
                   {{"Hcp_T", "1.69703919571e-05"}, {"Hpc_T", "58926.1581304"}}},
        SolvedCase{"temperature_warmer", "henry_temperature_dependence",
                   R"j({"Hcp": "0.0018 mol/(m^3*Pa)", "B": 3200, "T": "308.15 K",
                       "Tref": "298.15 K"})j",
                   {{"Hcp_T", "0.00127059723203"}, {"Hpc_T", "787.031464255"}}},
        SolvedCase{"temperature_at_reference", "henry_temperature_dependence",
                   R"({"Hcp": 1.3e-05, "B": 1500, "T": "25 degC", "Tref": "298.15 K"})",
                   {{"Hcp_T", "1.3e-05"}, {"Hpc_T", "76923.0769231"}}},
        SolvedCase{"temperature_zero_coefficient", "henry_temperature_dependence",
                   R"({"Hcp": 1.3e-05, "B": 0, "T": "283.15 K", "Tref": "298.15 K"})",
                   {{"Hcp_T", "1.3e-05"}, {"Hpc_T", "76923.0769231"}}},
        // A negative B is accepted: the solubility then falls as the water cools.
        SolvedCase{"temperature_negative_coefficient", "henry_temperature_dependence",
                   R"({"Hcp": 1.3e-05, "B": -1500, "T": "283.15 K", "Tref": "298.15 K"})",
                   {{"Hcp_T", "9.95852072404e-06"}, {"Hpc_T", "100416.520456"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    GasTransferTwoFilmAndStripping, CapabilitySolved,
    testing::Values(
        SolvedCase{"two_film_clean_air", "two_film_transfer",
                   R"({"kl": "2e-05 m/s", "kg": "0.005 m/s", "H": 0.2, "C": "0.001 kg/m^3",
                       "Cg": "0 kg/m^3"})",
                   {{"KL", "1.96078431373e-05"},
                    {"flux", "1.96078431373e-08"},
                    {"liquid_resistance_fraction", "0.980392156863"}}},
        SolvedCase{"two_film_everyday_units", "two_film_transfer",
                   R"({"kl": "5e-05 m/s", "kg": "0.002 m/s", "H": 0.005, "C": "0.5 mg/L",
                       "Cg": "20 ug/m^3"})",
                   {{"KL", "8.33333333333e-06"},
                    {"flux", "4.13333333333e-09"},
                    {"liquid_resistance_fraction", "0.166666666667"}}},
        SolvedCase{"two_film_in_equilibrium", "two_film_transfer",
                   R"({"kl": 2e-05, "kg": 0.005, "H": 0.2, "C": 0.001, "Cg": 0.0002})",
                   {{"KL", "1.96078431373e-05"},
                    {"flux", "0.0"},
                    {"liquid_resistance_fraction", "0.980392156863"}}},
        SolvedCase{"two_film_gas_dissolves", "two_film_transfer",
                   R"({"kl": 2e-05, "kg": 0.005, "H": 0.2, "C": 0.001, "Cg": 0.001})",
                   {{"KL", "1.96078431373e-05"},
                    {"flux", "-7.8431372549e-08"},
                    {"liquid_resistance_fraction", "0.980392156863"}}},
        SolvedCase{"two_film_nothing_dissolved", "two_film_transfer",
                   R"({"kl": 2e-05, "kg": 0.005, "H": 0.2, "C": 0, "Cg": 0})",
                   {{"KL", "1.96078431373e-05"},
                    {"flux", "0.0"},
                    {"liquid_resistance_fraction", "0.980392156863"}}},
        SolvedCase{"stripping_structured_example", "air_stripping_tower",
                   R"({"Qw": "0.05 m^3/s", "Qa": "1.5 m^3/s", "H": 0.2, "Cin": "0.0002 kg/m^3",
                       "Cout": "5e-06 kg/m^3", "HTU": "1 m"})",
                   {{"R", "6.0"}, {"NTU", "4.2138545266"}, {"Z", "4.2138545266"},
                    {"air_to_water_min", "4.875"}}},
        SolvedCase{"stripping_everyday_units", "air_stripping_tower",
                   R"({"Qw": "0.05 m^3/s", "Qa": "1.5 m^3/s", "H": 0.2, "Cin": "200 ug/L",
                       "Cout": "5 ug/L", "HTU": "1 m"})",
                   {{"R", "6.0"}, {"NTU", "4.2138545266"}, {"Z", "4.2138545266"},
                    {"air_to_water_min", "4.875"}}},
        SolvedCase{"stripping_second_question", "air_stripping_tower",
                   R"({"Qw": "0.1 m^3/s", "Qa": "2 m^3/s", "H": 0.5, "Cin": "1000 ug/L",
                       "Cout": "10 ug/L", "HTU": "0.8 m"})",
                   {{"R", "10.0"}, {"NTU", "5.00102240513"}, {"Z", "4.0008179241"},
                    {"air_to_water_min", "1.98"}}},
        SolvedCase{"stripping_twice_the_unit_height", "air_stripping_tower",
                   R"({"Qw": "0.05 m^3/s", "Qa": "1.5 m^3/s", "H": 0.2, "Cin": "200 ug/L",
                       "Cout": "5 ug/L", "HTU": "2 m"})",
                   {{"R", "6.0"}, {"NTU", "4.2138545266"}, {"Z", "8.42770905319"},
                    {"air_to_water_min", "4.875"}}},
        SolvedCase{"stripping_factor_exactly_one", "air_stripping_tower",
                   R"({"Qw": 0.1, "Qa": 0.5, "H": 0.2, "Cin": 0.001, "Cout": 1e-05, "HTU": 1})",
                   {{"R", "1.0"}, {"NTU", "99.0"}, {"Z", "99.0"}, {"air_to_water_min", "4.95"}}},
        // Within 1e-9 of 1 the limit Cin/Cout - 1 is taken; just outside, the logarithmic form
        // gives nearly the same.
        SolvedCase{"stripping_factor_inside_the_band", "air_stripping_tower",
                   R"({"Qw": 0.1, "Qa": 0.5000000001, "H": 0.2, "Cin": 0.001, "Cout": 1e-05,
                       "HTU": 1})",
                   {{"R", "1.0000000002"}, {"NTU", "99.0"}, {"Z", "99.0"},
                    {"air_to_water_min", "4.95"}}},
        SolvedCase{"stripping_factor_outside_the_band", "air_stripping_tower",
                   R"({"Qw": 0.1, "Qa": 0.500000001, "H": 0.2, "Cin": 0.001, "Cout": 1e-05,
                       "HTU": 1})",
                   {{"R", "1.000000002"}, {"NTU", "98.999990175"}, {"Z", "98.999990175"},
                    {"air_to_water_min", "4.95"}}},
        SolvedCase{"stripping_factor_below_one", "air_stripping_tower",
                   R"({"Qw": 1, "Qa": 4, "H": 0.2, "Cin": 0.001, "Cout": 0.0005, "HTU": 1})",
                   {{"R", "0.8"}, {"NTU", "1.15072828981"}, {"Z", "1.15072828981"},
                    {"air_to_water_min", "2.5"}}}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    GasTransferHenrysLaw, CapabilityRefused,
    testing::Values(
        RefusedCase{"conversion_negative_H", "henry_constant_conversion",
                    R"({"H": -0.0055, "form": "atm_m3_per_mol", "T": "298.15 K"})",
                    "H and T must be a positive number"},
        // T is needed by every form, for the dimensionless output.
        RefusedCase{"conversion_zero_T_for_a_volatility", "henry_constant_conversion",
                    R"({"H": 557.2875, "form": "pa_m3_per_mol", "T": "0 K"})",
                    "H and T must be a positive number"},
        RefusedCase{"conversion_unknown_form", "henry_constant_conversion",
                    R"({"H": 0.0055, "form": "ppm", "T": "298.15 K"})",
                    "form: one of pa_m3_per_mol, atm_m3_per_mol, dimensionless, atm, mol_per_m3_pa, "
                    "m_per_atm; got 'ppm'.",
                    true},
        // H * 1000 overflows, Hpc is 0.0 and its reciprocal divides by zero.
        RefusedCase{"conversion_huge_solubility", "henry_constant_conversion",
                    R"({"H": 1e306, "form": "m_per_atm", "T": "298.15 K"})", kDividesByZero},
        RefusedCase{"equilibrium_no_pressure", "henry_law_equilibrium",
                    R"({"p": "0 atm", "H": "0.79 atm*m^3/mol", "M": "0 g/mol"})",
                    "p and H must be a positive number"},
        RefusedCase{"equilibrium_zero_molar_mass", "henry_law_equilibrium",
                    R"({"p": "0.21 atm", "H": "0.79 atm*m^3/mol", "M": "0 g/mol"})",
                    "the molar mass M must be a positive number"},
        RefusedCase{"equilibrium_negative_molar_mass", "henry_law_equilibrium",
                    R"({"p": "0.21 atm", "H": "0.79 atm*m^3/mol", "M": "-32 g/mol"})",
                    "the molar mass M must be a positive number"},
        RefusedCase{"equilibrium_pressure_as_a_length", "henry_law_equilibrium",
                    R"({"p": "0.21 m", "H": "0.79 atm*m^3/mol"})",
                    "p is a pressure: its unit must be like Pa, not 'm'.", true},
        RefusedCase{"temperature_zero_reference", "henry_temperature_dependence",
                    R"({"Hcp": 1.3e-05, "B": 1500, "T": "283.15 K", "Tref": "0 K"})",
                    "Hcp, T and Tref must be a positive number"},
        RefusedCase{"temperature_no_solubility", "henry_temperature_dependence",
                    R"({"Hcp": 0, "B": 1500, "T": "283.15 K", "Tref": "298.15 K"})",
                    "Hcp, T and Tref must be a positive number"},
        // exp of about 999000 overflows; exp of about -999000 is 0.0 and 1/Hcp_T divides by zero.
        RefusedCase{"temperature_exponent_overflows", "henry_temperature_dependence",
                    R"({"Hcp": 1.3e-05, "B": 1000000, "T": "1 K", "Tref": "1000 K"})", kBeyondRange},
        RefusedCase{"temperature_exponent_underflows", "henry_temperature_dependence",
                    R"({"Hcp": 1.3e-05, "B": -1000000, "T": "1 K", "Tref": "1000 K"})", kDividesByZero}),
    case_label);
// clang-format on

INSTANTIATE_TEST_SUITE_P(
    GasTransferTwoFilmAndStripping, CapabilityRefused,
    testing::Values(
        RefusedCase{"two_film_no_gas_film", "two_film_transfer",
                    R"({"kl": 2e-05, "kg": 0, "H": 0.2, "C": -1, "Cg": 0})",
                    "kl, kg and H must be a positive number"},
        RefusedCase{"two_film_no_henry_constant", "two_film_transfer",
                    R"({"kl": 2e-05, "kg": 0.005, "H": 0, "C": 0.001, "Cg": 0})",
                    "kl, kg and H must be a positive number"},
        RefusedCase{"two_film_negative_gas_concentration", "two_film_transfer",
                    R"({"kl": 2e-05, "kg": 0.005, "H": 0.2, "C": 0.001, "Cg": -0.001})",
                    "C and Cg must be zero or positive"},
        // H kg underflows to 0.0: the gas-film resistance divides by zero.
        RefusedCase{"two_film_product_underflows", "two_film_transfer",
                    R"({"kl": 2e-05, "kg": 1e-200, "H": 1e-200, "C": 0.001, "Cg": 0})", kDividesByZero},
        RefusedCase{"stripping_complete_removal", "air_stripping_tower",
                    R"({"Qw": 0.05, "Qa": 1.5, "H": 0.2, "Cin": 0.0002, "Cout": 0, "HTU": 1})",
                    "Qw, Qa, H, Cin, Cout and HTU must be a positive number"},
        RefusedCase{"stripping_no_removal", "air_stripping_tower",
                    R"({"Qw": 0.05, "Qa": 1.5, "H": 0.2, "Cin": 0.0002, "Cout": 0.0002, "HTU": 1})",
                    "the effluent concentration must be below the influent"},
        RefusedCase{"stripping_ratio_at_the_minimum", "air_stripping_tower",
                    R"({"Qw": 1, "Qa": 2.5, "H": 0.2, "Cin": 0.001, "Cout": 0.0005, "HTU": 1})",
                    "the air-to-water ratio is below the minimum: the removal cannot be reached"},
        RefusedCase{"stripping_ratio_below_the_minimum", "air_stripping_tower",
                    R"({"Qw": 0.05, "Qa": 0.2, "H": 0.2, "Cin": 0.0002, "Cout": 5e-06, "HTU": 1})",
                    "the air-to-water ratio is below the minimum: the removal cannot be reached"},
        // Right at the minimum the check passes and rounding brings the logarithm's argument to
        // 0.0: its domain error is the answer.
        RefusedCase{"stripping_rounding_at_the_minimum", "air_stripping_tower",
                    R"({"Qw": 0.9342885570068524, "Qa": 0.1139277516295063,
                        "H": 1.0578962837271204, "Cin": 5.435478059408037e-05,
                        "Cout": 4.734298357472873e-05, "HTU": 1})",
                    kOutsideDomain}),
    case_label);

}  // namespace
