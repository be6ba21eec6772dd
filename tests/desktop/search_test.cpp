// The search and question bridge over canned reader replies.
#include <gtest/gtest.h>

#include "desktop/src/search.hpp"

namespace orvane::desktop {
namespace {

struct Canned {
  std::string search_reply = "[]";
  std::string answer_reply = "{}";
  int searches = 0;
  AskServices services{
      [this](std::string_view, size_t) {
        ++searches;
        return search_reply;
      },
      [this](std::string_view) { return answer_reply; },
      nullptr,
  };
};

std::vector<std::string> keys(const std::vector<CapabilityHit>& hits) {
  std::vector<std::string> out;
  for (const CapabilityHit& h : hits) out.push_back(h.key);
  return out;
}

// The reply mixes rows the reader has to cope with: a row without a key, a score that is text, a
// score too large for a double, and an empty key. Limit 10 is more than the number of rows, so
// nothing is cut.
TEST(SearchBridge, RowsAreReadSortedAndTitledFromTheIndex) {
  std::vector<CapabilityHit> hits = hits_from_search_reply(
      R"([{"key":"zz","name":"Z","topic":"t","score":1.5},)"
      R"({"key":"enveng_ultimate_bod","name":"engine name","topic":"engine topic","score":1.5},)"
      R"({"name":"no key","score":9},)"
      R"({"key":"nan","score":"high"},{"key":"huge","score":1e999},{"key":"","score":2}])",
      10);
  // The ordering is by score, highest first, and equal scores come out in key order. The "" row
  // (score 2) is first. Next come enveng_ultimate_bod and zz at 1.5; enveng comes first even
  // though zz came first in the reply. Then huge and nan, and the row with no key is gone.
  EXPECT_EQ(keys(hits), (std::vector<std::string>{"", "enveng_ultimate_bod", "zz", "huge", "nan"}));
  // The index's title and topic win over the engine's; a key it lacks keeps the engine's name.
  EXPECT_EQ(hits[1].title, "Ultimate BOD from a BOD test");
  EXPECT_EQ(hits[1].topic, "Water quality");
  EXPECT_EQ(hits[1].model_display, "Environmental Engineering");
  EXPECT_EQ(hits[1].score, 1.5f);
  EXPECT_EQ(hits[2].title, "Z");
  EXPECT_EQ(hits[2].topic, "t");
  EXPECT_EQ(hits[0].title, "");  // no name and no key text
  // The 1e999 score overflows a double, but the row is kept with a score of zero rather than
  // dropped, so it sorts below every row with a real score.
  EXPECT_EQ(hits[3].score, 0.0f);
  EXPECT_EQ(hits[4].title, "nan");  // no name: the key
  // With limit 1 the result is b (score 2), not a, so the limit is applied after sorting rather
  // than to the first rows read.
  EXPECT_EQ(keys(hits_from_search_reply(R"([{"key":"a","score":1},{"key":"b","score":2}])", 1)),
            std::vector<std::string>{"b"});
  // Text that is not JSON, or JSON that is an object instead of an array, gives no hits rather
  // than an error.
  EXPECT_TRUE(hits_from_search_reply("not json", 5).empty());
  EXPECT_TRUE(hits_from_search_reply(R"({"key":"a"})", 5).empty());
}

// The cache is keyed by the trimmed query together with the limit. It holds one entry, and the
// engine's search counter shows which calls reached it.
TEST(SearchBridge, OneEntryCache) {
  Canned engine;
  engine.search_reply = R"([{"key":"a","score":1}])";
  SearchCache cache(engine.services);
  EXPECT_TRUE(cache.search("   ", 60).empty());
  EXPECT_EQ(engine.searches, 0);  // blank queries never reach the engine
  cache.search("oxygen", 60);
  cache.search("  oxygen\t", 60);  // trimmed: the same entry
  EXPECT_EQ(engine.searches, 1);
  cache.search("Oxygen", 60);  // bytes differ
  EXPECT_EQ(engine.searches, 2);
  cache.search("Oxygen", 6);  // limit differs
  cache.search("Oxygen", 6);
  // The second ("Oxygen", 6) call is served from the entry the first one left, so only one more
  // search is counted.
  EXPECT_EQ(engine.searches, 3);
  cache.search("Oxygen", 60);  // only the last search is kept
  EXPECT_EQ(engine.searches, 4);
}

// A value and unit are split only when the text before the first run of whitespace is a whole
// number, with optional sign, decimals and exponent. Otherwise the whole trimmed text is the value
// and the unit is empty: "3kg" has no gap, and ". m" and "1e m" do not start with a complete
// number. A unit such as "1/day" may hold digits and a slash.
TEST(SearchBridge, SplittingValueAndUnit) {
  // clang-format off
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"3 kg", "3", "kg"},         {"-2.5e3 m/s", "-2.5e3", "m/s"}, {"3kg", "3kg", ""},
      {"  12   m ", "12", "m"},    {"7", "7", ""},                  {"7   ", "7", ""},
      {"abc def", "abc def", ""},  {". m", ". m", ""},              {"1e m", "1e m", ""},
      {"+4 1/day", "+4", "1/day"}, {"", "", ""},
  };
  // clang-format on
  for (const auto& [text, value, unit] : cases) {
    EXPECT_EQ(split_value_unit(text), (std::pair<std::string, std::string>{value, unit})) << text;
  }
}

TEST(QuestionBridge, Readings) {
  Canned engine;
  SearchCache cache(engine.services);
  // The reply has inputs inside "request", plus a top-level "target" that the request's own target
  // overrides. Its alternatives include the answered capability itself, a repeated key and an
  // entry without a capability.
  engine.answer_reply =
      R"({"capability":"enveng_ultimate_bod","name":"U","outcome":"SOLVED","message":"m",)"
      R"("request":{"key":"enveng_ultimate_bod","inputs":{"m":"3 kg","v":4,"n":null,"b":true,"l":[1,"x",null],"o":{"a":1}},"target":"L0"},)"
      R"("target":"ignored","alternatives":[{"capability":"enveng_ultimate_bod"},{"capability":"enveng_bod_exerted","name":"E"},)"
      R"({"capability":"enveng_bod_exerted"},{"name":"no capability"}],"needs":["t",5],"answer":{"x":1}})";
  // The answered key is second in the search reply, at 0.75. The hit is matched by key rather than
  // taken from the top row, and it keeps that row's score.
  engine.search_reply = R"([{"key":"other","score":9},{"key":"enveng_ultimate_bod","score":0.75}])";
  AskResult r = read_question("  how much?  ", engine.services, cache);
  ASSERT_TRUE(std::holds_alternative<AskRead>(r));
  const AskRead& read = std::get<AskRead>(r);
  EXPECT_EQ(read.hit.key, "enveng_ultimate_bod");
  EXPECT_EQ(read.hit.title, "Ultimate BOD from a BOD test");
  EXPECT_EQ(read.hit.score, 0.75f);
  // Inputs keep the reply's order (m, v, n, b, l, o), not sorted order. A string is split into
  // value and unit, a number or boolean becomes its text, null becomes empty, array items are
  // joined with ", " (null as "null"), and an object is written back as compact JSON.
  EXPECT_EQ(read.inputs, (std::vector<ReadInput>{{"m", "3", "kg"},
                                                 {"v", "4", ""},
                                                 {"n", "", ""},
                                                 {"b", "true", ""},
                                                 {"l", "1, x, null", ""},
                                                 {"o", R"({"a":1})", ""}}));
  // The answered capability is dropped from its own alternatives, the repeated enveng_bod_exerted
  // collapses to one entry, and the entry with no capability is skipped.
  EXPECT_EQ(keys(read.alternatives), std::vector<std::string>{"enveng_bod_exerted"});
  EXPECT_EQ(read.target, "L0");
  // Only string entries of "needs" are kept; the number 5 is dropped.
  EXPECT_EQ(read.needs, std::vector<std::string>{"t"});
  EXPECT_TRUE(read.answered);

  // An AMBIGUOUS outcome still yields an AskRead, but it is not answered even though an answer
  // object is present. Without a "request", the top-level "inputs" are used and the target stays
  // empty.
  engine.answer_reply = R"({"capability":"k","outcome":"AMBIGUOUS","answer":{"x":1},"inputs":{"q":"1"}})";
  AskRead ambiguous = std::get<AskRead>(read_question("q", engine.services, cache));
  EXPECT_FALSE(ambiguous.answered);
  EXPECT_EQ(ambiguous.inputs, (std::vector<ReadInput>{{"q", "1", ""}}));  // top-level inputs
  EXPECT_FALSE(ambiguous.target);
  // A SOLVED outcome whose answer is null is not counted as answered.
  engine.answer_reply = R"({"capability":"k","outcome":"SOLVED","answer":null})";
  EXPECT_FALSE(std::get<AskRead>(read_question("q", engine.services, cache)).answered);
}

TEST(QuestionBridge, Notices) {
  Canned engine;
  SearchCache cache(engine.services);
  AskNotRead empty = std::get<AskNotRead>(read_question("   ", engine.services, cache));
  EXPECT_EQ(empty.message, "Type a question, e.g. one of the worked examples.");
  EXPECT_TRUE(empty.closest.empty());

  const std::string fixed =
      "No model reads this question. Try other words, use a worked example's wording, or search on the left.";
  // With no capability, the reader's own "too far" is replaced by the fixed advice. The closest
  // hits come from searching the question: the top six of the seven rows, in score order.
  engine.answer_reply = R"({"capability":null,"outcome":"OUT_OF_SCOPE","message":"too far"})";
  engine.search_reply =
      R"([{"key":"a","score":7},{"key":"b","score":6},{"key":"c","score":5},)"
      R"({"key":"d","score":4},{"key":"e","score":3},{"key":"f","score":2},{"key":"g","score":1}])";
  AskNotRead out = std::get<AskNotRead>(read_question("far away", engine.services, cache));
  EXPECT_EQ(out.message, fixed);
  EXPECT_EQ(keys(out.closest), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

  std::string alts;
  // Builds nine identical alternatives, to show the notice keeps duplicates but lists at most six.
  for (int i = 0; i < 9; ++i) alts += std::string(i ? "," : "") + R"({"capability":"x"})";
  engine.answer_reply = R"({"outcome":"AMBIGUOUS","message":"Which one?","alternatives":[)" + alts + "]}";
  AskNotRead amb = std::get<AskNotRead>(read_question("which", engine.services, cache));
  EXPECT_EQ(amb.message, "Which one?");
  EXPECT_EQ(amb.closest.size(), 6u);  // duplicates kept, six at most

  // An answer reply that cannot be parsed falls back to the same advice.
  engine.answer_reply = "not json";
  EXPECT_EQ(std::get<AskNotRead>(read_question("q", engine.services, cache)).message, fixed);
}

// The notice shows the reader's own message where it tells the user what to change, and the
// general advice everywhere else.
TEST(QuestionBridge, NoticeMessages) {
  const std::string advice =
      "No model reads this question. Try other words, use a worked example's wording, or search on the left.";
  struct Case {
    const char* reply;
    std::string message;
  };
  // The reader's message is kept only for INVALID_INPUT and AMBIGUOUS, and only when it is a
  // non-empty string. An empty message, a number, a missing message and every other outcome all
  // give the advice.
  const Case cases[] = {
      {R"({"outcome":"INVALID_INPUT","message":"The question is longer than 2000 characters."})",
       "The question is longer than 2000 characters."},
      {R"({"outcome":"INVALID_INPUT","message":"The question is too long to read."})",
       "The question is too long to read."},
      {R"({"outcome":"INVALID_INPUT","message":""})", advice},
      {R"({"outcome":"INVALID_INPUT","message":7})", advice},
      {R"({"outcome":"AMBIGUOUS","message":"Which one?"})", "Which one?"},
      {R"({"outcome":"AMBIGUOUS"})", advice},
      {R"({"outcome":"OUT_OF_SCOPE","message":"No capability of this model reads this question."})", advice},
      {R"({"outcome":"UNRECOGNIZED_FORMAT","message":"Type a question."})", advice},
      {R"({"message":"no outcome"})", advice},
  };
  // Each case gets a fresh engine and cache, so no cached search carries over from the case
  // before.
  for (const Case& c : cases) {
    Canned engine;
    engine.answer_reply = c.reply;
    SearchCache cache(engine.services);
    const AskResult r = read_question("q", engine.services, cache);
    ASSERT_TRUE(std::holds_alternative<AskNotRead>(r)) << c.reply;
    EXPECT_EQ(std::get<AskNotRead>(r).message, c.message) << c.reply;
  }
}

TEST(QuestionBridge, AnOverLongQuestionIsRefusedWithTheReadersMessage) {
  const std::string refused = "The question is longer than 2000 characters.";
  auto repeated = [](std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  struct Case {
    const char* why;
    std::string question;
    bool refused;
  };
  const Case cases[] = {
      {"a page pasted into the box", std::string(120000, 'a'), true},
      {"one character too many", std::string(2001, 'b'), true},
      {"characters are counted, not bytes", repeated("\u00e9", 2001), true},
      {"2000 two-byte characters are read", repeated("\u00e9", 2000), false},
  };
  for (const Case& c : cases) {
    // The one-argument read_question runs the program's own reader, not the canned services.
    const AskResult r = read_question(c.question);
    // Every case is expected to be refused, including 2000 "é" (4000 bytes), which passes the
    // length limit but does not read as a question. The flag only tells which message appears:
    // 2001 "é" is 4002 bytes and is refused as 2001 characters.
    ASSERT_TRUE(std::holds_alternative<AskNotRead>(r)) << c.why;
    EXPECT_EQ(std::get<AskNotRead>(r).message == refused, c.refused) << c.why;
  }
}

TEST(QuestionBridge, ProgramReaderFindsAndReads) {
  // Warms the search up before searching, so the first search runs on a ready index.
  warm_up_search();
  std::vector<CapabilityHit> hits = search_capabilities("oxygen sag", 60);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].key, "enveng_streeter_phelps_critical_point");
  AskResult r = read_question("L0 = 250 mg/L, k = 0.23 1/d, t = 5 d. How much BOD is exerted?");
  ASSERT_TRUE(std::holds_alternative<AskRead>(r));
  EXPECT_EQ(std::get<AskRead>(r).hit.key, "enveng_bod_exerted");
  // Text that asks nothing gives a notice rather than a read.
  EXPECT_TRUE(std::holds_alternative<AskNotRead>(read_question("hello world")));
}

}  // namespace
}  // namespace orvane::desktop
