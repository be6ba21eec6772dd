// The Noise capabilities answered through the engine's JSON road, as a user sends them: levels as
// lists or list texts, distances in any length unit, every output to its 12 significant digits,
// every domain message in the order the checks run, and the engine's own refusals.
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using orvane::test::RefusedCase;
using orvane::test::SolvedCase;

// Fixture for the questions the engine answers. Each SolvedCase holds a label, the capability's
// name, the JSON input exactly as a user would send it, and each expected output name with its
// text. A capability with two outputs, such as the noise dose, lists both in one case.
class NoiseSolved : public testing::TestWithParam<SolvedCase> {};
TEST_P(NoiseSolved, GivesEveryOutputToTwelveDigits) { orvane::test::expect_case(GetParam()); }

// Fixture for refused questions. A RefusedCase holds the label, the capability, the JSON input and
// the expected message, sometimes followed by a flag and an error code.
class NoiseRefused : public testing::TestWithParam<RefusedCase> {};
// Each input is one question, so only the first failing check decides the message. Cases built
// with two faults at once therefore pin down the order in which the checks run.
TEST_P(NoiseRefused, AnswersTheFirstFailingCheck) { orvane::test::expect_case(GetParam()); }

// Names each instance after its case's label, so a failure reads like
// DecibelsAndPropagation/NoiseSolved.GivesEveryOutputToTwelveDigits/add_two_equal. GoogleTest
// needs these names to be unique within an instantiation and made only of letters, digits and
// underscores, and every label here keeps to that.
const auto label = [](const auto& info) { return std::string(info.param.label); };

// Expected text of power_sphere_underflows, the one case in this file where the engine reports its
// own failure rather than a domain message. That case also expects the code INTERNAL_ERROR.
constexpr const char* kInternalError =
    "Internal error: this is a defect in the engine, not a property of your question. Please "
    "report it with the question.";

// The expected values follow these traces. add_two_equal gives 10·log10(2·10^8.5) = 85 + 3.0103 =
// 88.0103. background_five_below gives 10·log10(10^8.5 − 10^8) = 83.349. power_on_a_floor gives
// 110 + 10·log10(2/(4π·400)) = 110 − 34.002 = 75.998. distance_point subtracts 20·log10(80/10) =
// 18.062 from 90, while a line source subtracts only 10·log10 8, so 75 − 9.031 = 65.969. Distances
// are converted to one unit before use, so 0.04 km and 1000 cm act as 40 m and 10 m.
INSTANTIATE_TEST_SUITE_P(
    DecibelsAndPropagation, NoiseSolved,
    testing::Values(
        SolvedCase{"add_two_equal", "decibel_addition", R"({"L": [85.0, 85.0]})",
                   {{"L_total", "88.0102999566"}}},
        SolvedCase{"add_four_as_text", "decibel_addition", R"({"L": "[90, 87, 82, 75]"})",
                   {{"L_total", "92.2822047669"}}},
        SolvedCase{"add_two_quiet", "decibel_addition", R"({"L": [0, 0]})",
                   {{"L_total", "3.01029995664"}}},
        // -50 dB adds 1e-5 to the energy: nothing left after rounding. Both bounds are accepted.
        SolvedCase{"add_the_lower_bound", "decibel_addition", R"({"L": "[85, -50]"})",
                   {{"L_total", "85.0"}}},
        SolvedCase{"add_both_bounds", "decibel_addition", R"({"L": [-50, 250]})",
                   {{"L_total", "250.0"}}},
        SolvedCase{"background_five_below", "background_noise_correction",
                   R"({"Lt": 85, "Lb": 80})", {{"L_source", "83.3491146137"}}},
        SolvedCase{"background_four_below", "background_noise_correction",
                   R"({"Lt": 72, "Lb": 68})", {{"L_source", "69.7951916946"}}},
        SolvedCase{"background_three_below", "background_noise_correction",
                   R"({"Lt": 85, "Lb": 82})", {{"L_source", "81.9793756007"}}},
        SolvedCase{"power_on_a_floor", "sound_power_to_pressure",
                   R"({"Lw": 110, "r": "20 m", "Qd": 2})", {{"Lp", "75.9976014031"}}},
        SolvedCase{"power_free_field", "sound_power_to_pressure",
                   R"({"Lw": 95, "r": "5 m", "Qd": 1})", {{"Lp", "70.0285012731"}}},
        SolvedCase{"power_twice_as_far", "sound_power_to_pressure",
                   R"({"Lw": 110, "r": "0.04 km", "Qd": 2})", {{"Lp", "69.9770014899"}}},
        SolvedCase{"power_twice_the_directivity", "sound_power_to_pressure",
                   R"({"Lw": 110, "r": "20 m", "Qd": 4})", {{"Lp", "79.0079013598"}}},
        // Any positive directivity is used as given.
        SolvedCase{"power_directivity_three", "sound_power_to_pressure",
                   R"({"Lw": 110, "r": "20 m", "Qd": 3})", {{"Lp", "77.7585139937"}}},
        SolvedCase{"distance_point", "noise_distance_attenuation",
                   R"({"L1": 90, "r1": "10 m", "r2": "80 m", "source": "point"})",
                   {{"L2", "71.9382002602"}}},
        SolvedCase{"distance_line", "noise_distance_attenuation",
                   R"({"L1": 75, "r1": "15 m", "r2": "120 m", "source": "line"})",
                   {{"L2", "65.9691001301"}}},
        SolvedCase{"distance_unchanged", "noise_distance_attenuation",
                   R"({"L1": 90, "r1": "10 m", "r2": "1000 cm", "source": "point"})",
                   {{"L2", "90.0"}}},
        SolvedCase{"distance_closer", "noise_distance_attenuation",
                   R"({"L1": 90, "r1": "10 m", "r2": "5 m", "source": "point"})",
                   {{"L2", "96.0205999133"}}},
        SolvedCase{"distance_doubled_point", "noise_distance_attenuation",
                   R"({"L1": 90, "r1": "10 m", "r2": "20 m", "source": "point"})",
                   {{"L2", "83.9794000867"}}},
        SolvedCase{"distance_doubled_line", "noise_distance_attenuation",
                   R"({"L1": 90, "r1": "10 m", "r2": "20 m", "source": "line"})",
                   {{"L2", "86.9897000434"}}},
        // The engine reads a choice without regard to letter case and passes the pack's text.
        SolvedCase{"distance_source_capitalised", "noise_distance_attenuation",
                   R"({"L1": 90, "r1": "10 m", "r2": "80 m", "source": "Point"})",
                   {{"L2", "71.9382002602"}}}),
    label);

// Leq is 10·log10 of the duration-weighted mean energy: (4·10^7 + 10^8.5 + 3·10^6)/8 = 4.490e7,
// which gives 76.523. For the flat 60 dB day, Ldn is built from (15·10^6 + 9·10^7)/24, with nine
// night hours at +10 dB. Lden is built from (12·10^6 + 4·10^6.5 + 8·10^7)/24. The dose adds each
// exposure time over 8/2^((L−90)/5) hours: 4/8 + 2/4 + 2/16 = 1.125, so 112.5 %. The TWA is then
// 90 + 16.61·log10(1.125) = 90.8496.
INSTANTIATE_TEST_SUITE_P(
    TimeWeighted, NoiseSolved,
    testing::Values(
        SolvedCase{"leq_three_intervals", "equivalent_sound_level",
                   R"({"L": [70.0, 85.0, 60.0], "t": [4.0, 1.0, 3.0]})", {{"Leq", "76.522799105"}}},
        SolvedCase{"leq_two_intervals_as_text", "equivalent_sound_level",
                   R"({"L": "[92, 78]", "t": "[2, 6]"})", {{"Leq", "86.4693778478"}}},
        SolvedCase{"leq_one_interval", "equivalent_sound_level", R"({"L": [70], "t": [5]})",
                   {{"Leq", "70.0"}}},
        SolvedCase{"leq_zero_duration_has_no_weight", "equivalent_sound_level",
                   R"({"L": [70, 80], "t": [1, 0]})", {{"Leq", "70.0"}}},
        // Only the ratios of the durations count.
        SolvedCase{"leq_hours", "equivalent_sound_level", R"({"L": [70, 80], "t": [1, 1]})",
                   {{"Leq", "77.4036268949"}}},
        SolvedCase{"leq_minutes", "equivalent_sound_level", R"({"L": [70, 80], "t": [60, 60]})",
                   {{"Leq", "77.4036268949"}}},
        SolvedCase{"day_night_ldn", "day_night_level",
                   R"({"L": [50, 50, 50, 50, 50, 50, 50, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65,
                             65, 65, 60, 60, 60, 55, 55], "metric": "ldn"})",
                   {{"L", "63.5436368222"}}},
        SolvedCase{"day_night_lden", "day_night_level",
                   R"({"metric": "lden",
                       "L": "[48, 48, 48, 48, 48, 48, 48, 66, 66, 66, 66, 66, 66, 66, )"
                   R"(66, 66, 66, 66, 66, 62, 62, 62, 62, 52]"})",
                   {{"L", "64.8797423829"}}},
        SolvedCase{"day_night_flat_ldn", "day_night_level",
                   R"({"L": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                             60, 60, 60, 60, 60, 60, 60], "metric": "ldn"})",
                   {{"L", "66.4097805736"}}},
        SolvedCase{"day_night_flat_lden", "day_night_level",
                   R"({"L": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                             60, 60, 60, 60, 60, 60, 60], "metric": "lden"})",
                   {{"L", "66.3952430013"}}},
        // Hour 22 (22:00-23:00) is night under Ldn (+10 dB) and evening under Lden (+5 dB).
        SolvedCase{"day_night_loud_hour_22_ldn", "day_night_level",
                   R"({"L": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                             60, 60, 60, 60, 60, 70, 60], "metric": "ldn"})",
                   {{"L", "69.0982336965"}}},
        SolvedCase{"day_night_loud_hour_22_lden", "day_night_level",
                   R"({"L": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                             60, 60, 60, 60, 60, 70, 60], "metric": "lden"})",
                   {{"L", "67.4399816792"}}},
        SolvedCase{"day_night_metric_capitalised", "day_night_level",
                   R"({"L": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                             60, 60, 60, 60, 60, 60, 60], "metric": "LDN"})",
                   {{"L", "66.4097805736"}}},
        SolvedCase{"dose_three_levels", "occupational_noise_dose",
                   R"({"L": [90.0, 95.0, 85.0], "hours": [4.0, 2.0, 2.0]})",
                   {{"dose_percent", "112.5"}, {"TWA", "90.8496433979"}}},
        SolvedCase{"dose_two_levels_as_text", "occupational_noise_dose",
                   R"({"L": "[100, 88]", "hours": "[1, 7]"})",
                   {{"dose_percent", "116.312599785"}, {"TWA", "91.0900605344"}}},
        SolvedCase{"dose_criterion", "occupational_noise_dose", R"({"L": [90], "hours": [8]})",
                   {{"dose_percent", "100.0"}, {"TWA", "90.0"}}},
        SolvedCase{"dose_exchange_rate", "occupational_noise_dose", R"({"L": [95], "hours": [4]})",
                   {{"dose_percent", "100.0"}, {"TWA", "90.0"}}},
        // 16.61 is not 5/log10 2: a quarter dose is 79.999783544, not 80.
        SolvedCase{"dose_threshold_counts", "occupational_noise_dose",
                   R"({"L": [80], "hours": [8]})",
                   {{"dose_percent", "25.0"}, {"TWA", "79.999783544"}}},
        SolvedCase{"dose_half", "occupational_noise_dose", R"({"L": [85], "hours": [8]})",
                   {{"dose_percent", "50.0"}, {"TWA", "84.999891772"}}},
        SolvedCase{"dose_below_threshold_ignored", "occupational_noise_dose",
                   R"({"L": [80, 79], "hours": [8, 8]})",
                   {{"dose_percent", "25.0"}, {"TWA", "79.999783544"}}}),
    label);

// Range checks come first. background_range_before_order and power_out_of_range also break the
// level order or give a zero distance, yet both get the range message. The range is closed: −50
// and 250 pass, while 250.0000001 and −50.5 fail. The trailing true appears only on the messages
// worded by the engine itself, that is entry counts and choice lists, and on the internal error,
// which also names its code. In distance_ratio_underflows, 1e-300/1e300 would be 1e-600, which is
// 0.0 in a double, so the logarithm fails with a domain error.
INSTANTIATE_TEST_SUITE_P(
    DecibelsAndPropagation, NoiseRefused,
    testing::Values(
        RefusedCase{"add_one_level", "decibel_addition", R"({"L": [85]})",
                    "L: needs at least 2 entries, got 1.", true},
        RefusedCase{"add_above_the_range", "decibel_addition", R"({"L": [85, 250.0000001]})",
                    "every level must be a sound level in dB between -50 and 250"},
        RefusedCase{"add_below_the_range", "decibel_addition", R"({"L": [-50.5, 85]})",
                    "every level must be a sound level in dB between -50 and 250"},
        RefusedCase{"background_range_before_order", "background_noise_correction",
                    R"({"Lt": 300, "Lb": 80})",
                    "Lt and Lb must be a sound level in dB between -50 and 250"},
        RefusedCase{"background_equal", "background_noise_correction", R"({"Lt": 85, "Lb": 85})",
                    "the total level must exceed the background level"},
        RefusedCase{"background_louder", "background_noise_correction", R"({"Lt": 80, "Lb": 85})",
                    "the total level must exceed the background level"},
        // Levels so close that both powers of ten are the same double: their difference is 0.0.
        RefusedCase{"background_indistinguishable", "background_noise_correction",
                    R"({"Lt": 1e-17, "Lb": 0})", "math domain error"},
        RefusedCase{"power_out_of_range", "sound_power_to_pressure",
                    R"({"Lw": 251, "r": "0 m", "Qd": 2})",
                    "Lw must be a sound level in dB between -50 and 250"},
        RefusedCase{"power_at_the_source", "sound_power_to_pressure",
                    R"({"Lw": 110, "r": "0 m", "Qd": 2})",
                    "r and the directivity Qd must be a positive number"},
        RefusedCase{"power_no_directivity", "sound_power_to_pressure",
                    R"({"Lw": 110, "r": "20 m", "Qd": 0})",
                    "r and the directivity Qd must be a positive number"},
        // 4 pi r r underflows to 0.0 (no domain message); overflowing, it leaves Qd/inf = 0.0.
        RefusedCase{"power_sphere_underflows", "sound_power_to_pressure",
                    R"({"Lw": 110, "r": "1e-170 m", "Qd": 2})", kInternalError, true,
                    "INTERNAL_ERROR"},
        RefusedCase{"power_sphere_overflows", "sound_power_to_pressure",
                    R"({"Lw": 110, "r": "1e160 m", "Qd": 2})", "math domain error"},
        RefusedCase{"distance_out_of_range", "noise_distance_attenuation",
                    R"({"L1": -51, "r1": "0 m", "r2": "80 m", "source": "point"})",
                    "L1 must be a sound level in dB between -50 and 250"},
        RefusedCase{"distance_zero", "noise_distance_attenuation",
                    R"({"L1": 90, "r1": "10 m", "r2": "0 m", "source": "point"})",
                    "r1 and r2 must be a positive number"},
        RefusedCase{"distance_ratio_underflows", "noise_distance_attenuation",
                    R"({"L1": 90, "r1": "1e300 m", "r2": "1e-300 m", "source": "line"})",
                    "math domain error"},
        RefusedCase{"distance_unknown_source", "noise_distance_attenuation",
                    R"({"L1": 90, "r1": "10 m", "r2": "80 m", "source": "area"})",
                    "source: one of point, line; got 'area'.", true}),
    label);

// Levels are checked before durations and exposure times. leq_level_before_duration and
// dose_level_out_of_range each carry a negative time as well, yet both get the level message.
// day_night_level takes exactly 24 hourly values and is refused at 23 and at 25 with the engine's
// count messages. An empty L is refused by count before any of the capability's checks.
// dose_below_threshold and dose_no_time share one message: 79.9 dBA counts for nothing, and a zero
// time adds nothing, so either way the dose is zero.
INSTANTIATE_TEST_SUITE_P(
    TimeWeighted, NoiseRefused,
    testing::Values(
        RefusedCase{"leq_lengths_differ", "equivalent_sound_level",
                    R"({"L": [70, 80, 90], "t": [1, 1]})", "give one duration per level"},
        RefusedCase{"leq_level_before_duration", "equivalent_sound_level",
                    R"({"L": [70, 260], "t": [1, -1]})",
                    "every level must be a sound level in dB between -50 and 250"},
        RefusedCase{"leq_negative_duration", "equivalent_sound_level",
                    R"({"L": [70, 85, 60], "t": [4, -1, 3]})", "durations must be zero or positive"},
        RefusedCase{"leq_no_time", "equivalent_sound_level", R"({"L": [70, 80], "t": [0, 0]})",
                    "the total duration must be positive"},
        // Every weighted energy underflows to 0.0: log10 of the zero sum.
        RefusedCase{"leq_energies_underflow", "equivalent_sound_level",
                    R"({"L": [-50, -50], "t": [5e-324, 5e-324]})", "math domain error"},
        RefusedCase{"leq_no_intervals", "equivalent_sound_level",
                    R"({"L": [], "t": [1]})", "L: needs at least 1 entries, got 0.", true},
        RefusedCase{"day_night_23_hours", "day_night_level",
                    R"({"L": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                              60, 60, 60, 60, 60, 60], "metric": "ldn"})",
                    "L: needs at least 24 entries, got 23.", true},
        RefusedCase{"day_night_25_hours", "day_night_level",
                    R"({"L": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                              60, 60, 60, 60, 60, 60, 60, 60], "metric": "ldn"})",
                    "L: allows at most 24 entries, got 25.", true},
        RefusedCase{"day_night_level_out_of_range", "day_night_level",
                    R"({"L": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                              60, 60, 60, 60, 60, 60, 251], "metric": "ldn"})",
                    "every level must be a sound level in dB between -50 and 250"},
        RefusedCase{"day_night_unknown_metric", "day_night_level",
                    R"({"L": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                              60, 60, 60, 60, 60, 60, 60], "metric": "dnl"})",
                    "metric: one of ldn, lden; got 'dnl'.", true},
        RefusedCase{"dose_lengths_differ", "occupational_noise_dose",
                    R"({"L": [90, 95], "hours": [8]})", "give one exposure time per level"},
        RefusedCase{"dose_level_out_of_range", "occupational_noise_dose",
                    R"({"L": [90, 300], "hours": [8, -1]})",
                    "every level must be a sound level in dB between -50 and 250"},
        RefusedCase{"dose_negative_time", "occupational_noise_dose",
                    R"({"L": [90, 95], "hours": [8, -1]})", "exposure times must be zero or positive"},
        RefusedCase{"dose_below_threshold", "occupational_noise_dose",
                    R"({"L": [79.9], "hours": [8]})", "no exposure at or above 80 dBA: the dose is zero"},
        RefusedCase{"dose_no_time", "occupational_noise_dose", R"({"L": [90], "hours": [0]})",
                    "no exposure at or above 80 dBA: the dose is zero"}),
    label);

}  // namespace
