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
#include "engine/json.hpp"
#include "tests/environmental-engineering/forms_fixtures.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/math_tree_fixtures.hpp"

namespace {

using orvane::json::Value;
using orvane::test::changed_inputs;
using orvane::test::text_of;
using orvane::test::math_node_fault;

const char* kPackFile = "/environmental-engineering/data/pack/topic-water-treatment.json";
const char* kDescriptorFile = "/environmental-engineering/data/descriptor/topic-water-treatment.json";
const char* kIndexFile = "/environmental-engineering/data/index.json";

Value read_json(const char* relative) {
  std::ifstream in(std::string(ORVANE_SOURCE_DIR) + relative);
  std::stringstream text;
  text << in.rdbuf();
  auto v = orvane::json::parse(text.str());
  return v ? *v : Value();
}

const Value& topic() {
  static const Value parsed = read_json(kPackFile);
  return parsed;
}

const Value& descriptor() {
  static const Value parsed = read_json(kDescriptorFile);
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


// The one input whose value a check changed.
std::pair<std::string, Value> changed_input(const Value& form, const Value& check) {
  for (std::size_t i = 0; i < form.members().size(); ++i) {
    if (!(check.members()[i].second == form.members()[i].second)) return check.members()[i];
  }
  return {"", Value()};
}

TEST(WaterTreatmentForms, AreTheFormsTheTemplatesDerive) {
  orvane::test::expect_generated_forms(kPackFile);
}

TEST(WaterTreatmentForms, CoverEveryQuestionWithItsOutcome) {
  ASSERT_TRUE(topic().is_object());
  std::map<std::string, int> outcomes;
  for (const Value& form : forms().items()) ++outcomes[text_of(form.find("outcome"))];
  EXPECT_EQ(outcomes["SOLVED"], 54);
  EXPECT_EQ(outcomes["NEEDS_INPUT"], 26);
  EXPECT_EQ(outcomes["UNRECOGNIZED_FORMAT"], 26);
  EXPECT_EQ(outcomes.size(), 3u);

  orvane::test::expect_forms_follow_questions(topic(), forms());
}

TEST(WaterTreatmentForms, ShipInTheEmbeddedPack) {
  orvane::test::expect_forms_shipped(forms());
}

// Every solved form solves; every check moves one value and its inputs are read: they solve, or
// the capability refuses them with its own message. The only values the engine refuses are units
// whose 1 the check raised (2/s, 2/min): a number inside a unit may only be a lone 1.
TEST(WaterTreatmentForms, SolvedFormsSolveAndTheirChecksAreRead) {
  const auto& pack = orvane::model::MODEL();
  int raised_units = 0;
  for (const Value& form : forms().items()) {
    if (text_of(form.find("outcome")) != "SOLVED") continue;
    std::string key = text_of(form.find("key"));
    std::string q = text_of(form.find("q"));
    const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << q;

    Value reply = solve(key, *form.find("inputs"));
    EXPECT_EQ(text_of(reply.find("outcome")), "SOLVED") << q << "\n  " << text_of(reply.find("message"));

    const Value* checks = form.find("checks");
    ASSERT_TRUE(checks && checks->is_array()) << q;
    for (const Value& check : checks->items()) {
      ASSERT_EQ(changed_inputs(*form.find("inputs"), *check.find("inputs")), 1) << text_of(check.find("q"));
      Value answer = solve(key, *check.find("inputs"));
      std::string outcome = text_of(answer.find("outcome"));
      std::string message = text_of(answer.find("message"));
      auto [symbol, value] = changed_input(*form.find("inputs"), *check.find("inputs"));
      bool raised_unit = value.is_string() && (value.text().find(" 2/") != std::string::npos);
      if (raised_unit) {
        ++raised_units;
        EXPECT_EQ(outcome, "INVALID_INPUT") << text_of(check.find("q"));
        EXPECT_TRUE(message.starts_with("cannot read " + symbol + "='" + value.text() + "': give a number and a unit of "))
            << message;
        continue;
      }
      bool read = outcome == "SOLVED" || (outcome == "INVALID_INPUT" && message.starts_with(proc->name + ": "));
      EXPECT_TRUE(read) << text_of(check.find("q")) << "\n  " << outcome << ": " << message;
    }
  }
  // G = 700 2/s and G = 40 2/s of the mixing power, k = 0.2 2/min and k = 0.05 2/min of Chick's law.
  EXPECT_EQ(raised_units, 4);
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

TEST(WaterTreatmentDescriptor, TheCheckOfTreesRefusesMalformedNodes) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"([])", "not a node: []"},
      {R"(["x", 1])", "unknown node x with 1 arguments"},
      {R"(["^_", ["i","x"], ["n","2"]])", "unknown node ^_ with 2 arguments"},
      {R"(["g", 5])", "g: row"},
      {R"(["g", [["i", 1], ["x"]]])", "i: text"},
      {R"(["s", "1"])", "s: em"},
      {R"(["L", 5, null, null])", "L: text"},
      {R"(["L", "min", null, ["i", 1]])", "i: text"},
      {R"j(["m", [[["i","a"]], 5], "(", ")"])j", "m: row"},
      {R"j(["m", [], "(", 3])j", "m: text"},
      {R"(["f", ["i","a"]])", "unknown node f with 1 arguments"},
      {R"j(["g", [["a", "dot", ["i", "m"]], ["d", "(", ")", ["g", []]], ["q", ["n", "2"]]]])j", ""},
  };
  for (const auto& [text, want] : cases) {
    auto node = orvane::json::parse(text);
    ASSERT_TRUE(node.has_value()) << text;
    EXPECT_EQ(math_node_fault(*node), want) << text;
  }
}

TEST(WaterTreatmentDescriptor, RecordsAgreeWithThePackAndTheIndex) {
  ASSERT_TRUE(descriptor().is_object());
  EXPECT_EQ(text_of(descriptor().find("topic")), "Water treatment");
  const Value* caps = descriptor().find("caps");
  ASSERT_TRUE(caps && caps->is_object());

  // The topic's display order, as the family index lists it.
  std::vector<std::string> index_keys;
  std::map<std::string, std::string> titles;
  const Value index = read_json(kIndexFile);
  for (const Value& model : index.items()) {
    for (const Value& t : model.find("topics")->items()) {
      if (text_of(t.find("name")) != "Water treatment") continue;
      for (const Value& c : t.find("caps")->items()) {
        index_keys.push_back(c.items()[0].text());
        titles[c.items()[0].text()] = c.items()[1].text();
      }
    }
  }
  std::vector<std::string> keys;
  for (const auto& [key, record] : caps->members()) keys.push_back(key);
  EXPECT_EQ(keys, index_keys);
  EXPECT_EQ(keys.size(), 26u);
  EXPECT_EQ(keys.at(17), "enveng_chick_law");

  const auto& pack = orvane::model::MODEL();
  int with_cond_math = 0;
  for (const auto& [key, record] : caps->members()) {
    const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << key;
    std::vector<std::string> fields;
    for (const auto& [field, value] : record.members()) fields.push_back(field);
    bool has_cond_math = record.find("cond_math") != nullptr;
    with_cond_math += has_cond_math;
    std::vector<std::string> want = {"name", "kind", "purpose", "eq", "conditions", "outputs", "question", "math"};
    if (has_cond_math) want.push_back("cond_math");
    want.push_back("example");
    EXPECT_EQ(fields, want) << key;

    EXPECT_EQ(text_of(record.find("name")), proc->name) << key;
    EXPECT_EQ(text_of(record.find("name")), titles[key]) << key;
    EXPECT_EQ(text_of(record.find("kind")), "procedure") << key;
    EXPECT_EQ(text_of(record.find("question")), proc->templates.at(0)) << key;
    std::vector<std::string> conditions;
    for (const Value& c : record.find("conditions")->items()) conditions.push_back(c.text());
    EXPECT_EQ(conditions, proc->assumptions) << key;

    const auto& outputs = record.find("outputs")->items();
    ASSERT_EQ(outputs.size(), proc->outputs.size()) << key;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const orvane::ProcedureOutput& out = proc->outputs[i];
      EXPECT_EQ(text_of(outputs[i].find("symbol")), out.symbol) << key;
      EXPECT_EQ(text_of(outputs[i].find("meaning")), out.meaning) << key;
      std::string unit = out.kind == "number" ? "" : pack.kinds.at(out.kind).unit;
      EXPECT_EQ(text_of(outputs[i].find("unit")), unit) << key << " " << out.symbol;
    }

    for (const Value& run : record.find("eq")->items()) {
      ASSERT_EQ(run.items().size(), 2u) << key;
      EXPECT_TRUE(run.items()[0].is_string()) << key;
      std::optional<double> style = run.items()[1].to_double();
      EXPECT_TRUE(style && (*style == 0 || *style == 1 || *style == 2)) << key;
    }
    const Value* math = record.find("math");
    ASSERT_NE(math, nullptr) << key;
    EXPECT_EQ(math_node_fault(*math), "") << key;
    EXPECT_EQ(text_of(&math->items().at(0)), "g") << key;
    if (has_cond_math) {
      const auto& trees = record.find("cond_math")->items();
      EXPECT_EQ(trees.size(), conditions.size()) << key;
      for (const Value& tree : trees) {
        if (tree.is_null()) continue;
        EXPECT_EQ(math_node_fault(tree), "") << key;
        EXPECT_EQ(text_of(&tree.items().at(0)), "g") << key;
      }
    }
  }
  EXPECT_EQ(with_cond_math, 17);
}

// The capability page sends the example's value texts with their empty unit texts: SI values,
// optional inputs left out, lists as their entries joined by ", ".
TEST(WaterTreatmentDescriptor, WorkedExamplesSolveAsThePageSendsThem) {
  const auto& pack = orvane::model::MODEL();
  for (const auto& [key, record] : descriptor().find("caps")->members()) {
    const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << key;
    Value inputs = Value::object();
    std::vector<std::string> order;
    for (const auto& [symbol, pair] : record.find("example")->members()) {
      ASSERT_EQ(pair.items().size(), 2u) << key;
      EXPECT_EQ(pair.items()[1].text(), "") << key;
      inputs.add(symbol, Value::string(pair.items()[0].text()));
      order.push_back(symbol);
    }
    std::vector<std::string> declared;
    for (const orvane::ProcedureInput& in : proc->inputs) {
      if (in.required || inputs.find(in.symbol)) declared.push_back(in.symbol);
    }
    EXPECT_EQ(order, declared) << key;
    Value reply = solve(key, inputs);
    EXPECT_EQ(text_of(reply.find("outcome")), "SOLVED") << key << ": " << text_of(reply.find("message"));
  }
}

}  // namespace
