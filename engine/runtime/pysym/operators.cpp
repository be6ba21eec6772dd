// Symbolic operands in the runtime's operators: + - * / ** with an Expr or a Poly operand become
// canonical expression arithmetic or polynomial arithmetic; any other pair is not this handler's.
// Each call opens a bound on symbolic work and refuses results nested too deeply for the walks.
#include "engine/runtime/pysym/poly.hpp"
#include "engine/runtime/sym/sym.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

PyError bound_error(std::string_view op) {
  return PyError::unsupported("symbolic work limit exceeded in '" + std::string(op) + "'");
}

PyError depth_error(std::string_view op) {
  return PyError::unsupported("expression nested too deeply in '" + std::string(op) + "'");
}

// The operator table shared by the expression branch and the polynomial branch's general path.
SymExpr apply(const SymExpr& A, const SymExpr& B, std::string_view op) {
  if (op.size() != 1) return sym_pow(A, B);
  switch (op[0]) {
    case '+': return sym_add2(A, B);
    case '-': return sym_sub(A, B);
    case '*': return sym_mul2(A, B);
    case '/':
      // A zero divisor decides before anything else: even nan / 0 is complex infinity.
      if (is_zero(B)) return sym_constant(SymKind::ComplexInfinity);
      return sym_div(A, B);
    default: return sym_pow(A, B);
  }
}

[[nodiscard]] PyResult expression_result(SymExpr e, const SymWork& work, std::string_view op) {
  if (work.exhausted()) return std::unexpected(bound_error(op));
  if (sym_depth(e) > SYM_DEPTH_LIMIT) return std::unexpected(depth_error(op));
  return sym_to_value(std::move(e));
}

[[nodiscard]] PyResult general_path(const PyValue& a, const PyValue& b, std::string_view op,
                                    const SymWork& work) {
  TRY_ASSIGN(auto A, value_to_sym(a));
  TRY_ASSIGN(auto B, value_to_sym(b));
  return expression_result(apply(A, B, op), work, op);
}

// A Poly operand in the generator G as the operators take it; none sends the pair to the
// general path.
std::optional<Poly> operand_in(const PyValue& v, const SymRef& G) { return poly_from_value(v, G); }

[[nodiscard]] PyResult polynomial_branch(const PyValue& a, const PyValue& b, std::string_view op,
                                         const SymWork& work) {
  const SymRef& G = a.kind() == PyKind::Poly ? poly_of(a).generator : poly_of(b).generator;
  if (op == "+" || op == "-" || op == "*") {
    std::optional<Poly> P = operand_in(a, G);
    std::optional<Poly> Q = P ? operand_in(b, G) : std::nullopt;
    if (P && Q) {
      Poly r = op == "+"   ? poly_add(*P, Q->coefficients)
               : op == "-" ? poly_add(*P, poly_neg(*Q).coefficients)
                           : poly_mul(*P, Q->coefficients);
      if (work.exhausted()) return std::unexpected(bound_error(op));
      return poly_to_value(std::move(r));
    }
    return general_path(a, b, op, work);
  }
  if (op == "**" && a.kind() == PyKind::Poly && !poly_of(a).symbolic_coefficients) {
    std::optional<SymExpr> n = value_to_ratio(b);
    if (n && is_integer(*n) && sgn(n->number()) >= 0 && n->number() <= POLY_MAX_POWER) {
      Poly r = poly_pow(poly_of(a), static_cast<uint32_t>(n->number().get_num().get_ui()));
      if (work.exhausted()) return std::unexpected(bound_error(op));
      return poly_to_value(std::move(r));
    }
  }
  return general_path(a, b, op, work);
}

}  // namespace

HandlerResult sym_binary_op(const PyValue& a, const PyValue& b, std::string_view op) {
  const bool poly = a.kind() == PyKind::Poly || b.kind() == PyKind::Poly;
  const bool expr = a.kind() == PyKind::Expr || b.kind() == PyKind::Expr;
  if (!poly && !expr) return NotHandled;
  SymWork work;
  if (poly) return polynomial_branch(a, b, op, work);
  std::optional<SymExpr> A = value_to_ratio(a);
  std::optional<SymExpr> B = A ? value_to_ratio(b) : std::nullopt;
  if (!A || !B) return PyResult(std::unexpected(PyError::type("unsupported operand for " + std::string(op))));
  return expression_result(apply(*A, *B, op), work, op);
}

[[nodiscard]] std::expected<SymExpr, PyError> value_to_sym(const PyValue& v) {
  if (v.kind() == PyKind::Poly) return poly_to_sym(poly_of(v));
  if (auto x = value_to_ratio(v)) return std::move(*x);
  return std::unexpected(
      PyError::type(std::string("cannot use ") + py_type_name(v.kind()) + " as an expression"));
}

PyValue sym_to_value(SymExpr x) {
  auto* box = new ExprBox;
  box->expr = std::move(x);
  return PyValue::adopt(PyKind::Expr, box);
}

}  // namespace orvane
