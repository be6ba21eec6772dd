// What every topic's forms test checks the same way: its forms are what the generator derives
// from its templates, they follow the procedures' questions in order, they ship in the embedded
// pack, every solved form solves and every check's inputs are read by the engine; with the small
// readers these checks share.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace orvane::test {

using json::Value;

// A topic's pack file ("/environmental-engineering/data/pack/topic-noise.json"), read once.
inline const Value& topic_file(const std::string& relative) {
  static std::map<std::string, Value> read;
  auto it = read.find(relative);
  if (it == read.end()) it = read.emplace(relative, read_source_json(relative)).first;
  return it->second;
}

// The forms of a topic file, or none.
inline const Value& forms_of(const Value& topic) {
  static const Value none = Value::array();
  const Value* f = topic.find("forms");
  return f && f->is_array() ? *f : none;
}

// How many inputs of a check differ from its form's: -1 when the two name different inputs.
inline int changed_inputs(const Value& form, const Value& check) {
  if (form.members().size() != check.members().size()) return -1;
  int changed = 0;
  for (std::size_t i = 0; i < form.members().size(); ++i) {
    if (check.members()[i].first != form.members()[i].first) return -1;
    if (!(check.members()[i].second == form.members()[i].second)) ++changed;
  }
  return changed;
}

// The first input whose value a check changed, with its new value.
inline std::pair<std::string, Value> changed_input(const Value& form, const Value& check) {
  for (std::size_t i = 0; i < form.members().size() && i < check.members().size(); ++i) {
    if (!(check.members()[i].second == form.members()[i].second)) return check.members()[i];
  }
  return {"", Value()};
}

// The command that runs tools/gen_forms.py with these arguments.
inline std::string gen_forms_command(const std::string& arguments) {
  return std::string("python3 ") + ORVANE_SOURCE_DIR + "/tools/gen_forms.py " + arguments;
}

// Writes a text to a private file of the test's temporary directory; its path.
inline std::string write_private_file(const std::string& name, const std::string& text) {
  std::string path = private_temp_path(name);
  std::ofstream out(path);
  out << text;
  return path;
}

// The topic file (a path below the source directory) is what tools/gen_forms.py writes.
inline void expect_generated_forms(const std::string& topic_file) {
  std::string command = gen_forms_command(ORVANE_SOURCE_DIR + topic_file + " --check");
  EXPECT_EQ(std::system(command.c_str()), 0) << "run tools/gen_forms.py on " << topic_file;
}

// The questions of the procedures, in order, are the forms, in order.
inline void expect_forms_follow_questions(const Value& topic, const Value& forms) {
  std::size_t next = 0;
  for (const Value& proc : topic.find("procedures")->items()) {
    for (const Value& q : proc.find("questions")->items()) {
      ASSERT_LT(next, forms.items().size());
      EXPECT_EQ(text_of(forms.items()[next].find("q")), q.text());
      ++next;
    }
  }
  EXPECT_EQ(next, forms.items().size());
}

// Every form is among the embedded pack's forms.
inline void expect_forms_shipped(const Value& forms) {
  const auto& shipped = model::MODEL().forms;
  for (const Value& form : forms.items()) {
    bool found = false;
    for (const Value& s : shipped) found = found || s == form;
    EXPECT_TRUE(found) << text_of(form.find("q"));
  }
}

// The forms counted by outcome, with their checks.
struct FormsTally {
  std::map<std::string, int> outcomes;
  std::size_t checks = 0;
  std::size_t most_checks = 0;  // of one form
};

inline FormsTally tally_forms(const Value& forms, FormsTally tally = {}) {
  for (const Value& form : forms.items()) {
    ++tally.outcomes[text_of(form.find("outcome"))];
    if (const Value* c = form.find("checks")) {
      tally.checks += c->items().size();
      tally.most_checks = std::max(tally.most_checks, c->items().size());
    }
  }
  return tally;
}

// The outcomes of the forms, one by one in their order.
inline std::vector<std::string> outcomes_of(const Value& forms) {
  std::vector<std::string> outcomes;
  for (const Value& form : forms.items()) outcomes.push_back(text_of(form.find("outcome")));
  return outcomes;
}

// A topic's forms as its test counts them: the pack file, and how many forms have each outcome.
// The suite TopicForms checks them the same way for every topic: the forms are what the generator
// derives, they follow the questions, they ship in the embedded pack, and they have these outcomes.
struct FormsTopic {
  const char* file;  // below the source directory
  std::map<std::string, int> outcomes;
};
inline void PrintTo(const FormsTopic& t, std::ostream* os) { *os << t.file; }

// The test name of a topic: its file's name between "topic-" and ".json", "-" written "_".
inline std::string topic_label(const testing::TestParamInfo<FormsTopic>& info) {
  std::string name = info.param.file;
  name = name.substr(name.rfind("topic-") + 6);
  name = name.substr(0, name.find('.'));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// The shared suite; its tests are defined once, in fixtures_test.cpp.
class TopicForms : public testing::TestWithParam<FormsTopic> {};

// A check whose changed value is a unit with a raised number ("0.2 2/min"): the engine refuses it
// where it reads the unit, since a number inside a unit may only be a lone 1.
struct RaisedUnitRefusal {
  std::string q;
  std::string message;
};

struct ChecksRead {
  int forms_without_checks = 0;
  std::vector<RaisedUnitRefusal> raised_units;
};

// Every solved form solves; every check moves exactly one stated value and its inputs are read:
// they solve, or the capability refuses them in its own words ("{name}: ..."). A check whose
// changed value raises a unit's 1 is refused as "cannot read {symbol}='{value}': give a number and
// a unit of ..." and returned for the topic to count. `solved_back`, where given, says which checks
// are sent to the engine at all.
inline ChecksRead expect_checks_read(
    const Value& forms,
    const std::function<bool(const Value& form, const Value& check)>& solved_back = nullptr) {
  ChecksRead read;
  const auto& pack = model::MODEL();
  for (const Value& form : forms.items()) {
    if (text_of(form.find("outcome")) != "SOLVED") continue;
    std::string key = text_of(form.find("key"));
    std::string q = text_of(form.find("q"));
    const Procedure* proc = find_procedure(pack.procedures, key);
    EXPECT_NE(proc, nullptr) << q;
    if (!proc) continue;
    Value reply = ask(key, *form.find("inputs"));
    EXPECT_EQ(text_of(reply.find("outcome")), "SOLVED") << q << "\n  " << text_of(reply.find("message"));

    const Value* checks = form.find("checks");
    EXPECT_TRUE(checks && checks->is_array()) << q;
    if (!checks || !checks->is_array()) continue;
    if (checks->items().empty()) ++read.forms_without_checks;
    for (const Value& check : checks->items()) {
      std::string cq = text_of(check.find("q"));
      const Value& inputs = *check.find("inputs");
      if (changed_inputs(*form.find("inputs"), inputs) != 1) {
        ADD_FAILURE() << cq << ": a check changes exactly one stated value";
        continue;
      }
      if (solved_back && !solved_back(form, check)) continue;
      Value answer = ask(key, inputs);
      std::string outcome = text_of(answer.find("outcome"));
      std::string message = text_of(answer.find("message"));
      auto [symbol, value] = changed_input(*form.find("inputs"), inputs);
      if (value.is_string() && value.text().find(" 2/") != std::string::npos) {
        EXPECT_EQ(outcome, "INVALID_INPUT") << cq;
        EXPECT_TRUE(message.starts_with("cannot read " + symbol + "='" + value.text() +
                                        "': give a number and a unit of "))
            << cq << "\n  " << message;
        read.raised_units.push_back({cq, message});
        continue;
      }
      bool answered =
          outcome == "SOLVED" || (outcome == "INVALID_INPUT" && message.starts_with(proc->name + ": "));
      EXPECT_TRUE(answered) << cq << "\n  " << outcome << ": " << message;
    }
  }
  return read;
}

// Standard output of a command, empty when it fails.
inline std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : std::string();
}

// The forms of a topic file whose outcome is INVALID_INPUT, as [{"key", "q", "inputs"}], their
// inputs read from the question by the generator's own rule, so that the forms and the tests that
// solve them cannot drift apart.
inline Value invalid_form_rows(const std::string& topic_file) {
  const std::string script = R"(
import json, sys
sys.path.insert(0, sys.argv[1] + "/tools")
import gen_forms
topic = json.load(open(sys.argv[1] + sys.argv[2]))
by_question = {q: p for p in topic["procedures"] for q in p["questions"]}
rows = [{"key": by_question[f["q"]]["key"], "q": f["q"],
         "inputs": gen_forms.stated_inputs(by_question[f["q"]], f["q"])}
        for f in topic["forms"] if f["outcome"] == "INVALID_INPUT"]
print(json.dumps(rows))
)";
  std::string path = write_private_file("invalid_forms.py", script);
  std::string text = output_of("python3 " + path + " " + ORVANE_SOURCE_DIR + " " + topic_file);
  auto rows = json::parse(text);
  EXPECT_TRUE(rows && rows->is_array()) << text;
  return rows ? *rows : Value::array();
}

}  // namespace orvane::test
