// The expression reader behind S(text): front checks, rewrites, tokens, grammar weights, the
// conversion's messages, and texts that must neither crash nor hang.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/symparse/symparse.hpp"

namespace orvane {
namespace {

// Folds both outcomes into one string, the printed expression or "error: " followed by the
// message, so each table row compares either outcome with a single EXPECT_EQ.
std::string read(std::string_view text) {
  auto e = parse_expression(text);
  if (!e) return "error: " + e.error();
  return sym_to_str(*e);
}

// Lists the tokens as kind and text separated by spaces, giving "fails" when the tokenizer refuses
// the text; string tokens show only as S, so their contents are never compared.
std::string kinds(std::string_view text) {
  auto tokens = tokenize_expression(text);
  if (!tokens) return "fails";
  std::string out;
  for (const ExprToken& t : *tokens) {
    if (!out.empty()) out += " ";
    switch (t.kind) {
      case ExprTokenKind::Number: out += "N:" + t.text; break;
      case ExprTokenKind::Name: out += "I:" + t.text; break;
      case ExprTokenKind::Str: out += "S"; break;
      case ExprTokenKind::Op: out += "O:" + t.text; break;
      case ExprTokenKind::End: out += "End"; break;
    }
  }
  return out;
}

// The weight of the one expression a text holds, or "fails".
std::string weight(std::string_view text) {
  // Tokenizes first so that a text refused by the tokenizer reports "fails" before the grammar is
  // tried.
  auto tokens = tokenize_expression(text);
  if (!tokens) return "fails";
  // The cursor starts at token 0 and owns the moved token list; its third field starts at zero.
  TokenCursor c{std::move(*tokens), 0, 0};
  auto node = parse_named_expr(c);
  // The check on End makes a text holding more than one expression fail: for "x y" the parse stops
  // after x, and the cursor then sits on y, not on End.
  if (!node || c.tokens[c.pos].kind != ExprTokenKind::End) return "fails";
  return std::to_string(tree_weight(*node));
}

// The rows show that newlines end the text outside brackets ("x\ny" fails) but not inside them or
// after a backslash, that a hex literal takes no exponent, so "0x1e+5" splits at the plus, and
// that an empty text still yields End.
TEST(SymReader, Tokens) {
  const struct {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"2e5 2E-3 1e+9", "N:2e5 N:2E-3 N:1e+9 End"},
      {"0x1e+5", "N:0x1e O:+ N:5 End"},
      {".5 1_000", "N:.5 N:1_000 End"},
      {"x # note", "I:x End"},
      {"x\n# note", "I:x End"},
      {"x\ny", "fails"},
      {"(x\n+1)", "O:( I:x O:+ N:1 O:) End"},
      {"x\\\n+1", "I:x O:+ N:1 End"},
      {"'abc' r'abc' rb'x'", "S S S End"},
      {"abc'x'", "I:abc S End"},
      {"'abc", "fails"},
      {"'''a'''", "S End"},
      {")x(", "fails"},
      {"((x)", "fails"},
      {"x **= 2", "I:x O:**= N:2 End"},
      {"x$", "fails"},
      {"", "End"},
      {"\u00e9t\u00e9 x\u00b2", "I:\u00e9t\u00e9 I:x\u00b2 End"},
  };
  // The text is streamed on failure so the failing row can be identified in the output.
  for (const auto& c : cases) EXPECT_EQ(kinds(c.text), c.tokens) << c.text;
}

// Weights come from the grammar's tree before any conversion, so "(x)" and "((x))" both weigh 2:
// the extra parentheses add nothing. Rows marked "fails" are refused by the tokenizer or by the
// grammar, for example a positional argument after a keyword, or "010".
TEST(SymReader, GrammarWeights) {
  // clang-format off
  const struct {
    const char* text;
    const char* weight;
  } cases[] = {
      {"(x)", "2"}, {"((x))", "2"}, {"()", "2"}, {"(x,)", "4"}, {"[]", "2"}, {"{}", "1"},
      {"[x for x in y]", "10"}, {"(x for x in y)", "8"}, {"{k: v for k in y}", "11"},
      {"f(x, y=1)", "7"}, {"f(y=1, x)", "fails"}, {"f(**k, x)", "fails"}, {"f()", "3"},
      {"x if y else z", "7"}, {"x if y", "fails"}, {"lambda x, y: x", "8"}, {"lambda x=1: x", "fails"},
      {"lambda: 0", "3"}, {"a < b < c", "9"}, {"not x", "4"}, {"x not y", "fails"}, {"x is not y", "6"},
      {"a[1:2]", "7"}, {"a[::]", "5"}, {"a[]", "4"}, {"x.y", "4"}, {"x.if", "fails"}, {"x.True", "fails"},
      {"x := 1", "4"}, {"*x", "4"}, {"await x", "fails"}, {"True", "1"}, {"'a' 'b'", "1"}, {"None(x)", "4"},
      {"x | y", "6"}, {"~x", "4"}, {"2**3**2", "7"}, {"-2**2", "6"},
      {"010", "fails"}, {"1e", "fails"}, {"1e+", "fails"}, {"1.2.3", "fails"}, {"0x", "fails"},
      {"0b12", "fails"}, {"1__0", "fails"}, {"0xj", "fails"}, {"00", "1"}, {"3j", "1"}, {"1.5e3j", "1"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(weight(c.text), c.weight) << c.text;
}

// Each literal is read both as an exact integer and as a double; these rows pin the underscore and
// prefix forms and the overflow case.
TEST(SymReader, NumberLiterals) {
  // The optional result is dereferenced without a check, so every text passed to this lambda must
  // be a valid literal.
  auto integer = [](const char* t) { return parse_number_literal(t)->integer.get_str(); };
  EXPECT_EQ(integer("1_000"), "1000");
  EXPECT_EQ(integer("0X1F"), "31");
  EXPECT_EQ(integer("0x_1f"), "31");
  EXPECT_EQ(parse_number_literal("1.5e3")->number, 1500.0);
  // The double overflows to infinity, while the integer form is not asked for here.
  EXPECT_EQ(parse_number_literal("1e400")->number, std::numeric_limits<double>::infinity());
  // This row shows that an underscore directly before the exponent is accepted by this function.
  EXPECT_EQ(parse_number_literal("1_e5")->number, 1e5);
  EXPECT_TRUE(parse_number_literal(".5") && parse_number_literal("1."));
}

// The rows cover the rewrites of typed notation (caret, superscripts, Greek letters, implicit
// products), the closed list of names, and each refusal message. Lowercase e is read as the
// constant and printed as E, while an uppercase E typed by the user is an unknown name. An
// exponent that works out to a number above 64 in size is refused, even when it is computed, as
// with 2**(60 + 5).
TEST(SymReader, ReadsWhatPeopleType) {
  // clang-format off
  const struct {
    const char* text;
    const char* read;
  } cases[] = {
      {"", "error: the expression is missing or too long"},
      {"   ", "error: the expression is missing or too long"},
      {"x^2", "x**2"}, {"x\u00b2", "x**2"}, {"x**2", "x**2"},
      {"2\u00b7x", "2*x"}, {"2\u00d7x", "2*x"}, {"\u2212x", "-x"}, {"\u03c0", "pi"},
      {"\u03b8", "error: unknown name 'theta' (this capability uses x, y, z, t)"},
      {"[x+1]*{x-1}", "(x - 1)*(x + 1)"},
      {"2x", "2*x"}, {"2 x", "2*x"}, {"2(x+1)", "2*x + 2"}, {"2e5", "200000"}, {"2e", "2*E"},
      {"2ex", "2*E*x"},
      {"xy", "x*y"}, {"xyz", "x*y*z"}, {"tx", "t*x"}, {"x(x+1)", "x*(x + 1)"}, {"pi(2)", "2*pi"},
      {"sin(x)", "sin(x)"}, {"sin (x)", "sin(x)"},
      {"(x+1)(x-1)", "(x - 1)*(x + 1)"}, {"(x)y", "x*y"},
      {"sin**2(x)", "sin(x)**2"}, {"sinh**2(x)", "sinh(x)**2"},
      {"sin**2(x", "error: cannot read the expression 'sin**2(x'"},
      {"x y", "error: cannot read the expression 'x y'"}, {"2 3", "error: cannot read the expression '2 3'"},
      {"x, y", "error: unsupported syntax in 'x, y'"}, {"x,", "error: unsupported syntax in 'x,'"},
      {"x # note", "x"}, {")x(", "error: cannot read the expression ')x('"},
      {" x+ ", "error: cannot read the expression ' x+ '"},
      {"1/(x-x)", "error: division by zero in the expression"},
      {"x**64", "x**64"}, {"x**-64", "x**(-64)"}, {"x**65", "error: exponents are limited to 64 in size"},
      {"x**-65", "error: exponents are limited to 64 in size"},
      {"x**64.5", "error: exponents are limited to 64 in size"},
      {"2**(60 + 5)", "error: exponents are limited to 64 in size"},
      {"x**(pi*21)", "error: exponents are limited to 64 in size"},
      {"x**y", "x**y"}, {"2**x", "2**x"}, {"(x**8)**8", "x**64"},
      {"1/0", "error: division by zero in the expression"}, {"x/0", "error: division by zero in the expression"},
      {"1/0.0", "error: division by zero in the expression"}, {"1/(1/0)", "error: division by zero in the expression"},
      {"0.1", "1/10"}, {"0.5*x", "x/2"}, {"1e400", "error: unsupported syntax in '1e400'"},
      {"a", "error: unknown name 'a' (this capability uses x, y, z, t)"},
      {"sin(q)", "error: unknown name 'q' (this capability uses x, y, z, t)"},
      {"foo(q)", "error: unsupported syntax in 'foo(q)'"},
      {"ln(x)", "log(x)"}, {"arcsin(x)", "asin(x)"}, {"sqrt(x)", "sqrt(x)"},
      {"Abs(x)", "error: unsupported syntax in 'Abs(x)'"}, {"sin(x, y)", "error: unsupported syntax in 'sin(x, y)'"},
      {"sin()", "error: unsupported syntax in 'sin()'"}, {"sin(x=1)", "error: unsupported syntax in 'sin(x=1)'"},
      {"(sin)(x)", "error: unknown name 'sin' (this capability uses x, y, z, t)"},
      {"[x]", "x"},
      {"+x", "x"}, {"--x", "x"}, {"e", "E"}, {"pi", "pi"},
      {"E", "error: unknown name 'E' (this capability uses x, y, z, t)"},
      {"x < 1", "error: unsupported syntax in 'x < 1'"}, {"True", "error: unsupported syntax in 'True'"},
      {"x % 2", "error: unsupported syntax in 'x % 2'"},
      {"2*x + x", "3*x"},
      {"log(0)", "error: the expression is undefined"}, {"x + 0**-1", "error: the expression is undefined"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.read) << c.text;
}

// With four squared-function powers, each becomes a squared call and they print in written order.
// With a fifth one added, the reply is the unknown-name message for cot instead of a result.
TEST(SymReader, FivePowersLeaveTheFifthAsWritten) {
  EXPECT_EQ(read("sin**2(x)+cos**2(x)+tan**2(x)+sec**2(x)+cot**2(x)"),
            "error: unknown name 'cot' (this capability uses x, y, z, t)");
  EXPECT_EQ(read("sin**2(x)+cos**2(x)+tan**2(x)+sec**2(x)"), "sin(x)**2 + cos(x)**2 + tan(x)**2 + sec(x)**2");
}

// The length limit counts every character, trailing spaces included. x300 is "x" plus 299 spaces,
// which is exactly 300 characters and is accepted. One more space brings it to 301 characters,
// which is refused.
TEST(SymReader, Limits) {
  const std::string x300 = "x" + std::string(299, ' ');
  EXPECT_EQ(read(x300), "x");
  EXPECT_EQ(read(x300 + " "), "error: the expression is missing or too long");
  // One mebibyte of x is refused by the same length message, never reaching the tokenizer's work
  // on it.
  EXPECT_EQ(read(std::string(1 << 20, 'x')), "error: the expression is missing or too long");
  // 41 terms: 3 of them numbers give weight 159, 2 of them 160.
  auto sum = [](int numbers) {
    // The terms come out as "1" followed by 40 more terms: a "+1" while i is below numbers, and a
    // "+x" after that. For sum(3), that gives 1+1+1 plus 38 x terms, which reads as "38*x + 3".
    std::string t = "1";
    for (int i = 1; i < 41; ++i) t += i < numbers ? "+1" : "+x";
    return t;
  };
  // 159 is accepted and 160 is refused, so the complexity bound lies between the two weights, and
  // each number swapped for an x adds one to the weight.
  EXPECT_EQ(weight(sum(3)), "159");
  EXPECT_EQ(read(sum(3)), "38*x + 3");
  EXPECT_EQ(weight(sum(2)), "160");
  EXPECT_EQ(read(sum(2)), "error: the expression is too complex");
  // Calls: sin(x) weighs 5; 26 of them joined by "*" weigh 26*5 + 25*2 = 180.
  std::string calls = "sin(x)";
  // This gives 26 calls joined by 25 multiplication signs, which is the weight 180 worked out
  // above.
  for (int i = 1; i < 26; ++i) calls += "*sin(x)";
  EXPECT_EQ(read(calls), "error: the expression is too complex");
  // Deep nesting parses within the 300 characters (the signs then weigh too much), and a power
  // tower answers at once: past the integers' bound the power stays a power.
  EXPECT_EQ(read(std::string(149, '(') + "x" + std::string(149, ')')), "x");
  // That is 299 minus signs plus x, which makes exactly 300 characters. The text is read without
  // trouble but is refused on weight.
  EXPECT_EQ(read(std::string(299, '-') + "x"), "error: the expression is too complex");
  // Only the ending exponent of the printed text is checked (262144 is 64**3), showing that the
  // result stays a power and is answered without expanding the integer.
  EXPECT_TRUE(read("((((((2**64)**64)**64)**64)**64)**64)").ends_with("**262144"));
}

// Random texts from the grammar's pieces: every answer is an expression or one of the reader's
// messages, and nothing crashes or hangs.
TEST(SymReader, RandomTextsAreAnsweredOrRefused) {
  // The pieces include near-misses of the grammar (unclosed quotes, comment and continuation
  // characters, bad literals), so random joins reach the refusal paths.
  const char* pieces[] = {"x", "y",    "2",     "0",   "1.5",    "e",  "pi",  "+",    "-",      "*",
                          "/", "**",   "^",     "(",   ")",      "[",  "]",   "{",    "}",      ",",
                          " ", "sin",  "sqrt",  "log", "lambda", ":",  "if",  "else", "'",      "\"",
                          "#", "\n",   "\\",    "<",   "=",      "!",  "2x",  "xy",   "\u00b2", "\u03c0",
                          "_", "0x1f", "1e999", "j",   "for",    "in", "not", "@",    ".",      "..."};
  // The fixed seed makes every run build the same 20000 texts, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (int run = 0; run < 20000; ++run) {
    std::string text;
    // Each text has 0 to 39 pieces, so the empty text is among the cases.
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    auto e = parse_expression(text);
    // Successful reads are not inspected further, since any expression counts as an answer here.
    if (e) continue;
    const std::string& m = e.error();
    // Prefix matches are used where the message quotes the text or a name; exact matches are used
    // for the fixed messages.
    const bool known = m.starts_with("cannot read the expression ") ||
                       m.starts_with("unsupported syntax in ") || m.starts_with("unknown name ") ||
                       m == "the expression is missing or too long" || m == "the expression is too complex" ||
                       m == "the expression is undefined" || m == "division by zero in the expression" ||
                       m == "exponents are limited to 64 in size";
    EXPECT_TRUE(known) << text << " -> " << m;
  }
}

}  // namespace
}  // namespace orvane
