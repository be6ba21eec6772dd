// Placeholders for the operations still being written; each fails or answers plainly.
#include "engine/num.hpp"
#include "engine/py.hpp"
#include "engine/pyfrac.hpp"
#include "engine/pympf.hpp"
#include "engine/pysym.hpp"

namespace orvane {
namespace {
// Every entry below that fails uses this one Unsupported error, so a caller sees the same message
// whichever of these operations it reached.
PyError pending() { return PyError::unsupported("not yet available"); }
}  // namespace

// Answers false for every pair of values, the same answer as for unequal values, so two values
// never compare equal through this definition, not even a value with itself.
bool value_eq(const PyValue&, const PyValue&) { return false; }
// Ordering, membership, float conversion and item listing never answer here: each returns the
// shared error, which a caller has to pass on as its own unexpected result.
PyOrderResult value_cmp(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyBoolResult less_than(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyBoolResult less_equal(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyBoolResult contains(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyF64Result value_to_f64(const PyValue&) { return std::unexpected(pending()); }
// The optional-returning conversions in this file answer nullopt for every value, which is the
// no-answer case of their type, with no error text carried.
std::optional<mpq_class> exact_ratio(const PyValue&) { return std::nullopt; }
std::expected<PartialOrdering, PyError> exact_cmp(const PyValue&, const PyValue&) {
  return std::unexpected(pending());
}
std::expected<mpq_class, PyError> float_to_ratio(double) { return std::unexpected(pending()); }
std::optional<std::pair<double, double>> value_to_complex(const PyValue&) { return std::nullopt; }
std::expected<std::vector<PyValue>, PyError> iterable_items(const PyValue&) {
  return std::unexpected(pending());
}
// These two compute through GMP's get_d, which truncates toward zero instead of rounding.
double big_to_f64(const mpz_class& n) { return n.get_d(); }
double ratio_to_f64(const mpq_class& q) { return q.get_d(); }

// Every arithmetic operator, the power variants included, fails with the shared error whatever its
// operands.
PyResult binary_add(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyResult binary_sub(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyResult binary_mul(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyResult binary_div(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyResult binary_floordiv(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyResult binary_mod(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyResult unary_neg(const PyValue&) { return std::unexpected(pending()); }
PyResult inplace_add(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyResult power(const PyValue&, const PyValue&) { return std::unexpected(pending()); }
PyResult float_pow(double, double) { return std::unexpected(pending()); }
PyResult complex_pow(double, double, double, double) { return std::unexpected(pending()); }
PyResult big_int_pow(const mpz_class&, uint64_t) { return std::unexpected(pending()); }

// Both text forms give "?" for any value, so repr_all gives one "?" per input: three values give
// three "?" texts.
std::string value_repr(const PyValue&) { return "?"; }
std::string value_str(const PyValue&) { return "?"; }
std::vector<std::string> repr_all(std::span<const PyValue> values) {
  std::vector<std::string> out;
  for (const PyValue& v : values) out.push_back(value_repr(v));
  return out;
}

// Returns the complete base-10 text of n, however many digits it has, and never the error case.
std::expected<std::string, PyError> int_str_limited(mpz_srcptr n) {
  return mpz_class(n).get_str();
}

std::optional<std::pair<mpq_class, mpq_class>> fraction_pair(const PyValue&, const PyValue&) {
  return std::nullopt;
}
std::optional<std::pair<PyValue, PyValue>> fraction_float_pair(const PyValue&, const PyValue&) {
  return std::nullopt;
}
std::optional<mpq_class> parse_fraction(double) { return std::nullopt; }
// Returns 0 for any coefficients and point, so rational_horner below, which forwards to it, also
// gives 0.
mpq_class poly_eval_exact(std::span<const mpq_class>, const mpq_class&) { return 0; }
std::expected<mpq_class, PyError> rational_pow(const mpq_class&, int64_t) {
  return std::unexpected(pending());
}

// Builds a real value: a new MpfBox holding a copy of x, passed to PyValue::adopt under kind Mpf.
PyValue mpf_value(const MpfNumber& x) {
  auto* box = new MpfBox;
  box->number = x;
  return PyValue::adopt(PyKind::Mpf, box);
}
std::optional<MpfNumber> value_to_mpf(const PyValue&) { return std::nullopt; }
// The text is ignored; the result is a number made only from the precision prec.
MpfNumber mpf_parse(std::string_view, mpfr_prec_t prec) { return MpfNumber(prec); }
// Converts with MPFR's round-to-nearest mode.
double mpf_to_f64(const MpfNumber& x) { return mpfr_get_d(x.get(), MPFR_RNDN); }
// nullopt is the unordered answer of a partial ordering; the binary handler always answers
// NotHandled.
PartialOrdering mpf_cmp(const PyValue&, const PyValue&) { return std::nullopt; }
HandlerResult mpf_binary_op(const PyValue&, const PyValue&, std::string_view) { return NotHandled; }

const char* sym_func_name(SymFunc) { return "f"; }
// Every record here fills the function field, with SymFunc::Sin when the kind is not Func;
// sym_func is the only builder that takes the function from its argument.
SymExpr sym_number(Rational q) { return SymExpr{SymKind::Number, SymFunc::Sin, std::move(q), {}}; }
SymExpr sym_constant(SymKind kind) { return SymExpr{kind, SymFunc::Sin, 0, {}}; }
// A symbol node carries only its name; a node from sym_node carries only its items, and the
// rational field is 0 in both.
SymExpr sym_symbol(std::string_view name) {
  auto* n = new SymNode;
  n->name = name;
  return SymExpr{SymKind::Symbol, SymFunc::Sin, 0, SymRef(n)};
}
SymExpr sym_node(SymKind kind, std::vector<SymExpr> items) {
  auto* n = new SymNode;
  n->items = std::move(items);
  return SymExpr{kind, SymFunc::Sin, 0, SymRef(n)};
}
SymExpr sym_func(SymFunc f, SymExpr argument) {
  auto* n = new SymNode;
  n->items.push_back(std::move(argument));
  return SymExpr{SymKind::Func, f, 0, SymRef(n)};
}
// Symbolic queries answer as if nothing were found: equality and sym_has are false, and sym_to_f64
// gives a default-built result.
bool sym_eq(const SymExpr&, const SymExpr&) { return false; }
SymF64 sym_to_f64(const SymExpr&, const SymLookup&) { return {}; }
std::optional<SymExpr> value_to_ratio(const PyValue&) { return std::nullopt; }
Rational rational_horner(std::span<const Rational> c, const Rational& x) { return poly_eval_exact(c, x); }
SymExpr sym_clone(const SymExpr& x) { return x; }
std::string sym_to_str(const SymExpr&) { return "?"; }
// Gives the number 0 for every polynomial, so a Poly written as text reads as that number's text.
SymExpr poly_to_sym(const Poly&) { return sym_number(0); }
std::vector<std::string> free_symbols(const SymExpr&) { return {}; }
HandlerResult sym_binary_op(const PyValue&, const PyValue&, std::string_view) { return NotHandled; }
SymExpr sym_neg(const SymExpr& x) { return x; }
Poly poly_neg(const Poly& p) { return p; }
// Wraps x the same way mpf_value does, in an ExprBox adopted under kind Expr; poly_to_value does
// the same with a PolyBox.
PyValue sym_to_value(SymExpr x) {
  auto* box = new ExprBox;
  box->expr = std::move(x);
  return PyValue::adopt(PyKind::Expr, box);
}
PyValue poly_to_value(Poly p) {
  auto* box = new PolyBox;
  box->poly = std::move(p);
  return PyValue::adopt(PyKind::Poly, box);
}
bool sym_has(const SymExpr&, const SymExpr&) { return false; }
SymExpr sym_expand(const SymExpr& x) { return x; }
SymExpr sym_subs(const SymExpr& x, std::span<const std::pair<std::string, SymExpr>>) { return x; }
PyTextResult variable_name(const PyValue&) { return std::unexpected(pending()); }
std::expected<SymExpr, PyError> value_to_sym(const PyValue&) { return std::unexpected(pending()); }
std::expected<std::vector<std::pair<std::string, SymExpr>>, PyError> subs_pairs_from_dict(
    const PyValue&) {
  return std::unexpected(pending());
}
PyResult sympy_call(std::string_view, std::span<const PyValue>) { return std::unexpected(pending()); }
// The builders return an operand unchanged or a fixed number: sym_pow gives its base, sym_mul2 its
// left side, sym_mul 1 and sym_add 0 for any list, so sym_add of [x, y] is 0.
SymExpr sym_pow(const SymExpr& b, const SymExpr&) { return b; }
SymExpr sym_mul2(const SymExpr& a, const SymExpr&) { return a; }
SymExpr sym_mul(std::span<const SymExpr>) { return sym_number(1); }
SymExpr sym_add(std::span<const SymExpr>) { return sym_number(0); }
// Both return p unchanged, as poly_neg does.
Poly poly_diff(const Poly& p) { return p; }
Poly poly_monic(const Poly& p) { return p; }
PyError eval_point_error() { return PyError::type("eval() needs a point"); }

}  // namespace orvane
