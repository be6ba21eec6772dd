// Runtime values at the engine boundary: typed inputs become runtime values, output values become
// JSON.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/pyboundary.hpp"
#include "engine/runtime/pybuiltins.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"

namespace orvane {
namespace {

// Writes a value's JSON form as compact text, so it compares as one string.
std::string to_json(const PyValue& v) { return json::write(value_to_json(v)); }

// Each input kind becomes a runtime value, checked through its Python-style repr. Floats keep ".0"
// and booleans read True or False. Text holding an apostrophe is quoted with double quotes. An
// edge without a weight becomes a pair, and one with a weight a triple.
TEST(ValueFromInput, EveryKind) {
  struct Case {
    InputValue input;
    const char* repr;
  };
  const Case cases[] = {
      {InputValue::of_number(2.5), "2.5"},
      {InputValue::of_integer(-7), "-7"},
      {InputValue::of_text("it's"), "\"it's\""},
      {InputValue::of_boolean(true), "True"},
      {InputValue::of_vector({1.0, 2.5}), "[1.0, 2.5]"},
      {InputValue::of_vector({}), "[]"},
      {InputValue::of_matrix({{1.0, 2.0}, {3.0, 4.0}}), "[[1.0, 2.0], [3.0, 4.0]]"},
      {InputValue::of_edges({{"A", "B", std::nullopt}, {"B", "C", 4.0}}), "[('A', 'B'), ('B', 'C', 4.0)]"},
  };
  for (const auto& c : cases) {
    // Labels a failure with the row's expected repr.
    SCOPED_TRACE(c.repr);
    EXPECT_EQ(value_repr(value_from_input(c.input)), c.repr);
  }
  // The repr alone does not show the container kinds, so the list and tuple structure is checked
  // directly.
  PyValue edges = value_from_input(InputValue::of_edges({{"A", "B", std::nullopt}, {"B", "C", 4.0}}));
  ASSERT_TRUE(edges.is(PyKind::List));
  EXPECT_TRUE(list_of(edges).items[0].is(PyKind::Tuple));
  EXPECT_EQ(tuple_of(list_of(edges).items[1]).items.size(), 3u);
}

// The rows show these rules. NaN and infinities become null. Negative zero loses its sign. Whole
// floats keep ".0" until they switch to exponent form (1e16). Fractions go through the nearest
// double, and sets keep their stored order. Dict keys are written as Python str() gives them, and
// a later key with the same text replaces the earlier one. Functions become null.
TEST(ValueToJson, ByKind) {
  // 2^100 needs more than 64 bits. 10^4299 has exactly 4300 digits and 10^5000 has 5001, on either
  // side of the written limit.
  mpz_class two_100 = 1;
  two_100 <<= 100;
  mpz_class ten_4299, ten_5000;
  mpz_ui_pow_ui(ten_4299.get_mpz_t(), 10, 4299);
  mpz_ui_pow_ui(ten_5000.get_mpz_t(), 10, 5000);
  // An expression is a number only when it has no free symbols; otherwise it is its text.
  const PyValue two_pi = sym_to_value(sym_node(SymKind::Mul, {sym_number(2), sym_constant(SymKind::Pi)}));
  const PyValue x_plus_1 = sym_to_value(sym_node(SymKind::Add, {sym_symbol("x"), sym_number(1)}));
  struct Case {
    const char* what;
    PyValue value;
    std::string json;
  };
  // clang-format off
  const Case cases[] = {
      {"None", none_value(), "null"},
      {"expression without symbols", two_pi, "6.283185307179586"},
      {"expression with a symbol", x_plus_1, json::write(json::Value::string(sym_to_str(expr_of(x_plus_1))))},
      {"bool", bool_value(false), "false"},
      {"int", int_value(-42), "-42"},
      {"big int", int_from_big(two_100), "1267650600228229401496703205376"},
      {"big int of 4300 digits", int_from_big(ten_4299), "1" + std::string(4299, '0')},
      {"big int past 4300 digits", int_from_big(ten_5000), "null"},
      {"negative zero", float_value(-0.0), "0.0"},
      {"float", float_value(1e16), "1e+16"},
      {"whole float", float_value(1e12), "1000000000000.0"},
      {"NaN", float_value(std::nan("")), "null"},
      {"infinity", float_value(-INFINITY), "null"},
      {"complex with a NaN part", complex_value(1.0, std::nan("")), R"({"re":1.0,"im":null})"},
      {"complex", complex_value(-0.0, 2.0), R"({"re":0.0,"im":2.0})"},
      {"fraction", fraction_value(mpq_class(1, 3)), "0.3333333333333333"},
      {"text that looks like a number", str_value("12"), "\"12\""},
      {"nested list of tuples",
       list_value({tuple_value({int_value(1), str_value("a")}), list_value({tuple_value({})})}),
       R"([[1,"a"],[[]]])"},
      {"set", set_value({int_value(3), int_value(1)}), "[3,1]"},
      {"dict with keys of one text", dict_value({{int_value(1), str_value("first")}, {str_value("1"), str_value("second")}}),
       R"({"1":"second"})"},
      {"dict keys as str", dict_value({{float_value(2.5), bool_value(true)}, {none_value(), int_value(0)}}),
       R"({"2.5":true,"None":0})"},
      {"function", function_value([](std::span<const PyValue>) -> PyResult { return none_value(); }), "null"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(to_json(c.value), c.json);
  }
  // A list of values becomes a JSON array in the same order.
  EXPECT_EQ(json::write(values_to_json(std::vector<PyValue>{int_value(1), float_value(0.5)})), "[1,0.5]");
}

TEST(ValueToJson, MpfGoesThroughTheNearestDouble) {
  // 0.1 read with 200 bits rounds to the double nearest 0.1, which is written "0.1". 1e400 has no
  // double and gives null.
  EXPECT_EQ(to_json(mpf_value(mpf_parse("0.1", 200))), "0.1");
  EXPECT_EQ(to_json(mpf_value(mpf_parse("1e400", 64))), "null");
}

// A container met again while it is still being written is written as null instead of being
// entered again.
TEST(ValueToJson, AContainerInsideItselfEndsInNull) {
  PyValue list = list_value({int_value(1)});
  list_of(list).items.push_back(list);  // the list now holds itself
  // The list holds 1 and itself, and the inner reference becomes null.
  EXPECT_EQ(to_json(list), "[1,null]");
  // Reached again through a tuple, and from a dict holding itself.
  PyValue outer = list_value({tuple_value({list})});
  // Through the tuple, the list is entered once, and its self-reference is again the null.
  EXPECT_EQ(to_json(outer), "[[[1,null]]]");
  PyValue dict = dict_value({{str_value("a"), int_value(1)}});
  dict_of(dict).entries.push_back({str_value("self"), dict});
  EXPECT_EQ(to_json(dict), R"({"a":1,"self":null})");
  // The same list twice side by side is no cycle: both are written.
  PyValue shared = list_value({int_value(2)});
  // Only a container already being written is cut; the same one reached twice side by side is
  // written both times.
  EXPECT_EQ(to_json(list_value({shared, shared})), "[[2],[2]]");
  list_of(list).items.clear();  // break the cycles so that the values are released
  dict_of(dict).entries.clear();
}

}  // namespace
}  // namespace orvane
