// The arithmetic operators: handler order, integer promotion and demotion at the 64-bit edges,
// exact fractions, complex numbers, sequences and every error kind.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/runtime/pympf.hpp"
#include "py_test_values.hpp"

namespace orvane {
namespace {
using namespace orvane::testing;

// These int64 bounds are where Int results must become BigInt, and where BigInt results that fit
// must come back as Int.
const int64_t min64 = std::numeric_limits<int64_t>::min();
const int64_t max64 = std::numeric_limits<int64_t>::max();

using BinaryOp = PyResult (*)(const PyValue&, const PyValue&);
// One row: the operator to call, its two operands, and the expected show() text. That text is
// either the result's kind followed by its repr, or an error kind with its message.
struct Case {
  BinaryOp op;
  PyValue a, b;
  std::string result;
};

// Rows have no names, so a failure reports the row index and both operand reprs.
void check(const std::vector<Case>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(show(c.op(c.a, c.b)), c.result)
        << "row " << i << ": " << value_repr(c.a) << ", " << value_repr(c.b);
  }
}

// A result leaving int64 becomes BigInt, and a BigInt result back inside the range demotes to Int.
// For example, 2^63 times -1 gives Int min64, and 2^64 minus 2^64 gives Int 0. Bools count as 1
// and 0 and give Int, while mixing with a Float gives Float.
TEST(Arithmetic, IntegersAtThe64BitEdges) {
  check({
      {binary_add, I(max64), I(1), "BigInt 9223372036854775808"},
      {binary_sub, I(min64), I(1), "BigInt -9223372036854775809"},
      {binary_mul, I(4611686018427387904), I(-2), "Int -9223372036854775808"},
      {binary_mul, I(max64), I(max64), "BigInt 85070591730234615847396907784232501249"},
      {binary_sub, Big("18446744073709551616"), Big("18446744073709551616"), "Int 0"},
      {binary_add, Big("9223372036854775808"), I(-1), "Int 9223372036854775807"},
      {binary_sub, Big("-9223372036854775809"), I(-1), "Int -9223372036854775808"},
      {binary_mul, Big("9223372036854775808"), I(-1), "Int -9223372036854775808"},
      {binary_add, B(true), B(true), "Int 2"},
      {binary_mul, B(true), B(true), "Int 1"},
      {binary_mul, B(true), F(3.5), "Float 3.5"},
      {binary_add, Big("18446744073709551616"), F(0.5), "Float 1.8446744073709552e+19"},
  });
}

// Negating min64 overflows int64, so it promotes to BigInt 2^63, and negating that BigInt demotes
// back to Int. Float negation flips the sign bit, so 0.0 and -0.0 swap. Complex negation flips
// both parts, giving (-0-1j).
TEST(Arithmetic, UnaryMinus) {
  const std::pair<PyValue, std::string> cases[] = {
      {I(min64), "BigInt 9223372036854775808"},
      {Big("9223372036854775808"), "Int -9223372036854775808"},
      {B(true), "Int -1"},
      {B(false), "Int 0"},
      {F(-0.0), "Float 0.0"},
      {F(0.0), "Float -0.0"},
      {C(0, 1), "Complex (-0-1j)"},
      {Q(1, 2), "Fraction Fraction(-1, 2)"},
      {S("a"), "Type(\"unsupported operand for unary -\")"},
  };
  for (const auto& [a, result] : cases) EXPECT_EQ(show(unary_neg(a)), result) << value_repr(a);
}

// The limit is 4,194,304 bits (2^22). The bit count of a product is checked regardless of its
// sign, so -3 times 2^4194303 is refused as well.
TEST(Arithmetic, ProductSizeLimit) {
  // 2**4194302 * 2 has exactly 4,194,304 bits and is allowed; one bit more is refused.
  auto ok = binary_mul(pow2(4194302), I(2));
  // This stops here on failure so that bigint_of never reads an error result.
  ASSERT_TRUE(ok);
  // With base 2, mpz_sizeinbase gives the exact bit length of a nonzero integer.
  EXPECT_EQ(mpz_sizeinbase(bigint_of(*ok).get_mpz_t(), 2), 4194304u);
  EXPECT_EQ(show(binary_mul(pow2(4194303), I(2))), "Unsupported(\"an integer beyond 64 bits\")");
  EXPECT_EQ(show(binary_mul(I(-3), pow2(4194303))), "Unsupported(\"an integer beyond 64 bits\")");
  // Sums have no size check.
  EXPECT_TRUE(binary_add(pow2(4194304), pow2(4194304)));
}

// A zero divisor of any kind raises ZeroDivision, including -0.0 and False. BigInt operands are
// divided exactly before the result is rounded, so 10^400 by 10^399 gives 10.0, while a quotient
// or product too large for a double gives Overflow. Float-only arithmetic still reaches inf and
// nan without an error.
TEST(Arithmetic, FloatsAndDivision) {
  check({
      {binary_div, I(7), I(2), "Float 3.5"},
      // Int / Int is a quotient of the two doubles (CPython rounds the exact quotient and gives
      // 3002399751580331.0).
      {binary_div, I(9007199254740993), I(3), "Float 3002399751580330.5"},
      {binary_div, I(1), I(0), "ZeroDivision"},
      {binary_div, I(1), F(0.0), "ZeroDivision"},
      {binary_div, F(0.0), F(-0.0), "ZeroDivision"},
      {binary_div, Q(1, 3), I(0), "ZeroDivision"},
      {binary_div, F(1.0), F(nan), "Float nan"},
      {binary_div, pow10(400), pow10(399), "Float 10.0"},
      {binary_div, pow10(400), I(3), "Overflow"},
      {binary_mul, pow10(400), F(1.5), "Overflow"},
      {binary_add, F(1e308), F(1e308), "Float inf"},
      {binary_sub, F(inf), F(inf), "Float nan"},
      {binary_div, B(true), B(false), "ZeroDivision"},
      // A BigInt quotient is the exact rational rounded to a double; a zero or underflowing
      // quotient keeps the sign of the operands, as a quotient of two doubles does.
      {binary_div, B(false), Big("-9223372036854775809"), "Float -0.0"},
      {binary_div, I(0), Big("-18446744073709551616"), "Float -0.0"},
      {binary_div, I(0), Big("18446744073709551616"), "Float 0.0"},
      {binary_div, I(1), Big("-18446744073709551616"), "Float -5.421010862427522e-20"},
      {binary_div, I(-1), pow10(400), "Float -0.0"},
      {binary_div, I(1), *unary_neg(pow10(400)), "Float -0.0"},
      {binary_div, I(-1), *unary_neg(pow10(400)), "Float 0.0"},
      {binary_div, Q(0, 1), Big("-18446744073709551616"), "Fraction Fraction(0, 1)"},
      {binary_div, F(0.0), Big("-18446744073709551616"), "Float -0.0"},
      {binary_div, F(-0.0), Big("18446744073709551616"), "Float -0.0"},
      // The divisor is read and checked for zero before the dividend is converted (CPython
      // converts the dividend first and raises OverflowError).
      {binary_div, pow10(400), F(-0.0), "ZeroDivision"},
      {binary_div, F(1.0), pow10(400), "Overflow"},
  });
}

// Only a zero divisor in both parts raises ZeroDivision; C(0, 2) divides normally. A Fraction
// joins complex arithmetic as its float value. A BigInt past double range is refused as a type
// error here rather than as Overflow.
TEST(Arithmetic, ComplexNumbers) {
  check({
      {binary_div, C(1, 2), C(3, 4), "Complex (0.44+0.08j)"},
      {binary_div, C(1, 1), C(0, 0), "ZeroDivision"},
      {binary_div, C(1, 1), C(0, 2), "Complex (0.5-0.5j)"},
      {binary_div, I(1), C(0, nan), "Complex (nan+nanj)"},
      {binary_mul, C(1, 2), C(3, 4), "Complex (-5+10j)"},
      {binary_add, C(1, 1), Q(1, 2), "Complex (1.5+1j)"},
      {binary_sub, I(1), C(0, 1), "Complex (1-1j)"},
      {binary_add, C(1, 1), mpf(1.0), "Complex (2+1j)"},  // the mpf handler leaves complex alone
      {binary_add, C(1, 1), S("a"), "Type(\"unsupported operand for +\")"},
      {binary_add, C(1, 1), pow10(400), "Type(\"unsupported operand for +\")"},
  });
}

// With Int or Bool, fractions stay exact and reduced; a whole result stays a Fraction, as in
// Fraction(1, 1). A Float operand turns the result into a Float. Dividing by 2^64 doubles the
// denominator to 2^65.
TEST(Arithmetic, Fractions) {
  // clang-format off
  check({
      {binary_add, Q(1, 3), Q(1, 6), "Fraction Fraction(1, 2)"},
      {binary_add, Q(1, 2), B(true), "Fraction Fraction(3, 2)"},
      {binary_mul, Q(1, 2), I(2), "Fraction Fraction(1, 1)"},
      {binary_add, Q(1, 2), F(0.25), "Float 0.75"},
      {binary_sub, F(1.0), Q(1, 4), "Float 0.75"},
      {binary_div, Q(1, 2), Big("18446744073709551616"),
       "Fraction Fraction(1, 36893488147419103232)"},
      {binary_add, Q(1, 2), S("a"), "Type(\"unsupported operand for +\")"},
  });
  // clang-format on
}

TEST(Arithmetic, FractionWithFloatCountsTwoSteps) {
  // The counter belongs to the thread and keeps growing, so the step count is taken as the
  // difference from before the call.
  WorkLimit& w = thread_work_limit();
  const uint64_t before = w.work_steps;
  EXPECT_EQ(show(binary_add(Q(1, 2), F(0.5))), "Float 1.0");
  EXPECT_EQ(w.work_steps - before, 2u);
}

TEST(Arithmetic, Sequences) {
  check({
      {binary_mul, S("ab"), I(3), "Str 'ababab'"},
      {binary_mul, S("ab"), I(-2), "Str ''"},
      {binary_mul, I(3), S("ab"), "Str 'ababab'"},
      {binary_mul, S("abc"), I(5), "Str 'abcabcabcabcabc'"},
      // Repetition takes an Int count only, and a Tuple is not repeated (CPython allows both).
      {binary_mul, S("ab"), B(true), "Type(\"unsupported operand for *\")"},
      {binary_mul, L({I(0)}), I(3), "List [0, 0, 0]"},
      {binary_mul, T({I(1)}), I(2), "Type(\"unsupported operand for *\")"},
      // Refused instead of exhausting memory.
      {binary_mul, S("ab"), I(int64_t{1} << 40), "Unsupported(\"a repetition too large to hold\")"},
      {binary_mul, L({I(0)}), I(max64), "Unsupported(\"a repetition too large to hold\")"},
      {binary_add, S("a"), S("b"), "Str 'ab'"},
      {binary_add, L({I(1)}), L({I(2)}), "List [1, 2]"},
      {binary_add, T({I(1)}), T({I(2)}), "Tuple (1, 2)"},
      {binary_add, L({I(1)}), T({I(2)}), "Type(\"unsupported operand for +\")"},
      {binary_add, S("a"), I(1), "Type(\"unsupported operand for +\")"},
      // Set difference also takes lists and always answers a Set (CPython refuses lists).
      {binary_sub, L({I(1), I(2), I(2), I(3)}), L({I(2)}), "Set {1, 3}"},
      {binary_sub, St({I(1), I(2)}), L({F(1.0)}), "Set {2}"},
      {binary_sub, D({}), D({}), "Type(\"unsupported operand for -\")"},
      {binary_sub, S("a"), S("a"), "Type(\"unsupported operand for -\")"},
      {binary_div, S("a"), I(1), "Type(\"unsupported operand for /\")"},
  });
}

// y copies the handle, so it shares the list with x. inplace_add appends to that shared list,
// while binary_add builds a new one, leaving y at [1, 2]. Adding a list to itself reads the right
// side before the append, giving [1, 1]. Operands that are not lists fall back to plain addition,
// as the Float row shows.
TEST(Arithmetic, InplaceAddSharesTheList) {
  PyValue x = L({I(1)});
  PyValue y = x;
  x = inplace_add(x, L({I(2)})).value();
  EXPECT_EQ(value_repr(y), "[1, 2]");
  x = binary_add(x, L({I(3)})).value();
  EXPECT_EQ(value_repr(y), "[1, 2]");
  EXPECT_EQ(value_repr(x), "[1, 2, 3]");
  PyValue z = L({I(1)});
  EXPECT_EQ(show(inplace_add(z, z)), "List [1, 1]");
  EXPECT_EQ(show(inplace_add(z, S("a"))), "Type(\"unsupported operand for +\")");
  EXPECT_EQ(show(inplace_add(F(1.0), F(2.0))), "Float 3.0");
}

TEST(Arithmetic, ContainerInUseIsRefused) {
  PyValue x = L({I(1)});
  // The held write borrow marks the list as in use, so any operator that would read or change it
  // must refuse. The ok() check makes sure the borrow was really taken, so the rows below test the
  // refusal.
  WriteAccess busy(list_of(x).borrow);
  ASSERT_TRUE(busy.ok());
  EXPECT_EQ(show(binary_add(x, x)), "Unsupported(\"container changed while in use\")");
  EXPECT_EQ(show(inplace_add(x, L({}))), "Unsupported(\"container changed while in use\")");
}

// Results with an mpf operand come out as Float, and dividing by infinity gives 0.0. This
// handler's type error reads "operand type(s)", unlike the other handlers' messages.
TEST(Arithmetic, MpfOperands) {
  check({
      {binary_mul, mpf(2.0), I(3), "Float 6.0"},
      {binary_add, mpf(2.0), S("a"), "Type(\"unsupported operand type(s) for +\")"},
      {binary_div, mpf(2.0), I(0), "ZeroDivision"},
      {binary_div, mpf(2.0), F(inf), "Float 0.0"},
      {binary_sub, Q(1, 3), mpf(0.0), "Float 0.3333333333333333"},
      {binary_add, Big("18446744073709551617"), mpf(0.0), "Float 1.8446744073709552e+19"},
  });
  EXPECT_EQ(show(unary_neg(mpf(2.0))), "Float -2.0");
}

// Floor division rounds toward minus infinity, and the remainder takes the divisor's sign. So -7
// // 2 is -4, 7 % -2 is -1, and 1.0 % -inf is -inf. min64 // -1 promotes to BigInt. Floor division
// of a Fraction gives an Int, while its remainder stays a Fraction.
TEST(Arithmetic, FloorDivisionAndRemainder) {
  check({
      {binary_floordiv, I(7), I(2), "Int 3"},
      {binary_floordiv, I(-7), I(2), "Int -4"},
      {binary_mod, I(7), I(-2), "Int -1"},
      {binary_mod, I(-7), I(2), "Int 1"},
      {binary_floordiv, I(min64), I(-1), "BigInt 9223372036854775808"},
      {binary_mod, Big("18446744073709551617"), I(10), "Int 7"},
      {binary_floordiv, F(7.5), I(2), "Float 3.0"},
      {binary_mod, F(-7.5), I(2), "Float 0.5"},
      {binary_mod, F(1.0), F(-inf), "Float -inf"},
      {binary_floordiv, Q(7, 2), I(1), "Int 3"},
      {binary_mod, Q(7, 2), I(1), "Fraction Fraction(1, 2)"},
      {binary_floordiv, I(1), I(0), "ZeroDivision"},
      {binary_mod, F(1.0), F(0.0), "ZeroDivision"},
      {binary_mod, S("a"), I(1), "Type(\"unsupported operand for %\")"},
  });
}

}  // namespace
}  // namespace orvane
