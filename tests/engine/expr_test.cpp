// Expression nodes: reading the pack's JSON form, complex evaluation, error bounds and the
// analyses that judge whether a value can be trusted.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/expr.hpp"
#include "engine/runtime/json.hpp"

namespace orvane {
namespace {

// Equals the double machine epsilon; a leaf's bound is its magnitude times kU, so -4 carries 4 kU.
constexpr double kU = 2.220446049250313e-16;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Only the JSON parse is asserted; the reader's result passes through unchanged so failure tests
// can check its message.
std::expected<ExprNode, std::string> read(const char* text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return read_expr_node(*value);
}

// On a read error this records a failure with the message and returns a default ExprNode, so the
// surrounding loop keeps running.
ExprNode node(const char* text) {
  auto n = read(text);
  EXPECT_TRUE(n.has_value()) << text << ": " << (n ? "" : n.error());
  return n ? *n : ExprNode{};
}

// ---- reading ------------------------------------------------------------------------------

TEST(ReadExprNode, Leaves) {
  struct Case {
    const char* text;
    ExprKind kind;
    // a and b hold the leaf payload: the number, the rational's numerator and denominator, or the
    // complex real and imaginary parts.
    double a, b;
  };
  // From the table, n is taken over q, c and k, c over q, and q over k. A non-numeric or infinite
  // rational part reads as 0 for the numerator and 1 for the denominator, and complex parts read
  // as 0.
  const Case cases[] = {
      {R"({"n":2.5})", ExprKind::Number, 2.5, 0},
      {R"({"n":-0})", ExprKind::Number, -0.0, 0},
      {R"({"k":"e"})", ExprKind::Number, 2.718281828459045, 0},
      {R"({"k":"pi"})", ExprKind::Number, 3.141592653589793, 0},
      {R"({"k":1,"n":2})", ExprKind::Number, 2, 0},  // "n" comes first anyway
      {R"({"k":1,"q":[3,4]})", ExprKind::Rational, 3, 4},
      {R"({"q":[1,"x"]})", ExprKind::Rational, 1, 1},
      {R"({"q":["x",1e999]})", ExprKind::Rational, 0, 1},
      {R"({"q":5,"n":1})", ExprKind::Number, 1, 0},
      {R"({"q":5,"c":[1,2]})", ExprKind::Complex, 1, 2},
      {R"({"c":[1e999,"y"]})", ExprKind::Complex, 0, 0},
  };
  for (const Case& c : cases) {
    auto n = read(c.text);
    ASSERT_TRUE(n.has_value()) << c.text << ": " << n.error();
    EXPECT_EQ(n->kind, c.kind) << c.text;
    EXPECT_EQ(n->a, c.a) << c.text;
    // Needed because -0 == 0 compares true; only signbit shows that {"n":-0} keeps its negative
    // zero.
    EXPECT_EQ(std::signbit(n->a), std::signbit(c.a)) << c.text;
    EXPECT_EQ(n->b, c.b) << c.text;
  }
}

TEST(ReadExprNode, Structure) {
  // With three list entries, base() yields the second and exponent() the third, so the first entry
  // is not taken as the base.
  ExprNode pw = node(R"({"^":[{"n":1},{"n":2},{"n":3}]})");
  ASSERT_EQ(pw.kind, ExprKind::Power);
  EXPECT_EQ(pw.base().a, 2);
  EXPECT_EQ(pw.exponent().a, 3);

  // A branch argument of -1 selects the lower function, while 0 or no branch selects the principal
  // one.
  ExprNode w = node(R"({"f":"LambertW","a":[{"s":"x"},{"n":-1}]})");
  ASSERT_EQ(w.kind, ExprKind::Call);
  EXPECT_EQ(w.function, ExprFunction::LambertWLower);
  ASSERT_EQ(w.children.size(), 2u);  // the branch is kept as a Number argument
  EXPECT_EQ(w.children[1].kind, ExprKind::Number);

  EXPECT_EQ(node(R"({"f":"LambertW","a":[{"s":"x"},{"n":0}]})").function, ExprFunction::LambertW);
  EXPECT_EQ(node(R"({"f":"LambertW","a":[{"s":"x"}]})").function, ExprFunction::LambertW);
  EXPECT_EQ(node(R"({"f":"log1p","a":[{"s":"x"}]})").function, ExprFunction::Log1p);
  EXPECT_EQ(node(R"({"f":"Abs","a":[{"s":"x"}]})").function, ExprFunction::Abs);

  // Empty lists are valid operands, so an empty product can appear as a child of a sum.
  ExprNode sum = node(R"({"+":[{"s":"a"},{"*":[]}]})");
  ASSERT_EQ(sum.kind, ExprKind::Sum);
  ASSERT_EQ(sum.children.size(), 2u);
  EXPECT_EQ(sum.children[0].name, "a");
  EXPECT_EQ(sum.children[1].kind, ExprKind::Product);
}

// Messages are compared exactly. Branch values print in plain decimal without an exponent, so 1e-7
// shows as 0.0000001 and -2e20 in full, and a non-string function name leaves the name empty.
TEST(ReadExprNode, Failures) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {R"([1])", "an expression node must be an object"},
      {R"(null)", "an expression node must be an object"},
      {R"({"n":"3"})", "bad number"},
      {R"({"n":1e999})", "bad number"},
      {R"({"k":"tau"})", "unknown constant tau"},
      {R"({"k":1})", "unknown expression node"},
      {R"({})", "unknown expression node"},
      {R"({"c":5})", "bad complex"},
      {R"({"s":3})", "bad symbol"},
      {R"({"+":{"n":1}})", "bad list"},
      {R"({"*":3})", "bad list"},
      {R"({"+":[{"n":1},{"s":2}]})", "bad symbol"},
      {R"({"^":[{"n":2}]})", "bad power"},
      {R"({"^":{"n":2}})", "bad list"},
      {R"({"f":"sqrt","a":[{"n":4}]})", "unsupported function sqrt"},
      {R"({"f":7,"a":[{"n":4}]})", "unsupported function "},
      {R"({"f":"sin"})", "unknown expression node"},
      {R"({"f":"sin","a":{"n":1}})", "bad list"},
      {R"({"f":"LambertW","a":[]})", "bad LambertW arguments"},
      {R"({"f":"LambertW","a":{"n":1}})", "bad LambertW arguments"},
      {R"({"f":"LambertW","a":[{"n":1},{"n":0},{"n":0}]})", "bad LambertW arguments"},
      {R"({"f":"LambertW","a":[{"n":1},{"k":"e"}]})", "bad LambertW branch"},
      {R"({"f":"LambertW","a":[{"n":1},3]})", "bad LambertW branch"},
      {R"({"f":"LambertW","a":[{"n":1},{"n":"1"}]})", "bad LambertW branch"},
      {R"({"f":"LambertW","a":[{"n":1},{"n":2}]})", "unsupported LambertW branch 2"},
      {R"({"f":"LambertW","a":[{"n":1},{"n":0.5}]})", "unsupported LambertW branch 0.5"},
      {R"({"f":"LambertW","a":[{"n":1},{"n":1e-7}]})", "unsupported LambertW branch 0.0000001"},
      {R"({"f":"LambertW","a":[{"n":1},{"n":-2e20}]})",
       "unsupported LambertW branch -200000000000000000000"},
      // Malformed data that could not be evaluated is refused while reading.
      {R"({"q":[1]})", "bad rational"},
      {R"({"c":[1]})", "bad complex"},
      {R"({"f":"exp","a":[]})", "no argument for exp"},
  };
  // clang-format on
  for (auto [text, message] : cases) {
    auto n = read(text);
    ASSERT_FALSE(n.has_value()) << text;
    EXPECT_EQ(n.error(), message) << text;
  }
  // read_expr_list used directly rejects a non-list with the same message that nested lists give.
  auto list = read_expr_list(json::Value::object());
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), "bad list");
}

// ---- evaluation ---------------------------------------------------------------------------

struct EvalCase {
  const char* text;
  // A NaN in either part means only NaN-ness is checked for that part.
  double re, im;
};

// Parts are compared with exact equality, so each expected value must be bit for bit what
// eval_complex returns; NaN is tested separately because it never equals itself.
void expect_values(std::initializer_list<EvalCase> cases, const Bindings& b) {
  for (const EvalCase& c : cases) {
    auto v = eval_complex(node(c.text), b);
    ASSERT_TRUE(v.has_value()) << c.text << ": " << v.error();
    if (std::isnan(c.re))
      EXPECT_TRUE(std::isnan(v->re)) << c.text;
    else
      EXPECT_EQ(v->re, c.re) << c.text;
    if (std::isnan(c.im))
      EXPECT_TRUE(std::isnan(v->im)) << c.text;
    else
      EXPECT_EQ(v->im, c.im) << c.text;
  }
}

TEST(EvalComplex, ExactValues) {
  // big squared overflows to infinity, which lets the cases probe inf * 0.
  const Bindings b{{"x", 0.5}, {"y", -2.0}, {"big", 1e300}};
  const double nan = std::nan("");
  // Zero to a power follows the real part of the exponent: positive gives 0, and negative gives
  // infinity for a real exponent but a NaN real part for 1 + i. An imaginary part of 1e-13 in a
  // LambertW argument is dropped, while 1e-11 is refused (see the failures below).
  expect_values(
      {
          {R"({"q":[1,3]})", 1.0 / 3.0, 0},
          {R"({"c":[1,-2]})", 1, -2},
          {R"({"s":"y"})", -2, 0},
          {R"({"+":[]})", 0, 0},
          {R"({"*":[]})", 1, 0},
          {R"({"+":[{"s":"x"},{"s":"y"},{"c":[0,1]}]})", -1.5, 1},
          {R"({"*":[{"s":"x"},{"s":"y"}]})", -1, 0},
          {R"({"*":[{"c":[0,1]},{"c":[0,1]}]})", -1, 0},
          // Products of reals stay real: inf * 0 does not leak a NaN into the imaginary part.
          {R"({"*":[{"s":"big"},{"s":"big"}]})", kInf, 0},
          {R"({"*":[{"s":"big"},{"s":"big"},{"n":0}]})", nan, 0},
          // Cube roots: exact through cbrt for a non-negative real base.
          {R"({"^":[{"n":8},{"q":[1,3]}]})", 2, 0},
          {R"({"^":[{"n":8},{"q":[-1,3]}]})", 0.5, 0},
          {R"({"^":[{"n":-8},{"q":[1,3]}]})", 1.0, 1.732050807568877},  // principal value, not -2
          {R"({"^":[{"n":2},{"n":10}]})", 1024, 0},
          {R"({"^":[{"n":-2},{"n":3}]})", -8, 0},
          {R"({"^":[{"n":0},{"n":0.5}]})", 0, 0},
          {R"({"^":[{"n":0},{"n":-0.5}]})", kInf, 0},
          {R"({"^":[{"n":0},{"c":[1,1]}]})", 0, 0},
          {R"({"^":[{"n":0},{"c":[-1,1]}]})", nan, 0},
          {R"({"^":[{"n":4},{"q":[1,2]}]})", 2, 0},
          // log of a power of a positive base is x ln b, finite where the power overflows.
          {R"({"f":"log","a":[{"^":[{"n":2},{"n":10}]}]})", 10 * std::log(2.0), 0},
          {R"({"f":"log","a":[{"^":[{"n":10},{"n":400}]}]})", 400 * std::log(10.0), 0},
          {R"({"f":"log","a":[{"^":[{"n":-2},{"n":2}]}]})", std::log(4.0), 0},
          {R"({"f":"log","a":[{"n":-1}]})", 0, 3.141592653589793},
          {R"({"f":"atan","a":[{"n":1}]})", 0.7853981633974483, 0},
          {R"({"f":"tanh","a":[{"c":[1,5]}]})", 0.7615941559557649, 0},
          {R"({"f":"tan","a":[{"s":"x"}]})", std::sin(0.5) / std::cos(0.5), 0},
          {R"({"f":"expm1","a":[{"n":1e-10}]})", std::expm1(1e-10), 0},
          {R"({"f":"log1p","a":[{"n":1e-10}]})", std::log1p(1e-10), 0},
          {R"({"f":"log1p","a":[{"n":-2}]})", 0, 3.141592653589793},
          {R"({"f":"Abs","a":[{"c":[3,4]}]})", 5, 0},
          {R"({"f":"asin","a":[{"s":"x"}]})", std::asin(0.5), 0},
          {R"({"f":"acos","a":[{"s":"x"}]})", std::acos(0.5), 0},
          {R"({"f":"exp","a":[{"n":1000}]})", kInf, 0},
          {R"({"f":"sinh","a":[{"c":[1,9]}]})", std::sinh(1.0), 0},
          {R"({"f":"LambertW","a":[{"n":1}]})", 0.5671432904097838, 0},
          {R"({"f":"LambertW","a":[{"c":[1,1e-13]}]})", 0.5671432904097838, 0},
          {R"({"f":"LambertW","a":[{"n":-0.1},{"n":-1}]})", -3.577152063957297, 0},
      },
      b);
}

// Checks complex results against identities rather than fixed numbers, within small tolerances.
TEST(EvalComplex, ComplexFunctionsAgreeWithTheirIdentities) {
  // Outside [-1, 1] asin leaves the real line: sin(asin z) = z.
  for (double x : {2.0, -3.5, 1.0000001}) {
    ComplexValue a = cx_asin({x, 0});
    ComplexValue back = cx_sin(a);
    EXPECT_NEAR(back.re, x, 1e-12 * std::fabs(x)) << x;
    EXPECT_NEAR(back.im, 0, 1e-12) << x;
    ComplexValue c = cx_acos({x, 0});
    // asin and acos sum to pi/2 within 1e-15, and their imaginary parts must be exact opposites.
    EXPECT_NEAR(c.re + a.re, 1.5707963267948966, 1e-15) << x;
    EXPECT_EQ(c.im, -a.im) << x;
  }
  // exp(i pi) must give a real part of exactly -1.
  ComplexValue e = cx_exp({0, 3.141592653589793});
  EXPECT_EQ(e.re, -1);
  ComplexValue p = cx_pow({0, 1}, {2, 0});  // i^2
  EXPECT_NEAR(p.re, -1, 1e-15);
  EXPECT_NEAR(p.im, 0, 1e-15);
}

// Each case runs through both eval_complex and eval_with_error, and the messages must match, so
// the bound path fails wherever plain evaluation fails. A complex argument to atan is refused even
// when its imaginary part is 1e-300.
TEST(EvalComplex, Failures) {
  const Bindings b{{"x", 1.0}};
  const std::pair<const char*, const char*> cases[] = {
      {R"({"s":"missing"})", "no value for missing"},
      {R"({"+":[{"n":1},{"s":"q"}]})", "no value for q"},
      {R"({"f":"atan","a":[{"c":[1,1e-300]}]})", "complex atan"},
      {R"({"f":"LambertW","a":[{"c":[1,1e-11]}]})", "LambertW of a complex number"},
      {R"({"f":"LambertW","a":[{"n":-0.5}]})", "LambertW below -1/e has no real value"},
      {R"({"f":"LambertW","a":[{"n":0.1},{"n":-1}]})",
       "the lower branch of LambertW is real only for -1/e <= x < 0"},
      {R"({"f":"LambertW","a":[{"*":[{"n":1e300},{"n":1e300},{"n":0}]}]})", "LambertW of NaN"},
  };
  for (auto [text, message] : cases) {
    auto v = eval_complex(node(text), b);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error(), message) << text;
    auto w = eval_with_error(node(text), b);
    ASSERT_FALSE(w.has_value()) << text;
    EXPECT_EQ(w.error(), message) << text;
  }
}

// ---- error bounds -------------------------------------------------------------------------

TEST(EvalWithError, BoundsOfSimpleTrees) {
  // zero carries bound 0, since a leaf's bound is its magnitude times kU.
  const Bindings b{{"x", 3.0}, {"zero", 0.0}};
  struct Case {
    const char* text;
    double value, bound;
  };
  // The constant 3 + 4i takes its modulus 5 as the bound factor. An empty product 1 carries kU
  // while an empty sum carries nothing. In the cancelling sum 1 + (-1) the rounding term uses the
  // size of the terms, 2, not the result 0, giving 4 kU, which the factor x = 3 then scales.
  const Case cases[] = {
      {R"({"n":-4})", -4, 4 * kU},
      {R"({"s":"x"})", 3, 3 * kU},
      {R"({"c":[3,4]})", 3, 5 * kU},
      {R"({"+":[]})", 0, 0},
      {R"({"*":[]})", 1, kU},
      // bounds of the terms, plus one rounding of each term's size
      {R"({"+":[{"n":1},{"n":2}]})", 3, (kU + 2 * kU) + kU * 3},
      // relative errors of the factors add up, plus one rounding
      {R"({"*":[{"n":2},{"s":"x"}]})", 6, (kU + (2 * kU / 2 + 3 * kU / 3)) * 6},
      // a zero factor contributes its bound times the others
      {R"({"*":[{"s":"zero"},{"s":"x"}]})", 0, 0},
      {R"({"*":[{"+":[{"n":1},{"n":-1}]},{"s":"x"}]})", 0, ((kU + kU) + kU * 2) * 3},
      // a negative power of a base that may be zero is unbounded
      {R"({"^":[{"+":[{"n":1},{"n":-1}]},{"n":-1}]})", kInf, kInf},
      {R"({"^":[{"s":"zero"},{"n":2}]})", 0, 0},
      {R"({"f":"exp","a":[{"n":0}]})", 1, 0 + 1 * 4.440892098500626e-16},
  };
  // Value and bound are compared exactly, so the formulas in the table must follow the evaluator's
  // order of operations.
  for (const Case& c : cases) {
    auto v = eval_with_error(node(c.text), b);
    ASSERT_TRUE(v.has_value()) << c.text << ": " << v.error();
    EXPECT_EQ(v->value.re, c.value) << c.text;
    EXPECT_EQ(v->bound, c.bound) << c.text;
  }
}

TEST(EvalWithError, BoundCoversTheTrueErrorOfACancellation) {
  // (x + 1) - 1 for tiny x loses digits; the bound must cover what was lost.
  const Bindings b{{"x", 1e-10}};
  auto v = eval_with_error(node(R"({"+":[{"+":[{"s":"x"},{"n":1}]},{"n":-1}]})"), b);
  ASSERT_TRUE(v.has_value());
  // The bound must cover the observed error yet stay below 2e-15, so it stays tight rather than
  // merely safe.
  EXPECT_GE(v->bound, std::fabs(v->value.re - 1e-10));
  EXPECT_LT(v->bound, 2e-15);
  // Near the branch point of asin the first-order factor is capped by sqrt(2 e).
  auto a = eval_with_error(node(R"({"f":"asin","a":[{"n":1}]})"), b);
  ASSERT_TRUE(a.has_value());
  // asin(1) has infinite slope, so the capped term sqrt(2 kU) replaces slope times argument bound;
  // the value pi/2 then adds its two roundings.
  EXPECT_EQ(a->bound, std::sqrt(2 * kU) + std::asin(1.0) * 4.440892098500626e-16);
}

TEST(EvalWithError, CallsPropagateTheArgumentsBoundByTheirSlope) {
  // x = 0.5 carries the bound 0.5 u; each call adds its slope times that, plus two roundings
  // of its own value. W near -1/e and acos near 1 have infinite slope: the square-root cap holds.
  const double x = 0.5, ex = 0.5 * kU, two_u = 4.440892098500626e-16;
  const double w = 0.35173371124919584;  // W(0.5), mpmath
  // Written as sin over cos so the expected bound uses the same tangent value the evaluator does.
  const double t = std::sin(x) / std::cos(x);
  // The point named in the comment above, where W has infinite slope.
  const double at_branch = -0.36787944117144233;
  struct Case {
    const char* text;
    double bound;
  };
  // Each bound is |slope at x| times ex plus |value| times two_u. acos(1) is 0, so only the cap
  // remains. Abs of 3 + 4i has slope 1 on the argument's bound of 5 kU, plus 5 times two_u.
  const Case cases[] = {
      {R"({"f":"sin","a":[{"s":"x"}]})", ex + std::sin(x) * two_u},
      {R"({"f":"tan","a":[{"s":"x"}]})", (t * t + 1) * ex + t * two_u},
      {R"({"f":"atan","a":[{"s":"x"}]})", ex / (x * x + 1) + std::atan(x) * two_u},
      {R"({"f":"log","a":[{"s":"x"}]})", ex / x + std::fabs(std::log(x)) * two_u},
      {R"({"f":"log1p","a":[{"s":"x"}]})", ex / (1 + x) + std::log1p(x) * two_u},
      {R"({"f":"expm1","a":[{"s":"x"}]})", std::exp(x) * ex + std::expm1(x) * two_u},
      {R"({"f":"cosh","a":[{"s":"x"}]})", std::cosh(x) * ex + std::cosh(x) * two_u},
      {R"({"f":"sinh","a":[{"s":"x"}]})", std::cosh(x) * ex + std::sinh(x) * two_u},
      {R"({"f":"asin","a":[{"s":"x"}]})", ex / std::sqrt(1 - x * x) + std::asin(x) * two_u},
      {R"({"f":"LambertW","a":[{"s":"x"}]})", ex / ((w + 1) * std::exp(w)) + w * two_u},
      {R"({"f":"acos","a":[{"n":1}]})", std::sqrt(2 * kU)},
      {R"({"f":"LambertW","a":[{"n":-0.36787944117144233}]})",
       std::sqrt(5.43656365691809 * (-at_branch * kU)) + two_u},
      {R"({"f":"Abs","a":[{"c":[3,4]}]})", 5 * kU + 5 * two_u},
  };
  for (const Case& c : cases) {
    auto v = eval_with_error(node(c.text), {{"x", x}});
    ASSERT_TRUE(v.has_value()) << c.text << ": " << v.error();
    // EXPECT_DOUBLE_EQ allows a few ulps, because these expected formulas may round differently
    // from the evaluator.
    EXPECT_DOUBLE_EQ(v->bound, c.bound) << c.text;
  }
  // A power of a positive base: the exponent's bound scales by |ln b|, the base's by |x|/|b|.
  auto p = eval_with_error(node(R"({"^":[{"s":"x"},{"n":3}]})"), {{"x", x}});
  ASSERT_TRUE(p.has_value());
  EXPECT_DOUBLE_EQ(p->bound, 0.125 * kU + 0.125 * (3 * kU * std::log(2.0) + ex * 3 / x));
}

// ---- analyses -----------------------------------------------------------------------------

TEST(MagnitudeLog10, StaysFiniteBeyondTheDoubleRange) {
  // x = 1e-200, so x times x underflows in doubles, yet its magnitude still reads as -400.
  const Bindings b{{"x", 1e-200}};
  struct Case {
    const char* text;
    std::optional<double> m;
  };
  // A sum takes the magnitude of a dominant term, but gives nullopt when its terms have equal
  // magnitude or when two overflowing terms meet. Zero, complex values and unbound symbols have no
  // magnitude.
  const Case cases[] = {
      {R"({"^":[{"n":10},{"n":400}]})", 400.0},
      {R"({"f":"exp","a":[{"n":1000}]})", 1000 / 2.302585092994046},
      {R"({"+":[{"^":[{"n":10},{"n":400}]},{"n":1}]})", 400.0},
      {R"({"+":[{"n":1},{"n":-1}]})", std::nullopt},  // equal magnitudes, sum 0
      {R"({"+":[{"^":[{"n":10},{"n":400}]},{"^":[{"n":10},{"n":390}]}]})", std::nullopt},
      {R"({"*":[{"s":"x"},{"s":"x"}]})", -400.0},
      {R"({"*":[]})", 0.0},
      {R"({"n":0})", std::nullopt},
      {R"({"n":100})", 2.0},
      {R"({"^":[{"n":10},{"c":[1,1]}]})", std::nullopt},
      {R"({"f":"exp","a":[{"c":[1,1]}]})", std::nullopt},
      {R"({"s":"unbound"})", std::nullopt},
  };
  for (const Case& c : cases) {
    auto m = magnitude_log10(node(c.text), b);
    EXPECT_EQ(m.has_value(), c.m.has_value()) << c.text;
    if (m && c.m) {
      EXPECT_NEAR(*m, *c.m, 1e-12 * std::fabs(*c.m)) << c.text;
    }
  }
  // value_log10 works from the evaluated value, so an overflow gives nullopt where magnitude_log10
  // gives 400; for a complex value it uses the modulus, so -1000i gives 3.
  EXPECT_FALSE(value_log10(node(R"({"^":[{"n":10},{"n":400}]})"), b).has_value());
  EXPECT_DOUBLE_EQ(*value_log10(node(R"({"c":[0,-1000]})"), b), 3.0);
}

// Empty bindings: exp of an unbound symbol is still positive, since the sign of exp does not
// depend on its argument's value. A negative base with an odd integer exponent is negative even
// when the power overflows, while a non-integer exponent, zero or a complex value gives no sign.
TEST(ExprSign, OfValuesAndOfOverflowingTrees) {
  const Bindings b{};
  struct Case {
    const char* text;
    std::optional<double> sign;
  };
  const Case cases[] = {
      {R"({"^":[{"n":-2},{"n":3}]})", -1.0},
      {R"({"^":[{"n":-2},{"n":2}]})", 1.0},
      {R"({"^":[{"n":-2},{"n":0.5}]})", std::nullopt},
      {R"({"^":[{"n":-10},{"n":401}]})", -1.0},
      {R"({"f":"exp","a":[{"n":-1e6}]})", 1.0},
      {R"({"f":"exp","a":[{"s":"unbound"}]})", 1.0},
      {R"({"n":0})", std::nullopt},
      {R"({"n":-3})", -1.0},
      {R"({"c":[1,1]})", std::nullopt},
      {R"({"*":[{"n":-1},{"^":[{"n":10},{"n":400}]}]})", -1.0},
      {R"({"*":[]})", 1.0},
      // a sum that overflows takes the sign of its dominant term
      {R"({"+":[{"n":5},{"*":[{"n":-1},{"^":[{"n":10},{"n":400}]}]}]})", -1.0},
      {R"({"+":[{"n":5},{"n":-7}]})", -1.0},
  };
  for (const Case& c : cases) EXPECT_EQ(expr_sign(node(c.text), b), c.sign) << c.text;
}

// is_determined needs a usable value, which overflow or lost digits deny; is_reliable accepts an
// overflow whose order of magnitude is known, but not lost digits or an unbound symbol.
TEST(Reliability, DeterminedAndReliable) {
  const Bindings b{{"x", 1e-10}, {"one", 1.0}};
  struct Case {
    const char* text;
    bool determined, reliable;
  };
  const Case cases[] = {
      {R"({"n":2})", true, true},
      {R"({"n":0})", true, true},
      // (1 + x) - 1 keeps its leading digits at x = 1e-10
      {R"({"+":[{"+":[{"s":"one"},{"s":"x"}]},{"n":-1}]})", true, true},
      // (1 + 1e-17) - 1 keeps nothing
      {R"({"+":[{"+":[{"s":"one"},{"n":1e-17}]},{"n":-1}]})", false, false},
      // overflow: not determined, but its order of magnitude is known
      {R"({"^":[{"n":10},{"n":400}]})", false, true},
      {R"({"f":"exp","a":[{"n":1000}]})", false, true},
      {R"({"*":[{"n":2},{"^":[{"n":10},{"n":400}]}]})", false, true},
      {R"({"+":[{"^":[{"n":10},{"n":400}]},{"n":1}]})", false, true},
      {R"({"f":"log","a":[{"+":[{"+":[{"s":"one"},{"n":1e-17}]},{"n":-1}]}]})", false, false},
      {R"({"s":"unbound"})", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_determined(node(c.text), b), c.determined) << c.text;
    EXPECT_EQ(is_reliable(node(c.text), b), c.reliable) << c.text;
  }
}

// The search enters sum and product terms, a power's exponent and call arguments; log of 1 + x
// written out does not count, and neither does expm1.
TEST(ContainsLog1p, SearchesEveryBranch) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"f":"log1p","a":[{"s":"x"}]})", true},
      {R"({"+":[{"n":1},{"*":[{"f":"log1p","a":[{"s":"x"}]}]}]})", true},
      {R"({"^":[{"n":2},{"f":"log1p","a":[{"s":"x"}]}]})", true},
      {R"({"f":"exp","a":[{"f":"log1p","a":[{"s":"x"}]}]})", true},
      {R"({"f":"log","a":[{"+":[{"n":1},{"s":"x"}]}]})", false},
      {R"({"f":"expm1","a":[{"s":"x"}]})", false},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(contains_log1p(node(text)), expected) << text;
}

}  // namespace
}  // namespace orvane
