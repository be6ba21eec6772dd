// Symbolic values inside the runtime: the Expr and Poly payloads and every call the runtime makes
// into the symbolic algebra. The expression itself and the algebra's canonical constructors come
// from engine/runtime/sym/symexpr.hpp, which knows nothing of the runtime; this header wraps them as values.
// The runtime reads a few things itself (the rational of a number, the name of a symbol, the
// structure for equality); everything else is handed over through the calls below or through
// symexpr.hpp's (numeric evaluation among them).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/sym/symexpr.hpp"

namespace orvane {

// A polynomial in one generator with exact coefficients in ascending degree (no trailing zero; the
// empty list is the zero polynomial). symbolic_coefficients, when present (a non-null node), holds
// the coefficients as expressions in its items, and coefficients is then empty.
struct Poly {
  std::vector<Rational> coefficients;
  SymRef generator;              // the name, in generator->name
  SymRef symbolic_coefficients;  // optional
};

struct ExprBox final : PyBox {
  SymExpr expr;
};
struct PolyBox final : PyBox {
  Poly poly;
};
inline const SymExpr& expr_of(const PyValue& v) { return static_cast<ExprBox*>(v.box())->expr; }
inline const Poly& poly_of(const PyValue& v) { return static_cast<PolyBox*>(v.box())->poly; }

// ---------------------------------------------------------------------------------------------
// Owned by the runtime (equality and conversion)

// Structural equality: numbers by value, symbols by name, lists item by item.
bool sym_eq(const SymExpr& x, const SymExpr& y);

// The exact value of a number as a rational Number expression, or the expression of an Expr;
// nullopt for any other kind (a NaN or infinite Float too).
std::optional<SymExpr> value_to_ratio(const PyValue& v);

// Horner's scheme over exact coefficients (the same routine as poly_eval_exact).
Rational rational_horner(std::span<const Rational> coefficients, const Rational& x);

// ---------------------------------------------------------------------------------------------
// Calls into the symbolic values: the operators, the module functions and the services the methods
// stand on (the canonical constructors and the printer are engine/runtime/sym/symexpr.hpp's).

SymExpr poly_to_sym(const Poly& p);
// The symbolic operand handler of +, -, *, / and **: NotHandled when neither operand is an Expr
// or a Poly; otherwise the result (an Expr or Poly value) or the error, passed on unchanged.
HandlerResult sym_binary_op(const PyValue& a, const PyValue& b, std::string_view op);
Poly poly_neg(const Poly& p);
PyValue sym_to_value(SymExpr x);
PyValue poly_to_value(Poly p);
bool sym_has(const SymExpr& x, const SymExpr& needle);
SymExpr sym_expand(const SymExpr& x);
SymExpr sym_subs(const SymExpr& x, std::span<const std::pair<std::string, SymExpr>> pairs);
// The text of a Str, or the name of an Expr that is one Symbol; else Type "a variable is expected".
[[nodiscard]] PyTextResult variable_name(const PyValue& v);
[[nodiscard]] std::expected<SymExpr, PyError> value_to_sym(const PyValue& v);
[[nodiscard]] std::expected<std::vector<std::pair<std::string, SymExpr>>, PyError> subs_pairs_from_dict(
    const PyValue& d);
// The sympy-like module function of that name ("N", "diff", "S", "Poly", ...).
[[nodiscard]] PyResult sympy_call(std::string_view name, std::span<const PyValue> arguments);
Poly poly_diff(const Poly& p);
Poly poly_monic(const Poly& p);
// Type "eval() needs a point".
PyError eval_point_error();

}  // namespace orvane
