// What every topic's forms test checks the same way: its forms are what the generator derives
// from its templates, they follow the procedures' questions in order, and they ship in the
// embedded pack; with the small readers these checks share.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace orvane::test {

using json::Value;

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

// The topic file (a path below the source directory) is what tools/gen_forms.py writes.
inline void expect_generated_forms(const char* topic_file) {
  std::string command = std::string("python3 ") + ORVANE_SOURCE_DIR + "/tools/gen_forms.py " +
                        ORVANE_SOURCE_DIR + topic_file + " --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << "run tools/gen_forms.py on the topic file";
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

}  // namespace orvane::test
