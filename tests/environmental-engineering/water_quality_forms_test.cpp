// The Water quality topic's question data: its documented forms are the ones its templates derive,
// they ship in the embedded pack, every solved form solves through the engine, and every check's
// inputs are read by the engine (a check may leave the capability's domain and get the body's own
// message, never an engine refusal of the way a value is written).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/ask/forms.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/descriptor_fixtures.hpp"
#include "tests/environmental-engineering/forms_fixtures.hpp"

namespace {

using namespace orvane::test;

const char* kTopicFile = "/environmental-engineering/data/pack/topic-water-quality.json";

const Value& topic() { return topic_file(kTopicFile); }
const Value& forms() { return forms_of(topic()); }

INSTANTIATE_TEST_SUITE_P(
    WaterQuality, TopicForms,
    testing::Values(FormsTopic{
        kTopicFile,
        {{"SOLVED", 39}, {"NEEDS_INPUT", 17}, {"UNRECOGNIZED_FORMAT", 17}, {"INVALID_INPUT", 1}}}),
    topic_label);

// Only a check whose changed number holds a value slot of the question reader's form is ever read
// back and solved: the 1 of "1/d" holds none, and its inputs ("0.15 2/day") keep the written unit
// as it stands.
bool changes_a_slot(const Value& form, const Value& check) {
  std::optional<orvane::ask::DocumentedForm> documented =
      orvane::ask::build_documented_forms(orvane::model::MODEL(), form);
  EXPECT_TRUE(documented) << text_of(form.find("q"));
  if (!documented) return false;
  std::vector<orvane::ask::Token> all = orvane::ask::tokenize(text_of(check.find("q")));
  auto [start, end] = orvane::ask::trim_question(all);
  std::vector<orvane::ask::Token> ct(all.begin() + static_cast<std::ptrdiff_t>(start),
                                     all.begin() + static_cast<std::ptrdiff_t>(end));
  bool on_slot = false;
  if (ct.size() == documented->tokens.size())
    for (const orvane::ask::FormInput& in : documented->inputs)
      on_slot = on_slot || (in.is_slot && ct[in.position].raw != documented->tokens[in.position].raw);
  return on_slot;
}

TEST(WaterQualityForms, SolvedFormsSolveAndTheirChecksAreRead) {
  EXPECT_TRUE(expect_checks_read(forms(), changes_a_slot).raised_units.empty());
}

// The questions whose form is INVALID_INPUT state values that the engine reads and the capability
// refuses with its own message.
TEST(WaterQualityForms, InvalidQuestionsAreRefusedByTheCapability) {
  Value rows = invalid_form_rows(kTopicFile);
  ASSERT_EQ(rows.items().size(), 1u);
  const auto& pack = orvane::model::MODEL();
  for (const Value& row : rows.items()) {
    std::string key = text_of(row.find("key"));
    const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << key;
    Value reply = ask(key, *row.find("inputs"));
    EXPECT_EQ(text_of(reply.find("outcome")), "INVALID_INPUT") << text_of(row.find("q"));
    EXPECT_TRUE(text_of(reply.find("message")).starts_with(proc->name + ": "))
        << text_of(reply.find("message"));
  }
}

// The Water quality records stand in the order of their keys, not of their names as the other
// topics' do; the index follows them.
constexpr DescriptorTopic kWaterQuality = {"water-quality", "Water quality", 9, false};

TEST(WaterQualityDescriptor, RecordsAgreeWithThePackAndTheIndex) {
  EXPECT_EQ(expect_records_agree(kWaterQuality).size(), 17u);
}

TEST(WaterQualityDescriptor, WorkedExamplesSolve) { expect_worked_examples_solve(kWaterQuality); }

// The generator on a small topic of its own: the rules of questions, inputs and checks, on the
// values an engineer writes (per-day units, percentages, whole numbers, lists, exponents of units,
// digits inside symbols, a question named invalid).
struct GeneratedCheck {
  const char* q;       // the check's question
  const char* symbol;  // the input it changes
  const char* value;   // that input's JSON text
};

TEST(GenForms, DerivesQuestionsInputsAndChecksByTheRules) {
  const char* fixture = R"({"forms": [], "procedures": [
    {"key": "enveng_zz_second", "inputs": [
      {"symbol": "rho", "type": "number", "kind": "density"},
      {"symbol": "e", "type": "number", "kind": "number"},
      {"symbol": "N", "type": "integer", "kind": "number"},
      {"symbol": "v", "type": "vector", "kind": "number"},
      {"symbol": "Q", "type": "number", "kind": "flow_rate"},
      {"symbol": "theta", "type": "number", "kind": "number"},
      {"symbol": "mode", "type": "choice", "kind": "number", "choices": ["yes", "no"]}],
     "templates": [
      "Second: rho = 998.2 kg/m^3, e = 65%, N = 6, v = [2, 4], Q = 10000 m^3/d, theta = 2, mode = Yes",
      "Second: rho = 1000 kg/m^3, e = 0.8, N = 2, v = [1, 2], Q = 2 m^3/s, theta = 1, mode = no"],
     "questions": ["Second: rho = -1 kg/m^3, e = 0.5, N = 1, v = [1, 2], Q = 1 m^3/s, theta = 1, mode = no"]},
    {"key": "enveng_zz_first", "inputs": [
      {"symbol": "Y", "type": "number", "kind": "number"},
      {"symbol": "k", "type": "number", "kind": "first_order_rate_constant"},
      {"symbol": "Ks", "type": "number", "kind": "mass_concentration"},
      {"symbol": "kd", "type": "number", "kind": "first_order_rate_constant"},
      {"symbol": "SRT", "type": "number", "kind": "time"},
      {"symbol": "S0", "type": "number", "kind": "mass_concentration"}],
     "templates": [
      "First: Y = 0.5, k = 5 1/d, Ks = 60 mg/L, kd = 0.06 d^-1, SRT = 10 d, S0 = 250 mg/L",
      "First: Y = 0.6, k = 8 1/d, Ks = 40 mg/L, kd = 0.08 d^-1, SRT = 6 d, S0 = 180 mg/L"]}]})";
  std::string path = write_private_file("gen_forms_fixture.json", fixture);
  const char* invalid =
      "Second: rho = -1 kg/m^3, e = 0.5, N = 1, v = [1, 2], Q = 1 m^3/s, theta = 1, mode = no";
  ASSERT_EQ(std::system(gen_forms_command(path + " --invalid '" + invalid + "'").c_str()), 0);
  std::optional<Value> generated = read_json_file(path);
  ASSERT_TRUE(generated->is_object());
  const auto& procs = generated->find("procedures")->items();
  const auto& made = generated->find("forms")->items();

  // Procedures by key; questions: the templates, the first without its first clause, the first
  // with ", zz = 1", then the extra questions.
  ASSERT_EQ(procs.size(), 2u);
  EXPECT_EQ(text_of(procs[0].find("key")), "enveng_zz_first");
  std::vector<std::string> questions;
  for (const Value& q : procs[0].find("questions")->items()) questions.push_back(q.text());
  EXPECT_EQ(questions,
            (std::vector<std::string>{
                "First: Y = 0.5, k = 5 1/d, Ks = 60 mg/L, kd = 0.06 d^-1, SRT = 10 d, "
                "S0 = 250 mg/L",
                "First: Y = 0.6, k = 8 1/d, Ks = 40 mg/L, kd = 0.08 d^-1, SRT = 6 d, S0 = 180 mg/L",
                "First: k = 5 1/d, Ks = 60 mg/L, kd = 0.06 d^-1, SRT = 10 d, S0 = 250 mg/L",
                "First: Y = 0.5, k = 5 1/d, Ks = 60 mg/L, kd = 0.06 d^-1, SRT = 10 d, "
                "S0 = 250 mg/L, zz = 1"}));
  const std::vector<std::string> outcomes = {"SOLVED",       "SOLVED", "NEEDS_INPUT", "UNRECOGNIZED_FORMAT",
                                             "SOLVED",       "SOLVED", "NEEDS_INPUT", "UNRECOGNIZED_FORMAT",
                                             "INVALID_INPUT"};
  EXPECT_EQ(outcomes_of(*generated->find("forms")), outcomes);
  ASSERT_EQ(made.size(), 9u);
  EXPECT_EQ(made[2].members().size(), 2u);  // only q and outcome
  EXPECT_EQ(made[8].members().size(), 2u);

  // Inputs: keys sorted, d written day, a bare number a float, a percentage its fraction, an
  // integer and a list their texts, a choice as declared.
  EXPECT_EQ(orvane::json::write(*made[0].find("inputs")),
            R"({"Ks":"60 mg/L","S0":"250 mg/L","SRT":"10 day","Y":0.5,"k":"5 1/day",)"
            R"("kd":"0.06 day^-1"})");
  EXPECT_EQ(orvane::json::write(*made[4].find("inputs")),
            R"({"N":"6","Q":"10000 m^3/day","e":0.65,"mode":"yes","rho":"998.2 kg/m^3",)"
            R"("theta":2.0,"v":"[2, 4]"})");

  // Checks: every number after the words in order, the 1 of 1/d included, the exponent of d^-1
  // and m^3 and the digit of S0 left out; n becomes n + 1, d decimals x * 1.37 + 0.1 with d + 1.
  const std::vector<std::vector<GeneratedCheck>> expected = {
      {{"Y = 0.79, k = 5 1/d", "Y", "0.79"},
       {"Y = 0.5, k = 6 1/d", "k", "\"6 1/day\""},
       {"Y = 0.5, k = 5 2/d", "k", "\"5 2/day\""},
       {"Ks = 61 mg/L", "Ks", "\"61 mg/L\""},
       {"kd = 0.182 d^-1", "kd", "\"0.182 day^-1\""},
       {"SRT = 11 d", "SRT", "\"11 day\""},
       {"S0 = 251 mg/L", "S0", "\"251 mg/L\""}},
      {{"rho = 1367.63 kg/m^3", "rho", "\"1367.63 kg/m^3\""},
       {"e = 66%", "e", "0.66"},
       {"N = 7", "N", "\"7\""},
       {"v = [3, 4]", "v", "\"[3, 4]\""},
       {"v = [2, 5]", "v", "\"[2, 5]\""},
       {"Q = 10001 m^3/d", "Q", "\"10001 m^3/day\""},
       {"theta = 3", "theta", "3.0"}}};
  const Value* forms_with_checks[] = {&made[0], &made[4]};
  for (std::size_t f = 0; f < 2; ++f) {
    const auto& checks = forms_with_checks[f]->find("checks")->items();
    ASSERT_EQ(checks.size(), expected[f].size()) << text_of(forms_with_checks[f]->find("q"));
    for (std::size_t i = 0; i < checks.size(); ++i) {
      const GeneratedCheck& want = expected[f][i];
      EXPECT_NE(text_of(checks[i].find("q")).find(want.q), std::string::npos)
          << text_of(checks[i].find("q")) << " lacks " << want.q;
      const Value* value = checks[i].find("inputs")->find(want.symbol);
      ASSERT_NE(value, nullptr) << want.q;
      EXPECT_EQ(orvane::json::write(*value), want.value) << want.q;
      EXPECT_EQ(changed_inputs(*forms_with_checks[f]->find("inputs"), *checks[i].find("inputs")), 1)
          << want.q;
    }
  }

  // A later run after the first template changed: the questions derived from the old template
  // go, the extra question and its INVALID_INPUT outcome stay.
  Value edited = *generated;
  edited.find("procedures")->items()[0].find("templates")->items()[0] = Value::string(
      "First: Y = 0.4, k = 5 1/d, Ks = 60 mg/L, kd = 0.06 d^-1, SRT = 10 d, "
      "S0 = 250 mg/L");
  write_private_file("gen_forms_fixture.json", orvane::json::write(edited));
  ASSERT_EQ(std::system(gen_forms_command(path).c_str()), 0);
  std::optional<Value> regenerated = read_json_file(path);
  ASSERT_TRUE(regenerated->is_object());
  const Value& first = regenerated->find("procedures")->items()[0];
  ASSERT_EQ(first.find("questions")->items().size(), 4u);
  EXPECT_EQ(first.find("questions")->items()[2].text(),
            "First: k = 5 1/d, Ks = 60 mg/L, kd = 0.06 d^-1, SRT = 10 d, S0 = 250 mg/L");
  EXPECT_EQ(outcomes_of(*regenerated->find("forms")), outcomes);
}

// The second template of every capability, solved from the inputs its form states (per-day units
// written 1/d, degrees Celsius, lists as text), gives these outputs to the last of 12 digits.
struct TemplateCase {
  const char* key;
  std::vector<Out> outputs;  // symbol, number as written
};

TEST(WaterQualityForms, SecondTemplatesGiveTheirOutputs) {
  // clang-format off
  const std::vector<TemplateCase> cases = {
      {"enveng_ultimate_bod", {{"L0", "0.0227430616128"}, {"L0_mgL", "22.7430616128"}}},
      {"enveng_bod_exerted",
       {{"BOD_t", "0.00777545337955"}, {"L_t", "0.0222245466205"}, {"BOD_t_mgL", "7.77545337955"}}},
      {"enveng_bod_dilution_test", {{"BOD", "0.2306"}, {"BOD_mgL", "230.6"}}},
      {"enveng_bod_rate_fit",
       {{"k", "2.91963756763e-06"}, {"k_per_day", "0.252256685844"}, {"L0", "0.02807538814"},
        {"L0_mgL", "28.07538814"}, {"rss", "0.201668959591"}}},
      {"enveng_streeter_phelps_deficit",
       {{"D", "0.00325190357327"}, {"DO", "0.00514809642673"}, {"D_mgL", "3.25190357327"},
        {"DO_mgL", "5.14809642673"}}},
      {"enveng_streeter_phelps_critical_point",
       {{"t_c", "145099.336707"}, {"t_c_days", "1.67939047115"}, {"D_c", "0.00555555555556"},
        {"DO_min", "0.00274444444444"}, {"DO_min_mgL", "2.74444444444"}}},
      {"enveng_oxygen_sag_distance",
       {{"D", "0.00378782251596"}, {"DO", "0.00471217748404"}, {"D_mgL", "3.78782251596"},
        {"DO_mgL", "4.71217748404"}, {"t", "200000.0"}}},
      {"enveng_reaeration_coefficient",
       {{"ka", "2.36442926549e-05"}, {"ka_per_day", "2.04286688538"}}},
      {"enveng_do_saturation", {{"DOsat", "0.00902425916979"}, {"DOsat_mgL", "9.02425916979"}}},
      {"enveng_rate_constant_temperature",
       {{"kT", "2.8721549047e-06"}, {"kT_per_day", "0.248154183766"}}},
      {"enveng_theoretical_oxygen_demand",
       {{"thod", "1.98021864202"}, {"o2_per_mol", "7.0"}, {"molar_mass", "113.11458"}}},
      {"enveng_mixing_two_streams",
       {{"C", "0.00455357142857"}, {"C_mgL", "4.55357142857"}, {"Q", "11.2"}}},
      {"enveng_mixing_several_streams", {{"C_mix", "15.7142857143"}, {"Q_total", "14.0"}}},
      {"enveng_pollutant_load",
       {{"W", "0.0008"}, {"W_kg_per_day", "69.12"}, {"W_t_per_year", "25.24608"}}},
      {"enveng_lake_steady_state",
       {{"C", "3.92772977219e-05"}, {"C_mgL", "0.0392772977219"}, {"tau", "1666666.66667"}}},
      {"enveng_lake_transient",
       {{"C", "0.000882359920549"}, {"C_mgL", "0.882359920549"}, {"C_ss", "4.11184210526e-06"}}},
      {"enveng_river_first_order_decay",
       {{"C", "0.00396678693585"}, {"C_mgL", "3.96678693585"}, {"t", "20000.0"},
        {"fraction_remaining", "0.793357387171"}}},
  };
  // clang-format on
  for (const TemplateCase& c : cases) {
    std::string second;
    for (const Value& proc : topic().find("procedures")->items()) {
      if (text_of(proc.find("key")) == c.key) second = proc.find("templates")->items()[1].text();
    }
    const Value* form = nullptr;
    for (const Value& f : forms().items()) {
      if (text_of(f.find("q")) == second) form = &f;
    }
    ASSERT_NE(form, nullptr) << c.key;
    SCOPED_TRACE(second);
    expect_solved(ask(c.key, *form->find("inputs")), c.outputs);
  }
}

}  // namespace
