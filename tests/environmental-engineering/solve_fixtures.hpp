// Cases of a topic answered through the engine's JSON road, as a user sends them: a request of a
// key and its inputs, and the reply read back. A solved case names every output in the order the
// capability returns it, each number as its 12-digit result is written; a refused case names the
// capability's own message, which the engine answers as "{name}: {message}.".
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/json.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::test {

// A file name in the test's temporary directory that no other process uses at the same time: test
// programs of several checkouts may run side by side on one machine and share that directory.
inline std::string private_temp_path(const std::string& name) {
  return testing::TempDir() + std::to_string(::getpid()) + "-" + name;
}

// The reply to {"key": key, "inputs": inputs}, inputs being the JSON text of an object.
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

struct Out {
  const char* symbol;
  const char* value;  // the expected number, as written in the 12-digit result, or the text
};

struct SolvedCase {
  const char* label;
  const char* key;     // without the "enveng_" of every key
  const char* inputs;  // a JSON object
  std::vector<Out> outputs;  // every output, in the order the capability returns them
};
inline void PrintTo(const SolvedCase& c, std::ostream* os) { *os << c.label; }

struct RefusedCase {
  const char* label;
  const char* key;
  const char* inputs;
  const char* message;  // the capability's message, or the engine's whole message
  // For expect_case: the message is compared whole (the engine's own refusals, a unit, a length,
  // a bound, a choice, and the INTERNAL_ERROR answer, carry no capability name), and the outcome.
  bool whole = false;
  const char* outcome = "INVALID_INPUT";
};
inline void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

// The reply solves and carries exactly these outputs, each equal to its number.
inline void expect_solved(const json::Value& reply, const std::vector<Out>& outputs) {
  ASSERT_EQ(text_of(reply.find("outcome")), "SOLVED") << text_of(reply.find("message"));
  const json::Value* values = reply.find("values");
  ASSERT_TRUE(values && values->is_array());
  ASSERT_EQ(values->items().size(), outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const json::Value& row = values->items()[i];
    ASSERT_EQ(row.items().size(), 3u);
    EXPECT_EQ(row.items()[0].text(), outputs[i].symbol);
    if (row.items()[1].is_string()) {  // a text answer, such as a class letter
      EXPECT_EQ(row.items()[1].text(), outputs[i].value) << outputs[i].symbol;
      continue;
    }
    std::optional<double> got = row.items()[1].to_double();
    ASSERT_TRUE(got.has_value()) << outputs[i].symbol;
    EXPECT_EQ(*got, std::strtod(outputs[i].value, nullptr))
        << outputs[i].symbol << " is " << row.items()[1].text() << ", not " << outputs[i].value;
  }
}

// The reply refuses with the outcome and the whole message given, and carries no values.
inline void expect_refused(const json::Value& reply, const std::string& outcome,
                           const std::string& message) {
  EXPECT_EQ(text_of(reply.find("outcome")), outcome);
  EXPECT_EQ(text_of(reply.find("message")), message);
  EXPECT_EQ(reply.find("values"), nullptr);
}

// A case through the JSON road: solved with its outputs, or refused with its message after the
// capability's name ("{name}: {message}.") or, for a whole message, as it stands.
inline void expect_case(const SolvedCase& c) {
  expect_solved(ask(std::string("enveng_") + c.key, c.inputs), c.outputs);
}
inline void expect_case(const RefusedCase& c) {
  std::string key = std::string("enveng_") + c.key;
  const Procedure* proc = find_procedure(model::MODEL().procedures, key);
  ASSERT_NE(proc, nullptr) << key;
  expect_refused(ask(key, c.inputs), c.outcome,
                 c.whole ? std::string(c.message) : proc->name + ": " + c.message + ".");
}

}  // namespace orvane::test
