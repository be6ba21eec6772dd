// Documented forms and the stated-value readers: trimming, units after a number, lists, value
// agreement, building forms with their slots and matching questions against them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ask/forms.hpp"

namespace orvane::ask {
namespace {

// Joins the raw text of tokens from index from up to, but not including, index to, with one space
// between them; an empty range gives an empty string, which is what the "?" case expects.
std::string raws(const std::vector<Token>& t, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + t[i].raw;
  return out;
}

// Tokenizes the question and keeps only the span that trim_question returns, so match_form sees
// the question as it looks after trimming; the casts give the signed offsets that iterator
// arithmetic takes.
std::vector<Token> trimmed(const std::string& q) {
  std::vector<Token> all = tokenize(q);
  auto [s, e] = trim_question(all);
  return {all.begin() + static_cast<ptrdiff_t>(s), all.begin() + static_cast<ptrdiff_t>(e)};
}

// Parses a JSON literal and takes the parsed value directly, so every text passed in must be valid
// JSON.
json::Value js(const char* text) { return *json::parse(text); }

// Leading question words, articles and trailing punctuation go, but a question made of a single
// word keeps it, even "the". A comma after "Please" ends the trimming, so only "Please" is dropped
// there.
TEST(TrimQuestion, Cases) {
  struct Case {
    const char* q;
    const char* kept;
  } cases[] = {
      {"What is the flow?", "flow"},
      {"What is the BOD after 5 days?", "BOD after 5 days"},
      {"Find", "Find"},
      {"the", "the"},
      {"Please, what is x", ", what is x"},
      {"Tell me the value.", "value"},
      {"?", ""},
      {"what's x", "x"},
      {"PLEASE calculate the head!?", "head"},
  };
  for (const Case& c : cases) {
    std::vector<Token> t = tokenize(c.q);
    auto [s, e] = trim_question(t);
    // Streaming the question after the check names the failing case in the test output.
    EXPECT_EQ(raws(t, s, e), c.kept) << c.q;
  }
}

// The index given is the number's token, and the unit is read from the tokens after it. count is
// how many tokens the unit takes: "mg/L," is mg, / and L, so 3, without the comma, while "m^3/s"
// is 5. A second unit after a space ("kg m^2"), a trailing or spaced slash, or a unit that starts
// with a number ends the reading early or gives none.
TEST(ReadUnitAt, Cases) {
  // clang-format off
  struct Case {
    const char* text;
    const char* unit;  // "" for none
    size_t count;
  } cases[] = {
      {"60 mg/L,", "mg/L", 3}, {"25 \u00b0C", "\u00b0C", 2}, {"12 %", "%", 1},   {"3 kg m^2", "kg", 1},
      {"5 1/d", "", 0},        {"5 mg/", "mg", 1},           {"5 mg / L", "mg", 1}, {"2 m^3/s", "m^3/s", 5},
      {"0.23 day^-1", "day^-1", 4}, {"5 [1]", "", 0},        {"5 zz", "", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::optional<UnitReading> u = read_unit_at(tokenize(c.text), 0);
    // The first character of the expected unit is tested, so an empty unit text means no reading
    // is expected.
    if (*c.unit == 0) {
      EXPECT_FALSE(u) << c.text;
    } else {
      ASSERT_TRUE(u) << c.text;
      EXPECT_EQ(u->text, c.unit) << c.text;
      EXPECT_EQ(u->count, c.count) << c.text;
    }
  }
}

// Brackets and parentheses both give lists, and a trailing comma turns the integers into floats.
// Four levels of nesting around .5 are read, five are not. A plain number, words, a string element
// or a double comma give no list.
TEST(ReadValueText, Cases) {
  // clang-format off
  struct Case {
    const char* text;
    const char* list;  // compact JSON, or "" for none
  } cases[] = {
      {"[1, 2, 3]", "[1,2,3]"},       {"(1, 2, 3)", "[1,2,3]"},   {"[1, 2, 3,]", "[1.0,2.0,3.0]"},
      {"[[1, 2], [3]]", "[[1,2],[3]]"}, {"5", ""},                 {"abc", ""},
      {"[a, b]", ""},                 {"(2, 3)", "[2,3]"},         {"[[[[1]]]]", ""},
      {"[[[[.5]]]]", "[[[[0.5]]]]"},  {"[1e999]", "[1e999]"},      {"[]", "[]"},
      {"[1, \"x\"]", ""},             {"[[[[[.5]]]]]", ""},        {"[1,, 2]", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::optional<json::Value> v = read_value_text(c.text);
    // An empty expected list text means read_value_text must return nothing.
    if (*c.list == 0) {
      EXPECT_FALSE(v) << c.text;
    } else {
      ASSERT_TRUE(v) << c.text;
      EXPECT_EQ(json::write(*v), c.list) << c.text;
    }
  }
}

// Numbers agree within a small relative difference: 1 and 1.000001 agree, 1 and 1.00001 do not.
// Quantity strings compare their numbers, but their units as written, case included. A list string
// agrees with an array of the same numbers, yet a number never agrees with a string. With si set,
// objects are compared by their "si" member, so two empty objects disagree. 1e999 disagrees even
// with itself.
TEST(ValuesAgree, Cases) {
  // clang-format off
  struct Case {
    const char* a;
    const char* b;
    bool si;
    bool agree;
  } cases[] = {
      {"0.5", "0.5000001", false, true},      {"1", "1.000001", false, true},
      {"1", "1.00001", false, false},         {"\"61 mg/L\"", "\"61.0 mg/L\"", false, true},
      {"\"61 mg/L\"", "\"61 mg/l\"", false, false}, {"\"[1, 2]\"", "\"1, 2\"", false, true},
      {"\"1, 2\"", "[1, 2.0000001]", false, true}, {"0.5", "\"0.5\"", false, false},
      {"null", "null", false, true},          {"{}", "{}", true, false},
      {"{\"si\": 2}", "{\"si\": 2.000001}", true, true}, {"1e999", "1e999", false, false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(values_agree(js(c.a), js(c.b), c.si), c.agree) << c.a << " " << c.b;
}

// Key order of objects is ignored, while an integer and a float of equal value differ and arrays
// must match in length. A NaN float argument is written as null.
TEST(JsonEqual, Cases) {
  EXPECT_TRUE(json_equal(js(R"J({"a":1,"b":[true,null]})J"), js(R"J({"b":[true,null],"a":1})J")));
  EXPECT_FALSE(json_equal(js("1"), js("1.0")));
  EXPECT_FALSE(json_equal(js("[1]"), js("[1,1]")));
  EXPECT_EQ(json::write(arg_to_json(ArgValue::of_float(std::nan("")))), "null");
  EXPECT_EQ(json::write(arg_to_json(ArgValue::of_int(7))), "7");
}

// One solved entry with its inputs and checks, built against an empty pack.
std::optional<DocumentedForm> form_of(const char* entry) { return build_documented_forms(Pack{}, js(entry)); }

// Lists each input's name and, for a slot, "@" plus its token position and "w" when the slot is
// marked whole. In "N = 6, x = 2" the tokens are N, =, 6, the comma, x, = and 2, so the slots sit
// at 2 and 6.
std::string slots_of(const DocumentedForm& f) {
  std::string out;
  for (const FormInput& in : f.inputs) {
    out += in.name;
    if (in.is_slot) out += "@" + std::to_string(in.position) + (in.slot.whole ? "w" : "");
    out += " ";
  }
  return out;
}

// A stated value becomes a slot only when it appears once in the question and belongs to a single
// input. An integer gives a whole slot, while 6.0 or 5 % (stored as 0.05) gives a slot that is not
// whole. A string "6" gives no slot.
TEST(BuildDocumentedForms, SlotsFromStatedValues) {
  struct Case {
    const char* entry;
    const char* slots;
  } cases[] = {
      {R"J({"q":"N = 6, x = 2","outcome":"SOLVED","key":"k","inputs":{"N":6,"x":2}})J", "N@2w x@6w "},
      {R"J({"q":"N = 6.0","outcome":"SOLVED","key":"k","inputs":{"N":6.0}})J", "N@2 "},
      {R"J({"q":"N = 6","outcome":"SOLVED","key":"k","inputs":{"N":"6"}})J", "N "},
      // A value written twice, or shared by two inputs, is no slot.
      {R"J({"q":"a = 5, b = 5","outcome":"SOLVED","key":"k","inputs":{"a":5,"b":5}})J", "a b "},
      {R"J({"q":"a = 5 and 5 more","outcome":"SOLVED","key":"k","inputs":{"a":5}})J", "a "},
      // Exponents are never values, also after a sign.
      {R"J({"q":"area 3 m^2, k = 2 day^-1","outcome":"SOLVED","key":"k","inputs":{"n":3,"k":"2 day^-1"}})J",
       "n@1w k@8 "},
      {R"J({"q":"area 3 m^2, k = 2 day^-1","outcome":"SOLVED","key":"k","inputs":{"n":2,"k":"2 day^-1"}})J",
       "n k "},
      {R"J({"q":"k = 1 day^-1","outcome":"SOLVED","key":"k","inputs":{"k":1}})J", "k@2w "},
      {R"J({"q":"r = 5 %","outcome":"SOLVED","key":"k","inputs":{"r":0.05}})J", "r@2 "},
      {R"J({"q":"x = [1, 2, 3]","outcome":"SOLVED","key":"k","inputs":{"x":"[1, 2, 3]"}})J", "x@2 "},
      {R"J({"q":"x = (1, 2, 3)","outcome":"SOLVED","key":"k","inputs":{"x":"1, 2, 3"}})J", "x@2 "},
      {R"J({"q":"x = [5, 6]","outcome":"SOLVED","key":"k","inputs":{"x":6}})J", "x@2w "},
      // Checks: an empty list keeps no slot; one changing the slot confirms it.
      {R"J({"q":"x = 2","outcome":"SOLVED","key":"k","inputs":{"x":2},"checks":[]})J", "x "},
      {R"J({"q":"x = 2","outcome":"SOLVED","key":"k","inputs":{"x":2},"checks":[{"q":"x = 3","inputs":{"x":3}}]})J",
       "x@2w "},
      // A check that states two changed inputs for one changed number refutes the slot.
      {R"J({"q":"x = 2, y = 4","outcome":"SOLVED","key":"k","inputs":{"x":2,"y":4},"checks":[
          {"q":"x = 3, y = 4","inputs":{"x":3,"y":4}},{"q":"x = 2, y = 5","inputs":{"x":3,"y":5}}]})J",
       "x@2w y "},
  };
  for (const Case& c : cases) {
    std::optional<DocumentedForm> f = form_of(c.entry);
    // ASSERT stops this test at the first entry that builds no form, because slots_of needs one.
    ASSERT_TRUE(f) << c.entry;
    EXPECT_EQ(slots_of(*f), c.slots) << c.entry;
  }
}

// An entry with no question text, no key, an empty key or inputs that are not an object builds no
// form. A NEEDS_INPUT entry still builds a form, but with an empty key and no inputs. An entry
// holding only "q" builds one with an empty outcome.
TEST(BuildDocumentedForms, UnusableEntriesAndOtherOutcomes) {
  EXPECT_FALSE(form_of(R"J({"outcome":"SOLVED","key":"k","inputs":{}})J"));
  EXPECT_FALSE(form_of(R"J({"q":"x","outcome":"SOLVED","inputs":{}})J"));
  EXPECT_FALSE(form_of(R"J({"q":"x","outcome":"SOLVED","key":"","inputs":{}})J"));
  EXPECT_FALSE(form_of(R"J({"q":"x","outcome":"SOLVED","key":"k","inputs":[]})J"));
  std::optional<DocumentedForm> f =
      form_of(R"J({"q":"x = 1","outcome":"NEEDS_INPUT","key":"k","inputs":{"x":1}})J");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->key, "");
  EXPECT_TRUE(f->inputs.empty());
  f = form_of(R"J({"q":"x = 1"})J");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->outcome, "");
}

// Whole slots take integers but not 7.5; 9e15 is accepted and 1e16 is not. Float slots take -3,
// read back as -3.0, but not 1e999. The rest of the list around the x slot must match [7, 8] in
// length, depth and values. Units are compared with their case, and any extra trailing words make
// the match fail.
TEST(MatchForm, SlotsAcceptAnyNumberOfTheirKind) {
  std::optional<DocumentedForm> f =
      form_of(R"J({"q":"N = 6, Y = 0.5, x = [5, 8], c = 60 mg/L","outcome":"SOLVED","key":"k",
                  "inputs":{"N":6,"Y":0.5,"x":5,"c":"60 mg/L"}})J");
  ASSERT_TRUE(f);
  struct Case {
    const char* q;
    const char* read;  // "" for no match
  } cases[] = {
      {"N = 7, Y = -3, x = [7, 8], c = 61 mg/L", R"J(N=7 Y=-3.0 x=7 c="61 mg/L" )J"},
      {"n = 7, y = -3, x = [7, 8], c = 61 mg/L", ""},  // symbol words are compared as written
      {"N = 7.5, Y = 1, x = [7, 8], c = 61 mg/L", ""},
      {"N = 1e16, Y = 1, x = [7, 8], c = 61 mg/L", ""},
      {"N = 9e15, Y = 1, x = [7, 8], c = 61 mg/L", R"J(N=9000000000000000 Y=1.0 x=7 c="61 mg/L" )J"},
      {"N = 7, Y = 1e999, x = [7, 8], c = 61 mg/L", ""},
      {"N = 7, Y = 1, x = [7, 9], c = 61 mg/L", ""},
      {"N = 7, Y = 1, x = [7, 6, 1], c = 61 mg/L", ""},
      {"N = 7, Y = 1, x = [[7], 6], c = 61 mg/L", ""},
      {"N = 7, Y = 1, x = [7, 8], c = 61 mg/l", ""},
      {"N = 7, Y = 1, x = [7, 8], c = 61 mg/L, more", ""},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<NamedArg>> r = match_form(*f, trimmed(c.q));
    // An empty expected reading means the question must not match the form.
    if (*c.read == 0) {
      EXPECT_FALSE(r) << c.q;
      continue;
    }
    ASSERT_TRUE(r) << c.q;
    std::string got;
    // Builds "name=value " in the order match_form returns its arguments, with each value written
    // as JSON.
    for (const NamedArg& a : *r) got += a.name + "=" + json::write(arg_to_json(a.value)) + " ";
    EXPECT_EQ(got, c.read) << c.q;
  }
}

// A list that is not a slot must appear with the same values and the same kind of bracket. Spacing
// is ignored, and so is the case of words whose only capital is the first letter.
TEST(MatchForm, ListsOutsideSlots) {
  std::optional<DocumentedForm> f = form_of(R"J({"q":"fit [1,2] now","outcome":"NEEDS_INPUT"})J");
  ASSERT_TRUE(f);
  EXPECT_TRUE(match_form(*f, trimmed("fit [1, 2] now")));
  EXPECT_FALSE(match_form(*f, trimmed("fit (1, 2) now")));
  EXPECT_TRUE(match_form(*f, trimmed("Fit [1,2] Now")));
  EXPECT_FALSE(
      match_form(*f, trimmed("FIT [1,2] now")));  // a word with capitals inside is compared as written
}

}  // namespace
}  // namespace orvane::ask
