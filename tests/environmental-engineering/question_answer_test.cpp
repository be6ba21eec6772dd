// Answering questions with the model's pack: limits, the keys of every path in their order, the
// choice rules, negation, and the diagnostic listing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ask/answer.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::ask {
namespace {

json::Value ask(std::string_view q) { return answer_question(model::MODEL(), q); }

std::string keys_of(const json::Value& v) {
  std::string out;
  for (const auto& [k, _] : v.members()) out += (out.empty() ? "" : " ") + k;
  return out;
}

std::string repeated(std::string_view piece, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

TEST(AnswerQuestion, Limits) {
  // clang-format off
  struct Case {
    std::string q;
    const char* outcome;
    const char* message;  // "" when the question is read past the limits
  } cases[] = {
      {"", "UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples."},
      {" \t ", "UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples."},
      {std::string(2001, 'x'), "INVALID_INPUT", "The question is longer than 2000 characters."},
      {repeated("\u00e9", 2001), "INVALID_INPUT", "The question is longer than 2000 characters."},
      {repeated("\u00e9", 2000), "UNRECOGNIZED_FORMAT", "No capability of this model matches these words. Search the capabilities or use one of the documented examples."},
      {repeated("a ", 400), "INVALID_INPUT", "The question is too long to read."},
      {repeated("a ", 399), "UNRECOGNIZED_FORMAT", "No capability of this model matches these words. Search the capabilities or use one of the documented examples."},
      {"What is the the?", "UNRECOGNIZED_FORMAT", "No capability of this model matches these words. Search the capabilities or use one of the documented examples."},
      // Invalid UTF-8 and control characters are read, never a crash.
      {"\xff\xfe\x01 BOD \xe2\x82", "NEEDS_INPUT", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    json::Value r = ask(c.q);
    EXPECT_EQ(r.get("outcome").text(), c.outcome) << c.q.substr(0, 40);
    if (*c.message) {
      EXPECT_EQ(r.get("message").text(), c.message) << c.q.substr(0, 40);
      EXPECT_EQ(keys_of(r), "outcome capability inputs target message");
    }
  }
}

TEST(AnswerQuestion, KeysOfEveryPath) {
  // clang-format off
  struct Case {
    const char* q;
    const char* outcome;
    const char* keys;
  } cases[] = {
      {"BOD exerted: L0 = 250 mg/L, k = 0.23 1/d, t = 5 d", "SOLVED",
       "capability name kind inputs target request reading outcome message answer"},
      {"Activated sludge complete-mix design: k = 5 1/d, Ks = 60 mg/L, kd = 0.06 1/d, SRT = 10 d, HRT = 6 h, S0 = 250 mg/L",
       "NEEDS_INPUT", "outcome capability inputs target message reading"},
      {"What is the ultimate BOD if the 5-day BOD is 200 mg/L and k = 0.23 1/d?", "NEEDS_INPUT",
       "capability name kind inputs target request reading alternatives outcome needs message"},
      {"Briggs dispersion coefficients: x = 50 m, cls = d, terrain = rural", "INVALID_INPUT",
       "capability name kind inputs target request reading outcome message answer"},
  };
  // clang-format on
  for (const Case& c : cases) {
    json::Value r = ask(c.q);
    EXPECT_EQ(r.get("outcome").text(), c.outcome) << c.q << "\n" << json::write(r);
    EXPECT_EQ(keys_of(r), c.keys) << c.q;
  }
  json::Value solved = ask("BOD exerted: L0 = 250 mg/L, k = 0.23 1/d, t = 5 d");
  EXPECT_EQ(keys_of(solved.get("request")), "key inputs target");
  EXPECT_EQ(solved.get("message").text(), "BOD exerted after a time (first-order).");
  EXPECT_EQ(solved.get("reading").text(), "form");
  EXPECT_EQ(keys_of(solved.get("answer")).substr(0, 25), "outcome message value uni");
}

TEST(AnswerQuestion, ReadingsAndTheirDoubts) {
  // clang-format off
  struct Case {
    const char* q;
    const char* outcome;
    const char* capability;
    const char* in_message;  // a text the message holds, or ""
  } cases[] = {
      // One quantity in two units is one target.
      {"L0 = 250 mg/L, k = 0.23 day^-1, t = 5 day. How much BOD is exerted?", "SOLVED", "enveng_bod_exerted", ""},
      // A slash that belongs to a unit is no question about "/"; one that no unit takes is.
      {"What BOD is exerted when L0 = 250 mg/L, k = 0.0096 h^-1, t = 120 h?", "SOLVED", "enveng_bod_exerted", ""},
      {"What BOD is exerted when L0 = 250 mg/L, k = 0.0096 1/h, t = 120 h?", "NEEDS_INPUT", "enveng_bod_exerted",
       "the question asks about '/', which this capability does not mention"},
      // A one-letter choice is read right after a word of its input, never from free text.
      {"Briggs dispersion coefficients at x = 500 m for stability class d in rural terrain. Find sigma_y.", "SOLVED",
       "enveng_briggs_dispersion_coefficients", ""},
      {"A stack in rural terrain: x = 500 m. Find the Briggs dispersion coefficients sigma y.", "NEEDS_INPUT",
       "enveng_briggs_dispersion_coefficients", "it needs: cls"},
      // A negation word written as a stated value is a value.
      {"Formula = C6H12O6, nitrification = no. What is the theoretical oxygen demand?", "SOLVED",
       "enveng_theoretical_oxygen_demand", ""},
      {"What BOD is exerted without seed when L0 = 250 mg/L, k = 0.0096 h^-1, t = 120 h?", "NEEDS_INPUT",
       "enveng_bod_exerted", "the word 'without' changes the meaning in a way this reader does not read"},
  };
  // clang-format on
  for (const Case& c : cases) {
    json::Value r = ask(c.q);
    EXPECT_EQ(r.get("outcome").text(), c.outcome) << c.q << "\n" << json::write(r);
    EXPECT_EQ(r.get("capability").text(), c.capability) << c.q;
    if (*c.in_message) {
      EXPECT_NE(r.get("message").text().find(c.in_message), std::string::npos) << r.get("message").text();
    }
  }
}

TEST(AnswerQuestion, DebugListing) {
  const char* q =
      "Briggs dispersion coefficients at x = 500 m for stability class d in rural terrain. Find sigma_y.";
  for (const char* value : {"1", "1 ", "true"}) {
    setenv("OV_ASK_DEBUG", value, 1);
    testing::internal::CaptureStderr();
    (void)ask(q);
    std::string err = testing::internal::GetCapturedStderr();
    if (std::string_view(value) == "1") {
      size_t lines = std::count(err.begin(), err.end(), '\n');
      EXPECT_GE(lines, 1u);
      EXPECT_LE(lines, 8u);
      EXPECT_EQ(err.substr(0, 80),
                "enveng_briggs_dispersion_coefficients    score  65.765 complete true needs [] un");
      EXPECT_NE(err.find("target Some(\"sigma_y\")\n"), std::string::npos);
    } else {
      EXPECT_EQ(err, "") << value;
    }
  }
  unsetenv("OV_ASK_DEBUG");
  EXPECT_EQ(debug_quote("a\"b\\c\td\x01\u200b"), "\"a\\\"b\\\\c\\td\\u{1}\\u{200b}\"");
}

// A pack made here: two capabilities' documented questions that read alike, and a formula that no
// procedure reads.
TEST(AnswerQuestion, FormsThatDisagreeAndQuestionsNoProcedureReads) {
  Pack pack;
  pack.model = "fixture";
  for (const char* key : {"t_one", "t_two"})
    pack.forms.push_back(*json::parse(std::string(R"({"q":"Flow split: x = 1","outcome":"SOLVED","key":")") +
                                      key + R"(","inputs":{"x":1}})"));
  pack.forms.push_back(*json::parse(R"({"q":"Flow mix: y = 1","outcome":"NEEDS_INPUT"})"));
  pack.forms.push_back(*json::parse(R"({"q":"Flow mix: y = 1","outcome":"UNRECOGNIZED_FORMAT"})"));
  Relation rel;
  rel.key = "t_ohm";
  rel.name = "Ohm law resistance";
  pack.relations.push_back(rel);
  json::Value r = answer_question(pack, "Flow split: x = 2");
  EXPECT_EQ(r.get("outcome").text(), "AMBIGUOUS");
  EXPECT_EQ(keys_of(r), "outcome capability inputs target message alternatives reading");
  EXPECT_EQ(json::write(r.get("alternatives")),
            R"([{"capability":"t_one","name":""},{"capability":"t_two","name":""}])");
  r = answer_question(pack, "Flow mix: y = 1");
  EXPECT_EQ(r.get("outcome").text(), "AMBIGUOUS");
  EXPECT_EQ(json::write(r.get("alternatives")), "[]");
  r = answer_question(pack, "What is the Ohm resistance?");
  EXPECT_EQ(r.get("outcome").text(), "OUT_OF_SCOPE");
  EXPECT_EQ(keys_of(r), "outcome capability inputs target message alternatives");
  EXPECT_EQ(json::write(r.get("alternatives")), R"([{"capability":"t_ohm","name":"Ohm law resistance"}])");
}

}  // namespace
}  // namespace orvane::ask

namespace orvane::ask {
namespace {

// Two capabilities that read a question alike and equally well: neither is taken.
TEST(AnswerQuestion, CompetingCompleteReadings) {
  Pack pack;
  pack.model = "fixture";
  for (const char* key : {"t_beta", "t_alpha"}) {
    Procedure p;
    p.key = key;
    p.name = "Pipe flow velocity";
    p.primary = "v";
    ProcedureInput q;
    q.symbol = "Q";
    q.meaning = "flow rate";
    p.inputs.push_back(q);
    ProcedureOutput v;
    v.symbol = "v";
    v.meaning = "flow velocity";
    p.outputs.push_back(v);
    pack.procedures.push_back(p);
  }
  json::Value r = answer_question(pack, "Q = 5. What is the flow velocity?");
  EXPECT_EQ(r.get("outcome").text(), "AMBIGUOUS") << json::write(r);
  EXPECT_EQ(keys_of(r), "capability name kind inputs target request reading alternatives outcome message");
  EXPECT_EQ(r.get("capability").text(), "t_alpha");
  EXPECT_EQ(r.get("message").text(),
            "This question can be read by several capabilities (t_alpha, t_beta): choose one.");
  EXPECT_EQ(json::write(r.get("inputs")), R"({"Q":5.0})");
}

// A question read completely by one capability but better, though not completely, by another: the
// better reading wins only when it scores below 1.5 times the complete one; otherwise the user is
// asked to choose, and the result is the incomplete reading with its needs.
TEST(AnswerQuestion, BetterIncompleteReading) {
  Pack pack;
  pack.model = "fixture";
  auto procedure = [](const char* key, const char* name, std::vector<std::string> keywords,
                      std::vector<std::pair<const char*, const char*>> inputs) {
    Procedure p;
    p.key = key;
    p.name = name;
    p.keywords = std::move(keywords);
    p.primary = "v";
    for (auto [symbol, meaning] : inputs) {
      ProcedureInput in;
      in.symbol = symbol;
      in.meaning = meaning;
      p.inputs.push_back(in);
    }
    ProcedureOutput v;
    v.symbol = "v";
    v.meaning = "flow velocity";
    p.outputs.push_back(v);
    return p;
  };
  // The pipe reading names every asked word in its name but needs the diameter; the channel reading
  // takes the flow rate and names the pipe only among its keywords.
  pack.procedures.push_back(
      procedure("t_pipe", "Pipe flow velocity", {}, {{"Q", "flow rate"}, {"D", "pipe diameter"}}));
  pack.procedures.push_back(procedure("t_channel", "Channel estimate", {"pipe"}, {{"Q", "flow rate"}}));
  json::Value r = answer_question(pack, "Q = 5. What is the pipe flow velocity?");
  EXPECT_EQ(r.get("outcome").text(), "AMBIGUOUS") << json::write(r);
  EXPECT_EQ(keys_of(r),
            "capability name kind inputs target request reading alternatives outcome needs message");
  EXPECT_EQ(r.get("capability").text(), "t_pipe");
  EXPECT_EQ(r.get("message").text(), "This could be Pipe flow velocity or Channel estimate: choose one.");
  EXPECT_EQ(json::write(r.get("alternatives")), R"([{"capability":"t_channel","name":"Channel estimate"}])");
  EXPECT_EQ(json::write(r.get("needs")), R"(["D"])");
  EXPECT_EQ(json::write(r.get("inputs")), R"({"Q":5.0})");
  EXPECT_EQ(r.get("target").text(), "v");
  EXPECT_EQ(r.get("reading").text(), "reader");

  // With the flow velocity in its name too, the channel reading comes close enough to be taken.
  pack.procedures[1].name = "Channel flow velocity";
  r = answer_question(pack, "Q = 5. What is the pipe flow velocity?");
  EXPECT_EQ(r.get("capability").text(), "t_channel") << json::write(r);
  EXPECT_NE(r.get("outcome").text(), "AMBIGUOUS");
  EXPECT_EQ(r.find("alternatives"), nullptr);
  EXPECT_EQ(r.find("needs"), nullptr);
}

}  // namespace
}  // namespace orvane::ask
