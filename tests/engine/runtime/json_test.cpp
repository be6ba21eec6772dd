// The JSON layer: exact number text, key order, errors with positions, limits, UTF-8 and escapes.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/runtime/json.hpp"

namespace orvane::json {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Parses and writes back the text, or returns the parse error prefixed with "error: ", so a single
// string comparison checks both the accepted output and any refusal.
std::string round_trip(std::string_view text, const ParseOptions& options = {}) {
  auto v = parse(text, options);
  if (!v) return "error: " + v.error().to_string();
  return write(*v);
}

std::string error_of(std::string_view text, const ParseOptions& options = {}) {
  auto v = parse(text, options);
  return v ? "accepted" : v.error().to_string();
}

// Builds depth opening brackets followed by as many closing ones; nested(2) is "[[]]", so
// nested(n) reaches exactly n levels and its n-th '[' sits at column n.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonRoundTrip, KeepsNumberTextAndKeyOrder) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {R"({"z":1,"a":2,"m":3})", R"({"z":1,"a":2,"m":3})"},
      {"[1e999,-0,18446744073709551616,1.50,1E+2,-0.0e-0,0.1e-400]",
       "[1e999,-0,18446744073709551616,1.50,1E+2,-0.0e-0,0.1e-400]"},
      {" \t\r\n{ \"a\" : [ 1 , true , null ] , \"b\" : { } }\n ", R"({"a":[1,true,null],"b":{}})"},
      {"[[],{},[[]],\"\"]", "[[],{},[[]],\"\"]"},
      {R"({"k":{"k":{"k":[false]}}})", R"({"k":{"k":{"k":[false]}}})"},
      // Non-ASCII text is written as UTF-8, escapes of it are decoded.
      {"\"\xC3\xA9\xE2\x98\x83\xF0\x9D\x84\x9E\"", "\"\xC3\xA9\xE2\x98\x83\xF0\x9D\x84\x9E\""},
      {R"(["\u00e9\u2603\uD834\uDD1E\/"])", "[\"\xC3\xA9\xE2\x98\x83\xF0\x9D\x84\x9E/\"]"},
      {R"("a\"b\\c\n\t\r\b\f\u0001\u001F\u007f")", R"("a\"b\\c\n\t\r\b\f\u0001\u001f)" "\x7f\""},
      {"123", "123"},
      {"\"x\"", "\"x\""},
  };
  // clang-format on
  for (auto [in, out] : cases) EXPECT_EQ(round_trip(in), out) << in;
}

// A number keeps its source text, and each conversion is worked out from that text only when asked
// for; an empty optional means that conversion is refused.
TEST(JsonNumbers, ConvertOnlyOnDemand) {
  struct Case {
    const char* text;
    double as_double;
    std::optional<int64_t> as_int64;
    std::optional<uint64_t> as_uint64;
  };
  // Out-of-range exponents saturate to infinity or a signed zero rather than failing, and the
  // 9007199254740993 pair shows the double rounding while the integer conversions stay exact; the
  // trailing "...0000000000000000001" digits tip the second one upward, so the conversion must
  // weigh every digit.
  const Case cases[] = {
      {"1e999", kInf, {}, {}},
      {"-1e999", -kInf, {}, {}},
      {"0.00001e330", kInf, {}, {}},
      {"1e99999999999999999999999", kInf, {}, {}},
      {"1.7976931348623158e308", 0x1.fffffffffffffp+1023, {}, {}},
      {"1.7976931348623159e308", kInf, {}, {}},
      {"1e-400", 0.0, {}, {}},
      {"-1e-400", -0.0, {}, {}},
      {"1e-99999999999999999999999", 0.0, {}, {}},
      {"2.4703282292062327e-324", 0.0, {}, {}},
      {"2.4703282292062328e-324", 0x0.0000000000001p-1022, {}, {}},
      {"5e-324", 0x0.0000000000001p-1022, {}, {}},
      {"123456789012345678901234567890e-330", 0x1.52a64e34ba0d3p-1000, {}, {}},
      {"0.1", 0.1, {}, {}},
      {"9007199254740993", 9007199254740992.0, 9007199254740993, 9007199254740993u},
      {"9007199254740993.0000000000000000001", 9007199254740994.0, {}, {}},
      {"-0", -0.0, 0, {}},
      {"0", 0.0, 0, 0u},
      {"-0.0", -0.0, {}, {}},
      {"0e99999999999", 0.0, {}, {}},
      {"1.0", 1.0, {}, {}},
      {"1e2", 100.0, {}, {}},
      {"9223372036854775807", 9223372036854775807.0, INT64_MAX, 9223372036854775807u},
      {"-9223372036854775808", -9223372036854775808.0, INT64_MIN, {}},
      {"9223372036854775808", 9223372036854775808.0, {}, 9223372036854775808u},
      {"-9223372036854775809", -9223372036854775808.0, {}, {}},
      {"18446744073709551615", 18446744073709551615.0, {}, UINT64_MAX},
      {"18446744073709551616", 18446744073709551616.0, {}, {}},
  };
  // Every case is a bare number at top level, so v itself is the number node.
  for (const Case& c : cases) {
    auto v = parse(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    ASSERT_TRUE(v->is_number()) << c.text;
    // text() must equal the input byte for byte, not a reformatted value.
    EXPECT_EQ(v->text(), c.text);
    auto d = v->to_double();
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(*d, c.as_double) << c.text;
    // EXPECT_EQ holds 0.0 and -0.0 equal, so the sign is compared on its own to catch a lost minus
    // on "-0" or on an underflow to zero.
    EXPECT_EQ(std::signbit(*d), std::signbit(c.as_double)) << c.text;
    // Integer conversions accept only integer syntax that fits: "1.0" and "1e2" give nothing, and
    // "-0" gives 0 as int64 but nothing as uint64.
    EXPECT_EQ(v->to_int64(), c.as_int64) << c.text;
    EXPECT_EQ(v->to_uint64(), c.as_uint64) << c.text;
  }
  // Conversions on a non-number are refused rather than parsing string content or defaulting to
  // zero.
  EXPECT_EQ(Value::string("12").to_double(), std::nullopt);
  EXPECT_EQ(Value().to_int64(), std::nullopt);
}

// Texts of more than 100,000 digits must be kept whole and still convert; "0." followed by 100,000
// zeros and "25e100001" works out to 2.5 because the exponent cancels the leading zeros.
TEST(JsonNumbers, LongTextsKeptAndConverted) {
  struct Case {
    std::string text;
    double as_double;
  };
  const std::string zeros(100'000, '0');
  // "1" followed by 100,000 zeros overflows to infinity; with "e-100000" appended the same digits
  // come back to exactly 1.0.
  const Case cases[] = {
      {"1" + zeros, kInf},
      {"-1" + zeros, -kInf},
      {"0." + zeros + "1", 0.0},
      {"1" + zeros + "e-100000", 1.0},
      {"0." + zeros + "25e100001", 2.5},
      {"1." + zeros + "1", 1.0},
  };
  for (const Case& c : cases) {
    // Wrapping in brackets puts the number inside a list, so the long text is also checked through
    // write() of the enclosing array.
    auto v = parse("[" + c.text + "]");
    ASSERT_TRUE(v.has_value());
    const Value& n = v->items()[0];
    EXPECT_EQ(n.text(), c.text);
    // Only the first twelve characters are printed on failure, as the full text is over 100,000
    // bytes.
    EXPECT_EQ(n.to_double(), c.as_double) << c.text.substr(0, 12);
    // None of these can convert to int64: they overflow, hold a fraction, or carry an exponent.
    EXPECT_EQ(n.to_int64(), std::nullopt);
    EXPECT_EQ(write(*v), "[" + c.text + "]");
  }
}

TEST(JsonNumbers, MadeInCode) {
  // A 41-digit integer, far beyond 64 bits, that number_text must write exactly as given.
  const std::string big_integer = "2" + std::string(40, '0');
  // Doubles are written in the shortest form that reads back, always with a ".0" or an exponent so
  // the value stays visibly non-integer; NaN and infinities become null, and integer() writes
  // plain digits.
  const std::pair<Value, std::string> cases[] = {
      {Value::number(1e12), "1000000000000.0"},
      {Value::number(1e16), "1e+16"},
      {Value::number(0.1), "0.1"},
      {Value::number(-0.0), "-0.0"},
      {Value::number(5e-324), "5e-324"},
      // Python's repr: plain digits from 1e-4 up to below 1e16, a two-digit exponent at least.
      {Value::number(1e-5), "1e-05"},
      {Value::number(0.0001), "0.0001"},
      {Value::number(9999999999999998.0), "9999999999999998.0"},
      {Value::number(1e22), "1e+22"},
      {Value::number(123456789012345678.0), "1.2345678901234568e+17"},
      {Value::number(1.7976931348623157e308), "1.7976931348623157e+308"},
      {Value::number(2.5e-310), "2.5e-310"},
      {Value::number(0.1 + 0.2), "0.30000000000000004"},
      {Value::number(-1.5), "-1.5"},
      {Value::number(100.0), "100.0"},
      {Value::number(std::nan("")), "null"},
      {Value::number(-kInf), "null"},
      {Value::integer(INT64_MIN), "-9223372036854775808"},
      {Value::integer(0), "0"},
      {Value::number_text("1.50"), "1.50"},
      {Value::number_text(big_integer), big_integer},
      // Text that is not a JSON number would make the output unreadable.
      {Value::number_text("nan"), "null"},
      {Value::number_text("01"), "null"},
      {Value::number_text("1."), "null"},
      {Value::number_text(""), "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(write(value), text);
}

// Lines and columns start at 1, and an end-of-input error points one past the last character, as
// "[1,2" at column 5 shows.
TEST(JsonErrors, MessageLineAndColumn) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "unexpected end of input at line 1 column 1"},
      {"   \n  ", "unexpected end of input at line 2 column 3"},
      {"[1,2", "unexpected end of input at line 1 column 5"},
      {R"({"a":1,})", "expected a string key at line 1 column 8"},
      {"{1:2}", "expected a string key at line 1 column 2"},
      {"[1 2]", "expected ',' or ']' at line 1 column 4"},
      {R"({"a" 1})", "expected ':' at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected ',' or '}' at line 1 column 8"},
      {"[1,]", "expected a value at line 1 column 4"},
      {"[1]x", "trailing characters after the JSON value at line 1 column 4"},
      {"[1]\n\n  x", "trailing characters after the JSON value at line 3 column 3"},
      {"{} {}", "trailing characters after the JSON value at line 1 column 4"},
      {"[01]", "invalid number at line 1 column 2"},
      {"[-]", "invalid number at line 1 column 2"},
      {"[1.]", "invalid number at line 1 column 2"},
      {"[1e+]", "invalid number at line 1 column 2"},
      {"[.5]", "expected a value at line 1 column 2"},
      {"+1", "expected a value at line 1 column 1"},
      {"NaN", "expected a value at line 1 column 1"},
      {"[Infinity]", "expected a value at line 1 column 2"},
      {"[tru]", "expected a value at line 1 column 2"},
      {"nul", "expected a value at line 1 column 1"},
      {"\"abc", "unexpected end of input in a string at line 1 column 5"},
      {"\"a\tb\"", "control character in a string at line 1 column 3"},
      {"\"a\nb\"", "control character in a string at line 1 column 3"},
      {R"("\x")", "invalid escape at line 1 column 2"},
      {R"("\u12G4")", "invalid \\u escape at line 1 column 6"},
      {R"("\u12)", "unexpected end of input in a string at line 1 column 6"},
      {R"("\uD800")", "unpaired surrogate in a \\u escape at line 1 column 2"},
      {R"("\uDC00\uD800")", "unpaired surrogate in a \\u escape at line 1 column 2"},
      {R"("ab\uD800\u0041")", "unpaired surrogate in a \\u escape at line 1 column 4"},
      {R"("\uD800\n")", "unpaired surrogate in a \\u escape at line 1 column 2"},
      // Columns count characters: "é" is two bytes but one column.
      {"[\n  \"\xC3\xA9\", x]", "expected a value at line 2 column 8"},
      {"\xEF\xBB\xBF[]", "expected a value at line 1 column 1"},
  };
  // The whole message is compared, position suffix included.
  for (auto [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

// Each prefix of the document is tried, so every point where a parse could stop early is covered.
TEST(JsonErrors, CutShortAnywhere) {
  // Every proper prefix of a sound document is refused with a position, never accepted.
  const std::string doc =
      R"({"key":"enveng_box_model","inputs":{"Q":["2.5e-3","m^3/s"],"n":[1,-0.5e+3,true,null]},)"
      R"("target":"C\u00e9"})";
  // The full document must parse; otherwise the prefix refusals below would prove nothing.
  ASSERT_TRUE(parse(doc).has_value());
  // n stops one short of the full size, so every prefix is proper, including the empty one at n =
  // 0.
  for (size_t n = 0; n < doc.size(); ++n) {
    auto v = parse(std::string_view(doc).substr(0, n));
    ASSERT_FALSE(v.has_value()) << n;
    EXPECT_EQ(v.error().line, 1u);
    EXPECT_GE(v.error().column, 1u);
    // An error may point at most one column past the end of the prefix, where more input was
    // expected.
    EXPECT_LE(v.error().column, n + 1);
  }
}

TEST(JsonErrors, ToStringWithoutPosition) {
  // With line and column both zero, to_string leaves off the " at line ... column ..." suffix.
  EXPECT_EQ((ParseError{"broken", 0, 0}.to_string()), "broken");
  EXPECT_EQ((ParseError{"expected ':'", 3, 7}.to_string()), "expected ':' at line 3 column 7");
}

// source_offset gives a parsed value's byte offset in the text, and error_at turns such an offset
// into a message with a line and character column.
TEST(JsonErrors, PlacedAtASourceOffset) {
  const std::string text = "{\n  \"caps\": {\"x\": 5,\n    \"y\": [\"\xC3\xA9\", 2]}}";
  auto v = parse(text);
  ASSERT_TRUE(v.has_value());
  // find on an object returns a pointer to the member value, or nullptr when the key is absent.
  const Value* y = v->find("caps")->find("y");
  ASSERT_NE(y, nullptr);
  ParseError e = error_at(text, y->source_offset(), "invalid type");
  EXPECT_EQ(e.to_string(), "invalid type at line 3 column 10");
  // The two-byte character after the '[' counts as one column, which puts the 2 at column 16
  // rather than 17.
  e = error_at(text, y->items()[1].source_offset(), "invalid value");
  EXPECT_EQ(e.to_string(), "invalid value at line 3 column 16");
  // An offset past the end is clamped to the end of the text, one past the final '}' at column 19.
  EXPECT_EQ(error_at(text, 9999, "end").to_string(), "end at line 3 column 20");
  // A value built in code has no source and reports offset 0.
  EXPECT_EQ(Value::integer(3).source_offset(), 0u);
}

// Each malformed sequence sits right after the opening quote, and each message names the kind of
// fault.
TEST(JsonUtf8, RefusesMalformedSequences) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"\xC0\xAF\"", "invalid UTF-8: overlong encoding"},
      {"\"\xC1\xBF\"", "invalid UTF-8: overlong encoding"},
      {"\"\xE0\x80\xAF\"", "invalid UTF-8: overlong encoding"},
      {"\"\xE0\x9F\xBF\"", "invalid UTF-8: overlong encoding"},
      {"\"\xF0\x80\x80\xAF\"", "invalid UTF-8: overlong encoding"},
      {"\"\xF0\x8F\xBF\xBF\"", "invalid UTF-8: overlong encoding"},
      {"\"\xED\xA0\x80\"", "invalid UTF-8: encoded surrogate"},
      {"\"\xED\xBF\xBF\"", "invalid UTF-8: encoded surrogate"},
      {"\"\xF4\x90\x80\x80\"", "invalid UTF-8: code point beyond U+10FFFF"},
      {"\"\xF5\x80\x80\x80\"", "invalid UTF-8: code point beyond U+10FFFF"},
      {"\"\xFF\"", "invalid UTF-8: invalid byte"},
      {"\"\x80\"", "invalid UTF-8: unexpected continuation byte"},
      {"\"\xE2\x82\"", "invalid UTF-8: truncated sequence"},
      {"\"\xE2\x82", "invalid UTF-8: truncated sequence"},
      {"\"\xF0\x9D\x84\"", "invalid UTF-8: truncated sequence"},
      {"\"\xC3\"", "invalid UTF-8: truncated sequence"},
  };
  // The error always points at column 2, the start of the bad sequence, even when the fault is
  // found in a later byte.
  for (auto [text, message] : cases) {
    auto v = parse(text);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error().message, message) << text;
    // Truncated sequences also report column 2, including the one cut off by the end of input with
    // no closing quote.
    EXPECT_EQ(v.error().column, 2u) << text;
  }
  // A key is a string too.
  EXPECT_EQ(error_of("{\"a\xED\xA0\x80\":1}"), "invalid UTF-8: encoded surrogate at line 1 column 4");
}

// The smallest and largest code points of each sequence length, and those on either side of the
// surrogate gap, must be accepted, and text() keeps their bytes unchanged.
TEST(JsonUtf8, AcceptsTheEdgesOfTheRanges) {
  const char* cases[] = {
      "\xC2\x80",          // U+0080
      "\xDF\xBF",          // U+07FF
      "\xE0\xA0\x80",      // U+0800
      "\xED\x9F\xBF",      // U+D7FF, just below the surrogates
      "\xEE\x80\x80",      // U+E000, just above them
      "\xEF\xBF\xBF",      // U+FFFF
      "\xF0\x90\x80\x80",  // U+10000
      "\xF4\x8F\xBF\xBF",  // U+10FFFF
  };
  for (const char* s : cases) {
    auto v = parse("\"" + std::string(s) + "\"");
    ASSERT_TRUE(v.has_value()) << s;
    EXPECT_EQ(v->text(), s);
  }
}

TEST(JsonStrings, DecodesEscapes) {
  const std::pair<const char*, std::string> cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u00E9")", "A\xC3\xA9\xC3\xA9"},
      {R"("\u20AC")", "\xE2\x82\xAC"},
      {R"("\uD834\uDD1E")", "\xF0\x9D\x84\x9E"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
  };
  for (const auto& [text, decoded] : cases) {
    auto v = parse(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_EQ(v->text(), decoded) << text;
  }
}

// Only the quote, the backslash and bytes below 0x20 are escaped; '/', the HTML characters, DEL
// and non-ASCII bytes are written as they are.
TEST(JsonStrings, WriterEscapesOnlyWhatJsonNeeds) {
  const std::pair<std::string, const char*> cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"/<>&'\x7f", "\"/<>&'\x7f\""},
      {"\xC3\xA9\xF0\x9D\x84\x9E", "\"\xC3\xA9\xF0\x9D\x84\x9E\""},
      {"", "\"\""},
  };
  // Each written form is parsed again to confirm the writer's output reads back to the same text.
  for (const auto& [text, written] : cases) {
    EXPECT_EQ(write(Value::string(text)), written);
    // and what is written reads back to the same text
    auto back = parse(written);
    ASSERT_TRUE(back.has_value()) << written;
    EXPECT_EQ(back->text(), text);
  }
  // Object keys are escaped by the same rules as string values.
  EXPECT_EQ(write(Value::object({{"a\nb", Value::string("\"")}})), R"({"a\nb":"\""})");
}

// By default duplicate keys are kept in order; with reject_duplicate_keys the second occurrence is
// refused at its opening quote.
TEST(JsonDuplicateKeys, KeptOrRefused) {
  ParseOptions strict;
  strict.reject_duplicate_keys = true;

  // A non-strict parse keeps both "a" members, and find returns the first one.
  auto loose = parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(loose.has_value());
  EXPECT_EQ(write(*loose), R"({"a":1,"b":2,"a":3})");
  EXPECT_EQ(loose->find("a")->text(), "1");

  const std::pair<std::string, const char*> cases[] = {
      {R"({"a":1,"b":2,"a":3})", "duplicate key \"a\" at line 1 column 14"},
      {R"({"x":{"a":1,"a":2}})", "duplicate key \"a\" at line 1 column 13"},
      {"{\"\\u0061\":1,\"a\":2}", "duplicate key \"a\" at line 1 column 13"},
      {"{\"\n\":1,\"\\n\":2}", "control character in a string at line 1 column 3"},
      {R"({"a":{"a":1},"b":{"a":2},"c":[{"a":1},{"a":1}]})", "accepted"},
      {R"({"a":1,"A":2})", "accepted"},
  };
  // A raw newline inside a key fails as a control character before any duplicate check.
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text, strict), message) << text;

  // A large object is checked as surely as a small one.
  std::string big = "{";
  // Builds an open object with the keys k0 to k999; each line below closes it with one more key.
  for (int i = 0; i < 1000; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // The duplicate is caught whether it repeats the last key added, the k999 case, or an early one
  // (k5), while the new key k1000 passes.
  EXPECT_EQ(error_of(big + "\"k999\":0}", strict).substr(0, 20), "duplicate key \"k999\"");
  EXPECT_EQ(error_of(big + "\"k5\":0}", strict).substr(0, 18), "duplicate key \"k5\"");
  EXPECT_EQ(error_of(big + "\"k1000\":0}", strict), "accepted");
}

// The limit counts brackets and braces together; depth max_depth is accepted, one more level fails
// at the opening character that goes past it, and 512 is the default when max_depth is not set.
TEST(JsonNesting, LimitIsExactAndNeverExhaustsTheStack) {
  ParseOptions descriptor;
  descriptor.max_depth = 128;
  EXPECT_EQ(error_of(nested(128), descriptor), "accepted");
  EXPECT_EQ(error_of(nested(129), descriptor), "nesting deeper than 128 levels at line 1 column 129");
  EXPECT_EQ(error_of(nested(512)), "accepted");
  EXPECT_EQ(error_of(nested(513)), "nesting deeper than 512 levels at line 1 column 513");

  // Each "{\"a\":" is five characters, so 128 of them plus "1" and 128 closing braces nest exactly
  // 128 levels.
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_EQ(error_of(objects, descriptor), "accepted");
  // The outer '[' makes the k-th '{' the (k+1)-th level, and the 128th '{' sits at column 1 + 127
  // * 5 + 1 = 637.
  EXPECT_EQ(error_of("[" + objects + "]", descriptor), "nesting deeper than 128 levels at line 1 column 637");

  // A million unclosed brackets fail at column 513 as soon as the limit is passed, with no scan of
  // the rest of the input.
  const std::string million(1'000'000, '[');
  EXPECT_EQ(error_of(million), "nesting deeper than 512 levels at line 1 column 513");
  ParseOptions deep;
  deep.max_depth = 1'000'000;  // the reader itself does not recurse, whatever the limit
  // With a limit higher than the input depth, the 100,000 open brackets run to the end, reported
  // at column 100001 without exhausting the stack.
  EXPECT_EQ(error_of(std::string(100'000, '['), deep), "unexpected end of input at line 1 column 100001");
  std::string million_objects;
  for (int i = 0; i < 1'000'000; ++i) million_objects += "{\"a\":";
  // The 513th '{' opens at column 512 * 5 + 1 = 2561.
  EXPECT_EQ(error_of(million_objects), "nesting deeper than 512 levels at line 1 column 2561");
}

// The reader counts each container's values in a first pass and sizes its list once: a miscount
// (a ',' or a bracket inside a string, an escaped quote, an empty container, whitespace) would
// leave a list larger than its contents, or grow it again.
TEST(JsonReader, ListsAreSizedToTheirContents) {
  // Each case puts commas, brackets, braces or colons where a naive count would be fooled, inside
  // strings, after escaped quotes or backslashes, in empty containers, or among whitespace.
  const char* const cases[] = {
      R"([1,2,3])",
      R"([[],{},[[]],[{}],{"a":[]}])",
      R"([ 1 , [ 2 , 3 ] , { "a" : [ ] , "b" : { } } , 4 ])",
      R"(["a,b","[","]","{","}",",",":"])",
      R"(["\"", "\\", "\\\"", "\\\\", "\"[,]\"", "x\\"])",
      R"(["\"",1,2,3,4,5])",
      R"(["\\\"",1,2,3,4,5])",
      R"(["\\",1,2,3,4,5])",
      R"({"k,":"}","[k":["]",",,"],"\\":{"\"":[1,2]}})",
      "[\n\t\r 1,\n\t\r [\n\t\r ] ,\n\t\r {\n\t\r } ]",
      "[\"\xC3\xA9,\xE2\x98\x83]\", \"\\u005d,\\u002c\"]",
      R"([true,false,null,-0.5e+3,"x",{"y":[null]}])",
  };
  // Walks every node, scalars included, and requires each list's capacity to equal its size, so
  // both an oversized list and one regrown after a short count fail.
  std::function<void(const Value&, const std::string&)> check = [&](const Value& v, const std::string& text) {
    EXPECT_EQ(v.items().capacity(), v.items().size()) << text;
    EXPECT_EQ(v.members().capacity(), v.members().size()) << text;
    for (const Value& item : v.items()) check(item, text);
    for (const Member& m : v.members()) check(m.second, text);
  };
  for (const char* text : cases) {
    auto v = parse(text);
    ASSERT_TRUE(v) << text << ": " << v.error().to_string();
    check(*v, text);
  }
  // Strings and escapes that cross the first pass's 64-byte blocks anywhere (an escaped quote, an
  // escaped backslash before a closing quote, both).
  for (size_t pad = 0; pad < 140; ++pad) {
    const std::string a(pad, 'a');
    // Three strings: an escaped quote followed by ",]" inside the string, an escaped backslash
    // just before the closing quote, and an escaped backslash, an escaped quote and '[' together.
    for (const std::string& s : {"\"" + a + "\\\",]\"", "\"" + a + "\\\\\"", "\"" + a + "\\\\\\\"[\""}) {
      const std::string text = "[" + s + ",1,2,3,4,[5,6,7]," + s + "]";
      auto v = parse(text);
      ASSERT_TRUE(v) << text;
      check(*v, text);
      // The top level holds s, 1, 2, 3, 4, [5,6,7] and s again, seven items in all.
      EXPECT_EQ(v->items().size(), 7u) << text;
    }
  }
  // A big list among small ones, and many lists in a row.
  std::string big = "[{\"a\":[1]},[";
  // Every one of the 5000 strings contains ",]", which a count that did not skip string contents
  // would take as a separator and a close.
  for (int i = 0; i < 5000; ++i) big += (i ? ",\"" : "\"") + std::to_string(i) + ",]\"";
  big += "],[[],[1],[1,2]]]";
  auto v = parse(big);
  ASSERT_TRUE(v);
  check(*v, "big");
  EXPECT_EQ(v->items()[1].items().size(), 5000u);
}

// The counting pass's hint for a malformed list is capped by what the rest of the text could hold,
// and the reader still refuses the text where it goes wrong.
TEST(JsonReader, MalformedListsAreRefusedWhereTheyGoWrong) {
  // A list of nothing but commas fails at the first comma, column 2, and the hint from counting a
  // million separators is kept within the size of the remaining text.
  EXPECT_EQ(error_of("[" + std::string(1'000'000, ',') + "]"), "expected a value at line 1 column 2");
  // The object text "{\"a\":1" is six characters, so the first comma is accepted at column 7 and
  // the second, at column 8, fails where a key was expected.
  EXPECT_EQ(error_of("{\"a\":1" + std::string(1'000'000, ',') + "}"),
            "expected a string key at line 1 column 8");
  std::string cut = "[0";
  for (int i = 0; i < 500'000; ++i) cut += ",0";
  // "[0" plus 500,000 ",0" is 1,000,002 characters, so the end of input is reported at column
  // 1,000,003.
  EXPECT_EQ(error_of(cut), "unexpected end of input at line 1 column 1000003");
  // A trailing ",]" fails at the ']' on column 1,000,004.
  EXPECT_EQ(error_of(cut + ",]"), "expected a value at line 1 column 1000004");
  EXPECT_EQ(error_of(cut + "]"), "accepted");
  // A leading ']' fails at column 1 before any of the following list is read.
  EXPECT_EQ(error_of("]" + cut + "]"), "expected a value at line 1 column 1");
}

TEST(JsonValue, BuildAndCompare) {
  // add appends a member and set replaces an existing key's value in place, so "b" stays first
  // with its new value and "c" goes on the end.
  Value v;
  v.add("b", Value::integer(1));
  v.add("a", Value::boolean(false));
  v.set("b", Value::string("x"));
  v.set("c", Value::null());
  EXPECT_EQ(write(v), R"({"b":"x","a":false,"c":null})");
  ASSERT_NE(v.find("a"), nullptr);
  EXPECT_EQ(v.find("z"), nullptr);
  // find on a value that is not an object gives nullptr.
  EXPECT_EQ(Value::integer(1).find("a"), nullptr);

  Value list;
  list.push_back(Value::number(2.5));
  list.push_back(Value::array({Value::string("q")}));
  EXPECT_EQ(write(list), R"([2.5,["q"]])");
  // push_back and add on a string value change nothing that write() shows.
  Value s = Value::string("keep");
  s.push_back(Value::integer(1));
  s.add("k", Value::integer(1));
  EXPECT_EQ(write(s), R"("keep")");
  EXPECT_TRUE(Value::string("x").items().empty());
  EXPECT_TRUE(Value::array({Value()}).members().empty());

  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Equality ignores whitespace and compares strings after decoding, but keeps key order and exact
  // number text, so 4 and 4.0, and 1e2 and 1E2, differ.
  const Case cases[] = {
      {R"({"a":1,"b":[2,"x"]})", R"({ "a" : 1 , "b" : [ 2 , "\u0078" ] })", true},
      {R"({"a":1,"b":2})", R"({"b":2,"a":1})", false},
      {"[4]", "[4.0]", false},
      {"[1e2]", "[1E2]", false},
      {"[null]", "[false]", false},
      {"\"1\"", "1", false},
      {"[]", "{}", false},
      {"[[]]", "[[]]", true},
  };
  for (const Case& c : cases) EXPECT_EQ(*parse(c.a) == *parse(c.b), c.equal) << c.a << " " << c.b;
}

// Strings are scanned several bytes at a time: every stop must be found wherever it falls in a
// window, with plain and non-ASCII bytes on either side.
TEST(JsonStrings, StopsFoundAtEveryPositionOfAWindow) {
  // Past two blocks of sixteen bytes, so that the block, word and byte scans each find every stop.
  for (size_t at = 0; at < 40; ++at) {
    // The trace records the offset, so a failure shows which window position lost the stop.
    SCOPED_TRACE(at);
    const std::string before(at, 'a');
    const std::string after(11, 'z');
    // Opening quote plus at 'a's puts the stop at column at + 2, and eleven trailing 'z's keep
    // bytes on both sides of it.
    EXPECT_EQ(*parse("\"" + before + "\\\"" + after + "\""), Value::string(before + "\"" + after));
    EXPECT_EQ(*parse("\"" + before + "\\n" + after + "\""), Value::string(before + "\n" + after));
    EXPECT_EQ(*parse("\"" + before + "\u00e9\""), Value::string(before + "\u00e9"));
    // Space and DEL are no stops; a two-byte character (U+07FF) is taken whole.
    EXPECT_EQ(*parse("\"" + before + " \x7f\xdf\xbf" + after + "\""),
              Value::string(before + " \x7f\xdf\xbf" + after));
    EXPECT_EQ(*parse("\"" + before + "\u00e9" + after + "\\t\""),
              Value::string(before + "\u00e9" + after + "\t"));
    // The offending byte follows the quote and the at 'a's, so its column is at + 2.
    EXPECT_EQ(error_of("\"" + before + "\x01" + after + "\""),
              "control character in a string at line 1 column " + std::to_string(at + 2));
    EXPECT_EQ(error_of("\"" + before + "\xff" + after + "\""),
              "invalid UTF-8: invalid byte at line 1 column " + std::to_string(at + 2));
    // With no closing quote the end of input is reported one past the last 'a', again at column at
    // + 2.
    EXPECT_EQ(error_of("\"" + before),
              "unexpected end of input in a string at line 1 column " + std::to_string(at + 2));
    // The writer's scan: escapes where needed, bytes >= 0x80 as they are.
    std::string out;
    // write_string appends the quoted and escaped form to out.
    write_string(out, before + "\u00e9\x1f\"\\" + after);
    EXPECT_EQ(out, "\"" + before + "\u00e9\\u001f\\\"\\\\" + after + "\"");
    out.clear();
    // The writer passes a lone 0xFF byte through unchanged, as it does with every byte from 0x80
    // up.
    write_string(out, before + " \x7f\xff" + after);
    EXPECT_EQ(out, "\"" + before + " \x7f\xff" + after + "\"");
  }
}

// A node holds one of a text, items or members: assignments between a value and its own parts,
// kind changes and copies must keep each intact.
TEST(JsonValue, PartsMovedAndCopiedSafely) {
  // The string is long enough that it is not held inside the node itself, so moving it exercises
  // the storage outside the node.
  Value v = *parse(R"([[1,"long enough to live outside the node"],{"k":[2]}])");
  Value copy = v;
  // v is assigned from one of its own items; the item must be taken before v's old list is
  // destroyed, or the result would be lost.
  v = std::move(v.items()[0]);
  EXPECT_EQ(write(v), R"([1,"long enough to live outside the node"])");
  v = std::move(v.items()[1]);
  EXPECT_EQ(write(v), R"("long enough to live outside the node")");
  // o is a separate copy of an object, and moving its member out must leave copy untouched, as the
  // check after it confirms.
  Value o = copy.items()[1];
  o = std::move(o.members()[0].second);
  EXPECT_EQ(write(o), "[2]");
  EXPECT_EQ(write(copy), R"([[1,"long enough to live outside the node"],{"k":[2]}])");
  Value n;
  n.push_back(Value::string("a string of more than fifteen bytes"));
  EXPECT_EQ(write(n), R"(["a string of more than fifteen bytes"])");
  // Assigning an integer replaces the array of strings entirely, and text() then gives the
  // integer's digits.
  n = Value::integer(7);
  EXPECT_EQ(n.text(), "7");
  // An array has empty text, and so does an empty object.
  EXPECT_EQ(copy.text(), "");
  EXPECT_EQ(Value::object().text(), "");
  // Self-assignment must keep the two items rather than clearing them first.
  copy = copy;
  EXPECT_EQ(copy.items().size(), 2u);
  // What the mutable lists of another kind receive is dropped, never written.
  Value s = Value::string("s");
  // items() and members() stay mutable on a string, but whatever is pushed into them is ignored by
  // write().
  s.items().push_back(Value::integer(1));
  s.members().emplace_back("k", Value());
  EXPECT_EQ(write(s), R"("s")");
}

}  // namespace
}  // namespace orvane::json
