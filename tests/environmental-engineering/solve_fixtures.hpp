// Cases of a topic answered through the engine's JSON road, as a user sends them: a request of a
// key and its inputs, and the reply read back. A solved case names every output in the order the
// capability returns it, each number as its 12-digit result is written; a refused case names the
// capability's own message, which the engine answers as "{name}: {message}.". One pair of suites,
// CapabilitySolved and CapabilityRefused, serves every topic: a topic's test file instantiates them
// with its cases under a prefix that names the topic and the group (AirPollutionGaussianPlume).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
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

// The reply to a request of a key and its inputs given as a JSON object.
inline json::Value ask(const std::string& key, const json::Value& inputs) {
  json::Value request = json::Value::object();
  request.add("key", json::Value::string(key));
  request.add("inputs", inputs);
  auto parsed = json::parse(solve_json(model::MODEL(), json::write(request)));
  EXPECT_TRUE(parsed.has_value()) << key;
  return parsed ? *parsed : json::Value();
}

// A JSON file; null when it cannot be read.
inline json::Value read_json_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  auto v = json::parse(text.str());
  EXPECT_TRUE(v.has_value()) << path;
  return v ? *v : json::Value();
}

// A JSON file of the source tree, by its path below the source directory
// ("/environmental-engineering/data/index.json").
inline json::Value read_source_json(const std::string& relative) {
  return read_json_file(std::string(ORVANE_SOURCE_DIR) + relative);
}

inline std::string text_of(const json::Value* v) { return v && v->is_string() ? v->text() : "<none>"; }

struct Out {
  const char* symbol;
  const char* value;  // the expected number, as written in the 12-digit result, or the text
};

struct SolvedCase {
  const char* label;
  const char* key;           // without the "enveng_" of every key
  const char* inputs;        // a JSON object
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

// The refusals of inputs that passed a body's checks and still took its arithmetic where it
// refuses to go, as the engine writes them after the capability's name (INVALID_INPUT).
inline constexpr const char* kDividesByZero =
    "the inputs lie outside what its formula can compute (a division by zero)";
inline constexpr const char* kBeyondRange =
    "the inputs lie outside what its formula can compute (a number beyond the floating-point range)";
inline constexpr const char* kOutsideDomain =
    "the inputs lie outside what its formula can compute (a function given a value outside its domain)";

// The test name of a case is its label.
inline constexpr auto case_label = [](const auto& info) { return std::string(info.param.label); };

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
inline void expect_refused(const json::Value& reply, const std::string& outcome, const std::string& message) {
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

// The shared suites; their tests are defined once, in fixtures_test.cpp.
class CapabilitySolved : public testing::TestWithParam<SolvedCase> {};
class CapabilityRefused : public testing::TestWithParam<RefusedCase> {};

}  // namespace orvane::test
