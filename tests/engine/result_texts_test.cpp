// A result refers to its pack's texts instead of copying them: what the reply writes from them
// (texts that need escaping included), what a deep copy owns once the pack is gone, what changing
// a referred list does, and the thread's last solved result when its pack is copied, moved or gone.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "tests/engine/fixtures/engine_fixture.hpp"

namespace orvane {
namespace {

// The texts of a one-procedure pack. The fixture's solver answers its key with k = 0.5.
struct Texts {
  std::string name = "Constant";
  std::string method = "k = 0.5";
  std::string meaning = "a constant";
  std::string assumption = "nothing varies";
  std::string unit = "m";
};

const char* const kRequest = R"({"key":"enveng_fixture_empty","inputs":{}})";

Pack texts_pack(const Texts& t) {
  json::Value output = json::Value::object();
  output.add("symbol", json::Value::string("k"));
  output.add("kind", json::Value::string("length"));
  output.add("meaning", json::Value::string(t.meaning));
  json::Value proc = json::Value::object();
  proc.add("key", json::Value::string("enveng_fixture_empty"));
  proc.add("name", json::Value::string(t.name));
  proc.add("method", json::Value::string(t.method));
  proc.add("primary", json::Value::string("k"));
  proc.add("native", json::Value::boolean(true));
  proc.add("assumptions", json::Value::array({json::Value::string("first"), json::Value::string(t.assumption)}));
  proc.add("outputs", json::Value::array({std::move(output)}));
  json::Value kind = json::Value::object();
  kind.add("unit", json::Value::string(t.unit));
  kind.add("dim", json::Value::array({json::Value::string("0"), json::Value::string("1")}));
  json::Value kinds = json::Value::object();
  kinds.add("length", std::move(kind));
  json::Value top = json::Value::object();
  top.add("kinds", std::move(kinds));
  top.add("relations", json::Value::array());
  top.add("procedures", json::Value::array({std::move(proc)}));
  auto p = load_pack(json::write(top));
  if (!p) std::abort();
  p->native_solver = &fixture::fake_solver;
  return std::move(*p);
}

std::string reply_of(const std::string& unit, const std::string& meaning, const std::string& assumption,
                     const std::string& name, const std::string& method) {
  return R"({"outcome":"SOLVED","message":"","value":0.5,"unit":)" + unit +
         R"(,"solved_for":"k","values":[["k",0.5,)" + unit + R"(]],"target":"k","phrase":)" + meaning +
         R"(,"assumptions":["first",)" + assumption + R"(],"name":)" + name + R"(,"equation":)" + method + "}";
}

bool has_base(const char* request) {
  auto r = read_figures_request(request);
  return r && r->base.has_value();
}

TEST(ResultTexts, TheReplyEscapesWhatThePackTextsNeed) {
  struct Case {
    const char* what;
    Texts texts;
    bool plain;  // what the pack found when it loaded
    std::string reply;
  };
  const auto with = [](auto change) {
    Texts t;
    change(t);
    return t;
  };
  // clang-format off
  const Case cases[] = {
      {"nothing to escape", Texts{}, true,
       reply_of(R"("m")", R"("a constant")", R"("nothing varies")", R"("Constant")", R"("k = 0.5")")},
      {"a quote in the name", with([](Texts& t) { t.name = R"(The "constant")"; }), false,
       reply_of(R"("m")", R"("a constant")", R"("nothing varies")", R"("The \"constant\"")", R"("k = 0.5")")},
      {"a backslash in the method", with([](Texts& t) { t.method = R"(k = 1\2)"; }), false,
       reply_of(R"("m")", R"("a constant")", R"("nothing varies")", R"("Constant")", R"("k = 1\\2")")},
      {"a tab in an assumption", with([](Texts& t) { t.assumption = "nothing\tvaries"; }), false,
       reply_of(R"("m")", R"("a constant")", R"("nothing\tvaries")", R"("Constant")", R"("k = 0.5")")},
      {"a line break in the phrase", with([](Texts& t) { t.meaning = "a\nconstant"; }), false,
       reply_of(R"("m")", R"("a\nconstant")", R"("nothing varies")", R"("Constant")", R"("k = 0.5")")},
      {"characters past ASCII are written as they are", with([](Texts& t) { t.meaning = "k ≈ ½"; }), true,
       reply_of(R"("m")", R"("k ≈ ½")", R"("nothing varies")", R"("Constant")", R"("k = 0.5")")},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Pack p = texts_pack(c.texts);
    EXPECT_EQ(p.procedures.at(0).plain_texts, c.plain);
    EXPECT_EQ(solve_json(p, kRequest), c.reply);
  }
}

TEST(ResultTexts, AResultRefersToThePackAndADeepCopyOwnsItsTexts) {
  const Texts texts{"Constant value of a length", "k = 0.5 (a constant of this pack)",
                    "a constant length of the fixture", "nothing in this fixture varies at all", "m"};
  const std::string reply = reply_of(R"("m")", R"("a constant length of the fixture")",
                                     R"("nothing in this fixture varies at all")", R"("Constant value of a length")",
                                     R"x("k = 0.5 (a constant of this pack)")x");
  SolveResult copy;
  {
    const Pack p = texts_pack(texts);
    const Procedure& proc = p.procedures.at(0);
    SolveResult r = solve(p, "enveng_fixture_empty", {}, std::nullopt);
    ASSERT_EQ(r.outcome, "SOLVED");
    EXPECT_EQ(&r.name.str(), &proc.name);
    EXPECT_EQ(&r.equation.str(), &proc.method);
    EXPECT_EQ(&r.phrase.str(), &proc.outputs[0].meaning);
    EXPECT_EQ(&r.assumptions.items(), &proc.assumptions);
    EXPECT_EQ(&r.target->str(), &proc.primary);
    copy = clone_solve_result(r);
    for (const ResultText* t : {&*copy.unit, &*copy.solved_for, &*copy.target, &copy.phrase, &copy.name,
                                &copy.equation, &copy.values.at(0).unit})
      EXPECT_FALSE(t->borrowed()) << *t;
    EXPECT_FALSE(copy.assumptions.borrowed());
  }
  // The pack is gone; the copy reads and writes as the result did.
  EXPECT_EQ(copy.name, texts.name);
  EXPECT_EQ(copy.assumptions, (std::vector<std::string>{"first", texts.assumption}));
  EXPECT_EQ(solve_result_json(copy), reply);
}

TEST(ResultTexts, ChangingAReferredTextLeavesThePackAlone) {
  const Pack p = texts_pack(Texts{});
  SolveResult r = solve(p, "enveng_fixture_empty", {}, std::nullopt);
  ASSERT_TRUE(r.assumptions.borrowed());
  r.assumptions.push_back("one more");
  r.name = "Renamed";
  r.phrase = std::string("a \"new\" phrase");
  EXPECT_EQ(r.assumptions, (std::vector<std::string>{"first", "nothing varies", "one more"}));
  EXPECT_EQ(p.procedures[0].assumptions, (std::vector<std::string>{"first", "nothing varies"}));
  EXPECT_EQ(p.procedures[0].name, "Constant");
  EXPECT_EQ(p.procedures[0].outputs[0].meaning, "a constant");
  EXPECT_EQ(solve_result_json(r),
            reply_of(R"("m")", R"("a \"new\" phrase")", R"("nothing varies","one more")", R"("Renamed")",
                     R"("k = 0.5")"));

  // A list emptied and filled again is the caller's own: its texts are escaped as they need.
  SolveResult again = solve(p, "enveng_fixture_empty", {}, std::nullopt);
  ASSERT_TRUE(again.assumptions.plain());
  again.assumptions.clear();
  again.assumptions.push_back("first");
  again.assumptions.emplace_back("a \"quoted\" one");
  EXPECT_EQ(again.assumptions.at(1), "a \"quoted\" one");
  EXPECT_NE(solve_result_json(again).find(R"("assumptions":["first","a \"quoted\" one"])"), std::string::npos);
}

// The reply looks at a short text sixteen bytes at once: what needs escaping is found at every
// place up to its end, and what lies past its end (a text made shorter keeps its old bytes) is
// not taken for part of it.
TEST(ResultTexts, ShortAndLongTextsInTheReply) {
  std::vector<std::string> texts = {"", "a", "SOLVED", std::string(15, 'x'), std::string(16, 'y'), std::string(17, 'z')};
  for (size_t n : {1u, 2u, 8u, 15u, 16u, 17u}) {
    for (size_t at : {size_t{0}, n / 2, n - 1}) {
      for (char c : {'"', '\\', '\n', '\x01', '\x1f', '\x7f'}) {
        std::string t(n, 'k');
        t[at] = c;
        texts.push_back(t);
      }
    }
  }
  std::string shortened = "ab\"\\\n";
  shortened.resize(2);
  texts.push_back(shortened);
  std::string grown_then_shortened(40, '"');
  grown_then_shortened.assign("plain");
  texts.push_back(grown_then_shortened);
  texts.push_back("k \xc3\xa9 \xe2\x89\x88");  // past ASCII: written as it is
  texts.push_back(std::string(3000, 'w') + "\"");  // a reply past the room it starts with
  for (const std::string& t : texts) {
    SCOPED_TRACE(testing::PrintToString(t));
    SolveResult r;
    r.outcome = t;
    r.message = t;
    r.si = {{t, 1.0}};
    r.values = {ResultValue{t, json::Value::integer(2), t}};
    r.name = t;
    std::string quoted;
    json::write_string(quoted, t);
    EXPECT_EQ(solve_result_json(r), "{\"outcome\":" + quoted + ",\"message\":" + quoted +
                                         ",\"value\":null,\"unit\":null,\"si\":[[" + quoted + ",1.0]],\"values\":[[" +
                                         quoted + ",2," + quoted + "]]" + (t.empty() ? "" : ",\"name\":" + quoted) + "}");
  }
}

// Copies and moves of texts: a copy of an owned text is a text of its own, a copy of a referred
// one refers to the same pack text, and a moved-from text reads empty rather than what it gave up.
TEST(ResultTexts, CopiesAndMoves) {
  const std::string pack_text = "a text of the pack";
  const ResultText referred = ResultText::of_pack(pack_text, true);
  ResultText owned = std::string("an owned text, longer than a short string");

  ResultText copy = owned;
  EXPECT_EQ(copy, owned.str());
  EXPECT_NE(copy.data(), owned.data());
  ResultText referred_copy = referred;
  EXPECT_EQ(&referred_copy.str(), &pack_text);
  EXPECT_TRUE(referred_copy.plain());

  const char* held = owned.data();
  ResultText moved = std::move(owned);
  EXPECT_EQ(moved.data(), held);
  EXPECT_TRUE(owned.empty());  // NOLINT(bugprone-use-after-move): what is left is empty
  owned = moved;
  EXPECT_EQ(owned, "an owned text, longer than a short string");
  ResultText& alias = moved;
  moved = alias;
  EXPECT_EQ(moved, "an owned text, longer than a short string");
  moved = std::move(alias);
  EXPECT_EQ(moved, "an owned text, longer than a short string");

  copy = referred;
  EXPECT_TRUE(copy.borrowed());
  copy = "";
  EXPECT_TRUE(copy.empty());
  EXPECT_FALSE(copy.borrowed());
  EXPECT_EQ(std::string("[") + referred + "]", "[a text of the pack]");
}

// A pack put together in code rather than loaded: its units are looked up, its texts escaped as
// the reply writes them.
TEST(ResultTexts, APackBuiltInCode) {
  Pack p = texts_pack(Texts{});
  Procedure& proc = p.procedures.at(0);
  proc.outputs.at(0).si_unit.reset();
  proc.plain_texts = false;
  proc.name = "Built \"here\"";
  p.kinds.at("length").unit = "km";
  EXPECT_EQ(solve_json(p, kRequest), reply_of(R"("km")", R"("a constant")", R"("nothing varies")",
                                              R"("Built \"here\"")", R"("k = 0.5")"));
}

TEST(ResultTexts, TheLastSolvedResultGivesNoBaseOnceItsPackIsGone) {
  {
    const Pack p = texts_pack(Texts{});
    ASSERT_NE(solve_json(p, kRequest).find("SOLVED"), std::string::npos);
    EXPECT_TRUE(has_base(kRequest));
  }
  EXPECT_FALSE(has_base(kRequest));

  // A copy is another pack with texts of its own.
  const Pack original = texts_pack(Texts{});
  {
    const Pack copy = original;
    ASSERT_NE(solve_json(copy, kRequest).find("SOLVED"), std::string::npos);
    EXPECT_TRUE(has_base(kRequest));
  }
  EXPECT_FALSE(has_base(kRequest));

  // A moved pack takes its texts along: the base stays, and reads right.
  Pack moved_from = texts_pack(Texts{"Moved", "k = 0.5", "a constant", "nothing varies", "m"});
  ASSERT_NE(solve_json(moved_from, kRequest).find("SOLVED"), std::string::npos);
  const Pack moved = std::move(moved_from);
  auto r = read_figures_request(kRequest);
  ASSERT_TRUE(r && r->base);
  EXPECT_EQ(r->base->result.name, "Moved");
  EXPECT_FALSE(r->base->result.name.borrowed());

  // The next solve of the original pack watches that pack instead.
  ASSERT_NE(solve_json(original, kRequest).find("SOLVED"), std::string::npos);
  EXPECT_TRUE(has_base(kRequest));
}

}  // namespace
}  // namespace orvane
