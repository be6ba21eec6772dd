// The question data and descriptor records of the Gas transfer, Noise and Solid waste topics:
// their forms are the ones the templates derive and ship in the embedded pack, every solved form
// solves through the engine and every check's inputs are read by it; the descriptor records agree
// with the pack and the family index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/descriptor_fixtures.hpp"
#include "tests/environmental-engineering/forms_fixtures.hpp"

namespace {

using namespace orvane::test;

const char* const kFiles[] = {"/environmental-engineering/data/pack/topic-gas-transfer.json",
                              "/environmental-engineering/data/pack/topic-noise.json",
                              "/environmental-engineering/data/pack/topic-solid-waste.json"};
constexpr DescriptorTopic kTopics[] = {
    {"gas-transfer", "Gas transfer", 0}, {"noise", "Noise", 1}, {"solid-waste", "Solid waste", 1}};

// No INVALID_INPUT form.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    GasNoiseWaste, TopicForms,
    testing::Values(
        FormsTopic{kFiles[0], {{"SOLVED", 10}, {"NEEDS_INPUT", 5}, {"UNRECOGNIZED_FORMAT", 5}}},
        FormsTopic{kFiles[1], {{"SOLVED", 14}, {"NEEDS_INPUT", 7}, {"UNRECOGNIZED_FORMAT", 7}}},
        FormsTopic{kFiles[2], {{"SOLVED", 11}, {"NEEDS_INPUT", 5}, {"UNRECOGNIZED_FORMAT", 5}}}),
    topic_label);
// clang-format on

TEST(GasNoiseWasteForms, HoldTheirChecks) {
  FormsTally tally;
  for (const char* file : kFiles) tally = tally_forms(forms_of(topic_file(file)), tally);
  EXPECT_EQ(tally.outcomes,
            (std::map<std::string, int>{{"SOLVED", 35}, {"NEEDS_INPUT", 17}, {"UNRECOGNIZED_FORMAT", 17}}));
  EXPECT_EQ(tally.checks, 162u);
}

// The only refusal of a check's value is that of a rate constant whose unit holds a number other
// than 1 ("0.05 2/yr"), which the question reader's checks keep on purpose.
TEST(GasNoiseWasteForms, SolvedFormsSolveAndTheirChecksAreRead) {
  std::size_t raised = 0;
  for (const char* file : kFiles) {
    for (const RaisedUnitRefusal& r : expect_checks_read(forms_of(topic_file(file))).raised_units) {
      ++raised;
      EXPECT_TRUE(
          r.message.starts_with("cannot read k='") && r.message.find(" 2/yr'") != std::string::npos &&
          r.message.ends_with(": give a number and a unit of first order rate constant (e.g. '3 1/s')."))
          << r.q << "\n  " << r.message;
    }
  }
  EXPECT_EQ(raised, 2u);
}

// The generator's rules these topics need, on a small topic of its own.
TEST(GenForms, MantissasPlainNumbersTwelveChecksAndOneValueTemplates) {
  const char* fixture = R"({"forms": [], "procedures": [
    {"key": "enveng_zz_levels", "inputs": [
      {"symbol": "L", "type": "vector", "kind": "number"}],
     "templates": ["Levels: L = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]", "Levels: L = [5, 6]"]},
    {"key": "enveng_zz_film", "inputs": [
      {"symbol": "kl", "type": "number", "kind": "speed"},
      {"symbol": "Lt", "type": "number", "kind": "number"},
      {"symbol": "k", "type": "number", "kind": "first_order_rate_constant"}],
     "templates": ["Film: kl = 2e-05 m/s, Lt = 85 dB, k = 1.3e-05 1/s",
                   "Film: kl = 1e-05 m/s, Lt = 80 dB, k = 0.05 1/yr"]}]})";
  std::string path = write_private_file("gen_forms_gnw.json", fixture);
  ASSERT_EQ(std::system(gen_forms_command(path).c_str()), 0);
  std::optional<Value> generated = read_json_file(path);
  std::remove(path.c_str());
  ASSERT_TRUE(generated->is_object());
  const auto& forms = generated->find("forms")->items();
  ASSERT_EQ(forms.size(), 8u);

  // Procedures by key: the film first. A number in exponent notation changes its mantissa and
  // keeps its exponent; a plain number stated with words after it stores the number.
  EXPECT_EQ(orvane::json::write(*forms[0].find("inputs")),
            R"({"Lt":85.0,"k":"1.3e-05 1/s","kl":"2e-05 m/s"})");
  std::vector<std::string> changed;
  for (const Value& check : forms[0].find("checks")->items()) {
    std::string q = text_of(check.find("q"));
    changed.push_back(q.substr(q.find(": ") + 2));
  }
  EXPECT_EQ(changed, (std::vector<std::string>{"kl = 3e-05 m/s, Lt = 85 dB, k = 1.3e-05 1/s",
                                               "kl = 2e-05 m/s, Lt = 86 dB, k = 1.3e-05 1/s",
                                               "kl = 2e-05 m/s, Lt = 85 dB, k = 1.88e-05 1/s",
                                               "kl = 2e-05 m/s, Lt = 85 dB, k = 1.3e-05 2/s"}));
  EXPECT_EQ(orvane::json::write(*forms[0].find("checks")->items()[1].find("inputs")->find("Lt")), "86.0");

  // A form keeps its first 12 checks; a first template of one value leaves the bare words.
  EXPECT_EQ(text_of(forms[4].find("q")), "Levels: L = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]");
  const auto& checks = forms[4].find("checks")->items();
  ASSERT_EQ(checks.size(), 12u);
  EXPECT_EQ(text_of(checks[11].find("q")), "Levels: L = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 13]");
  EXPECT_EQ(text_of(forms[6].find("outcome")), "NEEDS_INPUT");
  EXPECT_EQ(text_of(forms[6].find("q")), "Levels: ");
}

// ---------------------------------------------------------------------------------------------
// Descriptor records

TEST(GasNoiseWasteDescriptor, RecordsAgreeWithThePackAndTheIndex) {
  for (const DescriptorTopic& t : kTopics) expect_records_agree(t);
}

TEST(GasNoiseWasteDescriptor, WorkedExamplesSolve) {
  for (const DescriptorTopic& t : kTopics) expect_worked_examples_solve(t);
}

}  // namespace
