// Building expressions in tests: symbols and numbers, the canonical constructors as operators,
// and a structure text that shows the stored tree (variant, children in stored order).
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/pysym/pysym.hpp"
#include "engine/runtime/sym/sym.hpp"

namespace orvane::sym_test {

// Wrapping SymExpr in a test-only type lets the operators below be overloaded without touching
// SymExpr itself.
struct E {
  SymExpr e;
};

inline E sym(std::string_view name) { return {sym_symbol(name)}; }
// Builds the rational n/d, with d defaulting to 1, so num(3, 4) is three quarters and num(-7) is
// minus seven.
inline E num(long n, unsigned long d = 1) { return {sym_number(make_rational(n, d))}; }
inline E pi() { return {sym_constant(SymKind::Pi)}; }
inline E euler() { return {sym_constant(SymKind::E)}; }
inline E zoo() { return {sym_constant(SymKind::ComplexInfinity)}; }
inline E nan() { return {sym_constant(SymKind::NaN)}; }

// These go through the canonical constructors, so the resulting tree is whatever canonical form
// those produce, not the shape written in the test.
inline E operator+(E a, E b) { return {sym_add2(a.e, b.e)}; }
inline E operator-(E a, E b) { return {sym_sub(a.e, b.e)}; }
inline E operator*(E a, E b) { return {sym_mul2(a.e, b.e)}; }
inline E operator/(E a, E b) { return {sym_div(a.e, b.e)}; }
inline E operator-(E a) { return {sym_neg(a.e)}; }
inline E pw(E a, E b) { return {sym_pow(a.e, b.e)}; }
inline E fn(SymFunc f, E a) { return {sym_func(f, a.e)}; }
inline E sqrt_(E a) { return {sym_sqrt(a.e)}; }

// Raw nodes, built without canonicalisation.
inline E raw_pow(E a, E b) { return {sym_node(SymKind::Pow, {a.e, b.e})}; }
// The children are copied into the node in the order given and are never sorted or merged, so a
// test can build the exact stored structure it expects.
inline E raw_add(std::initializer_list<E> items) {
  std::vector<SymExpr> v;
  for (const E& i : items) v.push_back(i.e);
  return {sym_node(SymKind::Add, std::move(v))};
}
inline E raw_mul(std::initializer_list<E> items) {
  std::vector<SymExpr> v;
  for (const E& i : items) v.push_back(i.e);
  return {sym_node(SymKind::Mul, std::move(v))};
}
inline E raw_fn(SymFunc f, E a) { return {sym_func_node(f, a.e)}; }

// Recurses through the tree and prints each node's kind together with its children in stored
// order, so two trees that print the same text but differ in structure can still be told apart.
inline std::string structure(const SymExpr& x) {
  switch (x.kind) {
    case SymKind::Number: return sym_to_str(x);
    case SymKind::Pi: return "pi";
    case SymKind::E: return "E";
    case SymKind::ComplexInfinity: return "zoo";
    case SymKind::NaN: return "nan";
    case SymKind::Symbol: return sym_name(x);
    case SymKind::Add:
    case SymKind::Mul: {
      std::string out = x.kind == SymKind::Add ? "Add[" : "Mul[";
      // Every child of an Add or a Mul is listed, so an empty Add shows as "Add[]".
      for (size_t i = 0; i < sym_items(x).size(); ++i) {
        if (i > 0) out += ", ";
        out += structure(sym_items(x)[i]);
      }
      return out + "]";
    }
    // A Pow prints exactly its two stored children, the base first and then the exponent.
    case SymKind::Pow: return "Pow(" + structure(sym_items(x)[0]) + ", " + structure(sym_items(x)[1]) + ")";
    // A Func prints its function name followed by its first stored child only.
    case SymKind::Func: return std::string(sym_func_name(x.func)) + "(" + structure(sym_items(x)[0]) + ")";
  }
  // This is reached only when the kind matches none of the cases above.
  return "?";
}
inline std::string structure(const E& x) { return structure(x.e); }
inline std::string text(const E& x) { return sym_to_str(x.e); }

}  // namespace orvane::sym_test
