// The Air pollution topic's question and descriptor data: its documented forms are the ones its
// templates derive, they ship in the embedded pack, every solved form solves through the engine and
// every check's inputs are read by the engine (a check may leave the capability's domain and get
// the body's own message, never an engine refusal of the way a value is written); the descriptor
// records and the index block agree with the pack, and every formula tree is well formed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/descriptor_fixtures.hpp"
#include "tests/environmental-engineering/forms_fixtures.hpp"

namespace {

using namespace orvane::test;

const char* kTopicFile = "/environmental-engineering/data/pack/topic-air-pollution.json";
constexpr DescriptorTopic kAirPollution = {"air-pollution", "Air pollution", 17};

const Value& forms() { return forms_of(topic_file(kTopicFile)); }

INSTANTIATE_TEST_SUITE_P(
    AirPollution, TopicForms,
    testing::Values(FormsTopic{
        kTopicFile,
        {{"SOLVED", 49}, {"NEEDS_INPUT", 21}, {"UNRECOGNIZED_FORMAT", 21}, {"INVALID_INPUT", 2}}}),
    topic_label);

// Every solved form has checks, and no check raises a unit's 1.
TEST(AirPollutionForms, SolvedFormsSolveAndTheirChecksAreRead) {
  ChecksRead read = expect_checks_read(forms());
  EXPECT_EQ(read.forms_without_checks, 0);
  EXPECT_TRUE(read.raised_units.empty());
}

// The two questions whose form is INVALID_INPUT state values the engine reads and the capability
// refuses with its own message.
TEST(AirPollutionForms, InvalidQuestionsAreRefusedByTheCapability) {
  Value rows = invalid_form_rows(kTopicFile);
  ASSERT_EQ(rows.items().size(), 2u);
  const std::map<std::string, std::string> messages = {
      {"enveng_stability_class",
       "Pasquill-Turner atmospheric stability class: the table gives no class for a night with a "
       "surface wind below 2 m/s."},
      {"enveng_briggs_dispersion_coefficients",
       "Briggs dispersion coefficients sigma_y and sigma_z: the Briggs coefficients hold for x "
       "between 100 m and 10 km."}};
  for (const Value& row : rows.items()) {
    std::string key = text_of(row.find("key"));
    Value reply = ask(key, *row.find("inputs"));
    EXPECT_EQ(text_of(reply.find("outcome")), "INVALID_INPUT") << text_of(row.find("q"));
    EXPECT_EQ(text_of(reply.find("message")), messages.at(key));
  }
}

TEST(AirPollutionDescriptor, AgreesWithThePackAndTheIndex) {
  EXPECT_EQ(expect_records_agree(kAirPollution).size(), 21u);
}

TEST(AirPollutionDescriptor, WorkedExamplesSolve) { expect_worked_examples_solve(kAirPollution); }

// The topic's trees use only the words the typesetter draws as this topic needs them: the dot
// accent, round and square brackets, the three spaces, and the sum, minimum and integral signs;
// a fraction has exactly its two parts.
TEST(AirPollutionDescriptor, TreesUseTheTypesettersWords) {
  const Value descriptor = descriptor_of(kAirPollution);
  for (const auto& [key, record] : descriptor.find("caps")->members()) {
    std::vector<const Value*> trees = {record.find("math")};
    if (const Value* cond = record.find("cond_math")) {
      for (const Value& tree : cond->items()) trees.push_back(&tree);
    }
    for (const Value* tree : trees) {
      for_each_math_node(*tree, [&](const std::string& tag, const orvane::json::Array& a) {
        std::size_t n = a.size() - 1;
        if (tag == "f") {
          EXPECT_EQ(n, 2u) << key;
        }
        if (tag == "a") {
          EXPECT_EQ(text_of(&a[1]), "dot") << key;
        }
        if (tag == "d") {
          std::string pair = text_of(&a[1]) + text_of(&a[2]);
          EXPECT_TRUE(pair == "()" || pair == "[]") << key << ": " << pair;
        }
        if (tag == "s") {
          double em = a[1].to_double().value_or(-1);
          EXPECT_TRUE(em == 0.17 || em == 0.25 || em == 1.0) << key << ": " << em;
        }
        if (tag == "L") {
          std::string op = text_of(&a[1]);
          EXPECT_TRUE(op == "∑" || op == "min" || op == "∫") << key << ": " << op;
        }
        if (std::string("gqsiknoprt").find(tag) != std::string::npos && tag.size() == 1) {
          EXPECT_EQ(n, 1u) << key << ": " << tag;
        }
        EXPECT_NE(tag, "m") << key;
      });
    }
  }
}

// The generator's rules for the values this topic states: a mantissa in exponent notation, a
// stated value with a unit on a plain-number input, and a value named to get no check, which a
// later run keeps.
TEST(GenForms, ExponentsPlainNumbersAndUncheckedValues) {
  const char* fixture = R"({"forms": [], "procedures": [
    {"key": "enveng_zz_gas", "inputs": [
      {"symbol": "mu", "type": "number", "kind": "dynamic_viscosity"},
      {"symbol": "ppm", "type": "number", "kind": "number"},
      {"symbol": "eta", "type": "number", "kind": "number"}],
     "templates": ["Gas: mu = 1.8e-05 Pa*s, ppm = 0.14 ppm, eta = 0.9",
                   "Gas: mu = 2e-05 Pa*s, ppm = 9 ppm, eta = 0.5"]}]})";
  std::string path = write_private_file("gen_forms_gas.json", fixture);
  std::string generator = gen_forms_command(path);
  ASSERT_EQ(std::system((generator + " --no-check 'Gas: mu = 1.8e-05 Pa*s, ppm = 0.14 ppm, "
                                     "eta = 0.9' eta")
                            .c_str()),
            0);
  // A later run without the option keeps the unchecked value, and changes nothing.
  ASSERT_EQ(std::system((generator + " --check").c_str()), 0);
  // Naming a value no solved question states is refused.
  ASSERT_NE(std::system((generator + " --no-check 'Gas: nothing' eta 2>/dev/null").c_str()), 0);

  Value made = read_json_file(path);
  const auto& all = made.find("forms")->items();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(orvane::json::write(*all[0].find("inputs")), R"({"eta":0.9,"mu":"1.8e-05 Pa*s","ppm":0.14})");
  std::vector<std::string> first, second;
  for (const Value& c : all[0].find("checks")->items()) first.push_back(text_of(c.find("q")));
  for (const Value& c : all[1].find("checks")->items()) second.push_back(text_of(c.find("q")));
  EXPECT_EQ(first, (std::vector<std::string>{"Gas: mu = 2.57e-05 Pa*s, ppm = 0.14 ppm, eta = 0.9",
                                             "Gas: mu = 1.8e-05 Pa*s, ppm = 0.292 ppm, eta = 0.9"}));
  EXPECT_EQ(second, (std::vector<std::string>{"Gas: mu = 3e-05 Pa*s, ppm = 9 ppm, eta = 0.5",
                                              "Gas: mu = 2e-05 Pa*s, ppm = 10 ppm, eta = 0.5",
                                              "Gas: mu = 2e-05 Pa*s, ppm = 9 ppm, eta = 0.79"}));
  EXPECT_EQ(orvane::json::write(*all[0].find("checks")->items()[1].find("inputs")->find("ppm")), "0.292");
}

}  // namespace
