// Symbolic values inside the runtime: equality and the exact reading of numbers, which belong to
// the runtime, and the services the module functions and methods stand on (substitution,
// containment, variables). Numeric evaluation is the algebra's (engine/runtime/sym/eval.cpp).
#include "engine/runtime/pysym/pysym.hpp"

#include "engine/runtime/pyfrac.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// The runtime's own services

bool sym_eq(const SymExpr& x, const SymExpr& y) {
  // Different kinds are never equal, so the switch below only decides between two nodes of the
  // same kind.
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case SymKind::Number: return x.number() == y.number();
    case SymKind::Pi:
    case SymKind::E:
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return true;
    // Pointer identity is only a shortcut; two separately built symbols with the same name are
    // still equal.
    case SymKind::Symbol: return x.node.get() == y.node.get() || sym_name(x) == sym_name(y);
    case SymKind::Func:
      // A function node first needs the same function, then falls through to compare its argument
      // list like the other compound kinds.
      if (x.func != y.func) return false;
      [[fallthrough]];
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow: {
      // A shared node is equal to itself without walking its children.
      if (x.node.get() == y.node.get()) return true;
      const auto& a = sym_items(x);
      const auto& b = sym_items(y);
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!sym_eq(a[i], b[i])) return false;
      return true;
    }
  }
  // Reached only for a kind the switch does not list.
  return false;
}

std::optional<SymExpr> value_to_ratio(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool:
    case PyKind::Int:
    case PyKind::BigInt:
    // The integer, boolean and fraction kinds are taken exactly through exact_ratio and wrapped as
    // a Number.
    case PyKind::Fraction: return sym_number(*exact_ratio(v));
    case PyKind::Float: {
      auto q = float_to_ratio(v.float_payload());
      // A NaN or infinite float has no rational, so it gives nullopt like any unsupported kind.
      if (!q) return std::nullopt;
      return sym_number(std::move(*q));
    }
    case PyKind::Expr: return sym_clone(expr_of(v));
    default: return std::nullopt;
  }
}

Rational rational_horner(std::span<const Rational> coefficients, const Rational& x) {
  return poly_eval_exact(coefficients, x);
}

// ---------------------------------------------------------------------------------------------
bool sym_has(const SymExpr& x, const SymExpr& needle) {
  // The whole node is tested before its children, so a needle that is a sum matches only an equal
  // subtree: x+y is not found in x+y+z, whose items [x,y,z] differ from [x,y].
  if (sym_eq(x, needle)) return true;
  switch (x.kind) {
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow:
    case SymKind::Func:
      for (const SymExpr& c : sym_items(x))
        if (sym_has(c, needle)) return true;
      return false;
    default: return false;
  }
}

SymExpr sym_subs(const SymExpr& x, std::span<const std::pair<std::string, SymExpr>> pairs) {
  // Rebuilding through the canonical constructors simplifies the result again: 2*x with x replaced
  // by 2 becomes sym_mul of 2 and 2, the Number 4.
  switch (x.kind) {
    case SymKind::Symbol:
      // Pairs are searched in order, so the first pair with a matching name wins.
      for (const auto& [name, e] : pairs)
        if (name == sym_name(x)) return e;
      return x;
    case SymKind::Add:
    case SymKind::Mul: {
      std::vector<SymExpr> items;
      for (const SymExpr& c : sym_items(x)) items.push_back(sym_subs(c, pairs));
      return x.kind == SymKind::Add ? sym_add(std::move(items)) : sym_mul(std::move(items));
    }
    case SymKind::Pow: return sym_pow(sym_subs(sym_items(x)[0], pairs), sym_subs(sym_items(x)[1], pairs));
    // A function node holds its single argument as item 0.
    case SymKind::Func: return sym_func(x.func, sym_subs(sym_items(x)[0], pairs));
    default: return x;
  }
}

[[nodiscard]] PyTextResult variable_name(const PyValue& v) {
  if (v.kind() == PyKind::Str) return str_of(v);
  if (v.kind() == PyKind::Expr && expr_of(v).kind == SymKind::Symbol) return sym_name(expr_of(v));
  return std::unexpected(PyError::type("a variable is expected"));
}

[[nodiscard]] std::expected<std::vector<std::pair<std::string, SymExpr>>, PyError> subs_pairs_from_dict(
    const PyValue& d) {
  std::vector<std::pair<std::string, SymExpr>> out;
  DictBox& box = dict_of(d);
  ReadAccess r(box.borrow);
  // A failed read borrow returns the borrow error before any entry is read.
  if (!r.ok()) return std::unexpected(borrow_error());
  for (const DictEntry& e : box.entries) {
    // The first key that is not a variable, or value that cannot convert, aborts the whole result
    // with that error; pairs keep the dictionary's entry order.
    TRY_ASSIGN(auto name, variable_name(e.first));
    TRY_ASSIGN(auto value, value_to_sym(e.second));
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

PyError eval_point_error() { return PyError::type("eval() needs a point"); }

}  // namespace orvane
