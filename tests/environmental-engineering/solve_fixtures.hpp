// Helpers for tests that send a capability its inputs through the engine's JSON road, as a user
// does, and compare the reply: every output to its 12 significant digits, or the body's own message
// as the engine writes it ("{name}: {message}.").
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/json.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::testing_fixtures {

// The reply to {"key": key, "inputs": inputs} (inputs a JSON object text).
inline json::Value ask(const std::string& key, const std::string& inputs) {
  std::string request = R"({"key": ")" + key + R"(", "inputs": )" + inputs + "}";
  std::string reply = solve_json(model::MODEL(), request);
  auto parsed = json::parse(reply);
  EXPECT_TRUE(parsed.has_value()) << reply;
  return parsed ? *parsed : json::Value();
}

inline std::string text_of(const json::Value* v) {
  return v && v->is_string() ? v->text() : "<none>";
}

// The pack's name of a capability, which the engine puts before a body's message.
inline std::string name_of(const std::string& key) {
  const Procedure* proc = find_procedure(model::MODEL().procedures, key);
  return proc ? proc->name : "<unknown key " + key + ">";
}

struct Out {
  const char* symbol;
  const char* value;  // the expected number as written in the 12-digit result, or a text output
};

// A case that solves: the key without its "enveng_" prefix, the inputs as a JSON object text, and
// every output in the order the capability returns them.
struct SolvedCase {
  const char* label;
  const char* key;
  const char* inputs;
  std::vector<Out> outputs;
};
inline void PrintTo(const SolvedCase& c, std::ostream* os) { *os << c.label; }

// A case the capability refuses with its own message (without the name and the full stop).
struct RefusedCase {
  const char* label;
  const char* key;
  const char* inputs;
  const char* message;
};
inline void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

inline void expect_solved(const SolvedCase& c) {
  json::Value reply = ask(std::string("enveng_") + c.key, c.inputs);
  ASSERT_EQ(text_of(reply.find("outcome")), "SOLVED") << text_of(reply.find("message"));
  const json::Value* values = reply.find("values");
  ASSERT_TRUE(values && values->is_array());
  ASSERT_EQ(values->items().size(), c.outputs.size());
  for (std::size_t i = 0; i < c.outputs.size(); ++i) {
    const json::Value& row = values->items()[i];
    ASSERT_EQ(row.items().size(), 3u);
    EXPECT_EQ(row.items()[0].text(), c.outputs[i].symbol);
    if (row.items()[1].is_string()) {
      EXPECT_EQ(row.items()[1].text(), c.outputs[i].value) << c.outputs[i].symbol;
      continue;
    }
    std::optional<double> got = row.items()[1].to_double();
    ASSERT_TRUE(got.has_value()) << c.outputs[i].symbol;
    EXPECT_EQ(*got, std::strtod(c.outputs[i].value, nullptr))
        << c.outputs[i].symbol << " is " << row.items()[1].text() << ", not " << c.outputs[i].value;
  }
}

inline void expect_refused(const RefusedCase& c) {
  std::string key = std::string("enveng_") + c.key;
  json::Value reply = ask(key, c.inputs);
  EXPECT_EQ(text_of(reply.find("outcome")), "INVALID_INPUT");
  EXPECT_EQ(text_of(reply.find("message")), name_of(key) + ": " + c.message + ".");
  EXPECT_EQ(reply.find("values"), nullptr);
}

}  // namespace orvane::testing_fixtures
