// The Wastewater capabilities answered through the engine's JSON road, as a user sends them: in
// SI and in everyday units (per day, per hour, degrees Celsius, kilopascals, list texts), every
// output to its 12 significant digits, every domain message in the order the checks run, and the
// refusals and failures that come from the engine and the runtime rather than from a body's checks.
#include <gtest/gtest.h>

#include <string>

#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using namespace orvane::test;

// Complete-mix design, Monod growth, minimum SRT and sludge production.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterActivatedSludgeKinetics, CapabilitySolved,
    testing::Values(
        SolvedCase{"design_si", "activated_sludge_cstr_design",
                   R"({"Y": 0.5, "k": "5.787037037037037e-05 1/s", "Ks": "0.06 kg/m^3", )"
                   R"("kd": "6.944444444444444e-07 1/s", "SRT": "864000 s", "HRT": "21600 s", )"
                   R"("S0": "0.25 kg/m^3"})",
                   {{"S", "0.00410256410256"}, {"S_mgL", "4.10256410256"}, {"X", "3.07371794872"},
                    {"X_mgL", "3073.71794872"}, {"Y_obs", "0.3125"}}},
        SolvedCase{"design_everyday", "activated_sludge_cstr_design",
                   R"({"Y": 0.6, "k": "8 1/day", "Ks": "40 mg/L", "kd": "0.08 1/day", )"
                   R"("SRT": "6 day", "HRT": "4 h", "S0": "180 mg/L"})",
                   {{"S", "0.00216691068814"}, {"S_mgL", "2.16691068814"}, {"X", "2.59540184401"},
                    {"X_mgL", "2595.40184401"}, {"Y_obs", "0.405405405405"}}},
        SolvedCase{"design_hrt_equal_to_srt", "activated_sludge_cstr_design",
                   R"({"Y": 0.5, "k": "5.787037037037037e-05", "Ks": "0.06", )"
                   R"("kd": "6.944444444444444e-07", "SRT": 864000, "HRT": 864000, "S0": 0.25})",
                   {{"S", "0.00410256410256"}, {"S_mgL", "4.10256410256"},
                    {"X", "0.0768429487179"}, {"X_mgL", "76.8429487179"}, {"Y_obs", "0.3125"}}},
        SolvedCase{"design_without_decay", "activated_sludge_cstr_design",
                   R"({"Y": 0.5, "k": "5.787037037037037e-05", "Ks": "0.06", "kd": 0, )"
                   R"("SRT": 864000, "HRT": 21600, "S0": 0.25})",
                   {{"S", "0.0025"}, {"S_mgL", "2.5"}, {"X", "4.95"}, {"X_mgL", "4950.0"},
                    {"Y_obs", "0.5"}}},
        SolvedCase{"monod_si", "monod_growth_rate",
                   R"({"mu_max": "3.472222222222222e-05 1/s", "Ks": "0.06 kg/m^3", )"
                   R"("S": "0.01 kg/m^3"})",
                   {{"mu", "4.96031746032e-06"}, {"mu_per_day", "0.428571428571"}}},
        SolvedCase{"monod_everyday_with_decay", "monod_growth_rate",
                   R"({"mu_max": "5 1/day", "Ks": "40 mg/L", "S": "100 mg/L", "kd": "0.1 1/day"})",
                   {{"mu", "4.1335978836e-05"}, {"mu_per_day", "3.57142857143"},
                    {"mu_net", "4.01785714286e-05"}, {"mu_net_per_day", "3.47142857143"}}},
        SolvedCase{"monod_decay_zero", "monod_growth_rate",
                   R"({"mu_max": 3.472222222222222e-05, "Ks": 0.06, "S": 0.01, "kd": 0})",
                   {{"mu", "4.96031746032e-06"}, {"mu_per_day", "0.428571428571"},
                    {"mu_net", "4.96031746032e-06"}, {"mu_net_per_day", "0.428571428571"}}},
        SolvedCase{"monod_decay_above_growth", "monod_growth_rate",
                   R"({"mu_max": 3.472222222222222e-05, "Ks": 0.06, "S": 0.01, "kd": 1e-05})",
                   {{"mu", "4.96031746032e-06"}, {"mu_per_day", "0.428571428571"},
                    {"mu_net", "-5.03968253968e-06"}, {"mu_net_per_day", "-0.435428571429"}}},
        SolvedCase{"minimum_srt_si", "minimum_srt",
                   R"({"Y": 0.5, "k": 5.787037037037037e-05, "Ks": 0.06, )"
                   R"("kd": 6.944444444444444e-07, "S0": 0.25})",
                   {{"SRT_min", "44168.8654354"}, {"SRT_min_days", "0.511213720317"}}},
        SolvedCase{"minimum_srt_everyday", "minimum_srt",
                   R"({"Y": 0.6, "k": "8 1/day", "Ks": "40 mg/L", "kd": "0.08 1/day", )"
                   R"("S0": "180 mg/L"})",
                   {{"SRT_min", "22457.4669187"}, {"SRT_min_days", "0.259924385633"}}},
        SolvedCase{"minimum_srt_without_decay", "minimum_srt",
                   R"({"Y": 0.5, "k": 5.787037037037037e-05, "Ks": 0.06, "kd": 0, "S0": 0.25})",
                   {{"SRT_min", "42854.4"}, {"SRT_min_days", "0.496"}}},
        SolvedCase{"production_si", "sludge_production",
                   R"({"Y": 0.5, "kd": 6.944444444444444e-07, "SRT": 864000, )"
                   R"("Q": 0.11574074074074074, "S0": 0.25, "S": 0.005})",
                   {{"Y_obs", "0.3125"}, {"Px", "0.00886140046296"}, {"Px_kg_per_day", "765.625"}}},
        SolvedCase{"production_everyday", "sludge_production",
                   R"({"Y": 0.6, "kd": "0.05 1/day", "SRT": "8 day", "Q": "4000 m^3/day", )"
                   R"("S0": "200 mg/L", "S": "10 mg/L"})",
                   {{"Y_obs", "0.428571428571"}, {"Px", "0.00376984126984"},
                    {"Px_kg_per_day", "325.714285714"}}},
        SolvedCase{"production_clean_effluent", "sludge_production",
                   R"({"Y": 0.5, "kd": 6.944444444444444e-07, "SRT": 864000, )"
                   R"("Q": 0.11574074074074074, "S0": 0.25, "S": 0})",
                   {{"Y_obs", "0.3125"}, {"Px", "0.00904224537037"}, {"Px_kg_per_day", "781.25"}}},
        SolvedCase{"production_without_decay", "sludge_production",
                   R"({"Y": 0.5, "kd": 0, "SRT": 864000, "Q": 0.11574074074074074, "S0": 0.25, )"
                   R"("S": 0.005})",
                   {{"Y_obs", "0.5"}, {"Px", "0.0141782407407"}, {"Px_kg_per_day", "1225.0"}}}),
    case_label);
// clang-format on

// SRT, HRT and organic loading, F/M ratio and return sludge ratio.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterOperatingParameters, CapabilitySolved,
    testing::Values(
        SolvedCase{"srt_si", "solids_retention_time",
                   R"({"V": 3000, "X": 2.5, "Qw": 0.0011574074074074073, "Xw": 10, )"
                   R"("Qe": 0.11458333333333333, "Xe": 0.015})",
                   {{"SRT", "564214.192425"}, {"SRT_days", "6.53025685677"}}},
        SolvedCase{"srt_everyday", "solids_retention_time",
                   R"({"V": "1200 m^3", "X": "3000 mg/L", "Qw": "60 m^3/day", "Xw": "8000 mg/L", )"
                   R"("Qe": "3940 m^3/day", "Xe": "10 mg/L"})",
                   {{"SRT", "598844.820947"}, {"SRT_days", "6.93107431652"}}},
        SolvedCase{"srt_no_effluent_solids", "solids_retention_time",
                   R"({"V": 3000, "X": 2.5, "Qw": 0.0011574074074074073, "Xw": 10, "Qe": 0, )"
                   R"("Xe": 0})",
                   {{"SRT", "648000.0"}, {"SRT_days", "7.5"}}},
        SolvedCase{"hrt_si", "hrt_organic_loading",
                   R"({"Q": 0.11574074074074074, "S0": 0.2, "V": 3000})",
                   {{"HRT", "25920.0"}, {"HRT_h", "7.2"}, {"OLR", "7.71604938272e-06"},
                    {"OLR_kg_per_m3_day", "0.666666666667"}}},
        SolvedCase{"hrt_everyday", "hrt_organic_loading",
                   R"({"Q": "10000 m^3/day", "S0": "200 mg/L", "V": "3000 m^3"})",
                   {{"HRT", "25920.0"}, {"HRT_h", "7.2"}, {"OLR", "7.71604938272e-06"},
                    {"OLR_kg_per_m3_day", "0.666666666667"}}},
        SolvedCase{"hrt_second", "hrt_organic_loading",
                   R"({"Q": "2500 m^3/day", "S0": "350 mg/L", "V": "800 m^3"})",
                   {{"HRT", "27648.0"}, {"HRT_h", "7.68"}, {"OLR", "1.26591435185e-05"},
                    {"OLR_kg_per_m3_day", "1.09375"}}},
        SolvedCase{"fm_si", "food_to_microorganism_ratio",
                   R"({"Q": 0.11574074074074074, "S0": 0.2, "V": 3000, "X": 2.5})",
                   {{"FM", "3.08641975309e-06"}, {"FM_per_day", "0.266666666667"}}},
        SolvedCase{"fm_everyday", "food_to_microorganism_ratio",
                   R"({"Q": "4000 m^3/day", "S0": "150 mg/L", "V": "1500 m^3", "X": "2000 mg/L"})",
                   {{"FM", "2.31481481481e-06"}, {"FM_per_day", "0.2"}}},
        SolvedCase{"return_si", "return_sludge_ratio",
                   R"({"X": 3, "Xr": 10, "Q": 0.11574074074074074})",
                   {{"R", "0.428571428571"}, {"Qr", "0.0496031746032"}}},
        SolvedCase{"return_ratio_one", "return_sludge_ratio",
                   R"({"X": 5, "Xr": 10, "Q": 0.11574074074074074})",
                   {{"R", "1.0"}, {"Qr", "0.115740740741"}}},
        SolvedCase{"return_everyday", "return_sludge_ratio",
                   R"({"X": "2500 mg/L", "Xr": "8000 mg/L", "Q": "5000 m^3/day"})",
                   {{"R", "0.454545454545"}, {"Qr", "0.0263047138047"}}}),
    case_label);
// clang-format on

// Oxygen requirement and the field transfer rate, with and without the pressure correction.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterOxygenRequirementAndTransfer, CapabilitySolved,
    testing::Values(
        SolvedCase{"oxygen_si", "aeration_oxygen_requirement",
                   R"({"Q": 0.11574074074074074, "S0": 0.25, "S": 0.005, "f": 0.68, )"
                   R"("Px": 0.009259259259259259})",
                   {{"O2", "0.0285525599129"}, {"O2_kg_per_day", "2466.94117647"}}},
        SolvedCase{"oxygen_everyday", "aeration_oxygen_requirement",
                   R"({"Q": "4000 m^3/day", "S0": "200 mg/L", "S": "10 mg/L", "f": 0.7, )"
                   R"("Px": "250 kg/day"})",
                   {{"O2", "0.00845734126984"}, {"O2_kg_per_day", "730.714285714"}}},
        SolvedCase{"oxygen_ratio_one", "aeration_oxygen_requirement",
                   R"({"Q": 0.11574074074074074, "S0": 0.25, "S": 0.005, "f": 1, )"
                   R"("Px": 0.009259259259259259})",
                   {{"O2", "0.0152083333333"}, {"O2_kg_per_day", "1314.0"}}},
        SolvedCase{"oxygen_nothing_wasted_clean_effluent", "aeration_oxygen_requirement",
                   R"({"Q": 0.11574074074074074, "S0": 0.25, "S": 0, "f": 0.68, "Px": 0})",
                   {{"O2", "0.0425517429194"}, {"O2_kg_per_day", "3676.47058824"}}},
        SolvedCase{"field_si", "field_oxygen_transfer",
                   R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                   R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": 298.15})",
                   {{"AOTR", "0.0120702910805"}, {"AOTR_kg_per_h", "43.4530478898"},
                    {"ratio", "0.434530478898"}}},
        SolvedCase{"field_pressure_one", "field_oxygen_transfer",
                   R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                   R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": "25 degC", "Fp": 1.0})",
                   {{"AOTR", "0.0120702910805"}, {"AOTR_kg_per_h", "43.4530478898"},
                    {"ratio", "0.434530478898"}}},
        SolvedCase{"field_pressure", "field_oxygen_transfer",
                   R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                   R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": 298.15, "Fp": 0.9})",
                   {{"AOTR", "0.0104503907195"}, {"AOTR_kg_per_h", "37.6214065902"},
                    {"ratio", "0.376214065902"}}},
        SolvedCase{"field_at_20_degrees", "field_oxygen_transfer",
                   R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                   R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": 293.15})",
                   {{"AOTR", "0.0107205720572"}, {"AOTR_kg_per_h", "38.5940594059"},
                    {"ratio", "0.385940594059"}}},
        SolvedCase{"field_cold", "field_oxygen_transfer",
                   R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                   R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": 285.15})",
                   {{"AOTR", "0.0088678493612"}, {"AOTR_kg_per_h", "31.9242577003"},
                    {"ratio", "0.319242577003"}}},
        SolvedCase{"field_everyday", "field_oxygen_transfer",
                   R"({"SOTR": "250 kg/h", "alpha": 0.5, "beta": 0.98, "theta": 1.024, )"
                   R"("CsT": "10.08 mg/L", "Cs20": "9.09 mg/L", "CL": "1.5 mg/L", "T": "12 degC", )"
                   R"("Fp": 0.9})",
                   {{"AOTR", "0.0233518516529"}, {"AOTR_kg_per_h", "84.0666659504"},
                    {"ratio", "0.336266663801"}}},
        SolvedCase{"field_no_oxygen", "field_oxygen_transfer",
                   R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                   R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0, "T": 298.15})",
                   {{"AOTR", "0.0161990036102"}, {"AOTR_kg_per_h", "58.3164129967"},
                    {"ratio", "0.583164129967"}}},
        // The ends of the temperature range, -5 and 60 degC, are inside it.
        SolvedCase{"field_coldest", "field_oxygen_transfer",
                   R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                   R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": "-5 degC"})",
                   {{"AOTR", "0.00592541870676"}, {"AOTR_kg_per_h", "21.3315073443"},
                    {"ratio", "0.213315073443"}}},
        SolvedCase{"field_hottest", "field_oxygen_transfer",
                   R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                   R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": "60 degC"})",
                   {{"AOTR", "0.0276831958877"}, {"AOTR_kg_per_h", "99.6595051959"},
                    {"ratio", "0.996595051959"}}},
        SolvedCase{"field_factor_underflows", "field_oxygen_transfer",
                   R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1e-10, )"
                   R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": 330.15})",
                   {{"AOTR", "0.0"}, {"AOTR_kg_per_h", "0.0"}, {"ratio", "0.0"}}}),
    case_label);
// clang-format on

// The DO curve, KLa from two readings and KLa fitted to a reaeration test.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterAerationTests, CapabilitySolved,
    testing::Values(
        SolvedCase{"do_curve_si", "aeration_do_curve",
                   R"({"Cs": 0.0091, "C0": 0.001, "KLa": 0.002777777777777778, "t": 600})",
                   {{"C", "0.00757010761702"}, {"C_mgL", "7.57010761702"},
                    {"OTR", "4.24970106385e-06"}, {"OTR_mg_per_L_h", "15.2989238298"}}},
        SolvedCase{"do_curve_per_hour", "aeration_do_curve",
                   R"({"Cs": "9.1 mg/L", "C0": "1 mg/L", "KLa": "10 1/h", "t": "10 min"})",
                   {{"C", "0.00757010761702"}, {"C_mgL", "7.57010761702"},
                    {"OTR", "4.24970106385e-06"}, {"OTR_mg_per_L_h", "15.2989238298"}}},
        SolvedCase{"do_curve_everyday", "aeration_do_curve",
                   R"({"Cs": "8.5 mg/L", "C0": "2 mg/L", "KLa": "4 1/h", "t": "20 min"})",
                   {{"C", "0.00678661860225"}, {"C_mgL", "6.78661860225"},
                    {"OTR", "1.90375710861e-06"}, {"OTR_mg_per_L_h", "6.85352559101"}}},
        SolvedCase{"do_curve_saturated_start", "aeration_do_curve",
                   R"({"Cs": 0.0091, "C0": 0.0091, "KLa": 0.002777777777777778, "t": 600})",
                   {{"C", "0.0091"}, {"C_mgL", "9.1"}, {"OTR", "0.0"}, {"OTR_mg_per_L_h", "0.0"}}},
        SolvedCase{"do_curve_at_start", "aeration_do_curve",
                   R"({"Cs": 0.0091, "C0": 0.001, "KLa": 0.002777777777777778, "t": 0})",
                   {{"C", "0.001"}, {"C_mgL", "1.0"}, {"OTR", "2.25e-05"},
                    {"OTR_mg_per_L_h", "81.0"}}},
        SolvedCase{"do_curve_from_zero", "aeration_do_curve",
                   R"({"Cs": 0.0091, "C0": 0, "KLa": 0.002777777777777778, "t": 600})",
                   {{"C", "0.00738123201418"}, {"C_mgL", "7.38123201418"},
                    {"OTR", "4.77435551617e-06"}, {"OTR_mg_per_L_h", "17.1876798582"}}},
        SolvedCase{"two_point_si", "kla_two_point",
                   R"({"Cs": 0.0091, "C1": 0.002, "C2": 0.006, "t1": 120, "t2": 600})",
                   {{"KLa", "0.00172644306783"}, {"KLa_per_h", "6.21519504417"}}},
        SolvedCase{"two_point_everyday", "kla_two_point",
                   R"({"Cs": "8.5 mg/L", "C1": "1 mg/L", "C2": "5.5 mg/L", "t1": "0 min", )"
                   R"("t2": "15 min"})",
                   {{"KLa", "0.00101810081319"}, {"KLa_per_h", "3.6651629275"}}},
        SolvedCase{"two_point_from_zero", "kla_two_point",
                   R"({"Cs": 0.0091, "C1": 0, "C2": 0.006, "t1": 0, "t2": 600})",
                   {{"KLa", "0.00179478717005"}, {"KLa_per_h", "6.46123381219"}}},
        SolvedCase{"regression_si", "kla_regression",
                   R"({"t": [2, 4, 6, 8, 10, 12], "C": [2.5, 4.1, 5.4, 6.3, 7, 7.6], "Cs": 0.0091})",
                   {{"KLa_per_min", "0.146989111574"}, {"KLa", "0.00244981852624"},
                    {"KLa_per_h", "8.81934669446"}, {"r2", "0.999180696125"}}},
        // A list as a text, in brackets or without: the entries split at commas.
        SolvedCase{"regression_texts", "kla_regression",
                   R"({"t": "[2, 4, 6, 8, 10, 12]", "C": "2.5, 4.1, 5.4, 6.3, 7, 7.6", )"
                   R"("Cs": "9.1 mg/L"})",
                   {{"KLa_per_min", "0.146989111574"}, {"KLa", "0.00244981852624"},
                    {"KLa_per_h", "8.81934669446"}, {"r2", "0.999180696125"}}},
        SolvedCase{"regression_list_texts", "kla_regression",
                   R"({"t": "[1, 3, 5, 9]", "C": "[1.2, 3, 4.3, 6.1]", "Cs": "8.8 mg/L"})",
                   {{"KLa_per_min", "0.128960973283"}, {"KLa", "0.00214934955472"},
                    {"KLa_per_h", "7.737658397"}, {"r2", "0.999846613245"}}},
        SolvedCase{"regression_reading_zero_times_unsorted", "kla_regression",
                   R"({"t": "[4, -2, 2, 8]", "C": "[5, 0, 3.4, 7.5]", "Cs": "9.1 mg/L"})",
                   {{"KLa_per_min", "0.173477560048"}, {"KLa", "0.00289129266747"},
                    {"KLa_per_h", "10.4086536029"}, {"r2", "0.965372647894"}}}),
    case_label);
// clang-format on

// SVI, wet sludge volume and thickening.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterSludgeVolumes, CapabilitySolved,
    testing::Values(
        SolvedCase{"svi_si", "sludge_volume_index",
                   R"({"V30": 300, "MLSS": 2.5})",
                   {{"SVI", "120.0"}, {"Xr_estimate", "8.33333333333"},
                    {"Xr_estimate_mgL", "8333.33333333"}}},
        SolvedCase{"svi_everyday", "sludge_volume_index",
                   R"({"V30": 450, "MLSS": "3200 mg/L"})",
                   {{"SVI", "140.625"}, {"Xr_estimate", "7.11111111111"},
                    {"Xr_estimate_mgL", "7111.11111111"}}},
        SolvedCase{"svi_settled_to_the_top", "sludge_volume_index",
                   R"({"V30": 1000, "MLSS": 2.5})",
                   {{"SVI", "400.0"}, {"Xr_estimate", "2.5"}, {"Xr_estimate_mgL", "2500.0"}}},
        SolvedCase{"volume_si", "sludge_volume",
                   R"({"Ms": 0.011574074074074073, "Ps": 0.04, "Ssl": 1.02})",
                   {{"V", "0.000283678286129"}, {"V_m3_per_day", "24.5098039216"}}},
        SolvedCase{"volume_everyday", "sludge_volume",
                   R"({"Ms": "3500 kg/day", "Ps": 0.22, "Ssl": 1.05})",
                   {{"V", "0.000175364758698"}, {"V_m3_per_day", "15.1515151515"}}},
        SolvedCase{"volume_dry_solids", "sludge_volume",
                   R"({"Ms": 0.011574074074074073, "Ps": 1, "Ssl": 1.02})",
                   {{"V", "1.13471314452e-05"}, {"V_m3_per_day", "0.980392156863"}}},
        SolvedCase{"thickening_si", "sludge_thickening",
                   R"({"V1": 0.0011574074074074073, "P1": 0.01, "P2": 0.05})",
                   {{"V2", "0.000231481481481"}, {"reduction", "0.8"}}},
        SolvedCase{"thickening_everyday", "sludge_thickening",
                   R"({"V1": "40 m^3/day", "P1": 0.04, "P2": 0.2})",
                   {{"V2", "9.25925925926e-05"}, {"reduction", "0.8"}}},
        SolvedCase{"thickening_to_dry", "sludge_thickening",
                   R"({"V1": 0.0011574074074074073, "P1": 0.01, "P2": 1})",
                   {{"V2", "1.15740740741e-05"}, {"reduction", "0.99"}}}),
    case_label);
// clang-format on

// The NRC trickling filter and the methane yield of an anaerobic process.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterTricklingFilterAndMethane, CapabilitySolved,
    testing::Values(
        SolvedCase{"nrc_si", "nrc_trickling_filter",
                   R"({"W": 0.009259259259259259, "V": 1000, "R": 2})",
                   {{"F", "2.08333333333"}, {"E", "0.784534628877"},
                    {"E_percent", "78.4534628877"}}},
        SolvedCase{"nrc_everyday", "nrc_trickling_filter",
                   R"({"W": "1500 kg/day", "V": "1200 m^3", "R": 1})",
                   {{"F", "1.65289256198"}, {"E", "0.721803607573"},
                    {"E_percent", "72.1803607573"}}},
        SolvedCase{"nrc_no_recirculation", "nrc_trickling_filter",
                   R"({"W": 0.009259259259259259, "V": 1000, "R": 0})",
                   {{"F", "1.0"}, {"E", "0.716121988636"}, {"E_percent", "71.6121988636"}}},
        SolvedCase{"methane_si", "anaerobic_methane_yield",
                   R"({"COD": 0.05787037037037037, "Px": 0.003472222222222222, "T": 308.15, )"
                   R"("P": 101325})",
                   {{"Q_CH4", "0.0209169556161"}, {"Q_CH4_m3_per_day", "1807.22496523"},
                    {"Q_CH4_stp_m3_per_day", "1601.95845936"}}},
        SolvedCase{"methane_everyday", "anaerobic_methane_yield",
                   R"({"COD": "5000 kg/day", "Px": "300 kg/day", "T": "308.15 K", )"
                   R"("P": "101.325 kPa"})",
                   {{"Q_CH4", "0.0209169556161"}, {"Q_CH4_m3_per_day", "1807.22496523"},
                    {"Q_CH4_stp_m3_per_day", "1601.95845936"}}},
        SolvedCase{"methane_second", "anaerobic_methane_yield",
                   R"({"COD": "1200 kg/day", "Px": "60 kg/day", "T": "25 degC", "P": "100 kPa"})",
                   {{"Q_CH4", "0.00499791112067"}, {"Q_CH4_m3_per_day", "431.819520826"},
                    {"Q_CH4_stp_m3_per_day", "390.437973436"}}},
        SolvedCase{"methane_no_biomass", "anaerobic_methane_yield",
                   R"({"COD": 0.05787037037037037, "Px": 0, "T": 308.15, "P": 101325})",
                   {{"Q_CH4", "0.0228650586096"}, {"Q_CH4_m3_per_day", "1975.54106387"},
                    {"Q_CH4_stp_m3_per_day", "1751.15703909"}}},
        SolvedCase{"methane_twice_as_hot", "anaerobic_methane_yield",
                   R"({"COD": 0.05787037037037037, "Px": 0.003472222222222222, "T": 616.3, )"
                   R"("P": 101325})",
                   {{"Q_CH4", "0.0418339112322"}, {"Q_CH4_m3_per_day", "3614.44993046"},
                    {"Q_CH4_stp_m3_per_day", "1601.95845936"}}}),
    case_label);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Domain messages: INVALID_INPUT with "{name}: {message}.", the first failing check deciding.

INSTANTIATE_TEST_SUITE_P(
    WastewaterActivatedSludgeKinetics, CapabilityRefused,
    testing::Values(
        RefusedCase{"design_yield_one", "activated_sludge_cstr_design",
                    R"({"Y": 1, "k": "5.787037037037037e-05", "Ks": "0.06", )"
                    R"("kd": "6.944444444444444e-07", "SRT": 864000, "HRT": 21600, "S0": 0.25})",
                    "the yield Y must be below 1"},
        RefusedCase{"design_yield_zero_first", "activated_sludge_cstr_design",
                    R"({"Y": 0, "k": "5.787037037037037e-05", "Ks": "0.06", )"
                    R"("kd": "6.944444444444444e-07", "SRT": 864000, "HRT": 900000, "S0": 0.25})",
                    "Y, k, Ks, SRT, HRT and S0 must be a positive number"},
        RefusedCase{"design_negative_decay", "activated_sludge_cstr_design",
                    R"({"Y": 0.5, "k": "5.787037037037037e-05", "Ks": "0.06", "kd": -1e-07, )"
                    R"("SRT": 864000, "HRT": 21600, "S0": 0.25})",
                    "kd must be zero or positive"},
        RefusedCase{"design_hrt_above_srt", "activated_sludge_cstr_design",
                    R"({"Y": 0.5, "k": "5.787037037037037e-05", "Ks": "0.06", )"
                    R"("kd": "6.944444444444444e-07", "SRT": 864000, "HRT": 864001, "S0": 0.25})",
                    "the SRT cannot be shorter than the HRT in a system with sludge recycle or wasting"},
        RefusedCase{"design_yield_before_retention", "activated_sludge_cstr_design",
                    R"({"Y": 1.2, "k": "5.787037037037037e-05", "Ks": "0.06", )"
                    R"("kd": "6.944444444444444e-07", "SRT": 864000, "HRT": 900000, "S0": 0.25})",
                    "the yield Y must be below 1"},
        RefusedCase{"design_washout", "activated_sludge_cstr_design",
                    R"({"Y": 0.5, "k": "5.787037037037037e-05", "Ks": "0.06", )"
                    R"("kd": "6.944444444444444e-07", "SRT": 21600, "HRT": 21600, "S0": 0.25})",
                    "the SRT is below the washout limit (SRT (Y k - kd) must exceed 1)"},
        RefusedCase{"design_effluent_above_influent", "activated_sludge_cstr_design",
                    R"({"Y": 0.5, "k": "5.787037037037037e-05", "Ks": "0.06", )"
                    R"("kd": "6.944444444444444e-07", "SRT": 864000, "HRT": 21600, "S0": 0.004})",
                    "the effluent substrate would exceed the influent: washout"},
        RefusedCase{"monod_substrate_zero", "monod_growth_rate",
                    R"({"mu_max": 3.472222222222222e-05, "Ks": 0.06, "S": 0, "kd": -1})",
                    "mu_max, Ks and S must be a positive number"},
        RefusedCase{"monod_negative_decay", "monod_growth_rate",
                    R"({"mu_max": 3.472222222222222e-05, "Ks": 0.06, "S": 0.01, "kd": -1e-06})",
                    "the decay coefficient kd must be zero or positive"},
        RefusedCase{"minimum_srt_decay_at_growth", "minimum_srt",
                    R"({"Y": 0.5, "k": 5.787037037037037e-05, "Ks": 0.06, )"
                    R"("kd": 2.3334826762246118e-05, "S0": 0.25})",
                    "the organisms cannot grow on this substrate (Y k S0/(Ks + S0) <= kd)"},
        RefusedCase{"minimum_srt_decay_above_growth", "minimum_srt",
                    R"({"Y": 0.5, "k": 5.787037037037037e-05, "Ks": 0.06, "kd": 3e-05, "S0": 0.25})",
                    "the organisms cannot grow on this substrate (Y k S0/(Ks + S0) <= kd)"},
        RefusedCase{"minimum_srt_negative_decay", "minimum_srt",
                    R"({"Y": 0.5, "k": 5.787037037037037e-05, "Ks": 0.06, "kd": -1e-07, "S0": 0.25})",
                    "kd must be zero or positive"},
        RefusedCase{"minimum_srt_influent_zero", "minimum_srt",
                    R"({"Y": 0.5, "k": 5.787037037037037e-05, "Ks": 0.06, "kd": -1, "S0": 0})",
                    "Y, k, Ks and S0 must be a positive number"},
        RefusedCase{"production_effluent_at_influent", "sludge_production",
                    R"({"Y": 0.5, "kd": 6.944444444444444e-07, "SRT": 864000, )"
                    R"("Q": 0.11574074074074074, "S0": 0.25, "S": 0.25})",
                    "the effluent substrate must be below the influent"},
        RefusedCase{"production_negative_effluent", "sludge_production",
                    R"({"Y": 0.5, "kd": 6.944444444444444e-07, "SRT": 864000, )"
                    R"("Q": 0.11574074074074074, "S0": 0.25, "S": -0.001})",
                    "kd and S must be zero or positive"},
        RefusedCase{"production_flow_zero", "sludge_production",
                    R"({"Y": 0.5, "kd": -1, "SRT": 864000, "Q": 0, "S0": 0.25, "S": 0.005})",
                    "Y, SRT, Q and S0 must be a positive number"}),
    case_label);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterOperatingParameters, CapabilityRefused,
    testing::Values(
        RefusedCase{"srt_negative_effluent_flow", "solids_retention_time",
                    R"({"V": 3000, "X": 2.5, "Qw": 0.0011574074074074073, "Xw": 10, "Qe": -0.1, )"
                    R"("Xe": 0.015})",
                    "Qe and Xe must be zero or positive"},
        RefusedCase{"srt_volume_zero_first", "solids_retention_time",
                    R"({"V": 0, "X": 2.5, "Qw": 0.0011574074074074073, "Xw": 10, "Qe": -0.1, )"
                    R"("Xe": 0.015})",
                    "V, X, Qw and Xw must be a positive number"},
        RefusedCase{"srt_waste_solids_zero", "solids_retention_time",
                    R"({"V": 3000, "X": 2.5, "Qw": 0.0011574074074074073, "Xw": 0, )"
                    R"("Qe": 0.11458333333333333, "Xe": 0.015})",
                    "V, X, Qw and Xw must be a positive number"},
        RefusedCase{"hrt_flow_zero", "hrt_organic_loading",
                    R"({"Q": 0, "S0": 0.2, "V": 3000})",
                    "Q, S0 and V must be a positive number"},
        RefusedCase{"fm_biomass_zero", "food_to_microorganism_ratio",
                    R"({"Q": 0.11574074074074074, "S0": 0.2, "V": 3000, "X": 0})",
                    "Q, S0, V and X must be a positive number"},
        RefusedCase{"return_equal_concentrations", "return_sludge_ratio",
                    R"({"X": 10, "Xr": 10, "Q": 0.11574074074074074})",
                    "the return sludge must be more concentrated than the mixed liquor"},
        RefusedCase{"return_mixed_liquor_thicker", "return_sludge_ratio",
                    R"({"X": 12, "Xr": 10, "Q": 0.11574074074074074})",
                    "the return sludge must be more concentrated than the mixed liquor"},
        RefusedCase{"return_mixed_liquor_zero", "return_sludge_ratio",
                    R"({"X": 0, "Xr": 10, "Q": 0.11574074074074074})",
                    "X, Xr and Q must be a positive number"}),
    case_label);
// clang-format on

INSTANTIATE_TEST_SUITE_P(
    WastewaterOxygenRequirementAndTransfer, CapabilityRefused,
    testing::Values(
        RefusedCase{"oxygen_flow_zero_first", "aeration_oxygen_requirement",
                    R"({"Q": 0, "S0": 0.25, "S": 0.005, "f": 2, "Px": 0.009259259259259259})",
                    "Q and S0 must be a positive number"},
        RefusedCase{"oxygen_negative_waste", "aeration_oxygen_requirement",
                    R"({"Q": 0.11574074074074074, "S0": 0.25, "S": 0.005, "f": 0.68, "Px": -0.001})",
                    "S and Px must be zero or positive"},
        RefusedCase{"oxygen_ratio_zero", "aeration_oxygen_requirement",
                    R"({"Q": 0.11574074074074074, "S0": 0.25, "S": 0.005, "f": 0, )"
                    R"("Px": 0.009259259259259259})",
                    "the BOD5/BODu ratio f must be a fraction between 0 and 1"},
        RefusedCase{"oxygen_ratio_above_one", "aeration_oxygen_requirement",
                    R"({"Q": 0.11574074074074074, "S0": 0.25, "S": 0.005, "f": 1.02, )"
                    R"("Px": 0.009259259259259259})",
                    "the BOD5/BODu ratio f must be a fraction between 0 and 1"},
        RefusedCase{"oxygen_effluent_at_influent", "aeration_oxygen_requirement",
                    R"({"Q": 0.11574074074074074, "S0": 0.25, "S": 0.25, "f": 0.68, )"
                    R"("Px": 0.009259259259259259})",
                    "the effluent substrate must be below the influent"},
        RefusedCase{"oxygen_too_much_waste", "aeration_oxygen_requirement",
                    R"({"Q": 0.11574074074074074, "S0": 0.25, "S": 0.005, "f": 0.68, "Px": 0.03})",
                    "the biomass wasted exceeds the oxygen equivalent of the BOD removed"},
        RefusedCase{"oxygen_exactly_zero", "aeration_oxygen_requirement",
                    R"({"Q": 1, "S0": 1.42, "S": 0, "f": 1, "Px": 1})",
                    "the biomass wasted exceeds the oxygen equivalent of the BOD removed"},
        RefusedCase{"field_alpha_zero", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0, "beta": 0.95, "theta": 1.024, )"
                    R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": 298.15})",
                    "SOTR, alpha, beta, theta, CsT and Cs20 must be a positive number"},
        RefusedCase{"field_theta_zero", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 0, )"
                    R"("CsT": 0.00826, "Cs20": 0.00909, "CL": -1, "T": 298.15})",
                    "SOTR, alpha, beta, theta, CsT and Cs20 must be a positive number"},
        RefusedCase{"field_negative_oxygen", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                    R"("CsT": 0.00826, "Cs20": 0.00909, "CL": -0.001, "T": 298.15, "Fp": 0})",
                    "CL must be zero or positive"},
        RefusedCase{"field_pressure_zero", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                    R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": 298.15, "Fp": 0})",
                    "the pressure correction Fp must be a positive number"},
        RefusedCase{"field_at_saturation", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 1.0, "theta": 1.024, )"
                    R"("CsT": 0.004, "Cs20": 0.00909, "CL": 0.004, "T": 298.15})",
                    "the oxygen level is at or above the field saturation: no transfer"},
        // theta^(T - 20 degC) holds where a rate constant's does, from -5 to 60 degC; below
        // absolute zero (-500 degC) T is no temperature at all.
        RefusedCase{"field_below_absolute_zero", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                    R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": "-500 degC"})",
                    "the temperature must lie between -5 and 60 degC"},
        RefusedCase{"field_far_too_hot", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                    R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": "5000 degC"})",
                    "the temperature must lie between -5 and 60 degC"},
        RefusedCase{"field_just_below_the_range", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                    R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": "-5.1 degC"})",
                    "the temperature must lie between -5 and 60 degC"},
        RefusedCase{"field_just_above_the_range", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1.024, )"
                    R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": "60.1 degC"})",
                    "the temperature must lie between -5 and 60 degC"},
        // The temperature is checked last: a saturated process says so first.
        RefusedCase{"field_saturation_before_temperature", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 1.0, "theta": 1.024, )"
                    R"("CsT": 0.004, "Cs20": 0.00909, "CL": 0.004, "T": "-500 degC"})",
                    "the oxygen level is at or above the field saturation: no transfer"}),
    case_label);

// Each message is the first failing check's, so several cases break two rules at once to fix the
// order. For the DO curve, Cs and KLa positive comes first (t = -1 is then not reported), then C0
// and t non-negative, then C0 at most Cs. For two readings, C1 < C2 < Cs comes before t2 > t1. For
// the regression, the count of readings comes before Cs positive, and the readings check comes
// before distinct times. Readings count as mg/L against Cs in kg/m^3, so 9.1 against Cs 0.0091 is
// at saturation.
INSTANTIATE_TEST_SUITE_P(
    WastewaterAerationTests, CapabilityRefused,
    testing::Values(
        RefusedCase{"do_curve_start_above_saturation", "aeration_do_curve",
                    R"({"Cs": 0.0091, "C0": 0.0092, "KLa": 0.002777777777777778, "t": 600})",
                    "the starting DO cannot exceed saturation"},
        RefusedCase{"do_curve_saturation_zero_first", "aeration_do_curve",
                    R"({"Cs": 0, "C0": 0.001, "KLa": 0.002777777777777778, "t": -1})",
                    "Cs and KLa must be a positive number"},
        RefusedCase{"do_curve_kla_zero", "aeration_do_curve",
                    R"({"Cs": 0.0091, "C0": 0.001, "KLa": 0, "t": 600})",
                    "Cs and KLa must be a positive number"},
        RefusedCase{"do_curve_negative_time", "aeration_do_curve",
                    R"({"Cs": 0.0091, "C0": 0.001, "KLa": 0.002777777777777778, "t": -1})",
                    "C0 and t must be zero or positive"},
        RefusedCase{"two_point_equal_readings", "kla_two_point",
                    R"({"Cs": 0.0091, "C1": 0.002, "C2": 0.002, "t1": 120, "t2": 600})",
                    "the concentrations must rise toward saturation: C1 < C2 < Cs"},
        RefusedCase{"two_point_second_at_saturation", "kla_two_point",
                    R"({"Cs": 0.0091, "C1": 0.002, "C2": 0.0091, "t1": 120, "t2": 600})",
                    "the concentrations must rise toward saturation: C1 < C2 < Cs"},
        RefusedCase{"two_point_falling_readings", "kla_two_point",
                    R"({"Cs": 0.0091, "C1": 0.007, "C2": 0.006, "t1": 120, "t2": 600})",
                    "the concentrations must rise toward saturation: C1 < C2 < Cs"},
        RefusedCase{"two_point_negative_second_reading", "kla_two_point",
                    R"({"Cs": 0.0091, "C1": 0, "C2": -0.001, "t1": 120, "t2": 600})",
                    "the concentrations must rise toward saturation: C1 < C2 < Cs"},
        RefusedCase{"two_point_equal_times", "kla_two_point",
                    R"({"Cs": 0.0091, "C1": 0.002, "C2": 0.006, "t1": 600, "t2": 600})",
                    "t2 must be later than t1"},
        RefusedCase{"two_point_readings_before_times", "kla_two_point",
                    R"({"Cs": 0.0091, "C1": 0.002, "C2": 0.002, "t1": 600, "t2": 600})",
                    "the concentrations must rise toward saturation: C1 < C2 < Cs"},
        RefusedCase{"two_point_saturation_zero", "kla_two_point",
                    R"({"Cs": 0, "C1": 0.002, "C2": 0.006, "t1": 120, "t2": 600})",
                    "Cs must be a positive number"},
        RefusedCase{"two_point_negative_first_reading", "kla_two_point",
                    R"({"Cs": 0.0091, "C1": -0.001, "C2": 0.006, "t1": 120, "t2": 600})",
                    "C1, t1 and t2 must be zero or positive"},
        RefusedCase{"regression_lengths_differ", "kla_regression",
                    R"({"t": [2, 4, 6, 8, 10, 12], "C": [2.5, 4.1, 5.4, 6.3, 7], "Cs": 0})",
                    "give at least three times and as many DO readings"},
        RefusedCase{"regression_saturation_zero", "kla_regression",
                    R"({"t": [2, 4, 6, 8, 10, 12], "C": [2.5, 4.1, 5.4, 6.3, 7, 7.6], "Cs": 0})",
                    "Cs must be a positive number"},
        RefusedCase{"regression_reading_at_saturation", "kla_regression",
                    R"({"t": [2, 4, 6, 8, 10, 12], "C": [2.5, 4.1, 5.4, 6.3, 9.1, 7.6], )"
                    R"("Cs": 0.0091})",
                    "every DO reading must be below the saturation concentration"},
        RefusedCase{"regression_negative_reading", "kla_regression",
                    R"({"t": [2, 4, 6, 8, 10, 12], "C": [-0.1, 4.1, 5.4, 6.3, 7, 7.6], )"
                    R"("Cs": 0.0091})",
                    "every DO reading must be below the saturation concentration"},
        RefusedCase{"regression_equal_times", "kla_regression",
                    R"({"t": [2, 4, 4, 8, 10, 12], "C": [2.5, 4.1, 5.4, 6.3, 7, 7.6], "Cs": 0.0091})",
                    "the times must be distinct"},
        RefusedCase{"regression_readings_before_times", "kla_regression",
                    R"({"t": [2, 4, 4, 8, 10, 12], "C": [2.5, 4.1, 5.4, 6.3, 9.5, 7.6], )"
                    R"("Cs": 0.0091})",
                    "every DO reading must be below the saturation concentration"},
        RefusedCase{"regression_deficit_grows", "kla_regression",
                    R"({"t": [2, 4, 6, 8, 10, 12], "C": [7.6, 7, 6.3, 5.4, 4.1, 2.5], "Cs": 0.0091})",
                    "the deficit must fall with time"},
        RefusedCase{"regression_constant_deficit", "kla_regression",
                    R"({"t": [2, 4, 6, 8, 10, 12], "C": [7, 7, 7, 7, 7, 7], "Cs": 0.008})",
                    "the data must vary"}),
    case_label);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterSludgeVolumes, CapabilityRefused,
    testing::Values(
        RefusedCase{"svi_settled_volume_above_1000", "sludge_volume_index",
                    R"({"V30": 1000.5, "MLSS": 2.5})",
                    "the settled volume cannot exceed 1000 mL/L"},
        RefusedCase{"svi_solids_zero_first", "sludge_volume_index",
                    R"({"V30": 2000, "MLSS": 0})",
                    "V30 and MLSS must be a positive number"},
        RefusedCase{"volume_fraction_zero", "sludge_volume",
                    R"({"Ms": 0.011574074074074073, "Ps": 0, "Ssl": 1.02})",
                    "the solids fraction Ps must be a fraction between 0 and 1"},
        RefusedCase{"volume_fraction_above_one", "sludge_volume",
                    R"({"Ms": 0.011574074074074073, "Ps": 1.5, "Ssl": 1.02})",
                    "the solids fraction Ps must be a fraction between 0 and 1"},
        RefusedCase{"volume_mass_zero_first", "sludge_volume",
                    R"({"Ms": 0, "Ps": 0, "Ssl": 1.02})",
                    "Ms and Ssl must be a positive number"},
        RefusedCase{"thickening_equal_fractions", "sludge_thickening",
                    R"({"V1": 0.0011574074074074073, "P1": 0.05, "P2": 0.05})",
                    "thickening must raise the solids fraction (P2 > P1)"},
        RefusedCase{"thickening_thinner", "sludge_thickening",
                    R"({"V1": 0.0011574074074074073, "P1": 0.05, "P2": 0.01})",
                    "thickening must raise the solids fraction (P2 > P1)"},
        RefusedCase{"thickening_after_above_one", "sludge_thickening",
                    R"({"V1": 0.0011574074074074073, "P1": 0.01, "P2": 1.5})",
                    "P2 must be a fraction between 0 and 1"},
        RefusedCase{"thickening_before_zero", "sludge_thickening",
                    R"({"V1": 0.0011574074074074073, "P1": 0, "P2": 1.5})",
                    "P1 must be a fraction between 0 and 1"},
        RefusedCase{"thickening_volume_zero_first", "sludge_thickening",
                    R"({"V1": 0, "P1": 0, "P2": 0.05})",
                    "V1 must be a positive number"}),
    case_label);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterTricklingFilterAndMethane, CapabilityRefused,
    testing::Values(
        RefusedCase{"nrc_negative_recirculation", "nrc_trickling_filter",
                    R"({"W": 0.009259259259259259, "V": 1000, "R": -0.5})",
                    "the recirculation ratio R must be zero or positive"},
        RefusedCase{"nrc_load_zero_first", "nrc_trickling_filter",
                    R"({"W": 0, "V": 1000, "R": -0.5})",
                    "W and V must be a positive number"},
        RefusedCase{"methane_negative_biomass", "anaerobic_methane_yield",
                    R"({"COD": 0.05787037037037037, "Px": -0.001, "T": 308.15, "P": 101325})",
                    "Px must be zero or positive"},
        RefusedCase{"methane_no_cod_left", "anaerobic_methane_yield",
                    R"({"COD": 1.42, "Px": 1, "T": 308.15, "P": 101325})",
                    "the biomass produced exceeds the COD removed"},
        RefusedCase{"methane_pressure_zero_first", "anaerobic_methane_yield",
                    R"({"COD": 0.05787037037037037, "Px": -1, "T": 308.15, "P": 0})",
                    "COD, T and P must be a positive number"}),
    case_label);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Refused by the engine before any body runs, or failed by the runtime after the checks passed:
// the whole message, as the engine writes it.

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WastewaterEngine, CapabilityRefused,
    testing::Values(
        // The regression's vectors hold 3 to 60 entries.
        RefusedCase{"regression_two_times", "kla_regression",
                    R"({"t": [2, 4], "C": [2.5, 4.1], "Cs": 0.0091})",
                    "t: needs at least 3 entries, got 2.", true},
        RefusedCase{"regression_two_readings", "kla_regression",
                    R"({"t": "[2, 4, 6]", "C": "[2.5, 4.1]", "Cs": "9.1 mg/L"})",
                    "C: needs at least 3 entries, got 2.", true},
        RefusedCase{"regression_sixty_one_times", "kla_regression",
                    R"({"t": "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, )"
                    R"(20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, )"
                    R"(38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, )"
                    R"(56, 57, 58, 59, 60, 61", "C": [2.5, 4.1, 5.4], "Cs": 0.0091})",
                    "t: allows at most 60 entries, got 61.", true},
        // A unit admits a lone 1 as its only number: the raised 1 of "1/d" or "1/h" is refused
        // where it is read, and so is "d", which is no unit.
        RefusedCase{"rate_per_two_days", "activated_sludge_cstr_design",
                    R"({"Y": 0.5, "k": "5 2/day", "Ks": "60 mg/L", "kd": "0.06 1/day", )"
                    R"("SRT": "10 day", "HRT": "6 h", "S0": "250 mg/L"})",
                    "cannot read k='5 2/day': give a number and a unit of first order rate "
                    "constant (e.g. '3 1/s').", true},
        RefusedCase{"rate_per_two_hours", "aeration_do_curve",
                    R"({"Cs": "9.1 mg/L", "C0": "1 mg/L", "KLa": "10 2/h", "t": "10 min"})",
                    "cannot read KLa='10 2/h': give a number and a unit of first order rate "
                    "constant (e.g. '3 1/s').", true},
        RefusedCase{"rate_per_d", "monod_growth_rate",
                    R"({"mu_max": "3 1/d", "Ks": "60 mg/L", "S": "10 mg/L"})",
                    "cannot read mu_max='3 1/d': give a number and a unit of first order rate "
                    "constant (e.g. '3 1/s').", true},
        // A plain number takes no unit.
        RefusedCase{"settled_volume_with_unit", "sludge_volume_index",
                    R"({"V30": "300 mL/L", "MLSS": "2500 mg/L"})",
                    "V30='300 mL/L' is not a number.", true},
        RefusedCase{"missing_input", "return_sludge_ratio", R"({"X": "3000 mg/L"})",
                    "enveng_return_sludge_ratio needs Xr, Q (return sludge concentration; influent "
                    "flow). Example: solve('enveng_return_sludge_ratio', X='3 kg/m^3', "
                    "Xr='10 kg/m^3', Q='0.115741 m^3/s').", true, "NEEDS_INPUT"},
        // The square of 1 + R/10 leaves the float range past R of about 1.34e155.
        RefusedCase{"nrc_recirculation_overflows", "nrc_trickling_filter",
                    R"({"W": 0.009259259259259259, "V": 1000, "R": 1e156})",
                    kBeyondRange},
        // theta ** (T - 20 degC) beyond the float range: 1e10 ** 37.
        RefusedCase{"field_temperature_factor_overflows", "field_oxygen_transfer",
                    R"({"SOTR": 0.027777777777777776, "alpha": 0.6, "beta": 0.95, "theta": 1e10, )"
                    R"("CsT": 0.00826, "Cs20": 0.00909, "CL": 0.002, "T": 330.15})",
                    kBeyondRange},
        // Divisors that underflow to zero once every check has passed.
        RefusedCase{"srt_removal_underflows", "solids_retention_time",
                    R"({"V": 3000, "X": 2.5, "Qw": 1e-200, "Xw": 1e-200, "Qe": 0, "Xe": 0})",
                    kDividesByZero},
        RefusedCase{"fm_biomass_underflows", "food_to_microorganism_ratio",
                    R"({"Q": 0.1, "S0": 0.2, "V": 1e-200, "X": 1e-200})",
                    kDividesByZero},
        RefusedCase{"svi_underflows", "sludge_volume_index", R"({"V30": 5e-324, "MLSS": 1e300})",
                    kDividesByZero},
        RefusedCase{"sludge_volume_divisor_underflows", "sludge_volume",
                    R"({"Ms": 1e-300, "Ps": 1e-300, "Ssl": 1e-300})",
                    kDividesByZero},
        // An output beyond the float range is no answer: the inputs took the formula past it.
        RefusedCase{"hrt_overflows", "hrt_organic_loading", R"({"Q": 1e-10, "S0": 0.2, "V": 1e308})",
                    kBeyondRange},
        RefusedCase{"monod_overflows", "monod_growth_rate",
                    R"({"mu_max": 1e300, "Ks": 1e300, "S": 1e300})",
                    kBeyondRange}),
    case_label);
// clang-format on

}  // namespace
