// A bound that a body refuses is said on its capability page: each row moves the worked example past
// one bound, the body refuses it with that bound's message, and one of the page's "Holds when"
// conditions states the bound, typeset where the row says so. A page that left the bound out would
// let a user enter a value the page allows and read a refusal the page never warned of.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/runtime/json.hpp"
#include "tests/environmental-engineering/descriptor_fixtures.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace orvane::test {
namespace {

// One row of the table, tested three ways. Its moved inputs must draw a refusal whose words begin
// with message. Some condition of the page must contain condition as a substring. Whether that
// condition has a formula tree must equal typeset.
struct StatedBound {
  const char* key;        // without "enveng_"
  const char* condition;  // the text of the bound, as one of the page's conditions holds it
  bool typeset;           // that condition has a formula tree
  // A null drops that symbol from the example, as in {"pKa": null, "T": "36 degC"}. That row makes
  // hypochlorous_acid_fraction fall back on its temperature correlation, which refuses at 36 degC.
  const char* moved;      // inputs that replace the worked example's (null leaves one out)
  const char* message;    // the start of the refusal's own words
};

// gtest prints the parameter with this in failure output. The key alone would not tell rows apart,
// since one key can own several rows (field_oxygen_transfer has three), so the moved JSON is
// printed after it.
void PrintTo(const StatedBound& c, std::ostream* os) { *os << c.key << " " << c.moved; }

// clang-format off
const StatedBound kStatedBounds[] = {
    {"field_oxygen_transfer", "-5 degC <= T <= 60 degC", true, R"({"T": "61 degC"})", "the temperature must lie between -5 and 60 degC"},
    {"field_oxygen_transfer", "-5 degC <= T <= 60 degC", true, R"({"T": "-6 degC"})", "the temperature must lie between -5 and 60 degC"},
    {"field_oxygen_transfer", "beta CsT Fp > CL", true, R"({"CL": "0.008"})", "the oxygen level is at or above the field saturation"},
    {"rate_constant_temperature", "-5 degC <= T <= 60 degC", true, R"({"T": "61 degC"})", "the temperature must lie between -5 and 60 degC"},
    {"rate_constant_temperature", "0.9 < theta < 1.2", true, R"({"theta": 1.2})", "theta must lie between 0.9 and 1.2"},
    {"stack_plume_ground_concentration", "Q >= 0", true, R"({"Q": "-0.1"})", "the emission rate Q must be zero or positive"},
    {"stack_plume_ground_concentration", "Ts > Ta", true, R"({"Ts": "290"})", "the stack gas must be warmer than the air"},
    {"stack_plume_ground_concentration", "100 m <= x <= 10 km", true, R"({"x": "99"})", "the Briggs coefficients hold for x between 100 m and 10 km"},
    {"briggs_dispersion_coefficients", "100 m <= x <= 10 km", true, R"({"x": "10001"})", "the Briggs coefficients hold for x between 100 m and 10 km"},
    {"plume_concentration_stability", "100 m <= x <= 10 km", true, R"({"x": "99.9"})", "the Briggs coefficients hold for x between 100 m and 10 km"},
    {"plume_mixing_lid", "H, z <= Lm", true, R"({"H": "501"})", "the source and the receptor must lie below the mixing height"},
    {"plume_mixing_lid", "sigma_z <= 10 Lm", true, R"({"sigma_z": "5001"})", "sigma_z may be at most ten mixing heights"},
    {"holland_plume_rise", "Ts > Ta", true, R"({"Ts": "290"})", "the stack gas must be warmer than the air"},
    {"settling_chamber_efficiency", "rho_p > rho_g", true, R"({"rho_p": "1"})", "the particles must be denser than the gas"},
    {"settling_chamber_efficiency", "Re < 1", true, R"({"dp": "0.002"})", "Stokes' law needs a particle Reynolds number below 1"},
    {"cyclone_lapple", "rho_p > rho_g", true, R"({"rho_p": "1.2"})", "the particles must be denser than the gas"},
    {"so2_emission", "0 < S <= 1", true, R"({"S": 0})", "the sulfur fraction S must be a fraction between 0 and 1"},
    {"so2_emission", "0 < S <= 1", true, R"({"S": 1.5})", "the sulfur fraction S must be a fraction between 0 and 1"},
    {"so2_emission", "0 <= eta < 1", true, R"({"eta": 1})", "the control efficiency eta must be a fraction between 0 and 1"},
    {"esp_area", "0 < eta < 1", true, R"({"eta": 1})", "the efficiency eta must be a fraction between 0 and 1"},
    {"wind_power_law", "0 < p < 1", true, R"({"p": 1})", "the exponent p must lie between 0 and 1"},
    {"air_stripping_tower", "Cout < Cin", false, R"({"Cout": "0.0002"})", "the effluent concentration must be below the influent"},
    {"background_noise_correction", "Lt > Lb", true, R"({"Lb": 85})", "the total level must exceed the background level"},
    {"landfill_life", "0 <= cover <= 1", true, R"({"cover": 1.5})", "the cover ratio must lie between 0 and 1"},
    {"landfill_life", "0 <= g <= 0.2", true, R"({"g": 0.25})", "the growth rate must lie between 0 and 20 % a year"},
    {"activated_sludge_cstr_design", "Y < 1", true, R"({"Y": 1})", "the yield Y must be below 1"},
    {"activated_sludge_cstr_design", "HRT <= SRT", false, R"({"HRT": "950400"})", "the SRT cannot be shorter than the HRT"},
    {"aeration_oxygen_requirement", "0 < f <= 1", true, R"({"f": 1.02})", "the BOD5/BODu ratio f must be a fraction between 0 and 1"},
    {"aeration_oxygen_requirement", "S < S0", true, R"({"S": "0.25"})", "the effluent substrate must be below the influent"},
    {"sludge_production", "S < S0", true, R"({"S": "0.25"})", "the effluent substrate must be below the influent"},
    {"aeration_do_curve", "C0 <= Cs", true, R"({"C0": "0.01"})", "the starting DO cannot exceed saturation"},
    {"kla_two_point", "C1 < C2 < Cs", true, R"({"C2": "0.0091"})", "the concentrations must rise toward saturation"},
    {"kla_two_point", "t2 > t1", true, R"({"t2": "120"})", "t2 must be later than t1"},
    {"return_sludge_ratio", "Xr > X", true, R"({"Xr": "3"})", "the return sludge must be more concentrated than the mixed liquor"},
    {"sludge_volume_index", "V30 <= 1000 mL/L", true, R"({"V30": 1001})", "the settled volume cannot exceed 1000 mL/L"},
    {"sludge_volume", "0 < Ps <= 1", true, R"({"Ps": 0})", "the solids fraction Ps must be a fraction between 0 and 1"},
    {"sludge_thickening", "0 < P1, P2 <= 1", true, R"({"P1": 0})", "P1 must be a fraction between 0 and 1"},
    {"sludge_thickening", "0 < P1, P2 <= 1", true, R"({"P2": 1.5})", "P2 must be a fraction between 0 and 1"},
    {"bod_dilution_test", "0 < P <= 1", true, R"({"P": 0})", "the sample fraction P must be a fraction between 0 and 1"},
    {"bod_dilution_test", "0 <= f <= 1", true, R"({"B1": "0.008", "B2": "0.007", "f": 1.5})", "the seed fraction f must be a fraction between 0 and 1"},
    {"do_saturation", "0-40 degC", true, R"({"T": "41 degC"})", "the formula holds between 0 and 40 degC"},
    {"do_saturation", "0-40 g/kg salinity", true, R"({"S": 41})", "the salinity must lie between 0 and 40 g/kg"},
    {"hypochlorous_acid_fraction", "0 <= pH <= 14", true, R"({"pH": 15})", "pH must lie between 0 and 14"},
    {"hypochlorous_acid_fraction", "0-35 degC for the correlation", false, R"({"pKa": null, "T": "36 degC"})", "the pKa correlation holds between 0 and 35 degC"},
    {"chick_watson", "0.3 <= n <= 3", true, R"({"n": 4})", "the coefficient of dilution n must lie between 0.3 and 3"},
    {"disinfection_ct", "0 < BF <= 1", true, R"({"BF": 1.1})", "the baffling factor BF must be a fraction between 0 and 1"},
    {"chlorine_dose_feed", "0 < purity <= 1", true, R"({"purity": 0})", "the available chlorine fraction purity must be a fraction between 0 and 1"},
    {"filter_clean_bed_headloss", "0 < eps < 1", true, R"({"eps": 1})", "the porosity eps must be a fraction between 0 and 1"},
    {"filter_clean_bed_headloss", "0 < psi <= 1", true, R"({"psi": 1.1})", "the sphericity psi must be a fraction between 0 and 1"},
    {"backwash_bed_expansion", "0 < eps < 1", true, R"({"eps": 0})", "the porosity eps must be a fraction between 0 and 1"},
    {"stokes_settling_velocity", "rho_p > rho_w", true, R"({"rho_p": "998.2"})", "the particle must be denser than the water"},
    {"stokes_settling_velocity", "Re <= 1", true, R"({"d": "0.001"})", "Stokes' law needs a particle Reynolds number of at most 1"},
    {"terminal_settling_velocity", "rho_p > rho_f", true, R"({"rho_p": "998.2"})", "the particle must be denser than the fluid"},
    {"membrane_mass_balance", "Qp < Qf", true, R"({"Qp": "0.011574074074074073"})", "the permeate flow must be below the feed flow"},
    {"membrane_mass_balance", "Cp < Cf", true, R"({"Cp": "2"})", "the permeate must be cleaner than the feed"},
    {"log_removal", "0 < N < N0", true, R"({"N": "1000000"})", "the final count must be below the initial count"},
    {"freundlich_carbon_dose", "Ce < C0", true, R"({"Ce": "0.01"})", "the target concentration must be below the initial concentration"},
    {"langmuir_carbon_dose", "Ce < C0", true, R"({"Ce": "0.01"})", "the target concentration must be below the initial concentration"},
};
// clang-format on

// The records of every topic's descriptor source, by capability key.
json::Value every_record() {
  // The records of all topics are merged under one object, so the test finds a row's record by key
  // alone, without knowing which topic holds it.
  json::Value caps = json::Value::object();
  for (const char* slug : {"air-pollution", "gas-transfer", "noise", "solid-waste", "wastewater", "water-quality",
                           "water-treatment"}) {
    // The slugs are the topics whose descriptor sources are searched; a capability of a topic left
    // out of this list would not be found.
    json::Value topic = descriptor_source(slug);
    // A source without a "caps" member adds nothing and does not stop the scan.
    if (const json::Value* records = topic.find("caps")) {
      for (const auto& [key, record] : records->members()) caps.add(key, record);
    }
  }
  return caps;
}

// The worked example with the row's inputs moved: a moved input takes the example's place, a null
// leaves it out, a new one is added after the example's.
json::Value moved_example(const json::Value& record, const json::Value& moved) {
  // Inputs are built in two passes. The example's symbols come first, in the example's order, then
  // symbols that are only in the row. The request lists the example's inputs as the example does,
  // with the new ones appended at the end.
  json::Value inputs = json::Value::object();
  // Each example entry is an array whose first item is the value sent. A symbol the row does not
  // name keeps that value; for {"T": "61 degC"} every other input of field_oxygen_transfer stays
  // as in the example.
  for (const auto& [symbol, pair] : record.find("example")->members()) {
    const json::Value* replaced = moved.find(symbol);
    if (!replaced) inputs.add(symbol, pair.items().at(0));
    else if (!replaced->is_null()) inputs.add(symbol, *replaced);
  }
  // The second pass adds the row's symbols that the example lacks, such as a seed input the
  // example leaves out. A null for a symbol absent from the example is simply dropped.
  for (const auto& [symbol, value] : moved.members()) {
    if (!record.find("example")->find(symbol) && !value.is_null()) inputs.add(symbol, value);
  }
  return inputs;
}

// The fixture holds no state; each row of kStatedBounds becomes one test.
class PageStatesTheBound : public testing::TestWithParam<StatedBound> {};

TEST_P(PageStatesTheBound, TheBodyRefusesWhatTheConditionsSay) {
  // This is static, so the seven descriptor sources are read once, on the first test, and shared
  // by every row rather than reread per row.
  static const json::Value caps = every_record();
  const StatedBound& c = GetParam();
  // The table's keys leave out the common "enveng_" prefix, so it is put back before the lookup
  // and the request.
  const std::string key = std::string("enveng_") + c.key;
  const json::Value* record = caps.find(key);
  ASSERT_NE(record, nullptr) << key;

  // A row whose moved text is not valid JSON ends this test, instead of sending the unchanged
  // example.
  auto moved = json::parse(c.moved);
  ASSERT_TRUE(moved.has_value()) << c.moved;
  json::Value reply = ask(key, moved_example(*record, *moved));
  // Every row expects INVALID_INPUT. A reply that solves, or fails with another outcome, shows the
  // bound is not enforced as stated.
  EXPECT_EQ(text_of(reply.find("outcome")), "INVALID_INPUT") << key << " " << c.moved;
  // The search is for ": " followed by the row's words, anywhere in the message. This skips the
  // "{name}: " prefix and lets the real message run on. For example "...: the temperature must lie
  // between -5 and 60 degC." matches the row's text without its final period.
  EXPECT_NE(text_of(reply.find("message")).find(std::string(": ") + c.message), std::string::npos)
      << key << " " << c.moved << ": " << text_of(reply.find("message"));

  const auto& conditions = record->find("conditions")->items();
  const json::Value* trees = record->find("cond_math");
  // at starts one past the end to mean "not found". The loop keeps the last match, so when several
  // conditions contain the text, the last one is the one checked for a tree.
  std::size_t at = conditions.size();
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    // The match is a substring test: "Ts > Ta" is found inside a longer condition that also
    // mentions other symbols.
    if (conditions[i].text().find(c.condition) != std::string::npos) at = i;
  }
  ASSERT_LT(at, conditions.size()) << key << ": no condition says " << c.condition;
  // cond_math runs parallel to conditions by index. A missing cond_math, one shorter than
  // conditions, or a null at that index all count as no tree.
  bool has_tree = trees && at < trees->items().size() && !trees->items()[at].is_null();
  // The flag must match in both directions. A row such as air_stripping_tower's "Cout < Cin"
  // expects the condition to stay plain text, and fails if a tree appears.
  EXPECT_EQ(has_tree, c.typeset) << key << ": " << conditions[at].text();
}

// The suite's tests are named
// EveryRefusedBound/PageStatesTheBound.TheBodyRefusesWhatTheConditionsSay/ followed by the label
// built below.
INSTANTIATE_TEST_SUITE_P(EveryRefusedBound, PageStatesTheBound, testing::ValuesIn(kStatedBounds),
                         [](const testing::TestParamInfo<StatedBound>& info) {
                           // A key repeats over rows (so2_emission has three), and the moved JSON
                           // holds characters a test name cannot carry. The name is therefore the
                           // key plus the row's position in kStatedBounds, e.g. so2_emission_16.
                           // Inserting or reordering rows renames the tests after that point.
                           std::string label = std::string(info.param.key) + "_" + std::to_string(info.index);
                           return label;
                         });

}  // namespace
}  // namespace orvane::test
