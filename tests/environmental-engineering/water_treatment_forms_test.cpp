// The Water treatment topic's data: its documented forms are the ones its templates derive, they
// ship in the embedded pack, every solved form solves through the engine and every check's inputs
// are read by it; its descriptor records agree with the pack and the family index, their worked
// examples solve as the capability page sends them, and every formula tree is well formed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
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

const char* kPackFile = "/environmental-engineering/data/pack/topic-water-treatment.json";

const Value& topic() { return topic_file(kPackFile); }
const Value& forms() { return forms_of(topic()); }

INSTANTIATE_TEST_SUITE_P(WaterTreatment, TopicForms,
                         testing::Values(FormsTopic{
                             kPackFile, {{"SOLVED", 54}, {"NEEDS_INPUT", 26}, {"UNRECOGNIZED_FORMAT", 26}}}),
                         topic_label);

// The only values the engine refuses are units whose 1 the check raised: G = 700 2/s and G = 40
// 2/s of the mixing power, k = 0.2 2/min and k = 0.05 2/min of Chick's law.
TEST(WaterTreatmentForms, SolvedFormsSolveAndTheirChecksAreRead) {
  EXPECT_EQ(expect_checks_read(forms()).raised_units.size(), 4u);
}

// The first chlorine template states "purity = 1" without a check of it: the fraction's top.
TEST(WaterTreatmentForms, ChlorineFullPurityHasNoCheck) {
  const Value* first = nullptr;
  for (const Value& form : forms().items()) {
    if (text_of(form.find("q")) ==
        "Chlorine dose and feed rate: Q = 20000 m^3/d, demand = 2.5 mg/L, residual = 0.5 mg/L, purity = 1") {
      first = &form;
    }
  }
  ASSERT_NE(first, nullptr);
  std::vector<std::string> changed;
  for (const Value& check : first->find("checks")->items()) {
    changed.push_back(changed_input(*first->find("inputs"), *check.find("inputs")).first);
  }
  EXPECT_EQ(changed, (std::vector<std::string>{"Q", "demand", "residual"}));
}

// ---------------------------------------------------------------------------------------------
// Descriptor records.

constexpr DescriptorTopic kWaterTreatment = {"water-treatment", "Water treatment", 18};

TEST(WaterTreatmentDescriptor, RecordsAgreeWithThePackAndTheIndex) {
  std::vector<std::string> keys = expect_records_agree(kWaterTreatment);
  ASSERT_EQ(keys.size(), 26u);
  EXPECT_EQ(keys.at(17), "enveng_chick_law");
}

// The capability page sends the example's value texts with their empty unit texts: SI values,
// optional inputs left out, lists as their entries joined by ", ".
TEST(WaterTreatmentDescriptor, WorkedExamplesSolveAsThePageSendsThem) {
  expect_worked_examples_solve(kWaterTreatment);
}

}  // namespace
