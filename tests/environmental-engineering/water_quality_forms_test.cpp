// The Water quality topic's question data: its documented forms are the ones its templates derive,
// they ship in the embedded pack, every solved form solves through the engine, and every check's
// inputs are read by the engine (a check may leave the capability's domain and get the body's own
// message, never an engine refusal of the way a value is written).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/engine.hpp"
#include "engine/json.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

using orvane::json::Value;

const char* kTopicFile = "/environmental-engineering/data/pack/topic-water-quality.json";

const Value& topic() {
  static const Value parsed = [] {
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + kTopicFile);
    std::stringstream text;
    text << in.rdbuf();
    auto v = orvane::json::parse(text.str());
    return v ? *v : Value();
  }();
  return parsed;
}

const Value& forms() {
  static const Value none = Value::array();
  const Value* f = topic().find("forms");
  return f ? *f : none;
}

std::string text_of(const Value* v) { return v && v->is_string() ? v->text() : ""; }

Value solve(const std::string& key, const Value& inputs) {
  Value request = Value::object();
  request.add("key", Value::string(key));
  request.add("inputs", inputs);
  std::string reply =
      orvane::solve_json(orvane::model::MODEL(), orvane::json::write(request));
  auto parsed = orvane::json::parse(reply);
  return parsed ? *parsed : Value();
}

TEST(WaterQualityForms, AreTheFormsTheTemplatesDerive) {
  std::string command = std::string("python3 ") + ORVANE_SOURCE_DIR + "/tools/gen_forms.py " +
                        ORVANE_SOURCE_DIR + kTopicFile + " --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << "run tools/gen_forms.py on the topic file";
}

TEST(WaterQualityForms, CoverEveryQuestionWithItsOutcome) {
  ASSERT_TRUE(topic().is_object());
  std::map<std::string, int> outcomes;
  for (const Value& form : forms().items()) ++outcomes[text_of(form.find("outcome"))];
  EXPECT_EQ(outcomes["SOLVED"], 39);
  EXPECT_EQ(outcomes["NEEDS_INPUT"], 17);
  EXPECT_EQ(outcomes["UNRECOGNIZED_FORMAT"], 17);
  EXPECT_EQ(outcomes["INVALID_INPUT"], 1);
  EXPECT_EQ(outcomes.size(), 4u);

  // The questions of the procedures, in order, are the forms, in order.
  std::size_t next = 0;
  for (const Value& proc : topic().find("procedures")->items()) {
    for (const Value& q : proc.find("questions")->items()) {
      ASSERT_LT(next, forms().items().size());
      EXPECT_EQ(text_of(forms().items()[next].find("q")), q.text());
      ++next;
    }
  }
  EXPECT_EQ(next, forms().items().size());
}

TEST(WaterQualityForms, ShipInTheEmbeddedPack) {
  const auto& shipped = orvane::model::MODEL().forms;
  for (const Value& form : forms().items()) {
    bool found = false;
    for (const Value& s : shipped) found = found || s == form;
    EXPECT_TRUE(found) << text_of(form.find("q"));
  }
}

TEST(WaterQualityForms, SolvedFormsSolveAndTheirChecksAreRead) {
  const auto& pack = orvane::model::MODEL();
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
      Value answer = solve(key, *check.find("inputs"));
      std::string outcome = text_of(answer.find("outcome"));
      std::string message = text_of(answer.find("message"));
      // Solved, or refused by the capability itself, whose messages begin with its name.
      bool read = outcome == "SOLVED" ||
                  (outcome == "INVALID_INPUT" && message.starts_with(proc->name + ": "));
      EXPECT_TRUE(read) << text_of(check.find("q")) << "\n  " << outcome << ": " << message;
    }
  }
}

}  // namespace
