// Formulas with ln(1 + x), 1 - e^(-x) or a difference of two close exponentials, at the small x a
// user can give them: a landfill's growth rate, the first seconds of a BOD test or of a landfill's
// gas, rates just outside the Streeter-Phelps equal-rate band, a precipitator's small plates or
// efficiency, a short disinfection. Formed in doubles, 1 + x and 1 - e^(-x) keep only the digits of
// x that show beside 1: from about x = 1e-4 on the answers lose digits, ln(1.0 + g) makes the life
// of a landfill growing by g = 1e-15 10 % short, and below 1.1e-16 it divides by zero.
//
// Each answer is compared with the formula's exact value for the same double inputs, worked out in
// 60-digit decimal arithmetic (series for ln(1 + x) and e^x - 1 below 1e-25) and written to 17
// digits, within a relative 1e-11: the 12-digit rounding of the outputs moves a value by at most
// 5e-12 of it. The rows at ordinary x keep the answers they always had.
#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace orvane::test {
namespace {

struct SmallArgumentCase {
  const char* label;
  const char* key;     // without "enveng_"
  std::string inputs;  // a JSON object, in SI
  const char* symbol;
  double exact;
};
void PrintTo(const SmallArgumentCase& c, std::ostream* os) { *os << c.label; }

// The shared inputs of a table's rows, each row adding the one it varies.
std::string with(const char* shared, const char* varied) {
  return std::string("{") + shared + ", " + varied + "}";
}

// The descriptor example of the landfill life (19.2 years without growth) and the second question.
const char* const kLandfill = R"("capacity": 2000000, "M": 1.5844043907014476, "rho": 600, "cover": 0.25)";
const char* const kLandfillSecond = R"("M": 3.802570537683474, "rho": 700, "cover": 0.2)";
const char* const kUltimate = R"("BOD_t": 0.2, "k": 2.66204e-06)";
const char* const kExerted = R"("L0": 0.25, "k": 2.66204e-06)";
const char* const kSagEqualish = R"("kd": 3.472222222222222e-06, "L0": 0.008, "DOsat": 0.0091)";
const char* const kSagRiver = R"("L0": 0.01, "DOsat": 0.0091)";
const char* const kPrecipitator = R"("w": 0.1, "Q": 200)";
const char* const kChick = R"("N0": 1000000, "k": 0.0033333333333333335)";
const char* const kLandfillGas = R"("M": 3.168808781402895, "L0": 0.1, "k": 1.5844043907014477e-09)";

using Case = SmallArgumentCase;
class SmallArguments : public testing::TestWithParam<Case> {};

TEST_P(SmallArguments, KeepTheDigitsOfTheFormula) {
  const SmallArgumentCase& c = GetParam();
  json::Value reply = ask(std::string("enveng_") + c.key, c.inputs);
  ASSERT_EQ(text_of(reply.find("outcome")), "SOLVED") << text_of(reply.find("message"));
  const json::Value* values = reply.find("values");
  ASSERT_TRUE(values && values->is_array());
  for (const json::Value& row : values->items()) {
    if (row.items()[0].text() != c.symbol) continue;
    std::optional<double> got = row.items()[1].to_double();
    ASSERT_TRUE(got.has_value()) << row.items()[1].text();
    if (c.exact == 0.0) {
      EXPECT_EQ(*got, 0.0);
    } else {
      EXPECT_LE(std::fabs(*got - c.exact) / std::fabs(c.exact), 1e-11)
          << c.symbol << " is " << row.items()[1].text() << ", exactly " << c.exact;
    }
    return;
  }
  FAIL() << "no output " << c.symbol;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    LandfillLife, SmallArguments,
    testing::Values(
        // No growth: capacity / V0.
        Case{"no_growth", "landfill_life", with(kLandfill, R"("g": 0)"), "life_years", 19.2},
        // Growths far below 1e-16, the subnormal ones among them, whose products lose digits.
        Case{"smallest_growth", "landfill_life", with(kLandfill, R"("g": 5e-324)"), "life_years",
             19.200000000000002},
        Case{"growth_1e_320", "landfill_life", with(kLandfill, R"("g": 1e-320)"), "life_years",
             19.200000000000002},
        Case{"growth_1e_300", "landfill_life", with(kLandfill, R"("g": 1e-300)"), "life_years",
             19.200000000000002},
        // 1.0 + g is 1.0: ln(1.0 + g) would divide by zero.
        Case{"growth_1e_16", "landfill_life", with(kLandfill, R"("g": 1e-16)"), "life_years",
             19.199999999999984},
        Case{"growth_1e_15", "landfill_life", with(kLandfill, R"("g": 1e-15)"), "life_years",
             19.199999999999827},
        Case{"growth_1e_14", "landfill_life", with(kLandfill, R"("g": 1e-14)"), "life_years",
             19.199999999998255},
        Case{"growth_1e_12", "landfill_life", with(kLandfill, R"("g": 1e-12)"), "life_years",
             19.199999999825282},
        Case{"growth_1e_8", "landfill_life", with(kLandfill, R"("g": 1e-8)"), "life_years",
             19.199998252800228},
        Case{"growth_3_per_cent", "landfill_life", with(kLandfill, R"("g": 0.03)"), "life_years",
             15.389324226282320},
        Case{"growth_20_per_cent", "landfill_life", with(kLandfill, R"("g": 0.2)"), "life_years",
             8.6490854315743059},
        Case{"second_question_growth_1e_13", "landfill_life",
             with(kLandfillSecond, R"("capacity": 5000000, "g": 1e-13)"), "life_years",
             24.305555555527233},
        // A capacity of one cubic metre makes capacity g/V0 small at an ordinary growth.
        Case{"one_cubic_metre", "landfill_life",
             with(kLandfillSecond, R"("capacity": 1, "g": 0.03)"), "life_years",
             4.9336682017070203e-06}),
    case_label);

INSTANTIATE_TEST_SUITE_P(
    BodMeasurement, SmallArguments,
    testing::Values(
        Case{"ultimate_after_a_picosecond", "ultimate_bod", with(kUltimate, R"("t": 1e-12)"), "L0",
             75130351159261326.0},
        Case{"ultimate_after_a_microsecond", "ultimate_bod", with(kUltimate, R"("t": 1e-6)"), "L0",
             75130351159.361328},
        Case{"ultimate_after_a_second", "ultimate_bod", with(kUltimate, R"("t": 1)"), "L0",
             75130.451159305692},
        Case{"ultimate_after_a_minute", "ultimate_bod", with(kUltimate, R"("t": 60)"), "L0",
             1252.2725219830621},
        Case{"ultimate_worked_example", "ultimate_bod", with(kUltimate, R"("t": 432000)"), "L0",
             0.29266994830941928},
        // e^(-k t) is 1.0: 1.0 - e^(-k t) would divide by zero.
        Case{"ultimate_rate_1e_20", "ultimate_bod", R"({"BOD_t": 0.2, "k": 1e-20, "t": 1})", "L0",
             2.0000000000000002e+19},
        Case{"exerted_at_the_start", "bod_exerted", with(kExerted, R"("t": 0)"), "BOD_t", 0.0},
        Case{"exerted_after_a_nanosecond", "bod_exerted", with(kExerted, R"("t": 1e-9)"), "BOD_t",
             6.6550999999999914e-16},
        Case{"exerted_after_a_second", "bod_exerted", with(kExerted, R"("t": 1)"), "BOD_t",
             6.6550911419366580e-07},
        Case{"exerted_after_an_hour", "bod_exerted", with(kExerted, R"("t": 3600)"), "BOD_t",
             0.0023843925244847451},
        Case{"exerted_worked_example", "bod_exerted", with(kExerted, R"("t": 432000)"), "BOD_t",
             0.17084090897893805}),
    case_label);

INSTANTIATE_TEST_SUITE_P(
    OxygenSag, SmallArguments,
    testing::Values(
        // 2e-9 of ka apart: just outside the equal-rate band.
        Case{"deficit_rates_2e_9_apart", "streeter_phelps_deficit",
             with(kSagEqualish, R"("ka": 3.4722222291666665e-06, "D0": 0.0015, "t": 129600)"), "D",
             0.0032519035713772882},
        Case{"deficit_rates_1e_6_apart", "streeter_phelps_deficit",
             with(kSagRiver, R"("kd": 2.662037037037037e-06, "ka": 2.6620396990740737e-06,
                                "D0": 0, "t": 172800)"),
             "D", 0.0029039041014338651},
        Case{"deficit_a_second_below_the_outfall", "streeter_phelps_deficit",
             with(kSagRiver, R"("kd": 2.662037037037037e-06, "ka": 5.324074074074074e-06,
                                "D0": 0, "t": 1)"),
             "D", 2.6620264073972656e-08},
        Case{"deficit_a_second_below_the_outfall_slower_reaeration", "streeter_phelps_deficit",
             with(kSagRiver, R"("kd": 5.324074074074074e-06, "ka": 2.662037037037037e-06,
                                "D0": 0, "t": 1)"),
             "D", 5.3240528147945313e-08},
        Case{"deficit_after_two_days", "streeter_phelps_deficit",
             with(kSagRiver, R"("kd": 2.662037037037037e-06, "ka": 5.324074074074074e-06,
                                "D0": 0.001, "t": 172800)"),
             "D", 0.0027261650853086322},
        Case{"deficit_after_two_days_slower_reaeration", "streeter_phelps_deficit",
             with(kSagRiver, R"("kd": 5.324074074074074e-06, "ka": 2.662037037037037e-06,
                                "D0": 0.001, "t": 172800)"),
             "D", 0.0052865757339551620},
        Case{"critical_rates_2e_9_apart", "streeter_phelps_critical_point",
             with(kSagEqualish, R"("ka": 3.472222229166666e-06, "D0": 0.0015)"), "t_c",
             233999.99970187503},
        Case{"critical_rates_1e_6_apart", "streeter_phelps_critical_point",
             with(kSagEqualish, R"("ka": 3.472225694444444e-06, "D0": 0)"), "t_c",
             287999.85600009603},
        Case{"critical_second_template", "streeter_phelps_critical_point",
             R"({"kd": 4.050925925925926e-06, "ka": 8.101851851851852e-06, "L0": 0.02,
                 "D0": 0.002, "DOsat": 0.0083})",
             "t_c", 145099.33670726595},
        Case{"critical_slower_reaeration", "streeter_phelps_critical_point",
             with(kSagRiver, R"("kd": 4.6296296296296296e-06, "ka": 2.3148148148148148e-06,
                                "D0": 0.001)"),
             "t_c", 278362.23108070175},
        // The argument of the logarithm far below 1: ln(1 + x) of its distance from 1 would lose it.
        Case{"critical_reaeration_a_millionth_of_the_decay", "streeter_phelps_critical_point",
             R"({"kd": 4.6296296296296296e-06, "ka": 4.6296296296296294e-12, "L0": 0.01,
                 "D0": 0.001, "DOsat": 1})",
             "t_c", 2963566.2648851785},
        // Rates whose square overflows or underflows: the distance from 1 is formed without kd^2.
        Case{"critical_rates_near_1e154", "streeter_phelps_critical_point",
             R"({"kd": 1.5e154, "ka": 2e154, "L0": 0.01, "D0": 0.001, "DOsat": 1})", "t_c",
             5.0756104155219917e-155},
        Case{"critical_rates_near_1e200", "streeter_phelps_critical_point",
             R"({"kd": 1e200, "ka": 1.2e200, "L0": 0.01, "D0": 0, "DOsat": 1})", "t_c",
             9.1160778396977307e-201},
        Case{"critical_rates_near_1e_160", "streeter_phelps_critical_point",
             R"({"kd": 1.234567e-160, "ka": 2.0987639e-160, "L0": 0.01, "D0": 0, "DOsat": 1})",
             "t_c", 6.1401313874438849e+159},
        Case{"critical_decay_1e_300", "streeter_phelps_critical_point",
             R"({"kd": 1e-300, "ka": 5.32e-6, "L0": 0.01, "D0": 0, "DOsat": 1})", "t_c",
             127562310.27135395}),
    case_label);

INSTANTIATE_TEST_SUITE_P(
    ParticulateControl, SmallArguments,
    testing::Values(
        Case{"efficiency_of_nanometre_plates", "esp_efficiency",
             with(kPrecipitator, R"("A": 1e-9)"), "eta", 4.9999999999987506e-13},
        Case{"efficiency_of_millimetre_plates", "esp_efficiency",
             with(kPrecipitator, R"("A": 0.001)"), "eta", 4.9999987500002087e-07},
        Case{"efficiency_worked_example", "esp_efficiency", with(kPrecipitator, R"("A": 5000)"),
             "eta", 0.91791500137610122},
        // 1.0 - eta is 1.0: ln(1.0 - eta) would make the area 0.
        Case{"area_for_1e_17", "esp_area", with(kPrecipitator, R"("eta": 1e-17)"), "A",
             2.0000000000000000e-14},
        Case{"area_for_1e_12", "esp_area", with(kPrecipitator, R"("eta": 1e-12)"), "A",
             2.0000000000009998e-09},
        Case{"area_for_1e_6", "esp_area", with(kPrecipitator, R"("eta": 1e-6)"), "A", 0.0020000010000006665},
        Case{"area_worked_example", "esp_area", with(kPrecipitator, R"("eta": 0.99)"), "A",
             9210.3403719761804}),
    case_label);

INSTANTIATE_TEST_SUITE_P(
    Disinfection, SmallArguments,
    testing::Values(
        Case{"chick_after_a_picosecond", "chick_law", with(kChick, R"("t": 1e-12)"), "percent_removal",
             3.3333333333333279e-13},
        Case{"chick_after_a_microsecond", "chick_law", with(kChick, R"("t": 1e-6)"), "percent_removal",
             3.3333333277777778e-07},
        Case{"chick_worked_example", "chick_law", with(kChick, R"("t": 1800)"), "percent_removal",
             99.752124782333364}),
    case_label);

INSTANTIATE_TEST_SUITE_P(
    LandfillGas, SmallArguments,
    testing::Values(
        Case{"rate_after_a_second", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 1)"), "Q_CH4", 5.0206745425706618e-10},
        Case{"rate_after_an_hour", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 3600)"), "Q_CH4", 1.8074376820704392e-06},
        Case{"rate_after_a_week", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 604800)"), "Q_CH4", 0.00030350495687616822},
        Case{"volume_after_a_week", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 604800)"), "V_CH4", 91.794556939797790},
        Case{"rate_worked_example", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 788940000)"), "Q_CH4", 0.15599918441554961},
        Case{"volume_worked_example", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 788940000)"), "V_CH4", 101540802.75775706},
        // A filling of one second: the two exponentials of the rate agree in all but 9 digits.
        Case{"rate_after_a_one_second_filling", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 1, "t": 788940000)"), "Q_CH4", 1.4384473421994174e-10}),
    case_label);

// The cumulative methane t - (1 - e^(-k t))/k while filling, and tc - e^(-k (t - tc))
// (1 - e^(-k tc))/k after closure, over k t from 1e-20 to 1: formed as written, both differences
// cancel at small k t (t = 0.01 s gives 4 good digits of 12, t = 1e-11 s none). The rows on either
// side of k t = 0.1 (k tc = 0.1 after closure) hold the answers on both sides of the series' switch.
INSTANTIATE_TEST_SUITE_P(
    LandfillGasVolume, SmallArguments,
    testing::Values(
        Case{"filling_kt_1e_20", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 1e-11)"), "V_CH4", 2.5103372732740253e-32},
        Case{"filling_kt_1e_15", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 1e-6)"), "V_CH4", 2.510337273274024e-22},
        Case{"filling_kt_1e_11", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 0.01)"), "V_CH4", 2.5103372732607677e-14},
        Case{"filling_kt_1e_7", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 100)"), "V_CH4", 2.5103371406943842e-6},
        Case{"filling_kt_1e_4", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 60000)"), "V_CH4", 0.90369278185556493},
        Case{"filling_kt_1e_2", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 6000000)"), "V_CH4", 9008.6449102927997},
        Case{"filling_just_below_the_switch", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 63000000)"), "V_CH4", 964012.74248937643},
        Case{"filling_just_above_the_switch", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 63200000)"), "V_CH4", 970042.40170075237},
        Case{"filling_kt_1", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 631152000, "t": 631152000)"), "V_CH4", 73575888.234288475},
        Case{"closed_kt_1e_20", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 1e-11, "t": 2e-11)"), "V_CH4", 7.5310118198220758e-32},
        Case{"closed_kt_1e_12", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 0.001, "t": 0.002)"), "V_CH4", 7.5310118198127965e-16},
        Case{"closed_kt_1e_7", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 1, "t": 100)"), "V_CH4", 4.9955707800405232e-8},
        Case{"closed_just_below_the_switch", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 60000000, "t": 61000000)"), "V_CH4", 904465.81937748344},
        Case{"closed_just_above_the_switch", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 64000000, "t": 65000000)"), "V_CH4", 1024875.3541031906},
        Case{"closed_kt_1_short_filling", "landfill_gas_generation",
             with(kLandfillGas, R"("tc": 0.001, "t": 631152000)"), "V_CH4", 2.0030691777203157e-4}),
    case_label);
// clang-format on

}  // namespace
}  // namespace orvane::test
