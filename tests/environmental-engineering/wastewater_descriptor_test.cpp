// The Wastewater records of the model descriptor, held against the pack, the family index and the
// structure every formula tree must have to be typeset: a record the screens cannot use would
// otherwise show only when someone opens that capability.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/math_tree_fixtures.hpp"

namespace {

using orvane::json::Value;
using orvane::test::math_node_fault;

Value read_json(const char* relative) {
  std::ifstream in(std::string(ORVANE_SOURCE_DIR) + relative);
  std::stringstream text;
  text << in.rdbuf();
  auto v = orvane::json::parse(text.str());
  return v ? *v : Value();
}

const Value& records() {
  static const Value d = read_json("/environmental-engineering/data/descriptor/topic-wastewater.json");
  return d;
}

// The topic's display order: the capability names sorted.
const std::vector<std::string> kOrder = {
    "enveng_activated_sludge_cstr_design", "enveng_aeration_do_curve",
    "enveng_field_oxygen_transfer",        "enveng_food_to_microorganism_ratio",
    "enveng_hrt_organic_loading",          "enveng_kla_regression",
    "enveng_anaerobic_methane_yield",      "enveng_minimum_srt",
    "enveng_monod_growth_rate",            "enveng_kla_two_point",
    "enveng_aeration_oxygen_requirement",  "enveng_return_sludge_ratio",
    "enveng_sludge_thickening",            "enveng_sludge_volume_index",
    "enveng_solids_retention_time",        "enveng_nrc_trickling_filter",
    "enveng_sludge_volume",                "enveng_sludge_production"};

// The shortest text that reads back as the same double.
bool is_shortest_text(const std::string& text) {
  double x = std::strtod(text.c_str(), nullptr);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
  return ec == std::errc() && std::string(buf, end) == text;
}

// The check itself, on trees that must fail and pass.
TEST(WastewaterDescriptor, NodeCheckFindsTheFirstFault) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"[]", "not a node: []"},
      {R"(["x", 1])", "unknown node x with 1 arguments"},
      {R"(["^_", ["i", "x"], ["n", "2"]])", "unknown node ^_ with 2 arguments"},
      {R"(["g"])", "g: row"},
      {R"(["g", []])", ""},
      {R"(["i", 5])", "i: text"},
      {R"(["s", "1"])", "s: em"},
      {R"(["f", ["i", "a"]])", "unknown node f with 1 arguments"},
      {R"(["g", [["i", 1], ["x"]]])", "i: text"},
      {R"(["_", ["a", "dot", ["i", "m"]], ["g", [["i", "O"], ["s", 0.17]]]])", ""},
  };
  for (const auto& [tree, fault] : cases) {
    auto node = orvane::json::parse(tree);
    ASSERT_TRUE(node.has_value()) << tree;
    EXPECT_EQ(math_node_fault(*node), fault) << tree;
  }
}

TEST(WastewaterDescriptor, ListsTheTopicInItsDisplayOrder) {
  ASSERT_TRUE(records().is_object());
  EXPECT_EQ(orvane::json::write(*records().find("topic")), R"("Wastewater")");
  std::vector<std::string> keys;
  for (const auto& [key, record] : records().find("caps")->members()) keys.push_back(key);
  EXPECT_EQ(keys, kOrder);

  // The family index repeats the order, with the names as titles.
  Value index = read_json("/environmental-engineering/data/index.json");
  ASSERT_TRUE(index.is_array());
  std::vector<std::string> listed;
  for (const Value& topic : index.items()[0].find("topics")->items()) {
    if (topic.find("name")->text() != "Wastewater") continue;
    for (const Value& cap : topic.find("caps")->items()) {
      listed.push_back(cap.items()[0].text());
      const Value* record = records().find("caps")->find(cap.items()[0].text());
      ASSERT_NE(record, nullptr) << cap.items()[0].text();
      EXPECT_EQ(cap.items()[1].text(), record->find("name")->text());
      EXPECT_EQ(cap.items()[2].text(), "procedure");
    }
  }
  EXPECT_EQ(listed, kOrder);
}

TEST(WastewaterDescriptor, RecordsRepeatThePackAndTypesetTheirFormulas) {
  const auto& pack = orvane::model::MODEL();
  int with_conditions = 0;
  for (const auto& [key, record] : records().find("caps")->members()) {
    const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << key;
    std::vector<std::string> fields;
    for (const auto& [field, value] : record.members()) fields.push_back(field);
    bool has_cond_math = record.find("cond_math") != nullptr;
    std::vector<std::string> want = {"name",    "kind",     "purpose", "eq",      "conditions",
                                     "outputs", "question", "math",    "example"};
    if (has_cond_math) want.insert(want.end() - 1, "cond_math");
    EXPECT_EQ(fields, want) << key;

    EXPECT_EQ(record.find("name")->text(), proc->name) << key;
    EXPECT_EQ(record.find("kind")->text(), "procedure") << key;
    EXPECT_FALSE(record.find("purpose")->text().empty()) << key;
    for (const Value& run : record.find("eq")->items()) {
      ASSERT_EQ(run.items().size(), 2u) << key;
      EXPECT_FALSE(run.items()[0].text().empty()) << key;
      auto style = run.items()[1].to_double();
      EXPECT_TRUE(style && (*style == 0 || *style == 1 || *style == 2)) << key;
    }
    const auto& conditions = record.find("conditions")->items();
    ASSERT_EQ(conditions.size(), proc->assumptions.size()) << key;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
      EXPECT_EQ(conditions[i].text(), proc->assumptions[i]) << key;
    }
    const auto& outputs = record.find("outputs")->items();
    ASSERT_EQ(outputs.size(), proc->outputs.size()) << key;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const orvane::ProcedureOutput& out = proc->outputs[i];
      EXPECT_EQ(outputs[i].find("symbol")->text(), out.symbol) << key;
      EXPECT_EQ(outputs[i].find("meaning")->text(), out.meaning) << key;
      auto kind = pack.kinds.find(out.kind);
      std::string unit = kind == pack.kinds.end() ? "" : kind->second.unit;
      EXPECT_EQ(outputs[i].find("unit")->text(), unit) << key << " " << out.symbol;
    }
    EXPECT_EQ(record.find("question")->text(), proc->templates.at(0)) << key;

    const Value& math = *record.find("math");
    EXPECT_EQ(math_node_fault(math), "") << key;
    EXPECT_EQ(math.items().at(0).text(), "g") << key;
    if (has_cond_math) {
      ++with_conditions;
      const auto& trees = record.find("cond_math")->items();
      ASSERT_EQ(trees.size(), conditions.size()) << key;
      bool any = false;
      for (const Value& tree : trees) {
        if (tree.is_null()) continue;
        any = true;
        EXPECT_EQ(math_node_fault(tree), "") << key;
        EXPECT_EQ(tree.items().at(0).text(), "g") << key;
      }
      EXPECT_TRUE(any) << key << ": a cond_math of nulls only is left out";
    }
  }
  EXPECT_EQ(with_conditions, 12);
}

// The worked example: SI values in their shortest text, empty units, the inputs in pack order,
// and it solves.
TEST(WastewaterDescriptor, WorkedExamplesSolve) {
  const auto& pack = orvane::model::MODEL();
  for (const auto& [key, record] : records().find("caps")->members()) {
    const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << key;
    Value inputs = Value::object();
    std::size_t next = 0;
    for (const auto& [symbol, pair] : record.find("example")->members()) {
      while (next < proc->inputs.size() && proc->inputs[next].symbol != symbol) ++next;
      ASSERT_LT(next, proc->inputs.size()) << key << ": " << symbol << " out of order or no input";
      EXPECT_TRUE(proc->inputs[next].required) << key << ": optional " << symbol << " left in";
      const std::string& value = pair.items().at(0).text();
      EXPECT_EQ(pair.items().at(1).text(), "") << key << " " << symbol;
      std::stringstream entries(value);
      std::string entry;
      while (std::getline(entries, entry, ',')) {
        std::size_t start = entry.find_first_not_of(' ');
        EXPECT_TRUE(is_shortest_text(entry.substr(start))) << key << " " << symbol << ": " << entry;
      }
      inputs.add(symbol, Value::string(value));
    }
    Value request = Value::object();
    request.add("key", Value::string(key));
    request.add("inputs", inputs);
    auto reply = orvane::json::parse(
        orvane::solve_json(orvane::model::MODEL(), orvane::json::write(request)));
    ASSERT_TRUE(reply.has_value()) << key;
    EXPECT_EQ(reply->find("outcome")->text(), "SOLVED") << key << ": "
                                                        << reply->find("message")->text();
  }
}

}  // namespace
