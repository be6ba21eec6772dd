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
#include "engine/json.hpp"
#include "tests/environmental-engineering/forms_fixtures.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using orvane::json::Value;
using orvane::test::changed_inputs;
using orvane::test::text_of;

const char* kTopicFile = "/environmental-engineering/data/pack/topic-wastewater.json";

Value read_json(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  auto v = orvane::json::parse(text.str());
  return v ? *v : Value();
}

const Value& topic() {
  static const Value parsed = read_json(std::string(ORVANE_SOURCE_DIR) + kTopicFile);
  return parsed;
}

const Value& forms() {
  static const Value none = Value::array();
  const Value* f = topic().find("forms");
  return f ? *f : none;
}


Value solve(const std::string& key, const Value& inputs) {
  Value request = Value::object();
  request.add("key", Value::string(key));
  request.add("inputs", inputs);
  std::string reply = orvane::solve_json(orvane::model::MODEL(), orvane::json::write(request));
  auto parsed = orvane::json::parse(reply);
  return parsed ? *parsed : Value();
}

// The one input a check changes, or "" when it changes none or several or names other inputs.
std::string changed_input(const Value& form, const Value& check) {
  if (form.members().size() != check.members().size()) return "";
  std::string changed;
  for (std::size_t i = 0; i < form.members().size(); ++i) {
    const auto& [symbol, value] = form.members()[i];
    if (check.members()[i].first != symbol) return "";
    if (check.members()[i].second == value) continue;
    if (!changed.empty()) return "";
    changed = symbol;
  }
  return changed;
}

int run(const std::string& command) { return std::system(command.c_str()); }

std::string generator() { return std::string("python3 ") + ORVANE_SOURCE_DIR + "/tools/gen_forms.py "; }

TEST(WastewaterForms, AreTheFormsTheTemplatesDerive) {
  EXPECT_EQ(run(generator() + ORVANE_SOURCE_DIR + kTopicFile + " --check"), 0)
      << "run tools/gen_forms.py on the topic file";
}

TEST(WastewaterForms, CoverEveryQuestionWithItsOutcome) {
  ASSERT_TRUE(topic().is_object());
  std::map<std::string, int> outcomes;
  std::size_t checks = 0;
  for (const Value& form : forms().items()) {
    ++outcomes[text_of(form.find("outcome"))];
    if (const Value* c = form.find("checks")) {
      checks += c->items().size();
      EXPECT_LE(c->items().size(), 12u) << text_of(form.find("q"));
    }
  }
  EXPECT_EQ(outcomes["SOLVED"], 37);
  EXPECT_EQ(outcomes["NEEDS_INPUT"], 18);
  EXPECT_EQ(outcomes["UNRECOGNIZED_FORMAT"], 18);
  EXPECT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(checks, 189u);

  orvane::test::expect_forms_follow_questions(topic(), forms());
}

TEST(WastewaterForms, ShipInTheEmbeddedPack) {
  orvane::test::expect_forms_shipped(forms());
}

// "5 1/d" read as "5 2/day": the check's text keeps its number and unit.
bool raises_unit_one(const Value& value) {
  if (!value.is_string()) return false;
  const std::string& t = value.text();
  return t.ends_with(" 2/day") || t.ends_with(" 2/h");
}

TEST(WastewaterForms, SolvedFormsSolveAndTheirChecksAreRead) {
  const auto& pack = orvane::model::MODEL();
  int unit_checks = 0;
  for (const Value& form : forms().items()) {
    if (text_of(form.find("outcome")) != "SOLVED") continue;
    std::string key = text_of(form.find("key"));
    std::string q = text_of(form.find("q"));
    const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << q;

    Value reply = solve(key, *form.find("inputs"));
    EXPECT_EQ(text_of(reply.find("outcome")), "SOLVED")
        << q << "\n  " << text_of(reply.find("message"));

    const Value* checks = form.find("checks");
    ASSERT_TRUE(checks && checks->is_array()) << q;
    for (const Value& check : checks->items()) {
      std::string cq = text_of(check.find("q"));
      std::string symbol = changed_input(*form.find("inputs"), *check.find("inputs"));
      ASSERT_FALSE(symbol.empty()) << cq << ": a check changes exactly one stated value";
      const Value& value = *check.find("inputs")->find(symbol);
      Value answer = solve(key, *check.find("inputs"));
      std::string outcome = text_of(answer.find("outcome"));
      std::string message = text_of(answer.find("message"));
      if (raises_unit_one(value)) {
        ++unit_checks;
        EXPECT_EQ(outcome, "INVALID_INPUT") << cq;
        EXPECT_EQ(message, "cannot read " + symbol + "='" + value.text() +
                               "': give a number and a unit of first order rate constant "
                               "(e.g. '3 1/s').")
            << cq;
        continue;
      }
      bool read = outcome == "SOLVED" ||
                  (outcome == "INVALID_INPUT" && message.starts_with(proc->name + ": "));
      EXPECT_TRUE(read) << cq << "\n  " << outcome << ": " << message;
    }
  }
  EXPECT_EQ(unit_checks, 15);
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
  Value reply = solve("enveng_sludge_thickening", *percent->find("inputs"));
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
  std::string path = orvane::test::private_temp_path("gen_forms_plain.json");
  {
    std::ofstream out(path);
    out << fixture;
  }
  const std::string first = "Plain: V30 = 300 mL/L, P = 5%, t = [2, 4], Cs = 9.1 mg/L";
  // A symbol the question does not state, and a question that is no solved form, are refused.
  EXPECT_NE(run(generator() + path + " --no-check '" + first + "' C 2>/dev/null"), 0);
  EXPECT_NE(run(generator() + path + " --no-check 'Plain: V30 = 1 mL/L' Cs 2>/dev/null"), 0);
  ASSERT_EQ(run(generator() + path + " --no-check '" + first + "' Cs"), 0);

  auto checks_of = [](const Value& topic, std::size_t form) {
    std::vector<std::string> out;
    for (const Value& c : topic.find("forms")->items()[form].find("checks")->items()) {
      out.push_back(orvane::json::write(*c.find("inputs")));
    }
    return out;
  };
  Value made = read_json(path);
  ASSERT_TRUE(made.is_object());
  const Value& form = made.find("forms")->items()[0];
  // The words after a plain number are the reader's: the number alone is stored.
  EXPECT_EQ(orvane::json::write(*form.find("inputs")),
            R"({"Cs":"9.1 mg/L","P":0.05,"V30":300.0,"t":"[2, 4]"})");
  const std::vector<std::string> want = {
      R"({"Cs":"9.1 mg/L","P":0.05,"V30":301.0,"t":"[2, 4]"})",
      R"({"Cs":"9.1 mg/L","P":0.06,"V30":300.0,"t":"[2, 4]"})",
      R"({"Cs":"9.1 mg/L","P":0.05,"V30":300.0,"t":"[3, 4]"})",
      R"({"Cs":"9.1 mg/L","P":0.05,"V30":300.0,"t":"[2, 5]"})"};
  EXPECT_EQ(checks_of(made, 0), want);
  // The second template keeps the check of Cs.
  EXPECT_EQ(checks_of(made, 1).size(), 5u);

  // A later run without the option keeps the value without its check, and --check agrees.
  ASSERT_EQ(run(generator() + path), 0);
  EXPECT_EQ(checks_of(read_json(path), 0), want);
  EXPECT_EQ(run(generator() + path + " --check"), 0);
}

}  // namespace
