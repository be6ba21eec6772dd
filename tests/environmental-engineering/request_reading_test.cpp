// solve_json reads the common request shape straight into its parts and leaves every other text to
// the JSON reader. Both roads must give the same reply and work steps: each request below is
// answered as written and again with an unknown member in front, which sends it down the JSON
// reader's road (unknown members are ignored there).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane {
namespace {

// Both roads must agree in both fields: the reply text, and the work steps counted on this thread
// while it was formed.
struct Answer {
  std::string reply;
  uint64_t steps;
};

// The step count is the difference of the thread's work_steps before and after solve_json on the
// model pack. The work limit is left as it is, so both roads run under the same limit.
Answer answer(const std::string& request) {
  const uint64_t before = thread_work_limit().work_steps;
  std::string reply = solve_json(model::MODEL(), request);
  return {reply, thread_work_limit().work_steps - before};
}

// Example: {"a":1} becomes {"zz": 0, "a":1}. With no '{' at all, find gives npos and brace + 1
// wraps to 0, so the member goes in front of the whole text. An empty object {} becomes {"zz": 0,
// } with a trailing comma, which the JSON reader refuses; the edited-request test skips such
// texts.
std::string through_json_reader(const std::string& request) {
  const size_t brace = request.find('{');
  return request.substr(0, brace + 1) + "\"zz\": 0, " + request.substr(brace + 1);
}

TEST(RequestReading, BothRoadsAnswerAlike) {
  // The trailing comma and space let this member be spliced straight in front of "inputs".
  const std::string sp = "\"key\": \"enveng_streeter_phelps_deficit\", ";
  const std::string sp_inputs =
      "\"kd\": \"0.23 1/day\", \"ka\": \"0.46 1/day\", \"L0\": \"10 mg/L\", \"D0\": \"1 mg/L\"";
  // The rows vary what a direct reader could take differently from the JSON reader. They cover
  // whitespace and reordered members, a known and an unknown target, and a duplicated input t.
  // They also cover missing and empty inputs, unknown and empty keys and names, negative zero and
  // exponents, integers past 64 bits, exponents that overflow or underflow, and an unknown member
  // inside inputs.
  const std::string requests[] = {
      "{" + sp + "\"inputs\": {" + sp_inputs + ", \"t\": \"2 day\", \"DOsat\": \"9.1 mg/L\"}}",
      " \n{\t\"inputs\" :{ " + sp_inputs +
          " , \"t\" : \"2 day\" ,\"DOsat\":\"9.1 mg/L\" } ,\r\n\"key\":\"enveng_streeter_phelps_deficit\" "
          "}\n ",
      "{" + sp + "\"inputs\": {" + sp_inputs +
          ", \"t\": \"2 day\", \"DOsat\": \"9.1 mg/L\"}, \"target\": \"DO\"}",
      "{" + sp + "\"inputs\": {" + sp_inputs +
          ", \"t\": \"2 day\", \"DOsat\": \"9.1 mg/L\"}, \"target\": \"nope\"}",
      "{" + sp + "\"inputs\": {" + sp_inputs +
          ", \"t\": \"2 day\", \"t\": \"3 day\", \"DOsat\": \"9.1 mg/L\"}}",
      "{" + sp + "\"inputs\": {" + sp_inputs + "}}",
      "{" + sp + "\"inputs\": {}}",
      "{\"key\": \"nope\", \"inputs\": {\"a\": 1}}",
      "{\"key\": \"\", \"inputs\": {\"\": \"\"}}",
      "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": 0.5, \"C\": 0.03}}",
      "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": -0, \"C\": 1E-2}}",
      "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": 12345678901234567890, \"C\": "
      "9223372036854775807}}",
      "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": 1e400, \"C\": -1.5e-400}}",
      "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": 2, \"C\": \"30 mg/L\", \"zz\": 1}}",
  };
  for (const std::string& request : requests) {
    Answer direct = answer(request);
    Answer read = answer(through_json_reader(request));
    EXPECT_EQ(direct.reply, read.reply) << request;
    // Equal steps mean the two roads did the same counted work, not only that they reached the
    // same text.
    EXPECT_EQ(direct.steps, read.steps) << request;
  }
}

// Each text breaks JSON once: a leading zero, a point with no digit after it, a lone minus, a
// trailing comma, text after the object, a missing closing brace, and a raw tab inside a string.
TEST(RequestReading, MalformedRequestsAreRefusedAsNotJson) {
  for (const char* request : {"{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": 01}}",
                              "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": 1.}}",
                              "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": -}}",
                              "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": 1,}}",
                              "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": 1}} x",
                              "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": 1}",
                              "{\"key\": \"enveng_pollutant_load\", \"inputs\": {\"Q\": \"1\t2\"}}"}) {
    // rfind(prefix, 0) == 0 tests only that the reply starts with the prefix; the reader's message
    // after it is not checked.
    EXPECT_EQ(answer(request).reply.rfind(
                  "{\"outcome\":\"UNRECOGNIZED_FORMAT\",\"message\":\"not a JSON request: ", 0),
              0u)
        << request;
  }
}

// Requests with a few characters inserted, removed or replaced: a text the JSON reader refuses is
// refused as not JSON, and a text it reads is answered as through the JSON reader.
TEST(RequestReading, EditedRequestsAnswerAsTheJsonReaderReadsThem) {
  // Index i % 2 alternates a spaced request with string inputs and a target, and a compact one
  // with bare numbers.
  const std::string bases[] = {
      R"({"key": "enveng_streeter_phelps_deficit", "inputs": {"kd": "0.23 1/day", "ka": "0.46 1/day", )"
      R"("L0": "10 mg/L", "D0": "1 mg/L", "t": "2 day", "DOsat": "9.1 mg/L"}, "target": "DO"})",
      R"({"key":"enveng_pollutant_load","inputs":{"Q":0.5,"C":-1.25e-3}})"};
  // The set holds JSON punctuation, digits, letters of the member names, whitespace, a DEL, a
  // control byte and a lone UTF-8 lead byte. The sizeof - 1 at its use leaves out the closing NUL.
  const char alphabet[] = "{}[],:\" \\-+.eE0123456789abkeyinputstarget\t\n\x7f\x01\xc3";
  // A fixed seed makes every run try the same 4000 texts.
  std::mt19937_64 random(3);
  for (int i = 0; i < 4000; ++i) {
    std::string text = bases[i % 2];
    for (uint64_t edits = 1 + random() % 3; edits > 0; --edits) {
      // at can equal the size, so an insertion can append at the end; erasing and replacing skip
      // that position.
      const size_t at = random() % (text.size() + 1);
      const char c = alphabet[random() % (sizeof alphabet - 1)];
      switch (random() % 3) {
        case 0:
          if (at < text.size()) text.erase(at, 1);
          break;
        case 1: text.insert(at, 1, c); break;
        default:
          if (at < text.size()) text[at] = c;
      }
    }
    const Answer direct = answer(text);
    // For a text the reader refuses, only the outcome is checked, not the message.
    if (!json::parse(text)) {
      EXPECT_EQ(direct.reply.rfind("{\"outcome\":\"UNRECOGNIZED_FORMAT\"", 0), 0u) << text;
      continue;
    }
    const std::string forced = through_json_reader(text);
    // The forced text can be refused where the original was read, for example an empty object left
    // with a trailing comma; such texts are skipped.
    if (!json::parse(forced)) continue;
    const Answer read = answer(forced);
    EXPECT_EQ(direct.reply, read.reply) << text;
    EXPECT_EQ(direct.steps, read.steps) << text;
  }
}

}  // namespace
}  // namespace orvane
