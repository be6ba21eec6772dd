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
#include "engine/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using orvane::json::Value;

const char* const kSlugs[] = {"gas-transfer", "noise", "solid-waste"};
const char* const kTopics[] = {"Gas transfer", "Noise", "Solid waste"};

Value read_json(const std::string& relative) {
  std::ifstream in(std::string(ORVANE_SOURCE_DIR) + relative);
  std::stringstream text;
  text << in.rdbuf();
  auto v = orvane::json::parse(text.str());
  EXPECT_TRUE(v.has_value()) << relative;
  return v ? *v : Value();
}

std::string pack_file(const char* slug) {
  return std::string("/environmental-engineering/data/pack/topic-") + slug + ".json";
}
std::string descriptor_file(const char* slug) {
  return std::string("/environmental-engineering/data/descriptor/topic-") + slug + ".json";
}

std::string text_of(const Value* v) { return v && v->is_string() ? v->text() : ""; }

Value solve(const std::string& key, const Value& inputs) {
  Value request = Value::object();
  request.add("key", Value::string(key));
  request.add("inputs", inputs);
  std::string reply = orvane::solve_json(orvane::model::MODEL(), orvane::json::write(request));
  auto parsed = orvane::json::parse(reply);
  return parsed ? *parsed : Value();
}

// How many inputs of a check differ from its form's: -1 when the two name different inputs.
int changed_inputs(const Value& form, const Value& check) {
  if (form.members().size() != check.members().size()) return -1;
  int changed = 0;
  for (std::size_t i = 0; i < form.members().size(); ++i) {
    const auto& [symbol, value] = form.members()[i];
    if (check.members()[i].first != symbol) return -1;
    if (!(check.members()[i].second == value)) ++changed;
  }
  return changed;
}

std::string gen_forms(const std::string& arguments) {
  return std::string("python3 ") + ORVANE_SOURCE_DIR + "/tools/gen_forms.py " + arguments;
}

TEST(GasNoiseWasteForms, AreTheFormsTheTemplatesDerive) {
  for (const char* slug : kSlugs) {
    std::string command = gen_forms(std::string(ORVANE_SOURCE_DIR) + pack_file(slug) + " --check");
    EXPECT_EQ(std::system(command.c_str()), 0) << "run tools/gen_forms.py on " << pack_file(slug);
  }
}

TEST(GasNoiseWasteForms, CoverEveryQuestionWithItsOutcome) {
  std::map<std::string, int> outcomes;
  std::size_t checks = 0;
  for (const char* slug : kSlugs) {
    Value topic = read_json(pack_file(slug));
    const auto& forms = topic.find("forms")->items();
    for (const Value& form : forms) {
      ++outcomes[text_of(form.find("outcome"))];
      if (const Value* c = form.find("checks")) checks += c->items().size();
    }
    // The questions of the procedures, in order, are the forms, in order.
    std::size_t next = 0;
    for (const Value& proc : topic.find("procedures")->items()) {
      for (const Value& q : proc.find("questions")->items()) {
        ASSERT_LT(next, forms.size()) << slug;
        EXPECT_EQ(text_of(forms[next].find("q")), q.text());
        ++next;
      }
    }
    EXPECT_EQ(next, forms.size()) << slug;
  }
  EXPECT_EQ(outcomes["SOLVED"], 35);
  EXPECT_EQ(outcomes["NEEDS_INPUT"], 17);
  EXPECT_EQ(outcomes["UNRECOGNIZED_FORMAT"], 17);
  EXPECT_EQ(outcomes.size(), 3u);  // no INVALID_INPUT form
  EXPECT_EQ(checks, 162u);
}

TEST(GasNoiseWasteForms, ShipInTheEmbeddedPack) {
  const auto& shipped = orvane::model::MODEL().forms;
  for (const char* slug : kSlugs) {
    Value topic = read_json(pack_file(slug));
    for (const Value& form : topic.find("forms")->items()) {
      bool found = std::any_of(shipped.begin(), shipped.end(), [&](const Value& s) { return s == form; });
      EXPECT_TRUE(found) << text_of(form.find("q"));
    }
  }
}

// A check moves one stated value and must be read by the engine: it solves, or the capability
// refuses it in its own words. The only other answer is the refusal of a rate constant whose unit
// holds a number other than 1 ("0.05 2/yr"), which the question reader's checks keep on purpose.
TEST(GasNoiseWasteForms, SolvedFormsSolveAndTheirChecksAreRead) {
  const auto& pack = orvane::model::MODEL();
  int unit_refusals = 0;
  for (const char* slug : kSlugs) {
    Value topic = read_json(pack_file(slug));
    for (const Value& form : topic.find("forms")->items()) {
      if (text_of(form.find("outcome")) != "SOLVED") continue;
      std::string key = text_of(form.find("key"));
      std::string q = text_of(form.find("q"));
      const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
      ASSERT_NE(proc, nullptr) << q;
      Value reply = solve(key, *form.find("inputs"));
      EXPECT_EQ(text_of(reply.find("outcome")), "SOLVED") << q << "\n  " << text_of(reply.find("message"));
      for (const Value& check : form.find("checks")->items()) {
        EXPECT_EQ(changed_inputs(*form.find("inputs"), *check.find("inputs")), 1) << text_of(check.find("q"));
        Value answer = solve(key, *check.find("inputs"));
        std::string outcome = text_of(answer.find("outcome"));
        std::string message = text_of(answer.find("message"));
        const Value* k = check.find("inputs")->find("k");
        std::string k_text = k ? text_of(k) : "";
        if (k_text.ends_with(" 2/yr")) {
          EXPECT_EQ(outcome, "INVALID_INPUT");
          EXPECT_EQ(message, "cannot read k='" + k_text +
                                 "': give a number and a unit of first order rate constant (e.g. '3 1/s').");
          ++unit_refusals;
          continue;
        }
        bool read = outcome == "SOLVED" ||
                    (outcome == "INVALID_INPUT" && message.starts_with(proc->name + ": "));
        EXPECT_TRUE(read) << text_of(check.find("q")) << "\n  " << outcome << ": " << message;
      }
    }
  }
  EXPECT_EQ(unit_refusals, 2);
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
  std::string path = orvane::test::private_temp_path("gen_forms_gnw.json");
  {
    std::ofstream out(path);
    out << fixture;
  }
  ASSERT_EQ(std::system(gen_forms(path).c_str()), 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  auto generated = orvane::json::parse(text.str());
  ASSERT_TRUE(generated.has_value());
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
  const auto& pack = orvane::model::MODEL();
  Value index = read_json("/environmental-engineering/data/index.json");
  const std::vector<std::string> fields = {"name",    "kind",     "purpose",   "eq",     "conditions",
                                           "outputs", "question", "math",      "cond_math", "example"};
  for (std::size_t t = 0; t < 3; ++t) {
    Value source = read_json(descriptor_file(kSlugs[t]));
    EXPECT_EQ(text_of(source.find("topic")), kTopics[t]);
    const Value* caps = source.find("caps");
    ASSERT_TRUE(caps && caps->is_object()) << kSlugs[t];

    // Keys in the order of their names, letter case ignored; the index lists the same.
    std::vector<std::string> keys, names;
    for (const auto& [key, cap] : caps->members()) {
      keys.push_back(key);
      std::string name = text_of(cap.find("name"));
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      names.push_back(name);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << kSlugs[t];
    std::vector<std::string> indexed;
    for (const Value& topic : index.items()[0].find("topics")->items()) {
      if (text_of(topic.find("name")) != kTopics[t]) continue;
      for (const Value& cap : topic.find("caps")->items()) {
        indexed.push_back(cap.items()[0].text());
        const Value* record = caps->find(cap.items()[0].text());
        ASSERT_NE(record, nullptr) << cap.items()[0].text();
        EXPECT_EQ(text_of(record->find("name")), cap.items()[1].text());
      }
    }
    EXPECT_EQ(indexed, keys) << kSlugs[t];

    for (const auto& [key, cap] : caps->members()) {
      const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
      ASSERT_NE(proc, nullptr) << key;
      EXPECT_EQ(text_of(cap.find("name")), proc->name) << key;
      std::vector<std::string> order;
      for (const auto& [field, value] : cap.members()) order.push_back(field);
      std::vector<std::string> expected = fields;
      if (!cap.find("cond_math")) expected.erase(std::find(expected.begin(), expected.end(), "cond_math"));
      EXPECT_EQ(order, expected) << key;
      EXPECT_EQ(text_of(cap.find("kind")), "procedure") << key;
      EXPECT_FALSE(text_of(cap.find("purpose")).empty()) << key;
      EXPECT_EQ(text_of(cap.find("question")), proc->templates.at(0)) << key;
      ASSERT_EQ(cap.find("conditions")->items().size(), proc->assumptions.size()) << key;
      for (std::size_t i = 0; i < proc->assumptions.size(); ++i) {
        EXPECT_EQ(cap.find("conditions")->items()[i].text(), proc->assumptions[i]) << key;
      }
      const auto& outputs = cap.find("outputs")->items();
      ASSERT_EQ(outputs.size(), proc->outputs.size()) << key;
      for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(text_of(outputs[i].find("symbol")), proc->outputs[i].symbol) << key;
        EXPECT_EQ(text_of(outputs[i].find("meaning")), proc->outputs[i].meaning) << key;
      }
      for (const Value& run : cap.find("eq")->items()) {
        ASSERT_EQ(run.items().size(), 2u) << key;
        EXPECT_TRUE(run.items()[0].is_string()) << key;
      }
      // The trees themselves pass the typesetter's check with every formula of the model.
      const Value* math = cap.find("math");
      ASSERT_NE(math, nullptr) << key;
      EXPECT_EQ(text_of(&math->items().at(0)), "g") << key;
      if (const Value* cond = cap.find("cond_math")) {
        EXPECT_EQ(cond->items().size(), proc->assumptions.size()) << key;
      }
      // The example: inputs of the procedure in pack order, SI number texts, empty units.
      std::size_t at = 0;
      for (const auto& [symbol, pair] : cap.find("example")->members()) {
        while (at < proc->inputs.size() && proc->inputs[at].symbol != symbol) ++at;
        EXPECT_LT(at, proc->inputs.size()) << key << ": " << symbol;
        ASSERT_EQ(pair.items().size(), 2u) << key;
        EXPECT_EQ(pair.items()[1].text(), "") << key << ": " << symbol;
      }
    }
  }
}

}  // namespace
