// The Wastewater topic's question data: its documented forms are the ones its templates derive,
// they ship in the embedded pack, every solved form solves through the engine, and every check's
// inputs pass the engine's reading. A check that raises the 1 of "1/d" or "1/h" confirms where the
// reader puts the changed text; its unit has a number other than a lone 1, which the engine
// refuses where it reads the unit. Every other check solves or meets the capability's own message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/forms_fixtures.hpp"

namespace {

using namespace orvane::test;

const char* kTopicFile = "/environmental-engineering/data/pack/topic-wastewater.json";

const Value& topic() { return topic_file(kTopicFile); }
const Value& forms() { return forms_of(topic()); }

int run(const std::string& command) { return std::system(command.c_str()); }

INSTANTIATE_TEST_SUITE_P(Wastewater, TopicForms,
                         testing::Values(FormsTopic{
                             kTopicFile, {{"SOLVED", 37}, {"NEEDS_INPUT", 18}, {"UNRECOGNIZED_FORMAT", 18}}}),
                         topic_label);

TEST(WastewaterForms, HoldAtMostTwelveChecksEach) {
  FormsTally tally = tally_forms(forms());
  EXPECT_EQ(tally.checks, 189u);
  EXPECT_LE(tally.most_checks, 12u);
}

// "5 1/d" read as "5 2/day", "10 1/h" as "10 2/h": every raised unit is a rate constant's.
TEST(WastewaterForms, SolvedFormsSolveAndTheirChecksAreRead) {
  ChecksRead read = expect_checks_read(forms());
  EXPECT_EQ(read.raised_units.size(), 15u);
  for (const RaisedUnitRefusal& r : read.raised_units) {
    EXPECT_TRUE(
        r.message.ends_with(": give a number and a unit of first order rate constant "
                            "(e.g. '3 1/s')."))
        << r.q << "\n  " << r.message;
  }
}

// The thickening's question in per cent is the first template in other words.
TEST(WastewaterForms, PerCentQuestionReadsAsFractions) {
  const Value* percent = nullptr;
  const Value* fractions = nullptr;
  for (const Value& f : forms().items()) {
    std::string q = text_of(f.find("q"));
    if (q == "Sludge thickening: V1 = 100 m^3/d, P1 = 1%, P2 = 5%") percent = &f;
    if (q == "Sludge thickening: V1 = 100 m^3/d, P1 = 0.01, P2 = 0.05") fractions = &f;
  }
  ASSERT_NE(percent, nullptr);
  ASSERT_NE(fractions, nullptr);
  EXPECT_EQ(text_of(percent->find("outcome")), "SOLVED");
  EXPECT_TRUE(*percent->find("inputs") == *fractions->find("inputs"));
  Value reply = ask("enveng_sludge_thickening", *percent->find("inputs"));
  ASSERT_EQ(text_of(reply.find("outcome")), "SOLVED");
  EXPECT_EQ(orvane::json::write(*reply.find("values")),
            R"([["V2",0.000231481481481,"m^3/s"],["reduction",0.8,""]])");
}

// The generator's rules for plain numbers stated with words after them and for a value named to
// have no check, on a small topic of its own.
TEST(GenForms, PlainNumbersAndValuesWithoutCheck) {
  const char* fixture = R"({"forms": [], "procedures": [
    {"key": "enveng_zz_plain", "inputs": [
      {"symbol": "V30", "type": "number", "kind": "number"},
      {"symbol": "P", "type": "number", "kind": "number"},
      {"symbol": "t", "type": "vector", "kind": "number"},
      {"symbol": "Cs", "type": "number", "kind": "mass_concentration"}],
     "templates": [
      "Plain: V30 = 300 mL/L, P = 5%, t = [2, 4], Cs = 9.1 mg/L",
      "Plain: V30 = 450 mL/L, P = 0.2, t = [1, 3], Cs = 8.8 mg/L"]}]})";
  std::string path = write_private_file("gen_forms_plain.json", fixture);
  const std::string first = "Plain: V30 = 300 mL/L, P = 5%, t = [2, 4], Cs = 9.1 mg/L";
  // A symbol the question does not state, and a question that is no solved form, are refused.
  EXPECT_NE(run(gen_forms_command(path + " --no-check '" + first + "' C 2>/dev/null")), 0);
  EXPECT_NE(run(gen_forms_command(path + " --no-check 'Plain: V30 = 1 mL/L' Cs 2>/dev/null")), 0);
  ASSERT_EQ(run(gen_forms_command(path + " --no-check '" + first + "' Cs")), 0);

  auto checks_of = [](const Value& topic, std::size_t form) {
    std::vector<std::string> out;
    for (const Value& c : topic.find("forms")->items()[form].find("checks")->items()) {
      out.push_back(orvane::json::write(*c.find("inputs")));
    }
    return out;
  };
  Value made = read_json_file(path);
  ASSERT_TRUE(made.is_object());
  const Value& form = made.find("forms")->items()[0];
  // The words after a plain number are the reader's: the number alone is stored.
  EXPECT_EQ(orvane::json::write(*form.find("inputs")),
            R"({"Cs":"9.1 mg/L","P":0.05,"V30":300.0,"t":"[2, 4]"})");
  const std::vector<std::string> want = {R"({"Cs":"9.1 mg/L","P":0.05,"V30":301.0,"t":"[2, 4]"})",
                                         R"({"Cs":"9.1 mg/L","P":0.06,"V30":300.0,"t":"[2, 4]"})",
                                         R"({"Cs":"9.1 mg/L","P":0.05,"V30":300.0,"t":"[3, 4]"})",
                                         R"({"Cs":"9.1 mg/L","P":0.05,"V30":300.0,"t":"[2, 5]"})"};
  EXPECT_EQ(checks_of(made, 0), want);
  // The second template keeps the check of Cs.
  EXPECT_EQ(checks_of(made, 1).size(), 5u);

  // A later run without the option keeps the value without its check, and --check agrees.
  ASSERT_EQ(run(gen_forms_command(path)), 0);
  EXPECT_EQ(checks_of(read_json_file(path), 0), want);
  EXPECT_EQ(run(gen_forms_command(path + " --check")), 0);
}

}  // namespace
