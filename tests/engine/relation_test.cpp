// Equation relations: solving forms with their evidence, the Newton refinement, the diagnostics
// of impossible inputs, resolving a caller's names, and the whole relation branch through
// solve_json and the solve harness against a fixture pack of three relations.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/expr.hpp"
#include "engine/runtime/json.hpp"
#include "engine/relation.hpp"
#include "engine/units.hpp"
#include "tests/engine/harness_run.hpp"

namespace orvane {
namespace {

using K = RelationOutcome::Kind;
// Used as a magnitude in the diagnostics; an infinite magnitude is still written into the
// sentence.
constexpr double kInf = std::numeric_limits<double>::infinity();
// The double epsilon 2^-52, the gap between 1 and the next double. The bounds below are multiples
// of it scaled by the value, e.g. 4 * kU * 1e-12.
constexpr double kU = 2.220446049250313e-16;

// Parses the JSON text and reads it as an expression node. Either failure is flagged with the
// text, and an empty node is returned so the remaining checks still run.
ExprNode ex(const char* text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  auto node = read_expr_node(value ? *value : json::Value());
  EXPECT_TRUE(node.has_value()) << text;
  return node ? std::move(*node) : ExprNode{};
}

// Builds one candidate form for the target. Variants compute the same value other ways, and the
// optional alt is preferred when the form overflows (see LeastRelativeErrorAndAlternatives).
RelationForm form_of(const char* expr, std::vector<const char*> variants = {}, const char* alt = nullptr) {
  RelationForm f;
  f.form = ex(expr);
  for (const char* v : variants) f.variants.push_back(ex(v));
  if (alt) f.alt = ex(alt);
  return f;
}

// sign_rule_of turns a sign text such as "any", "positive" or "nonnegative" into a SignRule. Role
// defaults to plain, as the loader does for an empty role.
RelationSymbol quantity(std::string name, std::string sign, std::string kind = "length",
                        std::string desc = "", std::string role = "plain") {
  RelationSymbol s;
  s.name = std::move(name);
  s.sign = sign_rule_of(sign);
  s.kind = std::move(kind);
  s.desc = std::move(desc);
  s.role = std::move(role);
  return s;
}

// A relation solved for x, with an input y of the given sign.
Relation relation_for_x(const std::string& x_sign, std::vector<RelationForm> forms,
                        std::vector<const char*> residual = {}, const std::string& y_sign = "any") {
  // Only x has forms, so solving for y finds none. The residual terms are summands that must total
  // zero, and are used to check and refine a solved x.
  Relation r;
  r.key = "rel_test";
  r.name = "Test relation";
  r.symbols = {quantity("x", x_sign), quantity("y", y_sign)};
  r.forms.emplace_back("x", std::move(forms));
  for (const char* term : residual) r.residual_terms.push_back(ex(term));
  r.dimensions_consistent = true;
  return r;
}

void expect_outcome(const RelationOutcome& out, K kind, const std::vector<double>& values,
                    const std::string& what) {
  // Kinds are compared as ints so a mismatch prints numbers. The evidence sits in value for
  // Solved, in values for Multiple and Inadmissible, and in magnitude (a base-10 exponent) for
  // OutOfRange and SignImpossible, with the sign in values[1]. Other kinds are checked by kind
  // alone.
  EXPECT_EQ(static_cast<int>(out.kind), static_cast<int>(kind)) << what;
  if (kind == K::Solved) {
    ASSERT_EQ(values.size(), 1u) << what;
    EXPECT_EQ(out.value, values[0]) << what;
  } else if (kind == K::Multiple || kind == K::Inadmissible) {
    EXPECT_EQ(out.values, values) << what;
  } else if (kind == K::OutOfRange || kind == K::SignImpossible) {
    ASSERT_GE(values.size(), 1u) << what;
    EXPECT_NEAR(out.magnitude, values[0], 1e-9) << what;
    if (kind == K::SignImpossible) {
      EXPECT_EQ(out.sign, values[1]) << what;
    }
  }
}

// ---- solve_forms --------------------------------------------------------------------------

TEST(SolveForms, InputsBreakingTheirSignComeFirst) {
  // y must be nonnegative and is given -2. The outcome names y and its value before any form of x
  // is tried, though the form 1 would succeed.
  Relation r = relation_for_x("any", {form_of(R"({"n":1})")}, {}, "nonnegative");
  RelationOutcome out = solve_forms(r, "x", {{"y", -2.0}});
  EXPECT_EQ(out.kind, K::InputSign);
  EXPECT_EQ(out.value, -2.0);
  EXPECT_EQ(out.name, "y");

  // Positive excludes zero, where nonnegative would accept it.
  r.symbols[1].sign = SignRule::Positive;
  out = solve_forms(r, "x", {{"y", 0.0}});
  EXPECT_EQ(out.kind, K::InputSign);
  EXPECT_EQ(out.name, "y");

  // NaN breaks nothing.
  out = solve_forms(r, "x", {{"y", std::nan("")}});
  EXPECT_EQ(out.kind, K::Solved);
  EXPECT_EQ(out.value, 1.0);
  EXPECT_EQ(out.bound, kU);
}

TEST(SolveForms, OutcomesOfSimpleForms) {
  // 10^400 overflows to infinity in double, so the sum is inf - inf, a NaN. The variants give
  // 10^400 with a known sign, and its exponent 400 is what OutOfRange reports.
  const char* overflow_nan =
      R"({"+":[{"^":[{"n":10},{"n":400}]},{"*":[{"n":-1},{"^":[{"n":10},{"n":400}]}]}]})";
  const char* plus_1e400 = R"({"^":[{"n":10},{"n":400}]})";
  const char* minus_1e400 = R"({"*":[{"n":-1},{"^":[{"n":10},{"n":400}]}]})";
  // A negative base to a non-integer power has no real sign to report, so the result is
  // Cancellation rather than OutOfRange.
  const char* unsigned_1e400 = R"({"^":[{"n":-10},{"n":400.5}]})";
  // 1.0000000000000004 - 1 is about 4.4e-16, two steps of the double grid at 1. The rounding error
  // is as large as the result, which is reported as 0.
  const char* lost_digits = R"({"+":[{"n":1.0000000000000004},{"n":-1}]})";
  struct Case {
    const char* what;
    std::string sign;
    std::vector<RelationForm> forms;
    K kind;
    std::vector<double> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"no form", "any", {}, K::NoSolution, {}},
      {"duplicate within 1e-6", "any", {form_of(R"({"n":3})"), form_of(R"({"n":3.0000001})")}, K::Solved, {3}},
      {"two roots", "any", {form_of(R"({"n":2})"), form_of(R"({"n":-2})")}, K::Multiple, {2, -2}},
      {"negative root dropped", "positive", {form_of(R"({"n":2})"), form_of(R"({"n":-2})")}, K::Solved, {2}},
      {"only a negative root", "positive", {form_of(R"({"n":-2})")}, K::Inadmissible, {-2}},
      {"negative for nonnegative", "nonnegative", {form_of(R"({"n":-2.5})"), form_of(R"({"n":-3})")}, K::Inadmissible, {-2.5, -3}},
      {"zero is nonnegative", "nonnegative", {form_of(R"({"n":0})")}, K::Solved, {0}},
      {"complex beyond 1e-9", "any", {form_of(R"({"c":[5,1e-3]})")}, K::NoSolution, {}},
      {"complex within 1e-9", "any", {form_of(R"({"c":[5,1e-12]})")}, K::Solved, {5}},
      {"failing form", "any", {form_of(R"({"s":"unbound"})")}, K::NoSolution, {}},
      {"overflow, reliable variant", "positive", {form_of(overflow_nan, {plus_1e400})}, K::OutOfRange, {400}},
      {"overflow, any target", "any", {form_of(overflow_nan, {minus_1e400})}, K::OutOfRange, {400}},
      {"overflow of the wrong sign", "nonnegative", {form_of(overflow_nan, {minus_1e400})}, K::SignImpossible, {400, -1}},
      {"overflow, sign unknown", "any", {form_of(unsigned_1e400)}, K::Cancellation, {}},
      {"overflow, nothing reliable", "any", {form_of(overflow_nan)}, K::NoSolution, {}},
      {"zero that underflowed", "positive", {form_of(R"({"*":[{"n":1e-200},{"n":1e-200}]})")}, K::OutOfRange, {-400}},
      {"zero that may be zero", "any", {form_of(R"({"*":[{"n":1e-200},{"n":1e-200}]})")}, K::Solved, {0}},
      {"subnormal", "any", {form_of(R"({"*":[{"n":1e-300},{"n":1e-10}]})")}, K::OutOfRange, {std::log10(1e-310)}},
      {"no digit survives", "any", {form_of(lost_digits)}, K::Solved, {0}},
      {"no digit survives, positive", "positive", {form_of(lost_digits)}, K::Inadmissible, {0}},
      // The first value still counts when a later form fails; out of range outranks the rest.
      {"evidence order", "positive", {form_of(R"({"n":-1})"), form_of(R"({"*":[{"n":1e-300},{"n":1e-10}]})")}, K::OutOfRange, {std::log10(1e-310)}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case solves x with y = 1. Examples: 3 and 3.0000001 differ by under 1e-6 and merge into
    // 3. 1e-200 squared underflows to 0, reported as exponent -400 when x must be positive but
    // accepted as 0 when x may be zero. 1e-310 is subnormal and reported by its log10.
    Relation r = relation_for_x(c.sign, c.forms);
    expect_outcome(solve_forms(r, "x", {{"y", 1.0}}), c.kind, c.expected, c.what);
  }
  // A target without a forms entry.
  Relation r = relation_for_x("any", {form_of(R"({"n":1})")});
  // y has no forms entry, so the result is NoSolution, naming the requested target.
  EXPECT_EQ(solve_forms(r, "y", {{"x", 1.0}}).kind, K::NoSolution);
  EXPECT_EQ(solve_forms(r, "y", {{"x", 1.0}}).name, "y");
}

TEST(SolveForms, LeastRelativeErrorAndAlternatives) {
  // x = (1 + y) - 1 loses digits where y itself does not: the variant y wins and keeps them.
  const Bindings b{{"y", 1e-12}};
  // clang-format off
  Relation r = relation_for_x("any", {form_of(R"({"+":[{"+":[{"n":1},{"s":"y"}]},{"n":-1}]})", {R"({"s":"y"})"})},
                              {R"({"s":"x"})", R"({"*":[{"n":-1},{"s":"y"}]})"});
  // clang-format on
  RelationOutcome out = solve_forms(r, "x", b);
  ASSERT_EQ(out.kind, K::Solved);
  EXPECT_EQ(out.value, 1e-12);
  // 1 + 1e-12 keeps only about four digits of y after the subtraction, so the variant wins. Its
  // bound is a few epsilons of its value, 1e-12.
  EXPECT_LE(out.bound, 4 * kU * 1e-12);

  // A form that overflows gives way to its alternative before its variants.
  Relation alt =
      relation_for_x("any", {form_of(R"({"^":[{"n":10},{"n":400}]})", {R"({"n":3})"}, R"({"n":2})")});
  // The alt 2 is taken although the variant 3 exists. Without an alt, the next relation falls back
  // to the variant.
  out = solve_forms(alt, "x", b);
  ASSERT_EQ(out.kind, K::Solved);
  EXPECT_EQ(out.value, 2.0);
  Relation variant = relation_for_x("any", {form_of(R"({"^":[{"n":10},{"n":400}]})", {R"({"n":3})"})});
  out = solve_forms(variant, "x", b);
  ASSERT_EQ(out.kind, K::Solved);
  EXPECT_EQ(out.value, 3.0);
}

TEST(SolveForms, NewtonRefinesOnTheResidual) {
  // x^2 - 2 = 0 from a rough form: refined to the double nearest sqrt(2) (mpmath, 200 bits).
  const std::vector<const char*> residual = {R"({"^":[{"s":"x"},{"n":2}]})", R"({"n":-2})"};
  RelationOutcome out =
      solve_forms(relation_for_x("positive", {form_of(R"({"n":1.4142})")}, residual), "x", {});
  ASSERT_EQ(out.kind, K::Solved);
  // The tolerance is two epsilons at about 1.5. The reported bound must cover the actual distance
  // to sqrt(2) yet stay under 1e-14.
  EXPECT_NEAR(out.value, 1.4142135623730951, 2 * kU * 1.5);
  EXPECT_GE(out.bound, std::fabs(out.value - 1.4142135623730951));
  EXPECT_LT(out.bound, 1e-14);

  // A form 6% off is not refined (the step is over 0.1%) and its residual refuses it.
  out = solve_forms(relation_for_x("positive", {form_of(R"({"n":1.5})")}, residual), "x", {});
  EXPECT_EQ(out.kind, K::NoSolution);

  // A residual that cannot be evaluated near x leaves the form's value and bound.
  out = solve_forms(relation_for_x("any", {form_of(R"({"n":1.4142})")}, {R"({"s":"nothing"})"}), "x", {});
  EXPECT_EQ(out.kind, K::NoSolution);  // and the residual check refuses it afterwards
}

TEST(SolveForms, LambertFormsAgainstIndependentValues) {
  // x e^x = y, solved by the two real branches of W; values from mpmath at 200 bits.
  const std::vector<const char*> residual = {R"({"*":[{"s":"x"},{"f":"exp","a":[{"s":"x"}]}]})",
                                             R"({"*":[{"n":-1},{"s":"y"}]})"};
  // Builds the two branch forms anew for each case: the principal W, and W with -1 as its second
  // argument.
  auto branches = [] {
    return std::vector<RelationForm>{form_of(R"({"f":"LambertW","a":[{"s":"y"}]})"),
                                     form_of(R"({"f":"LambertW","a":[{"s":"y"},{"n":-1}]})")};
  };
  struct Case {
    double y;
    std::vector<double> w;
    double tolerance;
  };
  // For y = 2 only the principal branch is real, so one value comes back as Solved. For y between
  // -1/e and 0 both branches are real and come back as Multiple, in form order.
  const Case cases[] = {
      {2.0, {0.8526055020137255}, 4 * kU},
      {-0.2, {-0.25917110181907377, -2.5426413577735265}, 8 * kU},
      // near -1/e the roots are ill-conditioned: |dW/dy| is about 1e2 here
      {-0.3678, {-0.9793607149578305, -1.0209272394094255}, 1e-13},
      {-0.36787944, {-0.9999201984841515, -1.0000798057615958}, 1e-11},
  };
  for (const Case& c : cases) {
    Relation r = relation_for_x("any", branches(), residual);
    RelationOutcome out = solve_forms(r, "x", {{"y", c.y}});
    // One root is read from value and several from values, so both outcome kinds compare alike.
    const std::vector<double> got = out.kind == K::Solved ? std::vector<double>{out.value} : out.values;
    ASSERT_EQ(got.size(), c.w.size()) << c.y;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.w[i], c.tolerance) << c.y;
  }

  // Rough starts on both branches, near -1/e too, are pulled onto the roots by the Newton steps
  // alone (the forms are plain numbers a few parts in 1e5 off).
  const struct {
    double y;
    std::vector<const char*> starts;
    std::vector<double> w;
    double tolerance;
  } rough[] = {
      {-0.36, {R"({"n":-0.8061})", R"({"n":-1.2227})"}, {-0.8060843159708176, -1.2227701339785062}, 1e-14},
      {-0.3678,
       {R"({"n":-0.97936})", R"({"n":-1.02093})"},
       {-0.9793607149578305, -1.0209272394094255},
       1e-13},
  };
  for (const auto& c : rough) {
    std::vector<RelationForm> forms;
    for (const char* start : c.starts) forms.push_back(form_of(start));
    RelationOutcome out = solve_forms(relation_for_x("any", std::move(forms), residual), "x", {{"y", c.y}});
    // Two starts on different branches stay two distinct values, so the outcome is Multiple.
    ASSERT_EQ(out.kind, K::Multiple) << c.y;
    ASSERT_EQ(out.values.size(), c.w.size()) << c.y;
    for (size_t i = 0; i < c.w.size(); ++i) EXPECT_NEAR(out.values[i], c.w[i], c.tolerance) << c.y;
  }

  // A rough series start (y - y^2 + 3/2 y^3) is pulled onto the root by the Newton steps.
  Relation series = relation_for_x(
      "any",
      {form_of(
          R"({"+":[{"s":"y"},{"*":[{"n":-1},{"^":[{"s":"y"},{"n":2}]}]},{"*":[{"n":1.5},{"^":[{"s":"y"},{"n":3}]}]}]})")},
      residual);
  // At y = 0.01 the series gives 0.0099015, about 3e-8 off the root 0.009901473843595012. The
  // Newton steps bring it within two epsilons of 0.01.
  RelationOutcome out = solve_forms(series, "x", {{"y", 0.01}});
  ASSERT_EQ(out.kind, K::Solved);
  EXPECT_NEAR(out.value, 0.009901473843595012, 2 * kU * 0.01);
  EXPECT_LT(out.bound, 1e-16);
}

TEST(ResidualSum, TermsWithTheTargetBound) {
  const std::vector<ExprNode> terms = {ex(R"({"s":"x"})"), ex(R"({"*":[{"n":-1},{"s":"y"}]})")};
  // With x bound to 5 and y to 3, the terms are 5 and -3, summing to 2. The error is compared with
  // ==, so the expected expression must produce the identical double.
  auto r = residual_sum(terms, {{"y", 3.0}}, "x", 5.0);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->sum, 2.0);
  EXPECT_EQ(r->error, 5 * kU + (kU + (kU + 3 * kU / 3)) * 3);
  EXPECT_FALSE(residual_sum(terms, {}, "x", 5.0).has_value());  // y unbound
  const std::vector<ExprNode> complex_term = {ex(R"({"c":[1,1e-30]})")};
  // A term with any imaginary part, even 1e-30, gives no sum. solve_forms, by contrast, accepts a
  // form value whose imaginary part is under 1e-9.
  EXPECT_FALSE(residual_sum(complex_term, {}, "x", 0.0).has_value());
  // With no terms, the sum is 0 and is still present.
  auto empty = residual_sum({}, {}, "x", 1.0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->sum, 0.0);
}

TEST(RelativeResidual, ScaledByTheLargerOfTheTermsAndTheBoundedTerms) {
  Relation r = relation_for_x("any", {}, {R"({"s":"x"})", R"({"n":-2})"});
  // The residual x - 2 at x = 2.5 is 0.5. The scale is the sum of the term magnitudes, 2.5 + 2 =
  // 4.5, giving 0.5 / 4.5.
  auto a = relative_residual(r, {{"x", 2.5}});
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->ratio, 0.5 / 4.5);
  // A bounded term of 100 exceeds 4.5 and becomes the scale: the ratio is 0.5 / 100, and the error
  // of (2.5 + 2) epsilons is divided by the same 100.
  r.residual_bounded.push_back(ex(R"({"n":100})"));
  auto b = relative_residual(r, {{"x", 2.5}});
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->ratio, 0.5 / 100);
  EXPECT_EQ(b->error, (2.5 * kU + 2 * kU) / 100);
  // A relation with no residual terms has ratio 0.
  auto zero = relative_residual(relation_for_x("any", {}), {});
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->ratio, 0.0);
  EXPECT_FALSE(relative_residual(r, {}).has_value());  // x unbound
}

// ---- diagnostics --------------------------------------------------------------------------

Pack diagnostics_pack() {
  // Kinds carry their unit texts with an empty dimension; the sentences below use the unit text.
  Pack pack;
  pack.kinds["length"] = QuantityKind{"length", "m", {}, false};
  pack.kinds["time"] = QuantityKind{"time", "s", {}, false};
  pack.kinds["dimensionless"] = QuantityKind{"dimensionless", "1", {}, false};
  return pack;
}

std::vector<RelationSymbol> diagnostics_quantities() {
  return {quantity("x", "nonnegative", "length", "distance"), quantity("p", "positive", "length"),
          quantity("t", "positive", "time", "duration"), quantity("r", "any", "dimensionless", "ratio"),
          quantity("q", "nonnegative", "volume_flow")};  // a kind the pack lacks: no unit
}

// Sets only the fields a diagnostic reads; fields not given stay zero or empty.
RelationOutcome outcome(K kind, std::string name, std::vector<double> values = {}, double value = 0,
                        double magnitude = 0, double sign = 0) {
  RelationOutcome o;
  o.kind = kind;
  o.name = std::move(name);
  o.values = std::move(values);
  o.value = value;
  o.magnitude = magnitude;
  o.sign = sign;
  return o;
}

// Appended to each sentence saying the inputs together admit no valid value.
constexpr const char* kCannotHold = " These inputs cannot all hold at once: check each value and its unit.";

TEST(DiagnoseRelation, Sentences) {
  const Pack pack = diagnostics_pack();
  const auto quantities = diagnostics_quantities();
  // p and t have given texts, so their InputSign sentences quote the text as written, even where
  // it differs from the value (t's -9.8). x has none, so its value is written to four significant
  // digits with the kind's unit: -0.000123456 becomes -0.0001235 m.
  const GivenTexts given = {{"p", "0 m"}, {"t", "default: standard gravity"}};
  // A symbol is named by its description, else by its kind with underscores as spaces (volume_flow
  // reads volume flow). The dimensionless unit 1 is not written after a number, and q, whose kind
  // the pack lacks, gets none. No values, or an unknown name, gives an empty sentence.
  struct Case {
    RelationOutcome outcome;
    // Magnitudes are base-10 exponents and are floored when written: -400.2 gives 1e-401, 400.7
    // gives 1e400, 350.5 gives 1e350. 1e19 + 0.5 is the double 1e19, written in full as
    // 1e10000000000000000000, and infinity writes as 1einf.
    std::string text;
  };
  // clang-format off
  const Case cases[] = {
      {outcome(K::InputSign, "p", {}, 0.0),
       "length (p) must be greater than zero, but it was given as 0 m. Check this input."},
      {outcome(K::InputSign, "t", {}, -9.8),
       "duration (t) must be greater than zero, but it was given as default: standard gravity. Check this input."},
      {outcome(K::InputSign, "x", {}, -0.000123456),
       "distance (x) must be zero or more, but it was given as -0.0001235 m. Check this input."},
      {outcome(K::Inadmissible, "x", {-2.5, 7}),
       std::string("with these inputs, distance (x) would come out as -2.5 m, which is impossible: it must be zero or more.") + kCannotHold},
      {outcome(K::Inadmissible, "p", {0}),
       std::string("with these inputs, length (p) would come out as 0 m, which is impossible: it must be greater than zero.") + kCannotHold},
      {outcome(K::Inadmissible, "x", {}), ""},
      {outcome(K::NoSolution, "r"),
       std::string("with these inputs, no real value of ratio (r) satisfies the formula (it would need, for example, the square root or logarithm of a negative number, or a division by zero).") + kCannotHold},
      {outcome(K::Multiple, "t", {1.23456, -1.23456}),
       "these inputs allow 2 values of duration (t): 1.235 s, -1.235 s. The formula alone cannot choose between them; use a capability or a condition that tells them apart."},
      {outcome(K::Multiple, "r", {0.5, 2, 123456}),
       "these inputs allow 3 values of ratio (r): 0.5, 2, 1.235e+05. The formula alone cannot choose between them; use a capability or a condition that tells them apart."},
      {outcome(K::Multiple, "r", {}), ""},
      {outcome(K::OutOfRange, "p", {}, 0, -400.2),
       "with these inputs, length (p) comes out at about 1e-401 m, smaller than the smallest number this program can represent (about 1e-308): it is effectively zero."},
      {outcome(K::OutOfRange, "r", {}, 0, 400.7),
       "with these inputs, ratio (r) comes out at about 1e400, larger than the largest number this program can represent (about 1e308)."},
      {outcome(K::OutOfRange, "q", {}, 0, -310),
       "with these inputs, volume flow (q) comes out at about 1e-310, smaller than the smallest number this program can represent (about 1e-308): it is effectively zero."},
      // Magnitudes far past any integer type are still written digit for digit.
      {outcome(K::OutOfRange, "r", {}, 0, 1e20),
       "with these inputs, ratio (r) comes out at about 1e100000000000000000000, larger than the largest number this program can represent (about 1e308)."},
      {outcome(K::OutOfRange, "r", {}, 0, kInf),
       "with these inputs, ratio (r) comes out at about 1einf, larger than the largest number this program can represent (about 1e308)."},
      {outcome(K::SignImpossible, "p", {}, 0, 1e19 + 0.5, -1),
       std::string("with these inputs, length (p) would come out at about -1e10000000000000000000 m, which is impossible: it must be greater than zero.") + kCannotHold},
      {outcome(K::Cancellation, "q"),
       "with these inputs volume flow (q) cannot be computed reliably: nearly equal quantities cancel in the formula and no digit of the result survives in double precision. Check each value and its unit."},
      {outcome(K::SignImpossible, "p", {}, 0, 350.5, -1),
       std::string("with these inputs, length (p) would come out at about -1e350 m, which is impossible: it must be greater than zero.") + kCannotHold},
      {outcome(K::SignImpossible, "r", {}, 0, 308.9, 1),
       std::string("with these inputs, ratio (r) would come out at about 1e308, which is impossible: it must be valid.") + kCannotHold},
      {outcome(K::NoSolution, "unknown"), ""},
      {outcome(K::InputSign, "unknown", {}, -1), ""},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(diagnose_relation(quantities, pack, c.outcome, given), c.text) << c.outcome.name;
}

// Each kind maps to a reply code and a short fallback naming only the symbol. The unknown zz still
// gets one, quoting its empty sign rule as ''. Multiple values are written in full here (1.23456),
// not to four digits as in the sentences.
TEST(DiagnoseRelation, FallbacksAndCodes) {
  const auto quantities = diagnostics_quantities();
  struct Case {
    RelationOutcome outcome;
    const char* code;
    const char* fallback;
  };
  const Case cases[] = {
      {outcome(K::InputSign, "x", {}, -2), "INVALID_INPUT", "x = -2 violates 'nonnegative'."},
      {outcome(K::InputSign, "zz", {}, 1e-7), "INVALID_INPUT", "zz = 1e-07 violates ''."},
      {outcome(K::Inadmissible, "x", {-1}), "INVALID_INPUT", "no admissible real value for x."},
      {outcome(K::NoSolution, "zz"), "INVALID_INPUT", "no admissible real value for zz."},
      {outcome(K::Multiple, "t", {1.23456, -1.23456}), "AMBIGUOUS",
       "2 admissible values for t (1.23456, -1.23456); the branch is not determined."},
      {outcome(K::OutOfRange, "p", {}, 0, 400), "OUT_OF_SCOPE", "no admissible real value for p."},
      {outcome(K::Cancellation, "q"), "OUT_OF_SCOPE", "q cannot be computed reliably."},
      {outcome(K::SignImpossible, "p", {}, 0, 400, -1), "INVALID_INPUT", "no admissible real value for p."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relation_outcome_code(c.outcome), c.code) << c.fallback;
    EXPECT_EQ(relation_fallback_text(quantities, c.outcome), c.fallback);
  }
}

// ---- resolving names ----------------------------------------------------------------------

TEST(ResolveQuantity, RulesInOrder) {
  // Labels map a phrase to a kind and a role; the trailing comments give the rule each case
  // exercises. Symbol names match only exactly, so "V" finds nothing, while kinds and descriptions
  // ignore letter case and treat spaces and underscores alike.
  Pack pack;
  pack.labels["length"] = PhraseLabel{"length", "plain"};
  pack.labels["pipe run"] = PhraseLabel{"length", "pipe"};
  pack.labels["a rod of length"] = PhraseLabel{"length", "wire_length"};
  pack.labels["the flow"] = PhraseLabel{"flow_rate", "other"};
  pack.labels["discharge"] = PhraseLabel{"length", "none_such"};
  Relation one_speed;
  one_speed.symbols = {
      quantity("v", "any", "speed", "approach speed"), quantity("Q", "any", "flow_rate", "Discharge"),
      quantity("L", "any", "length", "pipe length", "pipe"), quantity("D", "any", "length", "")};
  // Both symbols are of kind speed, so the bare kind is ambiguous. speed/ picks v1 because an
  // empty role reads as plain, v1's role.
  Relation two_speeds;
  two_speeds.symbols = {quantity("v1", "any", "speed", "approach speed"),
                        quantity("v2", "any", "speed", "exit speed", "final")};
  struct Case {
    const Relation* relation;
    const char* text;
    std::optional<std::string> name;
  };
  // clang-format off
  const Case cases[] = {
      {&one_speed, "v", "v"},
      {&one_speed, "Speed", "v"},             // a kind, in any letter case
      {&one_speed, " flow rate ", "Q"},       // spaces for underscores, trimmed
      {&one_speed, "FLOW_RATE", "Q"},
      {&one_speed, "length", "D"},            // two of that kind: the labels decide
      {&one_speed, "pipe run", "L"},
      {&one_speed, "a rod of length", std::nullopt},  // no such role; two of the kind
      {&one_speed, "the flow", "Q"},          // no such role; one of the kind
      {&one_speed, "discharge", std::nullopt},  // a label found ends the search
      {&one_speed, "Pipe Length", "L"},       // a description
      {&one_speed, "approach_speed", "v"},
      {&one_speed, "length/pipe", "L"},
      {&one_speed, "length/", "D"},           // an empty role is plain
      {&one_speed, "length/plain", "D"},
      {&one_speed, "Length/pipe", std::nullopt},  // kind and role as written
      {&one_speed, "speed/pipe", std::nullopt},
      {&one_speed, "V", std::nullopt},
      {&two_speeds, "speed/final", "v2"},
      {&two_speeds, "speed/", "v1"},
      {&two_speeds, "speed", std::nullopt},
      {&two_speeds, "exit speed", "v2"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(resolve_quantity(*c.relation, pack, c.text), c.name) << c.text;
}

// ---- the relation branch through solve_json --------------------------------------------------

std::string fixture_text() {
  // Reads the whole file in binary mode. If the file is missing, the text is empty, and the load
  // in fixture_pack reports the failure.
  std::ifstream in(ORVANE_SOURCE_DIR "/tests/engine/fixtures/relations.json", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const Pack& fixture_pack() {
  // Loaded once per test program through a function-local static and shared by every test. After a
  // failed load, which is reported, the tests get an empty Pack.
  static const Pack pack = [] {
    auto loaded = load_pack(fixture_text());
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error());
    return loaded ? std::move(*loaded) : Pack{};
  }();
  return pack;
}

json::Value reply(const std::string& request) {
  // solve_json answers with JSON text; parsing it lets a test read single members.
  auto parsed = json::parse(solve_json(fixture_pack(), request));
  EXPECT_TRUE(parsed.has_value()) << request;
  return parsed ? *parsed : json::Value();
}

TEST(RelationBranch, WholeReplies) {
  // Expected replies are parsed and written back before comparing, so they must match solve_json
  // in member order and number form, not just in meaning. C = 10·e^-0.5 = 6.0653. 5000 g/m^3
  // enters si as 5 kg/m^3, giving k = ln 2 / 2. A failed outcome has a null value.
  const std::pair<const char*, const char*> cases[] = {
      {R"j({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","k":"0.1 1/s","t":"5 s"}})j",
       R"j({"outcome":"SOLVED","message":"","value":6.065306597126334,"unit":"kg/m^3","solved_for":"C","si":[["C0",10.0],["k",0.1],["t",5.0]],"target":"C","phrase":"concentration remaining","assumptions":["first-order kinetics","the situation is: batch reactor, constant temperature"],"name":"First-order decay","equation":"C = C0*exp(-k*t)"})j"},
      {R"j({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","C":"5000 g/m^3","t":"2 s"}})j",
       R"j({"outcome":"SOLVED","message":"","value":0.34657359027997264,"unit":"1/s","solved_for":"k","si":[["C0",10.0],["C",5.0],["t",2.0]],"target":"k","phrase":"rate constant","assumptions":["first-order kinetics","the situation is: batch reactor, constant temperature"],"name":"First-order decay","equation":"C = C0*exp(-k*t)"})j"},
      {R"j({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s","h":"3 m"}})j",
       R"j({"outcome":"AMBIGUOUS","message":"Vertical throw: these inputs allow 2 values of time (t): 0.3655 s, 1.674 s. The formula alone cannot choose between them; use a capability or a condition that tells them apart.","value":null,"unit":null,"solved_for":"t","si":[["v0",10.0],["h",3.0],["g",9.80665]]})j"},
      {R"j({"key":"rel_vertical_throw","inputs":{"h":"3 m"}})j",
       R"j({"outcome":"NEEDS_INPUT","message":"rel_vertical_throw needs v0 (launch speed, m/s), t (time, s). Example: solve('rel_vertical_throw', v0='... m/s', t='... s', g='... m/s^2').","value":null,"unit":null})j"},
      {R"j({"key":"rel_empirical_settling","inputs":{"particle diameter":"2 mm"}})j",
       R"j({"outcome":"INTERNAL_ERROR","message":"","value":null,"unit":"m/s","solved_for":"v","si":[["d",0.002],["a",2.5]],"target":"v","phrase":"settling velocity","assumptions":["default a"],"name":"Empirical settling","equation":"v = a*d^2"})j"},
  };
  for (auto [request, expected] : cases) {
    auto parsed = json::parse(expected);
    ASSERT_TRUE(parsed.has_value()) << expected;
    EXPECT_EQ(solve_json(fixture_pack(), request), json::write(*parsed)) << request;
  }
}

// The key and the target are read alike on the quick road and on the JSON reader's (a member in
// front that the quick reading does not know sends a request there), escapes included.
TEST(RelationBranch, KeyAndTargetReadOnBothRoads) {
  const std::string inputs = R"("inputs":{"C0":"10 kg/m^3","k":"0.1 1/s","t":"5 s"})";
  // With no target, the reply solves for C. Each case below must give exactly this text or the
  // stated refusal.
  const std::string solved = solve_json(fixture_pack(), R"({"key":"rel_first_order_decay",)" + inputs + "}");
  ASSERT_NE(solved.find(R"("solved_for":"C")"), std::string::npos) << solved;
  // target "C" given explicitly, or left out, matches the solved reply. t given as an input and
  // also named as the target is refused.
  const std::pair<std::string, std::string> cases[] = {
      {R"("key":"rel_first_order_decay",)" + inputs + R"(,"target":"C")", solved},
      {R"("key":"rel_first_order_decay",)" + inputs + R"(,"target":"C")", solved},
      {R"("key":"rel_first_order_decay",)" + inputs, solved},
      {R"("key":"rel_first_order_decay",)" + inputs + R"(,"target":"t")",
       R"({"outcome":"INVALID_INPUT","message":"t is given as an input and asked for as the target.","value":null,"unit":null})"},
  };
  for (const auto& [members, expected] : cases) {
    EXPECT_EQ(solve_json(fixture_pack(), "{" + members + "}"), expected) << members;
    // A leading unknown member "zz" sends the same members down the JSON reader's road, which must
    // give the identical reply.
    EXPECT_EQ(solve_json(fixture_pack(), R"({"zz":0,)" + members + "}"), expected) << members;
  }
}

TEST(RelationBranch, OutcomesAndMessages) {
  // Appended where the given inputs jointly admit no valid value.
  const std::string cannot = " These inputs cannot all hold at once: check each value and its unit.";
  // Appended where cancellation leaves few or no certain digits.
  const std::string digits =
      " Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
  struct Case {
    const char* request;
    const char* outcome;
    std::string message;
  };
  // clang-format off
  const Case cases[] = {
      // needs input, with the lhs as the target
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s"}})", "NEEDS_INPUT",
       "rel_vertical_throw needs t (time, s). Example: solve('rel_vertical_throw', v0='... m/s', t='... s', g='... m/s^2')."},
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s"},"target":"launch velocity"})", "INVALID_INPUT",
       "v0 is given as an input and asked for as the target."},
      // the default of g fills the last gap
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s","t":"1 s","h":"1 m"}})", "INVALID_INPUT",
       "every quantity of rel_vertical_throw is given; leave out the one to compute (or pass target=)."},
      // wrong sign of an input, as the request wrote it
      {R"({"key":"rel_first_order_decay","inputs":{"C0":"0 kg/m^3","k":"0.1","t":"5 s"}})", "INVALID_INPUT",
       "First-order decay: initial concentration (C0) must be greater than zero, but it was given as 0 kg/m^3. Check this input."},
      {R"({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","k":"0.1","t":"-5 min"}})", "INVALID_INPUT",
       "First-order decay: time (t) must be zero or more, but it was given as -5 min. Check this input."},
      // no real value
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"1 m/s","h":"3 m"}})", "INVALID_INPUT",
       "Vertical throw: with these inputs, no real value of time (t) satisfies the formula (it would need, for example, the square root or logarithm of a negative number, or a division by zero)." + cannot},
      // an inadmissible value
      {R"({"key":"rel_first_order_decay","inputs":{"C":"20 kg/m^3","C0":"10 kg/m^3","k":"0.1 1/s"}})", "INVALID_INPUT",
       "First-order decay: with these inputs, time (t) would come out as -6.931 s, which is impossible: it must be zero or more." + cannot},
      // overflow and underflow
      {R"({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","k":"-1 1/s","t":"1000 s"}})", "OUT_OF_SCOPE",
       "First-order decay: with these inputs, concentration remaining (C) comes out at about 1e435 kg/m^3, larger than the largest number this program can represent (about 1e308)."},
      {R"({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","k":"1 1/s","t":"1000 s"}})", "OUT_OF_SCOPE",
       "First-order decay: with these inputs, concentration remaining (C) comes out at about 1e-434 kg/m^3, smaller than the smallest number this program can represent (about 1e-308): it is effectively zero."},
      // overflow of a sign the target cannot take
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"-1e300 m/s","t":"1e10 s"}})", "INVALID_INPUT",
       "Vertical throw: with these inputs, height reached (h) would come out at about -1e310 m, which is impossible: it must be zero or more." + cannot},
      // cancellation
      {R"({"key":"rel_first_order_decay","inputs":{"C0":"1 kg/m^3","C":"1 kg/m^3","t":"1 s"}})", "OUT_OF_SCOPE",
       "First-order decay: with these inputs rate constant (k) cannot be computed reliably: nearly equal quantities cancel in the formula and no digit of the result survives in double precision. Check each value and its unit."},
      // digits lost to cancellation: the bound is 60 roundings of 10 (the residual's error over
      // its slope 1/2) against g = 2e-10 and 2e-9, so 3 and 4 digits are certain
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s","t":"1 s","h":"9.9999999999 m"},"target":"g"})", "OUT_OF_SCOPE",
       "Vertical throw: with these inputs only about 3 significant digits of gravitational acceleration (g) are certain (nearly equal quantities cancel in the formula): gravitational acceleration ≈ 2e-10 m/s^2." + digits},
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s","t":"1 s","h":"9.999999999 m"},"target":"g"})", "OUT_OF_SCOPE",
       "Vertical throw: with these inputs only about 4 significant digits of gravitational acceleration (g) are certain (nearly equal quantities cancel in the formula): gravitational acceleration ≈ 2e-09 m/s^2." + digits},
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s","t":"1 s","h":"9.9999999999997 m"},"target":"g"})", "OUT_OF_SCOPE",
       "Vertical throw: with these inputs gravitational acceleration (g) cannot be computed reliably: nearly equal quantities cancel in the formula." + digits},
      // the caller's names
      {R"({"key":"rel_empirical_settling","inputs":{"speed":"1 m/s","w":"2"}})", "INVALID_INPUT",
       "'w' is not an input of rel_empirical_settling. It takes: v (speed, m/s), a (dimensionless, 1), d (length/particle, m)."},
      {R"({"key":"rel_empirical_settling","inputs":{"speed":"1 m/s"},"target":"zz"})", "INVALID_INPUT",
       "target 'zz' is not a quantity of rel_empirical_settling. It has: v (speed, m/s), a (dimensionless, 1), d (length/particle, m)."},
      {R"({"key":"rel_empirical_settling","inputs":{"d":"3 s"}})", "INVALID_INPUT",
       "d is a length: its unit must be like m, not 's'."},
      {R"({"key":"rel_empirical_settling","inputs":{"length/particle":"abc"}})", "INVALID_INPUT",
       "cannot read length/particle='abc': give a number and a unit of length (e.g. '3 m')."},
      {R"({"key":"rel_empirical_settling","inputs":{"v":"1 m/s","d":"1 m"}})", "INVALID_INPUT",
       "every quantity of rel_empirical_settling is given; leave out the one to compute (or pass target=)."},
      {R"({"key":"rel_nothing","inputs":{}})", "INVALID_INPUT", "unknown capability 'rel_nothing'"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Only outcome and message are checked. A diagnosed message begins with the relation's name,
    // e.g. "First-order decay: ".
    json::Value r = reply(c.request);
    ASSERT_TRUE(r.is_object()) << c.request;
    EXPECT_EQ(r.find("outcome")->text(), c.outcome) << c.request;
    EXPECT_EQ(r.find("message")->text(), c.message) << c.request;
  }
}

TEST(RelationBranch, EveryQuantityOfARelationCanBeTheTarget) {
  // Expected values from mpmath at 200 bits, rounded to double; a solved value may be a few
  // roundings off, as its error bound allows.
  struct Case {
    // Worked values: C0 = 5·e^0.5 = 8.2436 and t = ln 2 / 0.1 = 6.9315. h = 10·1 - 9.80665/2 =
    // 5.096675, and v0 = 3 + 9.80665/2 = 7.903325. With v0 = 9.80665 and h = 4.903325, t has a
    // double root at 1 s. g = 2·(10·1 - 3)/1^2 = 14.
    const char* request;
    const char* outcome;
    const char* solved_for;
    std::optional<double> value;
    const char* unit;
  };
  // clang-format off
  const Case cases[] = {
      {R"({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","k":"0.1 1/s","t":"5 s"}})", "SOLVED", "C", 6.065306597126334, "kg/m^3"},
      {R"({"key":"rel_first_order_decay","inputs":{"C":"5 kg/m^3","k":"0.1 1/s","t":"5 s"}})", "SOLVED", "C0", 8.24360635350064, "kg/m^3"},
      {R"({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","C":"5 kg/m^3","t":"2 s"}})", "SOLVED", "k", 0.34657359027997264, "1/s"},
      {R"({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","C":"5 kg/m^3","k":"0.1 1/s"}})", "SOLVED", "t", 6.931471805599453, "s"},
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s","t":"1 s"}})", "SOLVED", "h", 5.096675, "m"},
      {R"({"key":"rel_vertical_throw","inputs":{"h":"3 m","t":"1 s"}})", "SOLVED", "v0", 7.903325, "m/s"},
      // the two roots meet at the top of the throw: one value
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"9.80665 m/s","h":"4.903325 m"}})", "SOLVED", "t", 1.0, "s"},
      {R"({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s","t":"1 s","h":"3 m"},"target":"g"})", "SOLVED", "g", 14.0, "m/s^2"},
      // a relation whose dimensions do not agree never answers SOLVED, for any target
      {R"({"key":"rel_empirical_settling","inputs":{"d":"2 mm"}})", "INTERNAL_ERROR", "v", std::nullopt, "m/s"},
      {R"({"key":"rel_empirical_settling","inputs":{"v":"1 m/s","d":"2 mm"},"target":"a"})", "INTERNAL_ERROR", "a", std::nullopt, "1"},
      {R"({"key":"rel_empirical_settling","inputs":{"v":"1 m/s"},"target":"d"})", "INTERNAL_ERROR", "d", std::nullopt, "m"},
  };
  // clang-format on
  for (const Case& c : cases) {
    json::Value r = reply(c.request);
    ASSERT_TRUE(r.is_object()) << c.request;
    EXPECT_EQ(r.find("outcome")->text(), c.outcome) << c.request;
    // Even INTERNAL_ERROR has an empty message here, with solved_for, target and unit still
    // filled.
    EXPECT_EQ(r.find("message")->text(), "") << c.request;
    EXPECT_EQ(r.find("solved_for")->text(), c.solved_for) << c.request;
    EXPECT_EQ(r.find("target")->text(), c.solved_for) << c.request;
    EXPECT_EQ(r.find("unit")->text(), c.unit) << c.request;
    if (c.value) {
      ASSERT_TRUE(r.find("value")->is_number()) << c.request;
      // The allowed error is four epsilons of the expected value.
      EXPECT_NEAR(*r.find("value")->to_double(), *c.value, 4 * kU * std::fabs(*c.value)) << c.request;
    } else {
      EXPECT_TRUE(r.find("value")->is_null()) << c.request;
    }
  }
}

TEST(RelationBranch, AlternativeFormWhereTheFormOverflows) {
  // C0 = C e^(kt) overflows in e^(kt); exp(ln C + kt) does not.
  json::Value r =
      reply(R"({"key":"rel_first_order_decay","inputs":{"C":"1e-10 kg/m^3","k":"1 1/s","t":"710 s"}})");
  ASSERT_EQ(r.find("outcome")->text(), "SOLVED");
  // e^710 is past the largest double (about e^709.78). The true value 1e-10·e^710 is about
  // 2.234e298, checked to 1e-12 relative.
  EXPECT_NEAR(*r.find("value")->to_double(), 2.2339947661616702e+298, 1e-12 * 2.2339947661616702e+298);
}

TEST(RelationBranch, FailedOutcomesKeepSiAndTarget) {
  json::Value r =
      reply(R"({"key":"rel_first_order_decay","inputs":{"C":"20 kg/m^3","C0":"10 kg/m^3","k":"0.1 1/s"}})");
  // si keeps the given order, C before C0. solved_for names t, while target and name are left out
  // and value is null once the solve fails.
  EXPECT_EQ(json::write(*r.find("si")), R"([["C",20.0],["C0",10.0],["k",0.1]])");
  EXPECT_EQ(r.find("solved_for")->text(), "t");
  EXPECT_EQ(r.find("target"), nullptr);
  EXPECT_EQ(r.find("name"), nullptr);
  EXPECT_TRUE(r.find("value")->is_null());
}

TEST(RelationBranch, UsedInputsOfASolvedRelation) {
  // C0 is given twice, and k is a bare float that is recorded with its kind's unit text.
  const std::vector<NamedArg> inputs = {{"C0", ArgValue::of_text("10 kg/m^3")},
                                        {"k", ArgValue::of_float(0.1)},
                                        {"t", ArgValue::of_text("5 s")},
                                        {"C0", ArgValue::of_text("20 kg/m^3")}};
  SolveResult r = solve(fixture_pack(), "rel_first_order_decay", inputs, std::nullopt);
  ASSERT_EQ(r.outcome, "SOLVED");
  // The later C0 of 20 is used: 20·e^-(0.1·5).
  EXPECT_EQ(*r.value, 20 * std::exp(-0.5));
  ASSERT_EQ(r.inputs.size(), 3u);
  EXPECT_EQ(r.inputs[0].name, "C0");  // a later value replaces, the first place stays
  EXPECT_EQ(r.inputs[0].value, 20.0);
  EXPECT_EQ(r.inputs[0].text, "20 kg/m^3");
  EXPECT_EQ(r.inputs[0].unit, "kg/m^3");
  EXPECT_EQ(r.inputs[1].text, "0.1 1/s");
  EXPECT_EQ(r.inputs[2].unit, "s");

  // clang-format off
  SolveResult d = solve(fixture_pack(), "rel_vertical_throw",
                        std::vector<NamedArg>{{"v0", ArgValue::of_text("10 m/s")},
                                              {"t", ArgValue::of_text("1 s")}},
                        std::nullopt);
  // clang-format on
  ASSERT_EQ(d.outcome, "SOLVED");
  // g came from its default, so its text records that instead of a number, and its assumption
  // joins the relation's own.
  EXPECT_EQ(*d.value, 10 - 0.5 * 9.80665);
  ASSERT_EQ(d.inputs.size(), 3u);
  EXPECT_EQ(d.inputs[2].name, "g");
  EXPECT_EQ(d.inputs[2].text, "default: standard gravity");
  EXPECT_EQ(d.assumptions, (std::vector<std::string>{"no air resistance", "standard gravity"}));
}

TEST(RelationBranch, DefaultsThatCannotBeReadAndKindsThePackLacks) {
  Pack pack;
  pack.kinds["length"] = QuantityKind{"length", "m", parse_unit("m")->dimension, false};
  Relation r;
  r.key = "rel_area";
  r.name = "Area";
  r.lhs = "A";
  r.symbols = {quantity("A", "positive", "area", "area"), quantity("L", "positive", "length", "length"),
               quantity("W", "positive", "length", "width")};
  // The default's unit text names no unit, so the default cannot be read.
  r.symbols[2].default_value = SymbolDefault{2.0, "not_a_unit", "a standard width", {}};
  r.dimensions_consistent = true;
  pack.relations.push_back(std::move(r));

  // The default of W cannot be read: W stays missing and is asked for.
  SolveResult needs =
      solve(pack, "rel_area", std::vector<NamedArg>{{"L", ArgValue::of_text("3 m")}}, std::nullopt);
  EXPECT_EQ(needs.outcome, "NEEDS_INPUT");
  EXPECT_EQ(needs.message, "rel_area needs W (width, m). Example: solve('rel_area', L='... m', W='... m').");

  // A given quantity of a kind the pack lacks has no unit to be read in: the pack is at fault.
  SolveResult lacking =
      solve(pack, "rel_area", std::vector<NamedArg>{{"A", ArgValue::of_text("6")}}, std::nullopt);
  EXPECT_EQ(lacking.outcome, "INTERNAL_ERROR");
  EXPECT_FALSE(lacking.message.empty());
}

// A relation's quantity of the kind "number" is read in the unit the pack gives that kind, so its
// messages name that unit, where a procedure's plain number has none.
TEST(RelationBranch, TheNumberKindKeepsThePacksUnit) {
  Pack pack;
  pack.kinds["length"] = QuantityKind{"length", "m", parse_unit("m")->dimension, false};
  pack.kinds["number"] = QuantityKind{"number", "1", parse_unit("1")->dimension, false};
  Relation r;
  r.key = "rel_scaled";
  r.name = "Scaled length";
  r.lhs = "y";
  r.symbols = {quantity("y", "any", "length", "scaled length"), quantity("k", "any", "number", "factor"),
               quantity("x", "any", "length", "length")};
  r.forms.emplace_back("y", std::vector<RelationForm>{form_of(R"({"*":[{"s":"k"},{"s":"x"}]})")});
  r.dimensions_consistent = true;
  pack.relations.push_back(std::move(r));

  SolveResult needs =
      solve(pack, "rel_scaled", std::vector<NamedArg>{{"x", ArgValue::of_text("3 m")}}, std::nullopt);
  EXPECT_EQ(needs.outcome, "NEEDS_INPUT");
  EXPECT_EQ(needs.message,
            "rel_scaled needs k (factor, 1). Example: solve('rel_scaled', k='... 1', x='... m').");
  // kind_si_unit gives an empty text for number, though the message above writes its unit as 1.
  EXPECT_EQ(kind_si_unit(pack, "number"), "");
}

// The harness answers the same requests from the fixture file given with --pack. It is built
// beside this program (tools/ next to tests/ in the build tree); without it there is nothing to run.
TEST(RelationBranch, HarnessAnswersFromAPackFile) {
  const std::filesystem::path harness = built_harness("solve_harness");
  if (harness.empty() || !std::filesystem::exists(harness)) GTEST_SKIP() << "no harness at " << harness;
  const std::vector<std::string> requests = {
      R"({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","k":"0.1 1/s","t":"5 s"}})",
      R"({"key":"rel_vertical_throw","inputs":{"v0":"10 m/s","h":"3 m"}})",
      R"({"key":"rel_vertical_throw","inputs":{"h":"3 m"}})",
      R"({"key":"rel_first_order_decay","inputs":{"C0":"10 kg/m^3","k":"1 1/s","t":"1000 s"}})",
      R"({"key":"rel_empirical_settling","inputs":{"particle diameter":"2 mm"}})",
  };
  // The pack path is quoted so it passes as one argument. Each request goes in as one line and
  // should come back as one reply line.
  const HarnessRun run =
      run_harness(harness, "--pack '" ORVANE_SOURCE_DIR "/tests/engine/fixtures/relations.json'", requests);
  EXPECT_EQ(run.status, 0) << run.err;
  // A zero exit status is not enough; stderr must also hold no sanitizer report.
  EXPECT_FALSE(has_sanitizer_report(run.err)) << run.err;
  const std::string& output = run.out;
  std::istringstream lines(output);
  std::string line;
  // Output line i must equal the in-process reply to request i, and no line may follow the last.
  for (const std::string& r : requests) {
    ASSERT_TRUE(std::getline(lines, line)) << r;
    EXPECT_EQ(line, solve_json(fixture_pack(), r)) << r;
  }
  EXPECT_FALSE(std::getline(lines, line));
}

}  // namespace
}  // namespace orvane
