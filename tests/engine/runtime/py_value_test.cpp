// The value model: sizes, sharing, truth value, identity, integer arguments, error text.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pybuiltins.hpp"
#include "engine/runtime/pysym/pysym.hpp"

namespace orvane {
namespace {

// A polynomial in x with rational coefficients, or with symbolic ones.
PyValue poly_value(std::vector<mpq_class> coefficients, std::vector<SymExpr> symbolic = {}) {
  Poly p;
  p.coefficients = std::move(coefficients);
  p.generator = sym_symbol("x").node;
  if (!symbolic.empty()) {
    auto* node = new SymNode;
    node->items = std::move(symbolic);
    p.symbolic_coefficients = SymRef(node);
  }
  return poly_to_value(std::move(p));
}

TEST(PyValueModel, InlineKindsAndSharing) {
  static_assert(sizeof(PyValue) == 24);
  EXPECT_EQ(float_value(1.5).box(), nullptr);
  EXPECT_EQ(complex_value(1, 2).box(), nullptr);
  PyValue a = list_value({int_value(1)});
  PyValue b = value_clone(a);
  list_of(b).items.push_back(int_value(2));
  EXPECT_EQ(list_of(a).items.size(), 2u);  // aliasing, as after b = a in Python
  EXPECT_EQ(a.box()->refs, 2u);
}

// Releasing a list nested a million deep must not free each level inside the release of the level
// above: a million nested calls overflow the stack.
TEST(PyValueModel, DeepNestingIsReleasedWithoutRecursion) {
  PyValue x = list_value({});
  for (int i = 0; i < 1000000; ++i) x = list_value({x});
  // The walkers stop at their depth bound instead of following it all the way down.
  EXPECT_FALSE(value_eq(x, x));
  EXPECT_NE(value_repr(x).find("[...]"), std::string::npos);
  x = none_value();
  // Values released afterwards are freed at once as usual.
  PyValue y = list_value({str_value("a")});
  PyValue z = y;
  y = none_value();
  EXPECT_EQ(value_repr(z), "['a']");
}

TEST(PyValueModel, Identity) {
  struct Case {
    int64_t n;
    bool identical;
  };
  for (auto [n, identical] : {Case{256, true}, Case{257, false}, Case{-5, true}, Case{-6, false}})
    EXPECT_EQ(value_is(int_value(n), int_value(n)), identical) << n;
  PyValue f = float_value(1.0);
  EXPECT_FALSE(value_is(f, f));
  PyValue s = str_value("a");
  EXPECT_TRUE(value_is(s, value_clone(s)));
  EXPECT_FALSE(value_is(str_value("a"), str_value("a")));
  EXPECT_TRUE(value_is(none_value(), none_value()));
  EXPECT_TRUE(value_is(bool_value(true), bool_value(true)));
  EXPECT_FALSE(value_is(bool_value(true), int_value(1)));
  // Only the kinds Python caches or shares by reference are ever identical, even to themselves.
  for (const PyValue& v : {function_value([](std::span<const PyValue>) -> PyResult { return none_value(); }),
                           sym_to_value(sym_symbol("x")), int_from_big(mpz_class("18446744073709551616")),
                           fraction_value(mpq_class(1, 2))})
    EXPECT_FALSE(value_is(v, v)) << value_repr(v);
  PyValue list = list_value({int_value(1)});
  EXPECT_TRUE(value_is(list, value_clone(list)));
  EXPECT_FALSE(value_is(list, list_value({int_value(1)})));
}

TEST(PyValueModel, TruthValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    PyValue v;
    bool truth;
  };
  // clang-format off
  const Case cases[] = {
      {none_value(), false},         {float_value(nan), true},
      {complex_value(0, nan), true}, {complex_value(0, 0), false},
      {fraction_value(0), false},    {int_from_big(mpz_class("18446744073709551616")), true},
      {str_value(""), false},        {list_value({}), false},
      {tuple_value({}), false},      {dict_value({}), false},
      {set_value({}), false},        {int_value(0), false},
      {float_value(-0.0), false},    {str_value("0"), true},
      {function_value([](std::span<const PyValue>) -> PyResult { return none_value(); }), true},
      {sym_to_value(sym_number(0)), false},
      {sym_to_value(sym_number(mpq_class(1, 2))), true},
      {sym_to_value(sym_symbol("x")), true},
      {sym_to_value(sym_constant(SymKind::NaN)), true},
      {poly_value({}), false},
      {poly_value({mpq_class(0), mpq_class(1)}), true},
      // A polynomial with symbolic coefficients (sqrt(2)*x) keeps its rational list empty but is
      // not zero.
      {poly_value({}, {sym_number(0), sym_node(SymKind::Pow, {sym_number(2), sym_number(mpq_class(1, 2))})}),
       true},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(truthy(c.v), c.truth) << value_repr(c.v);
}

TEST(PyValueModel, IntArg) {
  EXPECT_EQ(int_arg(bool_value(true)).value(), 1);
  EXPECT_EQ(int_arg(int_value(-7)).value(), -7);
  EXPECT_EQ(int_arg(int_from_big(mpz_class("18446744073709551616"))).error(),
            PyError::unsupported("an integer beyond 64 bits"));
  EXPECT_EQ(int_arg(float_value(1.0)).error(), PyError::type("an integer is required"));
}

TEST(PyValueModel, BigIntEdges) {
  EXPECT_EQ(bigint_to_i64(mpz_class("-9223372036854775808")), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(bigint_to_i64(mpz_class("9223372036854775808")), std::nullopt);
  EXPECT_EQ(int_from_big(mpz_class("-9223372036854775808")).kind(), PyKind::Int);
  EXPECT_EQ(int_from_big(mpz_class("9223372036854775808")).kind(), PyKind::BigInt);
  EXPECT_EQ(int_from_big(mpz_class("-9223372036854775809")).kind(), PyKind::BigInt);
}

TEST(SymbolicInterface, DiffNeedsAVariable) {
  const PyValue x = sym_to_value(sym_symbol("x"));
  EXPECT_EQ(sympy_call("diff", std::span<const PyValue>(&x, 1)).error(),
            PyError::type("diff() needs a variable"));
  // Every pair without an Expr or Poly is left to the next handler.
  EXPECT_FALSE(sym_binary_op(int_value(1), str_value("a"), "+"));
  EXPECT_TRUE(sym_binary_op(int_value(1), x, "+"));
}

TEST(PyErrorText, Debug) {
  EXPECT_EQ(py_error_debug(PyError::value("math domain error")), "Value(\"math domain error\")");
  EXPECT_EQ(py_error_debug(PyError::zero_division()), "ZeroDivision");
  EXPECT_EQ(py_error_debug(PyError::key("'a\"b'")), "Key(\"'a\\\"b'\")");
  EXPECT_EQ(py_error_debug(PyError::index()), "Index");
}

}  // namespace
}  // namespace orvane
