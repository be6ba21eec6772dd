// Reading arguments by declared type: the forgiving text forms, the JSON forms, and every message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/coerce.hpp"

namespace orvane {
namespace {

// One-letter makers for the four argument forms: text, integer, float and parsed JSON. J fails the
// current test, naming the text, when it does not parse.
ArgValue T(const char* text) { return ArgValue::of_text(text); }
ArgValue I(int64_t n) { return ArgValue::of_int(n); }
ArgValue F(double x) { return ArgValue::of_float(x); }
ArgValue J(const char* json_text) {
  auto v = json::parse(json_text);
  EXPECT_TRUE(v.has_value()) << json_text;
  return ArgValue::of_json(*v);
}

// Every message starts with the symbol "x". input_type is derived from the type name, so an
// unknown name leads to the unknown-type failure below.
ProcedureInput input(const char* type) {
  ProcedureInput in;
  in.symbol = "x";
  in.type = type;
  in.input_type = input_type_of(type);
  return in;
}

// The coerced value written compactly, or the failure's message ("<no list form>" when none).
std::string read(const ProcedureInput& in, const ArgValue& arg) {
  // A failure without a message is the case where the argument has no list shape at all.
  auto r = coerce_input(in, arg);
  if (!r) return r.error().message.value_or("<no list form>");
  const InputValue& v = *r;
  // Numbers are written through JSON, so a whole double shows as "1.0".
  auto numbers = [](const std::vector<double>& xs) {
    std::string out = "[";
    for (size_t i = 0; i < xs.size(); ++i) out += (i ? ", " : "") + json::write(json::Value::number(xs[i]));
    return out + "]";
  };
  // There is one compact form per kind, so each expectation names the kind as well as the value.
  switch (v.kind) {
    case InputValue::Kind::Number: return "number " + json::write(json::Value::number(v.number));
    case InputValue::Kind::Integer: return "int " + std::to_string(v.integer);
    case InputValue::Kind::Text: return "text <" + v.text + ">";
    case InputValue::Kind::Boolean: return v.boolean ? "true" : "false";
    case InputValue::Kind::Vector: return "vector " + numbers(v.vector);
    case InputValue::Kind::Matrix: {
      std::string out = "matrix [";
      for (size_t i = 0; i < v.matrix.size(); ++i) out += (i ? ", " : "") + numbers(v.matrix[i]);
      return out + "]";
    }
    case InputValue::Kind::Edges: {
      std::string out = "edges";
      for (const Edge& e : v.edges) {
        out += " (" + e.u + ", " + e.v;
        if (e.weight) out += ", " + json::write(json::Value::number(*e.weight));
        out += ")";
      }
      return out;
    }
  }
  // Reached only for a kind value outside the enumeration.
  return "?";
}

struct Case {
  ArgValue arg;
  std::string want;
};

// Runs every row against one input and traces the type and the argument's repr, so a failure names
// its row.
void run(const ProcedureInput& in, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(in.type + " " + arg_repr(c.arg));
    EXPECT_EQ(read(in, c.arg), c.want);
  }
}

// Text is trimmed and may carry commas, underscores, a U+2212 minus or a plus. "12.0" and "1e3"
// pass because their values are whole; "2.5" does not, and a 20-digit text is past 64 bits. A
// float argument of 2^53 + 2 is refused although it is whole, while the same value as an int
// passes. JSON true and null, "inf", NaN and overflowing texts each get their own message, which
// quotes the argument as given.
TEST(Coerce, Integer) {
  ProcedureInput in = input("integer");
  // clang-format off
  run(in, {
              {T("12"), "int 12"},
              {T(" 1,000 "), "int 1000"},
              {T("1_000"), "int 1000"},
              {T("\u22125"), "int -5"},
              {T("+7"), "int 7"},
              {T("12.0"), "int 12"},
              {T("1e3"), "int 1000"},
              {T("2.5"), "x: expected a whole number written exactly, got '2.5'"},
              {T("99999999999999999999"), "x: expected a whole number written exactly, got '99999999999999999999'"},
              {F(9007199254740994.0), "x: expected a whole number written exactly, got 9007199254740994.0"},
              {I(9007199254740994), "int 9007199254740994"},
              {F(-3.0), "int -3"},
              {J("true"), "x: expected a whole number, got True"},
              {J("null"), "x: None is not a number"},
              {T("abc"), "x: 'abc' is not a number"},
              {T("inf"), "x: 'inf' is not a finite number"},
              {F(std::nan("")), "x: nan is not a finite number"},
              {T("1e400"), "x: '1e400' is beyond the floating-point range"},
              {T("\u22121e999"), "x: '\u22121e999' is beyond the floating-point range"},
              {J("1e400"), "x: 1e400 is beyond the floating-point range"},
          });
  // clang-format on
  in.min = Bound{1, "1"};
  // The message quotes each bound by its text, "1" and "2500000.0", while the offending value is
  // written short: 3000000 becomes "3e+06".
  in.max = Bound{2.5e6, "2500000.0"};
  run(in, {
              {I(0), "x: must be at least 1, got 0"},
              {I(1), "int 1"},
              {I(3000000), "x: must be at most 2500000.0, got 3e+06"},
          });
}

// Text is read case-insensitively after trimming, as yes, true or 1 against no, false or 0. An int
// 1 and JSON true count, but a float 1.0 and "y" do not.
TEST(Coerce, Boolean) {
  run(input("boolean"), {
                            {T("Yes"), "true"},
                            {T("TRUE"), "true"},
                            {T(" 1 "), "true"},
                            {I(1), "true"},
                            {J("true"), "true"},
                            {T("no"), "false"},
                            {T("False"), "false"},
                            {T("0"), "false"},
                            {J("false"), "false"},
                            {F(1.0), "x: expected true or false, got 1.0"},
                            {T("y"), "x: expected true or false, got 'y'"},
                            {J("null"), "x: expected true or false, got None"},
                        });
}

TEST(Coerce, ChoiceAndText) {
  // Choices match case-insensitively after trimming, beyond ASCII too ("été" matches "ÉtÉ"), and
  // the returned value is the choice as declared. A miss lists all the choices.
  ProcedureInput choice = input("choice");
  choice.choices = {"Rural", "Urban", "\u00C9t\u00C9"};
  run(choice, {
                  {T(" urban "), "text <Urban>"},
                  {T("RURAL"), "text <Rural>"},
                  {T("\u00E9t\u00E9"), "text <\u00C9t\u00C9>"},
                  {T("city"), "x: one of Rural, Urban, \u00C9t\u00C9; got 'city'"},
                  {I(5), "x: one of Rural, Urban, \u00C9t\u00C9; got 5"},
              });
  ProcedureInput text = input("text");
  // Text is not trimmed, and its length is counted in characters, so three two-byte letters pass a
  // limit of 3. Numbers and JSON lists are refused rather than written out as text.
  text.min_length = 1;
  text.max_length = 3;
  run(text, {
                {T(""), "x: needs at least 1 entries, got 0"},
                {T(" a "), "text < a >"},
                {T("\u00E9\u00E9\u00E9"), "text <\u00E9\u00E9\u00E9>"},
                {T("abcd"), "x: allows at most 3 entries, got 4"},
                {I(5), "x: expected text, got 5"},
                {F(2.5), "x: expected text, got 2.5"},
                {J("[1, null]"), "x: expected text, got [1, None]"},
            });
}

// A vector reads from brackets, spaces, semicolons or a JSON list. Text entries inside JSON keep
// the forgiving number forms, and empty text is an empty vector. A JSON object is read by its
// keys, so "a" is refused as a number. An int or null has no list form.
TEST(Coerce, Vector) {
  ProcedureInput in = input("vector");
  run(in, {
              {T("[1, 2, 3]"), "vector [1.0, 2.0, 3.0]"},
              {T("1 2 3"), "vector [1.0, 2.0, 3.0]"},
              {T("1;2;3"), "vector [1.0, 2.0, 3.0]"},
              {J("[1, 2, 3]"), "vector [1.0, 2.0, 3.0]"},
              {J(R"(["1,234.5"])"), "vector [1234.5]"},
              {J(R"(["\u22122"])"), "vector [-2.0]"},
              {T(""), "vector []"},
              {T("1, x"), "x: 'x' is not a number"},
              {J("[1, true]"), "x: expected a number, got True"},
              {J("[1, 1e999]"), "x: 1e999 is beyond the floating-point range"},
              {T("1 -1e400"), "x: '-1e400' is beyond the floating-point range"},
              {I(5), "<no list form>"},
              {J("null"), "<no list form>"},
              {J(R"({"a": 1})"), "x: 'a' is not a number"},
          });
  in.min_length = 2;
  in.max_length = 3;
  // With at most 3 allowed, reading keeps 4 entries. In "1 2 3 4 x", x is the fifth and is never
  // converted. In "1 2 3 x 5", x is the fourth and fails first. The JSON list and the object with
  // five keys are counted the same way.
  run(in, {
              {T("1"), "x: needs at least 2 entries, got 1"},
              {T("1 2 3 4"), "x: allows at most 3 entries, got 4"},
              // Reading stops one entry past the most allowed, so an entry beyond it is never
              // converted: the list is refused for its length, counted in full.
              {T("1 2 3 4 x"), "x: allows at most 3 entries, got 5"},
              {T("1 2 3 x 5"), "x: 'x' is not a number"},
              {J("[1, 2, 3, 4, true]"), "x: allows at most 3 entries, got 5"},
              {J(R"({"1": 0, "2": 0, "3": 0, "4": 0, "a": 0})"), "x: allows at most 3 entries, got 5"},
          });
  // A million entries, as text and as a JSON list, are counted but not read.
  std::string text;
  std::string list = "[";
  // Builds one million entries of "1", both as spaced text and as a JSON array.
  for (int k = 0; k < 1'000'000; ++k) {
    text += k ? " 1" : "1";
    list += k ? ",1" : "1";
  }
  list += "]";
  // The message gives the full count even though only the first four entries are read.
  run(in, {
              {ArgValue::of_text(text), "x: allows at most 3 entries, got 1000000"},
              {ArgValue::of_json(*json::parse(list)), "x: allows at most 3 entries, got 1000000"},
          });
}

// A JSON array of numbers is read number by number as each entry's own reading reads it: an
// integer text within 64 bits through its Int, any other text to the nearest double, a number past
// the double range refused.
TEST(Coerce, JsonNumbersReadAsTheirEntries) {
  // Each number sits in the middle of a three-entry list.
  ProcedureInput in = input("vector");
  // The numbers cover negative zeros, exponent forms, integers past 2^53 and past 64 bits, values
  // at the bottom of the double range, underflow to zero, the largest double and overflow.
  for (const char* number :
       {"0", "-0", "-0.0", "7", "-12", "0.1", "12.5E-3", "1e22", "1e23", "9007199254740993", "123456789012345678901",
        "2.2250738585072011e-308", "4.9e-324", "1e-400", "-1e-400", "1.7976931348623157e308", "1e309", "-1e999"}) {
    SCOPED_TRACE(number);
    const std::string list = std::string("[2.5, ") + number + ", 3]";
    const ArgValue arg = J(list.c_str());
    std::string expected = "vector [";
    // The expectation is built by reading each entry alone through arg_from_json and
    // arg_to_number, so the vector must agree with a single entry's reading. The first failing
    // entry's message replaces the whole expectation.
    for (const json::Value& item : arg.json.items()) {
      auto x = arg_to_number(arg_from_json(item), "x");
      if (!x) {
        expected = x.error();
        break;
      }
      // No separator goes right after the opening bracket.
      expected += (expected.back() == '[' ? "" : ", ") + json::write(json::Value::number(*x));
    }
    // Only a successful reading gets its closing bracket.
    if (expected.starts_with("vector")) expected += "]";
    EXPECT_EQ(read(in, arg), expected);
  }
}

// Rows split on semicolons or brackets, with or without commas. A JSON row given as a string is
// read one character per entry, so "12" is the row 1, 2. Ragged, empty and [[]] input are all
// refused as not rectangular. A non-list row, or a float, has no list form.
TEST(Coerce, Matrix) {
  run(input("matrix"), {
                           {T("1 2; 3 4"), "matrix [[1.0, 2.0], [3.0, 4.0]]"},
                           {T("[[1, 2], [3, 4]]"), "matrix [[1.0, 2.0], [3.0, 4.0]]"},
                           {T("[[1 2] [3 4]]"), "matrix [[1.0, 2.0], [3.0, 4.0]]"},
                           {J("[[1, 2], [3, 4]]"), "matrix [[1.0, 2.0], [3.0, 4.0]]"},
                           {J(R"(["12", "34"])"), "matrix [[1.0, 2.0], [3.0, 4.0]]"},
                           {T("1 2; 3"), "x: expected a rectangular matrix (rows of equal length)"},
                           {T(""), "x: expected a rectangular matrix (rows of equal length)"},
                           {J("[[]]"), "x: expected a rectangular matrix (rows of equal length)"},
                           {T("1 a; 3 4"), "x: 'a' is not a number"},
                           {T("1 2; 3 1e400"), "x: '1e400' is beyond the floating-point range"},
                           {J("[[1, 2], [3, -1e400]]"), "x: -1e400 is beyond the floating-point range"},
                           {J("[[1, 2], 3]"), "<no list form>"},
                           {F(1.5), "<no list form>"},
                       });
}

TEST(Coerce, Edges) {
  ProcedureInput in = input("edges");
  // Edges are separated by commas or semicolons, and empty ones are skipped. The ends are joined
  // by "-", an en dash or a space, and an optional weight follows; weights must be given for every
  // edge or for none. A JSON edge is a list of two or three items whose names are not blank, or a
  // string read as one node per character.
  run(in, {
              {T("A-B 4, B-C 2"), "edges (A, B, 4.0) (B, C, 2.0)"},
              {T("A B; B C"), "edges (A, B) (B, C)"},
              {T("A \u2013 B 1"), "edges (A, B, 1.0)"},
              {T("A-B \u22122.5"), "edges (A, B, -2.5)"},
              {T("A-B 1e3;;"), "edges (A, B, 1000.0)"},
              {T("A-B 4, B-C"), "x: give a weight for every edge or for none"},
              {T("A"), "x: cannot read the edge 'A'; write 'A-B 4' or 'A B 4'"},
              {T("A-B 4, A-B-C"), "x: cannot read the edge 'A-B-C'; write 'A-B 4' or 'A B 4'"},
              {T("A B x"), "x: cannot read the edge 'A B x'; write 'A-B 4' or 'A B 4'"},
              {T("A-B 1.2.3"), "x: '1.2.3' is not a number"},
              {T("A-B 1e400"), "x: '1e400' is beyond the floating-point range"},
              {J(R"([["A", "B", 1e999]])"), "x: 1e999 is beyond the floating-point range"},
              {J(R"([["A", "B", 4]])"), "edges (A, B, 4.0)"},
              {J(R"([["A"]])"), "x: each edge is (u, v) or (u, v, weight); got ['A']"},
              {J(R"([["A", " "]])"), "x: an edge needs two node names; got ['A', ' ']"},
              {J(R"([["A", "B", "w"]])"), "x: 'w' is not a number"},
              {J(R"(["AB"])"), "edges (A, B)"},
              {T(""), "edges"},
              {J("[1]"), "<no list form>"},
          });
  // The length limit counts edges: two are given and one is allowed.
  in.max_length = 1;
  run(in, {{T("A-B, B-C"), "x: allows at most 1 entries, got 2"}});
}

TEST(Coerce, UnknownTypes) {
  // "number" is not an input type here, and names are matched case-sensitively ("Vector"). An
  // empty name is quoted as ''.
  for (const char* type : {"number", "", "Vector", "colour"}) {
    EXPECT_EQ(read(input(type), I(1)), "x: unknown input type " + std::string(type[0] ? "'" : "''") +
                                           (type[0] ? std::string(type) + "'" : ""));
  }
}

// A number is split from the unit after it, and a bare number or an int takes the default unit
// "K". An exponent marker without digits stays in the unit ("5e", "e+ m"). Spaces inside the unit
// are kept, while white space around it is trimmed, no-break and ideographic spaces included.
// Overflow reads as infinity; non-numbers and a JSON boolean give nothing.
TEST(Coerce, SplitValueUnit) {
  struct Case {
    ArgValue arg;
    std::optional<std::pair<double, std::string>> want;
  };
  const Case cases[] = {
      {ArgValue::of_text("3 m/s"), std::pair{3.0, std::string("m/s")}},
      {ArgValue::of_text("-2.5e-3kg"), std::pair{-0.0025, std::string("kg")}},
      {ArgValue::of_text(".5 h"), std::pair{0.5, std::string("h")}},
      {ArgValue::of_text("7"), std::pair{7.0, std::string("K")}},
      {ArgValue::of_text("5e"), std::pair{5.0, std::string("e")}},
      {ArgValue::of_text("5e+ m"), std::pair{5.0, std::string("e+ m")}},
      {ArgValue::of_int(4), std::pair{4.0, std::string("K")}},
      {ArgValue::of_text("abc"), std::nullopt},
      {ArgValue::of_text("  "), std::nullopt},
      {ArgValue::of_text("."), std::nullopt},
      {ArgValue::of_json(json::Value::boolean(true)), std::nullopt},
      // Short numbers and long ones (past 2^53 in their digits, past 10^22 in their scale) are
      // read to the same nearest double; white space around the unit is not part of it.
      {ArgValue::of_text(" 0.23 1/day "), std::pair{0.23, std::string("1/day")}},
      {ArgValue::of_text("-0 K"), std::pair{-0.0, std::string("K")}},
      {ArgValue::of_text("+9007199254740993 m"), std::pair{9007199254740992.0, std::string("m")}},
      {ArgValue::of_text("0.1000000000000000055511151231257827 m"), std::pair{0.1, std::string("m")}},
      {ArgValue::of_text("4.5e-23\tmol"), std::pair{4.5e-23, std::string("mol")}},
      {ArgValue::of_text("1e400 Pa"), std::pair{HUGE_VAL, std::string("Pa")}},
      {ArgValue::of_text("2E+2\u00a0kg\u3000"), std::pair{200.0, std::string("kg")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(arg_repr(c.arg));
    auto got = split_value_unit(c.arg, "K");
    EXPECT_EQ(got, c.want);
    // -0.0 compares equal to 0.0, so the sign is checked separately.
    if (got && c.want) {
      EXPECT_EQ(std::signbit(got->first), std::signbit(c.want->first));
    }
  }
}

// -0 becomes the Int 0, while 2.0 and 1e3 stay Float. 2^63 is past int64 and becomes a Float,
// whereas -2^63 still fits. 1e-400 underflows to Float 0.0, but overflow is kept as JSON. Text
// reprs use single quotes unless the text holds one.
TEST(ArgFromJson, Cases) {
  struct Case {
    const char* json;
    ArgValue::Kind kind;
    std::string repr;
  };
  // clang-format off
  const Case cases[] = {
      {"-0", ArgValue::Kind::Int, "0"},
      {"2.0", ArgValue::Kind::Float, "2.0"},
      {"1e3", ArgValue::Kind::Float, "1000.0"},
      {"9223372036854775808", ArgValue::Kind::Float, "9.223372036854776e+18"},
      {"-9223372036854775808", ArgValue::Kind::Int, "-9223372036854775808"},
      // Past the double range: kept as the JSON number and quoted by its own digits.
      {"1e999", ArgValue::Kind::Json, "1e999"},
      {"-1E+400", ArgValue::Kind::Json, "-1E+400"},
      {"[1, -1e400]", ArgValue::Kind::Json, "[1, -1e400]"},
      {"1e-400", ArgValue::Kind::Float, "0.0"},
      {"\"42\"", ArgValue::Kind::Text, "'42'"},
      {"true", ArgValue::Kind::Json, "True"},
      {"[1, 2.5, null]", ArgValue::Kind::Json, "[1, 2.5, None]"},
      {R"({"a": [1, 2.5, null], "it's": "x"})", ArgValue::Kind::Json, R"({'a': [1, 2.5, None], "it's": 'x'})"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto v = json::parse(c.json);
    ASSERT_TRUE(v.has_value());
    ArgValue a = arg_from_json(*v);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(arg_repr(a), c.repr);
  }
}

TEST(SplitTexts, VectorAndMatrixRows) {
  // Brackets are stripped, and commas, semicolons and white space all separate, with empty pieces
  // dropped; a lone "[" is kept as an item.
  EXPECT_EQ(split_vector_text(" [1,, 2;\t3] "), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(split_vector_text("[]"), std::vector<std::string>{});
  EXPECT_EQ(split_vector_text("["), std::vector<std::string>{"["});
  // A byte that starts no character reads as U+FFFD, as everywhere else in the readers.
  EXPECT_EQ(split_vector_text("[1 \xff"
                              "2]"),
            (std::vector<std::string>{"1",
                                      "\xEF\xBF\xBD"
                                      "2"}));
  size_t total = 0;
  // With a limit of 2, only the first two pieces come back, but total is set to all 4.
  EXPECT_EQ(split_vector_text("1 2;3,4 ", 2, &total), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(total, 4u);
  // Rows split at "],[", with white space allowed around the comma. "1] x [2" has no comma there
  // and stays one row.
  EXPECT_EQ(split_matrix_rows("1, 2],[3, 4] , [5"), (std::vector<std::string>{"1, 2", "3, 4", "5"}));
  EXPECT_EQ(split_matrix_rows("1] x [2"), (std::vector<std::string>{"1] x [2"}));
  // A JSON string used as a row gives one item per character, with é counted as one;
  // arg_list_items gives no items for a string.
  auto row = arg_row_items(ArgValue::of_json(json::Value::string("a\u00E9")));
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(arg_list_text(*row), "['a', '\u00E9']");
  EXPECT_FALSE(arg_list_items(ArgValue::of_json(json::Value::string("ab"))).has_value());
  // Integer text may be trimmed, signed, and grouped with commas or underscores inside the digits.
  // It may not start with an underscore, carry two signs or hold a decimal point.
  EXPECT_TRUE(is_integer_text(" -1,000_0 "));
  EXPECT_FALSE(is_integer_text("_1"));
  EXPECT_FALSE(is_integer_text("--1"));
  EXPECT_FALSE(is_integer_text("1.0"));
}

}  // namespace
}  // namespace orvane
