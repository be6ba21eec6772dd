// The Water quality capabilities answered through the engine's JSON road, as a user sends them:
// in SI and in everyday units, every output to its 12 significant digits, and every domain message
// in the order the checks run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/json.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

using orvane::json::Value;

// Builds the request by pasting the key and the inputs into JSON text without escaping, so the
// inputs must already be a valid JSON object and the key must need no escaping. For example, key
// "enveng_pollutant_load" with inputs {"Q": "2 m^3/s", "C": "0.4 mg/L"} gives {"key":
// "enveng_pollutant_load", "inputs": {...}}. EXPECT_TRUE is used rather than ASSERT_TRUE because
// gtest's ASSERT macros need a void function. On a parse failure the raw reply is printed, and an
// empty Value is returned so the caller's own checks report the failure.
Value ask(const std::string& key, const std::string& inputs) {
  std::string request = R"({"key": ")" + key + R"(", "inputs": )" + inputs + "}";
  std::string reply = orvane::solve_json(orvane::model::MODEL(), request);
  auto parsed = orvane::json::parse(reply);
  EXPECT_TRUE(parsed.has_value()) << reply;
  return parsed ? *parsed : Value();
}

std::string text_of(const Value* v) { return v && v->is_string() ? v->text() : "<none>"; }

// One expected output row: a symbol, and its number kept as text so that it reads exactly as the
// engine's 12-significant-digit result.
struct Out {
  // Must equal the first item of the reply row at the same position.
  const char* symbol;
  // Parsed with std::strtod and compared as an exact double, so "200.0" and "200" are the same
  // target, but a thirteenth digit would not be.
  const char* value;  // the expected number, as written in the 12-digit result
};

// One request expected to succeed. Its inputs carry units inside strings such as "5 day", "30
// cm/s" or "20 degC", and take bare numbers for dimensionless values such as P, f, theta or S.
struct SolvedCase {
  // Becomes the test name through the name generator, so each label must be unique within its
  // instantiation and use only letters, digits and underscores, as gtest requires of test names.
  const char* label;
  // The key without the "enveng_" prefix; the test adds the prefix, and name_of looks the key up
  // unprefixed.
  const char* key;
  // Pasted verbatim into the request by ask, so it must be a complete JSON object.
  const char* inputs;
  // The count must match exactly; a missing or extra output fails the size check before any value
  // is compared.
  std::vector<Out> outputs;  // every output, in the order the capability returns them
};

// gtest finds this overload by argument-dependent lookup in the same anonymous namespace. It
// prints only the label for a failing parameter, instead of a byte dump of the struct and its
// vector.
void PrintTo(const SolvedCase& c, std::ostream* os) { *os << c.label; }

// An empty fixture: every check lives in the TEST_P body, which runs once per SolvedCase in each
// instantiation below.
class Solved : public testing::TestWithParam<SolvedCase> {};

// Checks run in this order: the outcome, the values array, its length, then each row's symbol and
// number. The ASSERTs stop a case at the first structural mismatch, so the indexing below never
// runs past the array. Value mismatches use EXPECT, so every wrong number in a case is reported.
// Paired outputs differ by fixed factors: a kg/m^3 value times 1000 gives its mg/L copy, and a 1/s
// rate times 86400 gives its per-day copy.
TEST_P(Solved, GivesEveryOutputToTwelveDigits) {
  // Worked BOD cases from the suite above: in ultimate_si, k t = 2.66204e-06 × 432000 ≈ 1.15, and
  // the expected L0 equals 0.2 / (1 − e^−1.15) ≈ 0.2927 kg/m^3. In ultimate_exp_underflow,
  // e^−1000000 becomes 0, so L0 is BOD_t exactly. dilution_unseeded gives (0.0085 − 0.004) / 0.05
  // = 0.09. dilution_seeded gives ((8.8 − 3.6) − 0.98 × (8.9 − 8.3)) / 0.02 = 230.6 mg/L.
  const SolvedCase& c = GetParam();
  // Every capability of this file is addressed as "enveng_" plus its key. The reply's message is
  // streamed on failure, so an unexpected INVALID_INPUT shows its reason.
  Value reply = ask(std::string("enveng_") + c.key, c.inputs);
  ASSERT_EQ(text_of(reply.find("outcome")), "SOLVED") << text_of(reply.find("message"));
  // The successful reply must hold its results under "values" as an array of rows.
  const Value* values = reply.find("values");
  ASSERT_TRUE(values && values->is_array());
  // Output order is part of what is tested: rows are matched by index, not looked up by symbol.
  ASSERT_EQ(values->items().size(), c.outputs.size());
  for (std::size_t i = 0; i < c.outputs.size(); ++i) {
    const Value& row = values->items()[i];
    // Each row is a triple. Only the first item (the symbol) and the second (the number) are
    // checked here.
    ASSERT_EQ(row.items().size(), 3u);
    EXPECT_EQ(row.items()[0].text(), c.outputs[i].symbol);
    // Gives no value for a non-numeric item; the ASSERT that follows then names the offending
    // symbol.
    std::optional<double> got = row.items()[1].to_double();
    ASSERT_TRUE(got.has_value()) << c.outputs[i].symbol;
    // Exact equality means the engine's 12-digit rounding must land on the same double as the
    // expected text. For example, in temperature_at_20_degC, 0.230000256 is 2.66204e-06 × 86400
    // written out in full, so the per-day copy is not rounded back to 0.23.
    EXPECT_EQ(*got, std::strtod(c.outputs[i].value, nullptr))
        << c.outputs[i].symbol << " is " << row.items()[1].text() << ", not " << c.outputs[i].value;
  }
}

// Worked examples in SI, as their structured examples state them, and the second templates (and
// other questions) in the units an engineer writes.
INSTANTIATE_TEST_SUITE_P(
    BodMeasurement, Solved,
    testing::Values(
        SolvedCase{"ultimate_si", "ultimate_bod",
                   R"({"BOD_t": "0.2 kg/m^3", "k": "2.66204e-06 1/s", "t": "432000 s"})",
                   {{"L0", "0.292669948309"}, {"L0_mgL", "292.669948309"}}},
        SolvedCase{"ultimate_everyday", "ultimate_bod",
                   R"({"BOD_t": "12 mg/L", "k": "0.15 1/day", "t": "5 day"})",
                   {{"L0", "0.0227430616128"}, {"L0_mgL", "22.7430616128"}}},
        SolvedCase{"ultimate_exp_underflow", "ultimate_bod",
                   R"({"BOD_t": "0.2 kg/m^3", "k": "1 1/s", "t": "1000000 s"})",
                   {{"L0", "0.2"}, {"L0_mgL", "200.0"}}},
        SolvedCase{"exerted_si", "bod_exerted",
                   R"({"L0": "0.25 kg/m^3", "k": "2.66204e-06 1/s", "t": "432000 s"})",
                   {{"BOD_t", "0.170840908979"}, {"L_t", "0.0791590910211"},
                    {"BOD_t_mgL", "170.840908979"}}},
        SolvedCase{"exerted_everyday", "bod_exerted",
                   R"({"L0": "30 mg/L", "k": "0.1 1/day", "t": "3 day"})",
                   {{"BOD_t", "0.00777545337955"}, {"L_t", "0.0222245466205"},
                    {"BOD_t_mgL", "7.77545337955"}}},
        SolvedCase{"exerted_at_zero_time", "bod_exerted",
                   R"({"L0": "0.25 kg/m^3", "k": "2.66204e-06 1/s", "t": "0 s"})",
                   {{"BOD_t", "0.0"}, {"L_t", "0.25"}, {"BOD_t_mgL", "0.0"}}},
        SolvedCase{"dilution_unseeded", "bod_dilution_test",
                   R"({"D1": "0.0085 kg/m^3", "D2": "0.004 kg/m^3", "P": 0.05})",
                   {{"BOD", "0.09"}, {"BOD_mgL", "90.0"}}},
        SolvedCase{"dilution_seeded", "bod_dilution_test",
                   R"({"D1": "8.8 mg/L", "D2": "3.6 mg/L", "P": 0.02, "B1": "8.9 mg/L",
                       "B2": "8.3 mg/L", "f": 0.98})",
                   {{"BOD", "0.2306"}, {"BOD_mgL", "230.6"}}},
        SolvedCase{"dilution_whole_sample", "bod_dilution_test",
                   R"({"D1": "8.7 mg/L", "D2": "4.2 mg/L", "P": 1})",
                   {{"BOD", "0.0045"}, {"BOD_mgL", "4.5"}}},
        // A seed fraction of 0 runs the seeded road and gives the unseeded BOD.
        SolvedCase{"dilution_seed_fraction_zero", "bod_dilution_test",
                   R"({"D1": "0.0085 kg/m^3", "D2": "0.004 kg/m^3", "P": 0.05,
                       "B1": "0.009 kg/m^3", "B2": "0.006 kg/m^3", "f": 0})",
                   {{"BOD", "0.09"}, {"BOD_mgL", "90.0"}}},
        // Rounding leaves about 1.7e-17 kg/m^3 of BOD: the test is on the float, and it passes.
        SolvedCase{"dilution_rounding_remainder", "bod_dilution_test",
                   R"({"D1": "0.008 kg/m^3", "D2": "0.005 kg/m^3", "P": 0.05,
                       "B1": "0.009 kg/m^3", "B2": "0.006 kg/m^3", "f": 1})",
                   {{"BOD", "1.73472347598e-17"}, {"BOD_mgL", "1.73472347598e-14"}}}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    BodRateFit, Solved,
    testing::Values(
        SolvedCase{"worked_example", "bod_rate_fit",
                   R"({"t": [1.0, 2.0, 3.0, 5.0, 7.0, 10.0],
                       "y": [41.0, 74.0, 98.0, 132.0, 152.0, 168.0]})",
                   {{"k", "3.00244020212e-06"}, {"k_per_day", "0.259410833463"},
                    {"L0", "0.181571752714"}, {"L0_mgL", "181.571752714"},
                    {"rss", "0.532713769663"}}},
        SolvedCase{"second_template_as_list_text", "bod_rate_fit",
                   R"({"t": "[2, 4, 6, 8, 10]", "y": "[11, 18, 22, 24, 26]"})",
                   {{"k", "2.91963756763e-06"}, {"k_per_day", "0.252256685844"},
                    {"L0", "0.02807538814"}, {"L0_mgL", "28.07538814"},
                    {"rss", "0.201668959591"}}}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    OxygenSag, Solved,
    testing::Values(
        SolvedCase{"deficit_si", "streeter_phelps_deficit",
                   R"({"kd": "2.66204e-06 1/s", "ka": "5.32407e-06 1/s", "L0": "0.01 kg/m^3",
                       "D0": "0.001 kg/m^3", "t": "172800 s", "DOsat": "0.0091 kg/m^3"})",
                   {{"D", "0.00272616807197"}, {"DO", "0.00637383192803"},
                    {"D_mgL", "2.72616807197"}, {"DO_mgL", "6.37383192803"}}},
        // The same river in per-day rates: 0.23/86400 is not the rounded 2.66204e-06.
        SolvedCase{"deficit_everyday", "streeter_phelps_deficit",
                   R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L",
                       "t": "2 day", "DOsat": "9.1 mg/L"})",
                   {{"D", "0.00272616508531"}, {"DO", "0.00637383491469"},
                    {"D_mgL", "2.72616508531"}, {"DO_mgL", "6.37383491469"}}},
        SolvedCase{"deficit_equal_rates", "streeter_phelps_deficit",
                   R"({"kd": "0.3 1/day", "ka": "0.3 1/day", "L0": "8 mg/L", "D0": "1.5 mg/L",
                       "t": "1.5 day", "DOsat": "8.4 mg/L"})",
                   {{"D", "0.00325190357327"}, {"DO", "0.00514809642673"},
                    {"D_mgL", "3.25190357327"}, {"DO_mgL", "5.14809642673"}}},
        // Rates within 1e-9 of ka take the equal-rate form (the same D as above); 2e-9 apart,
        // the general form, whose cancellation shows from the eighth digit on.
        SolvedCase{"deficit_rates_inside_the_band", "streeter_phelps_deficit",
                   R"({"kd": "0.3 1/day", "ka": "0.30000000015 1/day", "L0": "8 mg/L",
                       "D0": "1.5 mg/L", "t": "1.5 day", "DOsat": "8.4 mg/L"})",
                   {{"D", "0.00325190357327"}, {"DO", "0.00514809642673"},
                    {"D_mgL", "3.25190357327"}, {"DO_mgL", "5.14809642673"}}},
        SolvedCase{"deficit_rates_outside_the_band", "streeter_phelps_deficit",
                   R"({"kd": "0.3 1/day", "ka": "0.3000000006 1/day", "L0": "8 mg/L",
                       "D0": "1.5 mg/L", "t": "1.5 day", "DOsat": "8.4 mg/L"})",
                   {{"D", "0.00325190380321"}, {"DO", "0.00514809619679"},
                    {"D_mgL", "3.25190380321"}, {"DO_mgL", "5.14809619679"}}},
        SolvedCase{"deficit_at_the_outfall", "streeter_phelps_deficit",
                   R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L",
                       "t": "0 s", "DOsat": "9.1 mg/L"})",
                   {{"D", "0.001"}, {"DO", "0.0081"}, {"D_mgL", "1.0"}, {"DO_mgL", "8.1"}}},
        SolvedCase{"critical_si", "streeter_phelps_critical_point",
                   R"({"kd": "2.66204e-06 1/s", "ka": "5.32407e-06 1/s", "L0": "0.01 kg/m^3",
                       "D0": "0.001 kg/m^3", "DOsat": "0.0091 kg/m^3"})",
                   {{"t_c", "220803.373378"}, {"t_c_days", "2.55559459928"},
                    {"D_c", "0.00277778091971"}, {"DO_min", "0.00632221908029"},
                    {"DO_min_mgL", "6.32221908029"}}},
        SolvedCase{"critical_second_template", "streeter_phelps_critical_point",
                   R"({"kd": "0.35 1/day", "ka": "0.7 1/day", "L0": "20 mg/L", "D0": "2 mg/L",
                       "DOsat": "8.3 mg/L"})",
                   {{"t_c", "145099.336707"}, {"t_c_days", "1.67939047115"},
                    {"D_c", "0.00555555555556"}, {"DO_min", "0.00274444444444"},
                    {"DO_min_mgL", "2.74444444444"}}},
        SolvedCase{"critical_equal_rates", "streeter_phelps_critical_point",
                   R"({"kd": "0.3 1/day", "ka": "0.3 1/day", "L0": "8 mg/L", "D0": "1.5 mg/L",
                       "DOsat": "8.4 mg/L"})",
                   {{"t_c", "234000.0"}, {"t_c_days", "2.70833333333"},
                    {"D_c", "0.00354997848065"}, {"DO_min", "0.00485002151935"},
                    {"DO_min_mgL", "4.85002151935"}}},
        // kd L0 <= ka D0: the deficit falls from the outfall on; 4.999999999999999 shows as 5.0.
        SolvedCase{"critical_falling_deficit", "streeter_phelps_critical_point",
                   R"({"kd": "0.1 1/day", "ka": "0.9 1/day", "L0": "2 mg/L", "D0": "4 mg/L",
                       "DOsat": "9 mg/L"})",
                   {{"t_c", "0.0"}, {"t_c_days", "0.0"}, {"D_c", "0.004"}, {"DO_min", "0.005"},
                    {"DO_min_mgL", "5.0"}}},
        SolvedCase{"critical_initial_slope_zero", "streeter_phelps_critical_point",
                   R"({"kd": "0.2 1/s", "ka": "0.4 1/s", "L0": "0.004 kg/m^3",
                       "D0": "0.002 kg/m^3", "DOsat": "0.009 kg/m^3"})",
                   {{"t_c", "0.0"}, {"t_c_days", "0.0"}, {"D_c", "0.002"}, {"DO_min", "0.007"},
                    {"DO_min_mgL", "7.0"}}},
        SolvedCase{"distance_si", "oxygen_sag_distance",
                   R"({"kd": "2.66204e-06 1/s", "ka": "5.32407e-06 1/s", "L0": "0.01 kg/m^3",
                       "D0": "0.001 kg/m^3", "x": "30000 m", "v": "0.3 m/s",
                       "DOsat": "0.0091 kg/m^3"})",
                   {{"D", "0.00237812551523"}, {"DO", "0.00672187448477"},
                    {"D_mgL", "2.37812551523"}, {"DO_mgL", "6.72187448477"}, {"t", "100000.0"}}},
        SolvedCase{"distance_second_template", "oxygen_sag_distance",
                   R"({"kd": "0.3 1/day", "ka": "0.7 1/day", "L0": "15 mg/L", "D0": "2 mg/L",
                       "x": "50 km", "v": "0.25 m/s", "DOsat": "8.5 mg/L"})",
                   {{"D", "0.00378782251596"}, {"DO", "0.00471217748404"},
                    {"D_mgL", "3.78782251596"}, {"DO_mgL", "4.71217748404"}, {"t", "200000.0"}}},
        SolvedCase{"distance_zero", "oxygen_sag_distance",
                   R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L",
                       "x": "0 km", "v": "0.3 m/s", "DOsat": "9.1 mg/L"})",
                   {{"D", "0.001"}, {"DO", "0.0081"}, {"D_mgL", "1.0"}, {"DO_mgL", "8.1"},
                    {"t", "0.0"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The per-day reaeration values are consistent with O'Connor-Dobbins 3.93 × √0.3 / 2^1.5 ≈ 0.761;
// "30 cm/s" enters as 0.3 m/s. 293.15 K and 20 degC give the identical DOsat, so both temperature
// forms convert to the same double. Temperatures of 0 and 40 degC are admitted at the bounds. The
// rate correction matches k20 θ^(T−20): 0.23 × 1.047^5 ≈ 0.2894 and 0.3 × 1.024^−8 ≈ 0.248. At 20
// degC kT equals k20, theta may be given as text, and "°C" reads the same as degC.
INSTANTIATE_TEST_SUITE_P(
    ReaerationSaturationTemperature, Solved,
    testing::Values(
        SolvedCase{"reaeration_o_connor_dobbins", "reaeration_coefficient",
                   R"({"method": "o_connor_dobbins", "u": "0.3 m/s", "H": "2 m"})",
                   {{"ka", "8.80834754085e-06"}, {"ka_per_day", "0.76104122753"}}},
        SolvedCase{"reaeration_churchill", "reaeration_coefficient",
                   R"({"method": "churchill", "u": "0.8 m/s", "H": "1.5 m"})",
                   {{"ka", "2.36442926549e-05"}, {"ka_per_day", "2.04286688538"}}},
        SolvedCase{"reaeration_owens_gibbs", "reaeration_coefficient",
                   R"({"method": "owens_gibbs", "u": "30 cm/s", "H": "2 m"})",
                   {{"ka", "7.62366209076e-06"}, {"ka_per_day", "0.658684404642"}}},
        SolvedCase{"saturation_si", "do_saturation", R"({"T": "293.15 K", "S": 0})",
                   {{"DOsat", "0.00909242604289"}, {"DOsat_mgL", "9.09242604289"}}},
        SolvedCase{"saturation_celsius", "do_saturation", R"({"T": "20 degC", "S": 0})",
                   {{"DOsat", "0.00909242604289"}, {"DOsat_mgL", "9.09242604289"}}},
        SolvedCase{"saturation_sea_water", "do_saturation", R"({"T": "10 degC", "S": 35})",
                   {{"DOsat", "0.00902425916979"}, {"DOsat_mgL", "9.02425916979"}}},
        SolvedCase{"saturation_lowest_bounds", "do_saturation", R"({"T": "0 degC", "S": 0})",
                   {{"DOsat", "0.0146208337002"}, {"DOsat_mgL", "14.6208337002"}}},
        SolvedCase{"saturation_highest_bounds", "do_saturation", R"({"T": "313.15 K", "S": 40})",
                   {{"DOsat", "0.00521627810656"}, {"DOsat_mgL", "5.21627810656"}}},
        SolvedCase{"temperature_si", "rate_constant_temperature",
                   R"({"k20": "2.66204e-06 1/s", "theta": 1.047, "T": "298.15 K"})",
                   {{"kT", "3.34925323344e-06"}, {"kT_per_day", "0.28937547937"}}},
        SolvedCase{"temperature_everyday", "rate_constant_temperature",
                   R"({"k20": "0.23 1/day", "theta": 1.047, "T": "25 degC"})",
                   {{"kT", "3.34924950558e-06"}, {"kT_per_day", "0.289375157283"}}},
        SolvedCase{"temperature_degree_sign", "rate_constant_temperature",
                   R"({"k20": "0.23 1/day", "theta": "1.047", "T": "25 °C"})",
                   {{"kT", "3.34924950558e-06"}, {"kT_per_day", "0.289375157283"}}},
        SolvedCase{"temperature_reaeration_theta", "rate_constant_temperature",
                   R"({"k20": "0.3 1/day", "theta": 1.024, "T": "12 degC"})",
                   {{"kT", "2.8721549047e-06"}, {"kT_per_day", "0.248154183766"}}},
        SolvedCase{"temperature_coldest_admitted", "rate_constant_temperature",
                   R"({"k20": "0.23 1/day", "theta": 1.047, "T": "268.15 K"})",
                   {{"kT", "8.44397719204e-07"}, {"kT_per_day", "0.0729559629392"}}},
        SolvedCase{"temperature_warmest_admitted", "rate_constant_temperature",
                   R"({"k20": "0.23 1/day", "theta": 1.047, "T": "333.15 K"})",
                   {{"kT", "1.67140370561e-05"}, {"kT_per_day", "1.44409280165"}}},
        SolvedCase{"temperature_at_20_degC", "rate_constant_temperature",
                   R"({"k20": "2.66204e-06 1/s", "theta": 1.047, "T": "293.15 K"})",
                   {{"kT", "2.66204e-06"}, {"kT_per_day", "0.230000256"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// thod equals o2_per_mol × 31.9988 / molar_mass, e.g. 6 × 31.9988 / 180.15588 ≈ 1.0657. The O2 per
// mole in these cases matches C + (H − 3N)/4 − O/2, plus 2 per N when nitrification is on. For
// C5H7O2N this gives 5 + 1 − 1 = 5 or 7, for CH5N 1.5 or 3.5, and for CH2O2 0.5. Blanks in the
// formula are ignored, repeated symbols are summed (CH3CH2OH counts as C2H6O), and "YES" is read
// like "yes".
INSTANTIATE_TEST_SUITE_P(
    TheoreticalOxygenDemand, Solved,
    testing::Values(
        SolvedCase{"glucose", "theoretical_oxygen_demand",
                   R"({"formula": "C6H12O6", "nitrification": "no"})",
                   {{"thod", "1.0657037672"}, {"o2_per_mol", "6.0"}, {"molar_mass", "180.15588"}}},
        SolvedCase{"glucose_with_blanks", "theoretical_oxygen_demand",
                   R"({"formula": "  C6 H12 O6 ", "nitrification": "no"})",
                   {{"thod", "1.0657037672"}, {"o2_per_mol", "6.0"}, {"molar_mass", "180.15588"}}},
        SolvedCase{"biomass_nitrified", "theoretical_oxygen_demand",
                   R"({"formula": "C5H7O2N", "nitrification": "yes"})",
                   {{"thod", "1.98021864202"}, {"o2_per_mol", "7.0"}, {"molar_mass", "113.11458"}}},
        SolvedCase{"biomass", "theoretical_oxygen_demand",
                   R"({"formula": "C5H7O2N", "nitrification": "no"})",
                   {{"thod", "1.41444188716"}, {"o2_per_mol", "5.0"}, {"molar_mass", "113.11458"}}},
        SolvedCase{"methane", "theoretical_oxygen_demand",
                   R"({"formula": "CH4", "nitrification": "no"})",
                   {{"thod", "3.98926349201"}, {"o2_per_mol", "2.0"}, {"molar_mass", "16.04246"}}},
        SolvedCase{"ethanol_condensed", "theoretical_oxygen_demand",
                   R"({"formula": "CH3CH2OH", "nitrification": "no"})",
                   {{"thod", "2.08377796166"}, {"o2_per_mol", "3.0"}, {"molar_mass", "46.06844"}}},
        SolvedCase{"methylamine_nitrified", "theoretical_oxygen_demand",
                   R"({"formula": "CH5N", "nitrification": "YES"})",
                   {{"thod", "3.60612549143"}, {"o2_per_mol", "3.5"}, {"molar_mass", "31.0571"}}},
        SolvedCase{"formic_acid", "theoretical_oxygen_demand",
                   R"({"formula": "CH2O2", "nitrification": "no"})",
                   {{"thod", "0.347621247234"}, {"o2_per_mol", "0.5"}, {"molar_mass", "46.02538"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Two streams: (0.5 × 0.2 + 5 × 0.002) / 5.5 = 0.02 kg/m^3. Several streams keep the units given,
// with no conversion: (2 × 3 + 0.5 × 120 + 1 × 40) / 3.5 ≈ 30.2857. Load: W = Q C = 0.015 kg/s, ×
// 86400 = 1296 kg/day, and × 365.25 / 1000 = 473.364 t/year. 20000 m^3/day becomes 0.2315 m^3/s,
// giving 3600 kg/day.
INSTANTIATE_TEST_SUITE_P(
    MixingAndLoads, Solved,
    testing::Values(
        SolvedCase{"two_streams_si", "mixing_two_streams",
                   R"({"Qw": "0.5 m^3/s", "Cw": "0.2 kg/m^3", "Qr": "5 m^3/s", "Cr": "0.002 kg/m^3"})",
                   {{"C", "0.02"}, {"C_mgL", "20.0"}, {"Q", "5.5"}}},
        SolvedCase{"two_streams_everyday", "mixing_two_streams",
                   R"({"Qw": "1.2 m^3/s", "Cw": "30 mg/L", "Qr": "10 m^3/s", "Cr": "1.5 mg/L"})",
                   {{"C", "0.00455357142857"}, {"C_mgL", "4.55357142857"}, {"Q", "11.2"}}},
        SolvedCase{"two_streams_same_concentration", "mixing_two_streams",
                   R"({"Qw": "0.5 m^3/s", "Cw": "12.3 mg/L", "Qr": "5 m^3/s", "Cr": "12.3 mg/L"})",
                   {{"C", "0.0123"}, {"C_mgL", "12.3"}, {"Q", "5.5"}}},
        SolvedCase{"several_streams", "mixing_several_streams",
                   R"({"Q": [2.0, 0.5, 1.0], "C": [3.0, 120.0, 40.0]})",
                   {{"C_mix", "30.2857142857"}, {"Q_total", "3.5"}}},
        SolvedCase{"several_streams_list_text", "mixing_several_streams",
                   R"({"Q": "[10, 4]", "C": "[12, 25]"})",
                   {{"C_mix", "15.7142857143"}, {"Q_total", "14.0"}}},
        SolvedCase{"load_si", "pollutant_load", R"({"Q": "0.5 m^3/s", "C": "0.03 kg/m^3"})",
                   {{"W", "0.015"}, {"W_kg_per_day", "1296.0"}, {"W_t_per_year", "473.364"}}},
        SolvedCase{"load_everyday", "pollutant_load", R"({"Q": "2 m^3/s", "C": "0.4 mg/L"})",
                   {{"W", "0.0008"}, {"W_kg_per_day", "69.12"}, {"W_t_per_year", "25.24608"}}},
        SolvedCase{"load_daily_flow", "pollutant_load",
                   R"({"Q": "20000 m^3/day", "C": "180 mg/L"})",
                   {{"W", "0.0416666666667"}, {"W_kg_per_day", "3600.0"},
                    {"W_t_per_year", "1314.9"}}},
        SolvedCase{"load_clean_water", "pollutant_load", R"({"Q": "2 m^3/s", "C": "0 mg/L"})",
                   {{"W", "0.0"}, {"W_kg_per_day", "0.0"}, {"W_t_per_year", "0.0"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Steady lake: C = W / (Q + kV) = 0.00115741 / (10 + 23.1481) ≈ 3.4916e-05, and tau = V / Q = 1e6
// s; k = 0 leaves W / Q. Transient: C = C_ss + (C0 − C_ss) e^−(Q/V + k)t, where (1e-6 +
// 2.31481e-06) × 432000 ≈ 1.432, so C ≈ 3.4916e-05 × (1 − 0.2388). River: t = x / u = 160000 s,
// and the fraction is e^−(3.47222e-06 × 160000) ≈ 0.5738.
INSTANTIATE_TEST_SUITE_P(
    LakesAndRivers, Solved,
    testing::Values(
        SolvedCase{"steady_si", "lake_steady_state",
                   R"({"W": "0.00115741 kg/s", "Q": "10 m^3/s", "k": "2.31481e-06 1/s",
                       "V": "1e+07 m^3"})",
                   {{"C", "3.49163300461e-05"}, {"C_mgL", "0.0349163300461"}, {"tau", "1000000.0"}}},
        SolvedCase{"steady_everyday", "lake_steady_state",
                   R"({"W": "20 kg/day", "Q": "3 m^3/s", "k": "0.05 1/day", "V": "5000000 m^3"})",
                   {{"C", "3.92772977219e-05"}, {"C_mgL", "0.0392772977219"},
                    {"tau", "1666666.66667"}}},
        SolvedCase{"steady_conservative", "lake_steady_state",
                   R"({"W": "0.00115741 kg/s", "Q": "10 m^3/s", "k": "0 1/s", "V": "1e+07 m^3"})",
                   {{"C", "0.000115741"}, {"C_mgL", "0.115741"}, {"tau", "1000000.0"}}},
        SolvedCase{"transient_si", "lake_transient",
                   R"({"W": "0.00115741 kg/s", "Q": "10 m^3/s", "k": "2.31481e-06 1/s",
                       "V": "1e+07 m^3", "C0": "0 kg/m^3", "t": "432000 s"})",
                   {{"C", "2.65772182669e-05"}, {"C_mgL", "0.0265772182669"},
                    {"C_ss", "3.49163300461e-05"}}},
        SolvedCase{"transient_everyday", "lake_transient",
                   R"({"W": "10 kg/day", "Q": "5 m^3/s", "k": "0.1 1/day", "V": "20000000 m^3",
                       "C0": "10 mg/L", "t": "20 day"})",
                   {{"C", "0.000882359920549"}, {"C_mgL", "0.882359920549"},
                    {"C_ss", "4.11184210526e-06"}}},
        SolvedCase{"transient_at_zero_time", "lake_transient",
                   R"({"W": "0.00115741 kg/s", "Q": "10 m^3/s", "k": "2.31481e-06 1/s",
                       "V": "1e+07 m^3", "C0": "5 mg/L", "t": "0 s"})",
                   {{"C", "0.005"}, {"C_mgL", "5.0"}, {"C_ss", "3.49163300461e-05"}}},
        // Starting at the new steady state, the lake stays there.
        SolvedCase{"transient_from_steady_state", "lake_transient",
                   R"({"W": "2 kg/s", "Q": "1 m^3/s", "k": "1 1/s", "V": "1 m^3",
                       "C0": "1 kg/m^3", "t": "3 day"})",
                   {{"C", "1.0"}, {"C_mgL", "1000.0"}, {"C_ss", "1.0"}}},
        SolvedCase{"river_si", "river_first_order_decay",
                   R"({"C0": "0.02 kg/m^3", "k": "3.47222e-06 1/s", "x": "40000 m", "u": "0.25 m/s"})",
                   {{"C", "0.0114750724948"}, {"C_mgL", "11.4750724948"}, {"t", "160000.0"},
                    {"fraction_remaining", "0.573753624739"}}},
        SolvedCase{"river_everyday", "river_first_order_decay",
                   R"({"C0": "5 mg/L", "k": "1 1/day", "x": "10 km", "u": "0.5 m/s"})",
                   {{"C", "0.00396678693585"}, {"C_mgL", "3.96678693585"}, {"t", "20000.0"},
                    {"fraction_remaining", "0.793357387171"}}},
        SolvedCase{"river_at_the_start", "river_first_order_decay",
                   R"({"C0": "20 mg/L", "k": "0.3 1/day", "x": "0 m", "u": "0.25 m/s"})",
                   {{"C", "0.02"}, {"C_mgL", "20.0"}, {"t", "0.0"}, {"fraction_remaining", "1.0"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// Domain messages: INVALID_INPUT with "{name}: {message}.", the first failing check deciding.

struct RefusedCase {
  // Names the test, under the same uniqueness and character rules as SolvedCase labels.
  const char* label;
  // Unprefixed; used both to build the request key and to look up the display name that leads the
  // message.
  const char* key;
  // Often several inputs are wrong at once, so which message comes back shows which check runs
  // first.
  const char* inputs;
  // The reply must read name_of(key) + ": " + this text + "." exactly.
  const char* message;  // the body's own message, without the name and the full stop
};

// Prints only the label for a failing parameter, found by argument-dependent lookup like the
// SolvedCase overload.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

// Maps an unprefixed key to the display name that the engine puts before the colon in every domain
// message of that capability.
const char* name_of(const std::string& key) {
  // A function-local static, built once on the first call, with one entry for each of the 17 keys
  // this file sends.
  static const std::vector<std::pair<std::string, const char*>> names = {
      {"ultimate_bod", "Ultimate BOD from a BOD test"},
      {"bod_exerted", "BOD exerted after a time (first-order)"},
      {"bod_dilution_test", "BOD from a dilution test (with optional seed correction)"},
      {"bod_rate_fit", "BOD rate constant and ultimate BOD fitted to BOD data"},
      {"streeter_phelps_deficit",
       "Streeter-Phelps oxygen deficit and dissolved oxygen at a travel time"},
      {"streeter_phelps_critical_point", "Critical (minimum) dissolved oxygen of the oxygen sag"},
      {"oxygen_sag_distance", "Dissolved oxygen at a distance downstream (Streeter-Phelps)"},
      {"reaeration_coefficient",
       "Stream reaeration coefficient (O'Connor-Dobbins, Churchill, Owens-Gibbs)"},
      {"do_saturation", "Dissolved oxygen saturation concentration (Benson-Krause)"},
      {"rate_constant_temperature", "Temperature correction of a rate constant (theta model)"},
      {"theoretical_oxygen_demand", "Theoretical oxygen demand of an organic compound"},
      {"mixing_two_streams", "Concentration after mixing a discharge with a river"},
      {"mixing_several_streams", "Flow-weighted mixing of several streams"},
      {"pollutant_load", "Pollutant mass load of a flow"},
      {"lake_steady_state", "Steady-state concentration in a well-mixed lake (first-order decay)"},
      {"lake_transient", "Concentration in a well-mixed lake over time"},
      {"river_first_order_decay", "First-order decay of a pollutant downstream (plug flow)"},
  };
  // A linear scan that returns the first matching name.
  for (const auto& [k, name] : names) {
    if (k == key) return name;
  }
  // An unlisted key makes the expected message begin with this text, so the equality fails and the
  // printed expectation shows the key is missing from the table.
  return "<unknown key>";
}

// An empty fixture parameterised over RefusedCase; the checks live in the TEST_P body.
class Refused : public testing::TestWithParam<RefusedCase> {};

// Uses only EXPECTs, so a wrong outcome, a wrong message and stray values are all reported
// together for one case.
TEST_P(Refused, AnswersTheFirstFailingCheck) {
  const RefusedCase& c = GetParam();
  Value reply = ask(std::string("enveng_") + c.key, c.inputs);
  // Not an ASSERT: when the outcome differs, the message comparison below still shows what the
  // engine said.
  EXPECT_EQ(text_of(reply.find("outcome")), "INVALID_INPUT");
  // For example: "Pollutant mass load of a flow: the flow Q must be a positive number."
  EXPECT_EQ(text_of(reply.find("message")),
            std::string(name_of(c.key)) + ": " + c.message + ".");
  // A refused reply must carry no "values" field at all, not an empty array.
  EXPECT_EQ(reply.find("values"), nullptr);
}

// The expected messages fix the check order. In bod_exerted, k = 0 with t = −1 gives the L0/k
// message, so positivity comes before the time sign. In the dilution test, D1/D2 signs come first,
// then P in (0, 1] (0 and 1.5 refused, 1 accepted), then D1 > D2, then the B1-B2-f completeness
// rule, then B1/B2 signs before the f range. The seed case gives 0.003 − 0.004 × 1 < 0, and 0.25 −
// 0.25 × 1 = 0 is refused too.
INSTANTIATE_TEST_SUITE_P(
    BodMeasurement, Refused,
    testing::Values(
        RefusedCase{"ultimate_zero_time", "ultimate_bod",
                    R"({"BOD_t": "200 mg/L", "k": "0.23 1/day", "t": "0 day"})",
                    "BOD_t, k and t must be a positive number"},
        RefusedCase{"ultimate_zero_rate", "ultimate_bod",
                    R"({"BOD_t": "200 mg/L", "k": "0 1/day", "t": "5 day"})",
                    "BOD_t, k and t must be a positive number"},
        RefusedCase{"exerted_negative_time", "bod_exerted",
                    R"({"L0": "250 mg/L", "k": "0.23 1/day", "t": "-1 day"})",
                    "the time t must be zero or positive"},
        RefusedCase{"exerted_rate_before_time", "bod_exerted",
                    R"({"L0": "250 mg/L", "k": "0 1/day", "t": "-1 day"})",
                    "L0 and k must be a positive number"},
        RefusedCase{"dilution_negative_D1_before_P", "bod_dilution_test",
                    R"({"D1": "-1 mg/L", "D2": "4 mg/L", "P": 0})",
                    "D1 and D2 must be zero or positive"},
        RefusedCase{"dilution_no_sample", "bod_dilution_test",
                    R"({"D1": "8.5 mg/L", "D2": "4 mg/L", "P": 0})",
                    "the sample fraction P must be a fraction between 0 and 1"},
        RefusedCase{"dilution_fraction_above_one", "bod_dilution_test",
                    R"({"D1": "8.5 mg/L", "D2": "4 mg/L", "P": 1.5})",
                    "the sample fraction P must be a fraction between 0 and 1"},
        RefusedCase{"dilution_no_oxygen_used_before_seed", "bod_dilution_test",
                    R"({"D1": "8.5 mg/L", "D2": "8.5 mg/L", "P": 0.05, "B1": "8.9 mg/L"})",
                    "the oxygen must fall during incubation (D1 > D2)"},
        RefusedCase{"dilution_only_B1", "bod_dilution_test",
                    R"({"D1": "8.5 mg/L", "D2": "4 mg/L", "P": 0.05, "B1": "8.9 mg/L"})",
                    "a seeded test needs B1, B2 and the seed fraction f together"},
        RefusedCase{"dilution_no_f", "bod_dilution_test",
                    R"({"D1": "8.5 mg/L", "D2": "4 mg/L", "P": 0.05, "B1": "8.9 mg/L",
                        "B2": "8.3 mg/L"})",
                    "a seeded test needs B1, B2 and the seed fraction f together"},
        RefusedCase{"dilution_only_f", "bod_dilution_test",
                    R"({"D1": "8.5 mg/L", "D2": "4 mg/L", "P": 0.05, "f": 0.5})",
                    "a seeded test needs B1, B2 and the seed fraction f together"},
        RefusedCase{"dilution_negative_seed_control", "bod_dilution_test",
                    R"({"D1": "8.5 mg/L", "D2": "4 mg/L", "P": 0.05, "B1": "8.9 mg/L",
                        "B2": "-0.1 mg/L", "f": 1.5})",
                    "B1 and B2 must be zero or positive"},
        RefusedCase{"dilution_seed_fraction_above_one", "bod_dilution_test",
                    R"({"D1": "8.5 mg/L", "D2": "4 mg/L", "P": 0.05, "B1": "8.9 mg/L",
                        "B2": "8.3 mg/L", "f": 1.5})",
                    "the seed fraction f must be a fraction between 0 and 1"},
        RefusedCase{"dilution_seed_exceeds_oxygen_used", "bod_dilution_test",
                    R"({"D1": "0.008 kg/m^3", "D2": "0.005 kg/m^3", "P": 0.05,
                        "B1": "0.009 kg/m^3", "B2": "0.005 kg/m^3", "f": 1})",
                    "the seed correction exceeds the oxygen used: no BOD can be stated"},
        RefusedCase{"dilution_bod_exactly_zero", "bod_dilution_test",
                    R"({"D1": "0.5 kg/m^3", "D2": "0.25 kg/m^3", "P": 0.05,
                        "B1": "0.5 kg/m^3", "B2": "0.25 kg/m^3", "f": 1})",
                    "the seed correction exceeds the oxygen used: no BOD can be stated"}),
    [](const auto& info) { return std::string(info.param.label); });

// Checks run as lengths (at least three, equal), then every time positive, then every BOD
// positive, then distinct times, then the fit. zero_time_before_bad_bod has both a zero time and a
// negative BOD and gets the time message. Linear growth (10, 20, 30) and a flat series (100, 100,
// 100) both leave no single rate between 0.001 and 20 per day.
INSTANTIATE_TEST_SUITE_P(
    BodRateFit, Refused,
    testing::Values(
        RefusedCase{"lengths_differ", "bod_rate_fit",
                    R"({"t": [1, 2, 3, 4], "y": [10, 20, 30]})",
                    "give at least three times and as many BOD values"},
        RefusedCase{"zero_time_before_bad_bod", "bod_rate_fit",
                    R"({"t": [1, 0, 3], "y": [10, -20, 30]})",
                    "every time must be positive (days)"},
        RefusedCase{"negative_time", "bod_rate_fit", R"({"t": [1, 2, -3], "y": [10, 20, 30]})",
                    "every time must be positive (days)"},
        RefusedCase{"zero_bod_before_repeated_time", "bod_rate_fit",
                    R"({"t": [1, 2, 2], "y": [10, 0, 30]})",
                    "every BOD value must be positive (mg/L)"},
        RefusedCase{"repeated_time", "bod_rate_fit", R"({"t": [1, 2, 2], "y": [10, 20, 30]})",
                    "the times must be distinct"},
        RefusedCase{"bod_proportional_to_time", "bod_rate_fit",
                    R"({"t": [1, 2, 3], "y": [10, 20, 30]})",
                    "the data do not determine one first-order rate constant between 0.001 and 20 "
                    "per day"},
        RefusedCase{"bod_constant", "bod_rate_fit", R"({"t": [1, 2, 3], "y": [100, 100, 100]})",
                    "the data do not determine one first-order rate constant between 0.001 and 20 "
                    "per day"}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    OxygenSag, Refused,
    testing::Values(
        RefusedCase{"deficit_zero_L0", "streeter_phelps_deficit",
                    R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "0 mg/L", "D0": "-1 mg/L",
                        "t": "-2 day", "DOsat": "9.1 mg/L"})",
                    "kd, ka, L0 and DOsat must be a positive number"},
        RefusedCase{"deficit_negative_D0", "streeter_phelps_deficit",
                    R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "-1 mg/L",
                        "t": "-2 day", "DOsat": "9.1 mg/L"})",
                    "the initial deficit D0 must be zero or positive"},
        RefusedCase{"deficit_D0_above_saturation", "streeter_phelps_deficit",
                    R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "10 mg/L",
                        "D0": "9.2 mg/L", "t": "-2 day", "DOsat": "9.1 mg/L"})",
                    "the initial deficit cannot exceed the saturation concentration"},
        RefusedCase{"deficit_negative_time", "streeter_phelps_deficit",
                    R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L",
                        "t": "-2 day", "DOsat": "9.1 mg/L"})",
                    "the travel time t must be zero or positive"},
        RefusedCase{"deficit_anaerobic", "streeter_phelps_deficit",
                    R"({"kd": "0.5 1/day", "ka": "0.2 1/day", "L0": "40 mg/L", "D0": "2 mg/L",
                        "t": "3 day", "DOsat": "8 mg/L"})",
                    "the computed deficit exceeds saturation: the river turns anaerobic and the "
                    "model no longer holds"},
        RefusedCase{"critical_zero_DOsat", "streeter_phelps_critical_point",
                    R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L",
                        "DOsat": "0 mg/L"})",
                    "kd, ka, L0 and DOsat must be a positive number"},
        RefusedCase{"critical_D0_above_saturation", "streeter_phelps_critical_point",
                    R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "10 mg/L",
                        "D0": "9.11 mg/L", "DOsat": "9.1 mg/L"})",
                    "the initial deficit cannot exceed the saturation concentration"},
        RefusedCase{"critical_anaerobic", "streeter_phelps_critical_point",
                    R"({"kd": "0.5 1/day", "ka": "0.2 1/day", "L0": "40 mg/L", "D0": "2 mg/L",
                        "DOsat": "8 mg/L"})",
                    "the critical deficit exceeds saturation: the river turns anaerobic and the "
                    "model no longer holds"},
        RefusedCase{"distance_still_river_first", "oxygen_sag_distance",
                    R"({"kd": "0 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L",
                        "x": "-1 km", "v": "0 m/s", "DOsat": "9.1 mg/L"})",
                    "the river velocity v must be a positive number"},
        RefusedCase{"distance_negative_before_sag_checks", "oxygen_sag_distance",
                    R"({"kd": "0 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L",
                        "x": "-1 km", "v": "0.3 m/s", "DOsat": "9.1 mg/L"})",
                    "the distance x must be zero or positive"},
        RefusedCase{"distance_sag_checks", "oxygen_sag_distance",
                    R"({"kd": "0 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L",
                        "x": "30 km", "v": "0.3 m/s", "DOsat": "9.1 mg/L"})",
                    "kd, ka, L0 and DOsat must be a positive number"},
        RefusedCase{"distance_travel_time_overflows", "oxygen_sag_distance",
                    R"({"kd": "0.23 1/day", "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L",
                        "x": "1e300 m", "v": "1e-300 m/s", "DOsat": "9.1 mg/L"})",
                    "the travel time t must be zero or positive"},
        RefusedCase{"distance_anaerobic", "oxygen_sag_distance",
                    R"({"kd": "0.5 1/day", "ka": "0.2 1/day", "L0": "40 mg/L", "D0": "2 mg/L",
                        "x": "100 km", "v": "0.4 m/s", "DOsat": "8 mg/L"})",
                    "the computed deficit exceeds saturation: the river turns anaerobic and the "
                    "model no longer holds"}),
    [](const auto& info) { return std::string(info.param.label); });

// A zero u or a zero H each gives the shared message. For saturation, temperature is checked
// before salinity: 40.5 degC with S = −1 gives the temperature message, and 273.1 K lies just
// below 0 degC. Salinity is admitted from 0 to 40 g/kg. For the rate correction, k20 and theta
// positivity come first; then theta 0.9 and 1.2 are both refused, while −5 and 60 degC are
// admitted and 333.2 K is not.
INSTANTIATE_TEST_SUITE_P(
    ReaerationSaturationTemperature, Refused,
    testing::Values(
        RefusedCase{"reaeration_still_water", "reaeration_coefficient",
                    R"({"method": "churchill", "u": "0 m/s", "H": "1.5 m"})",
                    "u and H must be a positive number"},
        RefusedCase{"reaeration_no_depth", "reaeration_coefficient",
                    R"({"method": "churchill", "u": "0.8 m/s", "H": "0 m"})",
                    "u and H must be a positive number"},
        RefusedCase{"saturation_too_warm_before_salinity", "do_saturation",
                    R"({"T": "40.5 degC", "S": -1})", "the formula holds between 0 and 40 degC"},
        RefusedCase{"saturation_frozen", "do_saturation", R"({"T": "273.1 K", "S": 0})",
                    "the formula holds between 0 and 40 degC"},
        RefusedCase{"saturation_negative_salinity", "do_saturation",
                    R"({"T": "20 degC", "S": -0.5})", "the salinity must lie between 0 and 40 g/kg"},
        RefusedCase{"saturation_brine", "do_saturation", R"({"T": "20 degC", "S": 40.5})",
                    "the salinity must lie between 0 and 40 g/kg"},
        RefusedCase{"temperature_zero_rate_before_theta", "rate_constant_temperature",
                    R"({"k20": "0 1/day", "theta": 2, "T": "100 degC"})",
                    "k20 and theta must be a positive number"},
        RefusedCase{"temperature_theta_low_bound", "rate_constant_temperature",
                    R"({"k20": "0.23 1/day", "theta": 0.9, "T": "25 degC"})",
                    "theta must lie between 0.9 and 1.2 (typical 1.024 to 1.135)"},
        RefusedCase{"temperature_theta_high_bound", "rate_constant_temperature",
                    R"({"k20": "0.23 1/day", "theta": 1.2, "T": "100 degC"})",
                    "theta must lie between 0.9 and 1.2 (typical 1.024 to 1.135)"},
        RefusedCase{"temperature_too_cold", "rate_constant_temperature",
                    R"({"k20": "0.23 1/day", "theta": 1.047, "T": "-5.5 degC"})",
                    "the temperature must lie between -5 and 60 degC"},
        RefusedCase{"temperature_too_hot", "rate_constant_temperature",
                    R"({"k20": "0.23 1/day", "theta": 1.047, "T": "333.2 K"})",
                    "the temperature must lie between -5 and 60 degC"}),
    [](const auto& info) { return std::string(info.param.label); });

// Formula checks run as blank, then characters (lower case and parentheses are refused), then
// element set (Cl is refused), then carbon and hydrogen present. CH4N2O has 4 H but needs 6 to
// make two NH3. CH2O3 needs 1 + 0.5 − 1.5 = 0 O2 per mole and is refused.
INSTANTIATE_TEST_SUITE_P(
    TheoreticalOxygenDemand, Refused,
    testing::Values(
        RefusedCase{"blank_formula", "theoretical_oxygen_demand",
                    R"({"formula": "   ", "nitrification": "no"})",
                    "give a molecular formula such as C6H12O6"},
        RefusedCase{"lower_case", "theoretical_oxygen_demand",
                    R"({"formula": "c6h12o6", "nitrification": "no"})",
                    "the formula may contain only element symbols and counts (C, H, O, N)"},
        RefusedCase{"parentheses", "theoretical_oxygen_demand",
                    R"({"formula": "(CH3)2CO", "nitrification": "no"})",
                    "the formula may contain only element symbols and counts (C, H, O, N)"},
        RefusedCase{"chlorine", "theoretical_oxygen_demand",
                    R"({"formula": "CCl4", "nitrification": "no"})", "only C, H, O and N are allowed"},
        RefusedCase{"water", "theoretical_oxygen_demand",
                    R"({"formula": "H2O", "nitrification": "no"})",
                    "the compound must contain carbon and hydrogen"},
        RefusedCase{"urea", "theoretical_oxygen_demand",
                    R"({"formula": "CH4N2O", "nitrification": "yes"})",
                    "too little hydrogen to form ammonia from the nitrogen"},
        RefusedCase{"fully_oxidised", "theoretical_oxygen_demand",
                    R"({"formula": "CH2O3", "nitrification": "no"})",
                    "the compound needs no oxygen to be oxidised"}),
    [](const auto& info) { return std::string(info.param.label); });

// Flow checks come before concentration checks in every mixing and load capability. For example, a
// zero river flow with Cw = −1 gives the flow message, and Q = [1, 0] with C = [−1, 2] gives
// "every flow must be positive". Unequal lists or fewer than two flows share one message.
INSTANTIATE_TEST_SUITE_P(
    MixingAndLoads, Refused,
    testing::Values(
        RefusedCase{"two_no_river_flow_first", "mixing_two_streams",
                    R"({"Qw": "0.5 m^3/s", "Cw": "-1 mg/L", "Qr": "0 m^3/s", "Cr": "2 mg/L"})",
                    "the flows Qw and Qr must be a positive number"},
        RefusedCase{"two_negative_concentration", "mixing_two_streams",
                    R"({"Qw": "0.5 m^3/s", "Cw": "200 mg/L", "Qr": "5 m^3/s", "Cr": "-2 mg/L"})",
                    "the concentrations Cw and Cr must be zero or positive"},
        RefusedCase{"several_lengths_differ", "mixing_several_streams",
                    R"({"Q": [1, 2, 3], "C": [5, 6]})",
                    "give at least two flows and as many concentrations"},
        RefusedCase{"several_flows_before_concentrations", "mixing_several_streams",
                    R"({"Q": [1.0, 0.0], "C": [-1.0, 2.0]})", "every flow must be positive"},
        RefusedCase{"several_negative_concentration", "mixing_several_streams",
                    R"({"Q": [1.0, 2.0], "C": [5.0, -0.5]})",
                    "every concentration must be zero or positive"},
        RefusedCase{"load_no_flow_first", "pollutant_load",
                    R"({"Q": "0 m^3/s", "C": "-1 mg/L"})", "the flow Q must be a positive number"},
        RefusedCase{"load_negative_concentration", "pollutant_load",
                    R"({"Q": "2 m^3/s", "C": "-1 mg/L"})",
                    "the concentration C must be zero or positive"}),
    [](const auto& info) { return std::string(info.param.label); });

// Positivity of W, Q and V comes before the sign of k, and the river's C0, k and u come before the
// sign of x. A zero load with k = −1 therefore gives the positivity message, and u = 0 with x = −1
// m names C0, k and u. A negative C0 in the transient lake gets the shared message for k, C0 and
// t.
INSTANTIATE_TEST_SUITE_P(
    LakesAndRivers, Refused,
    testing::Values(
        RefusedCase{"steady_no_load", "lake_steady_state",
                    R"({"W": "0 kg/day", "Q": "3 m^3/s", "k": "-1 1/day", "V": "5000000 m^3"})",
                    "W, Q and V must be a positive number"},
        RefusedCase{"steady_negative_decay", "lake_steady_state",
                    R"({"W": "20 kg/day", "Q": "3 m^3/s", "k": "-1 1/day", "V": "5000000 m^3"})",
                    "the decay constant k must be zero or positive"},
        RefusedCase{"transient_no_volume", "lake_transient",
                    R"({"W": "10 kg/day", "Q": "5 m^3/s", "k": "0.1 1/day", "V": "0 m^3",
                        "C0": "10 mg/L", "t": "20 day"})",
                    "W, Q and V must be a positive number"},
        RefusedCase{"transient_negative_start", "lake_transient",
                    R"({"W": "10 kg/day", "Q": "5 m^3/s", "k": "0.1 1/day", "V": "20000000 m^3",
                        "C0": "-10 mg/L", "t": "20 day"})",
                    "k, C0 and t must be zero or positive"},
        RefusedCase{"river_no_decay", "river_first_order_decay",
                    R"({"C0": "5 mg/L", "k": "0 1/day", "x": "10 km", "u": "0.5 m/s"})",
                    "C0, k and u must be a positive number"},
        RefusedCase{"river_still_before_distance", "river_first_order_decay",
                    R"({"C0": "5 mg/L", "k": "1 1/day", "x": "-1 m", "u": "0 m/s"})",
                    "C0, k and u must be a positive number"},
        RefusedCase{"river_upstream", "river_first_order_decay",
                    R"({"C0": "5 mg/L", "k": "1 1/day", "x": "-1 m", "u": "0.5 m/s"})",
                    "the distance x must be zero or positive"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
