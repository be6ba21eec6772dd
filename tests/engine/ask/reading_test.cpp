// The reading helpers: the asked phrase and target, context words, weighted overlap and the greedy
// assignment of values to inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ask/reading.hpp"
#include "engine/ask/target.hpp"

namespace orvane::ask {
namespace {

// Joins the words with single spaces and adds no separator before the first word.
std::string joined(const std::vector<std::string>& w) {
  std::string out;
  for (const std::string& s : w) out += (out.empty() ? "" : " ") + s;
  return out;
}

// The phrase comes from the last question in the text and stops before "of". A yes/no question,
// text with no question, or a question with nothing after "is" gives no phrase. The last case
// shows the leading article dropped and at most eight words kept.
TEST(AskedPhrase, Cases) {
  struct Case {
    const char* q;
    const char* words;
  } cases[] = {
      {"A 3 kg object moves at 4 m/s. What is its kinetic energy?", "kinetic energy"},
      {"Kinetic energy of a 3 kg mass at 4 m/s", "kinetic energy"},
      {"Is the flow laminar?", ""},
      {"Given Q = 5 m^3/s and D = 0.3 m.", ""},
      {"What % removal is reached?", "removal"},
      {"What is = 5", ""},
      {"Compute the flow. What is the head loss?", "head loss"},
      {"What is the rate of oxygen transfer in the tank?", "rate"},
      {"Find x.", "x"},
      {"What is a b c d e f g h i j?", "b c d e f g h i"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(asked_phrase(tokenize(c.q))), c.words) << c.q;
  // Read from token 1, the words before "of" become the phrase, and those after it, with their
  // articles dropped, become the complement.
  std::vector<Token> t = tokenize("What is the rate of the oxygen transfer in the tank?");
  NounPhrase np = strip_filler_words(t, 1, t.size());
  EXPECT_EQ(joined(np.words), "rate");
  EXPECT_EQ(joined(np.complement), "oxygen transfer");
}

ProcedureOutput output(const char* symbol, const char* meaning) {
  ProcedureOutput o;
  o.symbol = symbol;
  o.meaning = meaning;
  return o;
}

// Asked words are matched against the meanings of the outputs. When two outputs name one quantity
// in different units ("BOD exerted" and "BOD exerted in mg/L"), the shorter symbol wins, while two
// different quantities that match equally give no target. "remains" does not match "remaining".
TEST(FindTarget, Cases) {
  Procedure kinetic;
  kinetic.name = "Kinetic energy of a moving object";
  kinetic.primary = "E";
  kinetic.outputs = {output("E", "kinetic energy"), output("p", "momentum")};
  Procedure bod;
  bod.name = "BOD exerted after a time";
  bod.primary = "BOD_t";
  bod.outputs = {output("BOD_t", "BOD exerted"), output("L_t", "BOD remaining"),
                 output("BOD_t_mgL", "BOD exerted in mg/L")};
  Procedure twin;
  twin.name = "Two concentrations";
  twin.primary = "C1";
  twin.outputs = {output("C1", "inlet concentration"), output("C2", "outlet concentration")};
  struct Case {
    const Procedure* p;
    const char* q;
    const char* target;  // "" for none
  } cases[] = {
      {&kinetic, "What is its kinetic energy?", "E"},
      {&kinetic, "What is the momentum?", "p"},
      {&kinetic, "What is the energy of it?", "E"},
      {&kinetic, "What is it?", ""},
      {&kinetic, "Find the object energy", "E"},
      // One quantity in two units is no tie: the shorter symbol.
      {&bod, "L0 = 250 mg/L, k = 0.23 day^-1, t = 5 day. How much BOD is exerted?", "BOD_t"},
      {&bod, "What is the BOD exerted?", "BOD_t"},
      {&bod, "What BOD remains?", ""},
      {&bod, "What is the BOD remaining?", "L_t"},
      // A true tie gives no target.
      {&twin, "What is the concentration?", ""},
      {&twin, "What is the outlet concentration?", "C2"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> t = find_target(*c.p, tokenize(c.q));
    // value_or maps a missing target to the empty string that the cases use for none.
    EXPECT_EQ(t.value_or(""), c.target) << c.q;
  }
}

// Writes each context word with its weight rounded to one decimal, so float weights can be
// compared as text.
std::string context(const char* text, size_t index, size_t span) {
  std::string out;
  for (const ContextWord& w : words_before(tokenize(text), index, span)) {
    char f[16];
    std::snprintf(f, sizeof f, "%.1f", static_cast<double>(w.weight));
    out += w.word + ":" + f + " ";
  }
  return out;
}

// The second argument is the index of the number's token. Unit words after the number are weighted
// as well, a hyphenated word gives each part its own entry, and the last case keeps six words.
TEST(WordsBefore, Cases) {
  EXPECT_EQ(context("A 3 kg object moves at 4 m/s.", 6, 3), "move:1.0 object:0.8 kg:0.8 ");
  EXPECT_EQ(context("A 3 kg object moves at 4 m/s.", 1, 1), "object:1.5 move:0.5 ");
  EXPECT_EQ(context("density of the particle 2650 kg/m^3", 4, 0), "particle:1.0 density:0.8 kg:1.5 m:0.5 ");
  EXPECT_EQ(context("dry-weather flow 0.2", 2, 0), "flow:1.0 dry:1.0 weather:1.0 ");
  EXPECT_EQ(context("5, then", 0, 0), "");
  EXPECT_EQ(context("one two three four five six seven 1", 7, 0),
            "seven:1.0 six:1.0 five:0.8 four:0.8 three:0.8 two:0.8 ");
}

// A word that appears twice in the context adds only once, at its higher weight: 1.0 for flow plus
// 0.5 for rate gives 1.5. The third argument changes a word's contribution, as the expected sums
// show, and an empty word set gives 0.
TEST(WeightedOverlap, Cases) {
  std::vector<ContextWord> ctx{{"flow", 1.0f}, {"flow", 0.8f}, {"rate", 0.5f}};
  WordSet set{"flow", "rate"};
  EXPECT_FLOAT_EQ(weighted_word_overlap(ctx, set, {{"flow", 0.3f}}), 0.5f + 0.5f);
  EXPECT_FLOAT_EQ(weighted_word_overlap(ctx, set, {}), 1.5f);
  EXPECT_FLOAT_EQ(weighted_word_overlap(ctx, {}, {}), 0.0f);
  EXPECT_FLOAT_EQ(weighted_word_overlap(ctx, {"flow"}, {{"flow", 2.0f}}), 2.0f);
}

// Formats the accepted (row,col) pairs, then the rows left unassigned and the columns left
// unassigned.
std::string assignment(const ScoreMatrix& m, float margin) {
  Assignment a = assign_by_score(m, margin);
  std::string out;
  for (auto [r, c] : a.pairs) out += "(" + std::to_string(r) + "," + std::to_string(c) + ")";
  out += " rows";
  for (size_t r : a.rows_left) out += " " + std::to_string(r);
  out += " cols";
  for (size_t c : a.cols_left) out += " " + std::to_string(c);
  return out;
}

TEST(AssignByScore, Cases) {
  struct Case {
    ScoreMatrix m;
    float margin;
    const char* out;
  } cases[] = {
      {{{2, 1}, {1, 2}}, 1.25f, "(0,0)(1,1) rows cols"},
      {{{2, 1.8f}}, 1.25f, " rows 0 cols 0 1"},
      {{{2}, {1.9f}}, 1.25f, " rows 0 1 cols 0"},
      {{{0, -1}, {-2, 0}}, 1.5f, " rows 0 1 cols 0 1"},
      {{{3, 2}}, 1.5f, "(0,0) rows cols 1"},  // exactly margin times the rival is accepted
      {{}, 1.5f, " rows cols"},
      {{{std::nanf(""), 1}}, 1.5f, "(0,1) rows cols 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(assignment(c.m, c.margin), c.out);
}

// Input words combine the words of the meaning with the parts of the symbol split at the
// underscore. The key word set is lowercased, leaves out the comma and splits at hyphens. A word
// without a hyphen stays whole.
TEST(WordSetHelpers, Cases) {
  ProcedureInput in;
  in.symbol = "rho_p";
  in.meaning = "particle density";
  WordSet w = input_words(in);
  EXPECT_EQ(w, (WordSet{"particle", "density", "rho", "p"}));
  EXPECT_EQ(hyphen_parts("half-life"), (std::vector<std::string>{"half", "life"}));
  EXPECT_EQ(hyphen_parts("co2"), (std::vector<std::string>{"co2"}));
  EXPECT_EQ(key_word_set("Activated sludge aeration time, dry-weather data"),
            (WordSet{"activated", "sludge", "aeration", "time", "dry", "weather"}));
  EXPECT_EQ(count_common_words({"a", "b", "c"}, {"b", "c", "d"}), 2u);
}

}  // namespace
}  // namespace orvane::ask
