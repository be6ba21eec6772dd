// What every topic's descriptor test checks the same way: the records agree with the pack and the
// family index (keys, names, display order, conditions, outputs and their units, the question),
// their formula trees are well formed, and their worked examples are SI texts that solve as the
// capability page sends them. A record the screens cannot use would otherwise show only when
// someone opens that capability.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "engine/runtime/num.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/math_tree_fixtures.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace orvane::test {

struct DescriptorTopic {
  const char* slug;     // the file names' part: "air-pollution"
  const char* name;     // the topic's name in the descriptor and the index: "Air pollution"
  int with_cond_math;   // how many records carry condition trees
  bool by_name = true;  // the display order is that of the names, letter case ignored
};

// One topic's descriptor source, by the file names' part ("air-pollution").
inline json::Value descriptor_source(std::string_view slug) {
  return read_source_json("/environmental-engineering/data/descriptor/topic-" + std::string(slug) + ".json");
}

inline json::Value descriptor_of(const DescriptorTopic& t) { return descriptor_source(t.slug); }

// A number as the capability page writes it: the shortest text that reads back, without ".0".
inline bool is_example_number(const std::string& text) {
  char* end = nullptr;
  double x = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') return false;
  std::string repr = float_repr(x);
  if (repr.ends_with(".0")) repr.resize(repr.size() - 2);
  return repr == text;
}

// The topic's keys in their display order: the same keys as the topic's pack file, in the order of
// their names where the topic says so.
inline std::vector<std::string> expect_keys_of_pack(const DescriptorTopic& t, const json::Value& caps) {
  std::vector<std::string> keys;
  std::vector<std::string> lowered;
  for (const auto& [key, record] : caps.members()) {
    keys.push_back(key);
    std::string name = text_of(record.find("name"));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    lowered.push_back(name);
  }
  if (t.by_name) {
    EXPECT_TRUE(std::is_sorted(lowered.begin(), lowered.end())) << t.slug;
  }
  const json::Value topic =
      read_source_json(std::string("/environmental-engineering/data/pack/topic-") + t.slug + ".json");
  std::set<std::string> in_pack;
  for (const json::Value& p : topic.find("procedures")->items()) in_pack.insert(text_of(p.find("key")));
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), in_pack) << t.slug;
  return keys;
}

// The family index lists the same records in the same order, with their names as titles.
inline void expect_index_lists(const DescriptorTopic& t, const json::Value& caps,
                               const std::vector<std::string>& keys) {
  const json::Value index = read_source_json("/environmental-engineering/data/index.json");
  std::vector<std::string> indexed;
  for (const json::Value& model : index.items()) {
    for (const json::Value& block : model.find("topics")->items()) {
      if (text_of(block.find("name")) != t.name) continue;
      for (const json::Value& cap : block.find("caps")->items()) {
        EXPECT_EQ(cap.items().size(), 3u) << t.slug;
        indexed.push_back(cap.items()[0].text());
        const json::Value* record = caps.find(cap.items()[0].text());
        EXPECT_NE(record, nullptr) << cap.items()[0].text();
        if (record) {
          EXPECT_EQ(cap.items()[1].text(), text_of(record->find("name")));
        }
        EXPECT_EQ(cap.items()[2].text(), "procedure");
      }
    }
  }
  EXPECT_EQ(indexed, keys) << t.slug;
}

// The record's outputs: the procedure's, in its order, each with its kind's unit.
inline void expect_outputs_agree(const Pack& pack, const std::string& key, const json::Value& record,
                                 const Procedure& proc) {
  const auto& outputs = record.find("outputs")->items();
  EXPECT_EQ(outputs.size(), proc.outputs.size()) << key;
  for (std::size_t i = 0; i < outputs.size() && i < proc.outputs.size(); ++i) {
    const ProcedureOutput& out = proc.outputs[i];
    EXPECT_EQ(text_of(outputs[i].find("symbol")), out.symbol) << key;
    EXPECT_EQ(text_of(outputs[i].find("meaning")), out.meaning) << key;
    auto kind = pack.kinds.find(out.kind);
    std::string unit = kind == pack.kinds.end() ? "" : kind->second.unit;
    EXPECT_EQ(text_of(outputs[i].find("unit")), unit) << key << " " << out.symbol;
  }
}

// The record's formula: runs of the equation line, each a text and its style (0, 1 or 2), and the
// typeset trees of the formula and of the conditions that have one. True when it has cond_math.
inline bool expect_formula_agrees(const std::string& key, const json::Value& record, std::size_t conditions) {
  for (const json::Value& run : record.find("eq")->items()) {
    EXPECT_EQ(run.items().size(), 2u) << key;
    if (run.items().size() != 2) continue;
    EXPECT_TRUE(run.items()[0].is_string() && !run.items()[0].text().empty()) << key;
    std::optional<double> style = run.items()[1].to_double();
    EXPECT_TRUE(style && (*style == 0 || *style == 1 || *style == 2)) << key;
  }
  const json::Value* cond_math = record.find("cond_math");
  const json::Value* math = record.find("math");
  EXPECT_NE(math, nullptr) << key;
  if (!math) return false;
  EXPECT_EQ(math_node_fault(*math), "") << key;
  EXPECT_EQ(text_of(&math->items().at(0)), "g") << key;
  if (!cond_math) return false;
  const auto& trees = cond_math->items();
  EXPECT_EQ(trees.size(), conditions) << key;
  bool any = false;
  for (const json::Value& tree : trees) {
    if (tree.is_null()) continue;
    any = true;
    EXPECT_EQ(math_node_fault(tree), "") << key;
    EXPECT_EQ(text_of(&tree.items().at(0)), "g") << key;
  }
  EXPECT_TRUE(any) << key << ": a cond_math of nulls only is left out";
  return true;
}

// The page's conditions say what a reply assumes: every assumption of the pack, in its order, is a
// condition or a part of one. A page may say more (a bound its body refuses, folded into a sibling
// condition as "Ts > Ta, Q >= 0" or listed beside it), in 1 to 3 conditions, as many as the page's
// shape allows.
inline void expect_conditions_say_the_assumptions(const std::string& key, const std::vector<std::string>& conditions,
                                                  const std::vector<std::string>& assumptions) {
  EXPECT_GE(conditions.size(), 1u) << key;
  EXPECT_LE(conditions.size(), 3u) << key;
  // A part of "a, b, c" is a, b or c whole: "state" is no part of "steady state, complete mix".
  auto says = [](const std::string& condition, const std::string& assumption) {
    std::string parts = ", " + condition + ", ";
    return condition == assumption || parts.find(", " + assumption + ", ") != std::string::npos;
  };
  std::size_t at = 0;
  for (const std::string& assumption : assumptions) {
    while (at < conditions.size() && !says(conditions[at], assumption)) ++at;
    EXPECT_LT(at, conditions.size()) << key << ": no condition, in order, says " << assumption;
  }
}

// One record against its procedure: its fields in order, name, kind, purpose, question,
// conditions, outputs and formula. True when it has cond_math.
inline bool expect_record_agrees(const Pack& pack, const std::string& key, const json::Value& record) {
  const Procedure* proc = find_procedure(pack.procedures, key);
  EXPECT_NE(proc, nullptr) << key;
  if (!proc) return false;
  std::vector<std::string> fields;
  for (const auto& [field, value] : record.members()) fields.push_back(field);
  std::vector<std::string> want = {"name",    "kind",     "purpose", "eq",     "conditions",
                                   "outputs", "question", "math",    "example"};
  if (record.find("cond_math")) want.insert(want.end() - 1, "cond_math");
  EXPECT_EQ(fields, want) << key;

  EXPECT_EQ(text_of(record.find("name")), proc->name) << key;
  EXPECT_EQ(text_of(record.find("kind")), "procedure") << key;
  const json::Value* purpose = record.find("purpose");
  EXPECT_TRUE(purpose && purpose->is_string() && !purpose->text().empty()) << key;
  EXPECT_EQ(text_of(record.find("question")), proc->templates.at(0)) << key;
  std::vector<std::string> conditions;
  for (const json::Value& c : record.find("conditions")->items()) conditions.push_back(c.text());
  expect_conditions_say_the_assumptions(key, conditions, proc->assumptions);

  expect_outputs_agree(pack, key, record, *proc);
  return expect_formula_agrees(key, record, conditions.size());
}

// The records against the pack and the index; the keys in their display order.
inline std::vector<std::string> expect_records_agree(const DescriptorTopic& t) {
  const json::Value descriptor = descriptor_of(t);
  EXPECT_EQ(text_of(descriptor.find("topic")), t.name);
  const json::Value* caps = descriptor.find("caps");
  EXPECT_TRUE(caps && caps->is_object()) << t.slug;
  if (!caps || !caps->is_object()) return {};
  std::vector<std::string> keys = expect_keys_of_pack(t, *caps);
  expect_index_lists(t, *caps, keys);
  const auto& pack = model::MODEL();
  int with_cond_math = 0;
  for (const auto& [key, record] : caps->members()) {
    if (expect_record_agrees(pack, key, record)) ++with_cond_math;
  }
  EXPECT_EQ(with_cond_math, t.with_cond_math) << t.slug;
  return keys;
}

// The worked example of every record: [value, ""] pairs of the procedure's inputs in pack order,
// every required input given, each number (each entry of a list) in its shortest SI text, each
// choice one of its choices; sent as the capability page sends it, it solves.
inline void expect_worked_examples_solve(const DescriptorTopic& t) {
  const json::Value descriptor = descriptor_of(t);
  const json::Value* caps = descriptor.find("caps");
  ASSERT_TRUE(caps && caps->is_object()) << t.slug;
  for (const auto& [key, record] : caps->members()) {
    const Procedure* proc = find_procedure(model::MODEL().procedures, key);
    ASSERT_NE(proc, nullptr) << key;
    json::Value inputs = json::Value::object();
    std::vector<std::string> order;
    for (const auto& [symbol, pair] : record.find("example")->members()) {
      ASSERT_EQ(pair.items().size(), 2u) << key;
      EXPECT_EQ(pair.items()[1].text(), "") << key << " " << symbol;
      const std::string& value = pair.items()[0].text();
      auto decl = std::find_if(proc->inputs.begin(), proc->inputs.end(),
                               [&](const ProcedureInput& in) { return in.symbol == symbol; });
      ASSERT_NE(decl, proc->inputs.end()) << key << ": no input " << symbol;
      if (!decl->choices.empty()) {
        EXPECT_NE(std::find(decl->choices.begin(), decl->choices.end(), value), decl->choices.end())
            << key << " " << symbol << ": " << value;
      } else if (decl->type != "text") {
        std::stringstream entries(value);
        std::string entry;
        while (std::getline(entries, entry, ',')) {
          std::size_t start = entry.find_first_not_of(' ');
          EXPECT_TRUE(start != std::string::npos && is_example_number(entry.substr(start)))
              << key << " " << symbol << ": " << entry;
        }
      }
      inputs.add(symbol, json::Value::string(value));
      order.push_back(symbol);
    }
    std::vector<std::string> declared;
    for (const ProcedureInput& in : proc->inputs) {
      if (in.required || inputs.find(in.symbol)) declared.push_back(in.symbol);
    }
    EXPECT_EQ(order, declared) << key;
    json::Value reply = ask(key, inputs);
    EXPECT_EQ(text_of(reply.find("outcome")), "SOLVED") << key << ": " << text_of(reply.find("message"));
  }
}

}  // namespace orvane::test
