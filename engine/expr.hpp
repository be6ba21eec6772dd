// Expression nodes: the small numeric formula trees of the model pack (procedure outputs,
// conditions, equations, and the solved forms and residuals of equation relations), their JSON
// reader, evaluation in complex double arithmetic, evaluation with a first-order rounding-error
// bound, and the structural analyses the relation solver uses to decide whether a value can be
// trusted. Everything here is a pure function of a tree and a Bindings map.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

namespace json {
class Value;
}

// Name -> SI value of the quantities a tree may read.
using Bindings = std::unordered_map<std::string, double>;

// A complex double. Kept as a plain pair (not std::complex) so that every operation is the one
// written here, with no library special-casing of infinities.
struct ComplexValue {
  double re = 0.0;
  double im = 0.0;
};

// The variant of a node; the numbering is part of the data format.
enum class ExprKind : uint8_t { Number, Rational, Complex, Symbol, Sum, Product, Power, Call };

// The function of a Call node.
enum class ExprFunction : uint8_t {
  Sin,
  Cos,
  Tan,
  Asin,
  Acos,
  Atan,
  Exp,
  Expm1,
  Log,
  Log1p,
  Abs,
  Sinh,
  Cosh,
  Tanh,
  LambertW,       // principal branch, W >= -1
  LambertWLower,  // branch -1, W <= -1
};

// One node of a tree. A tree owns its children and is never changed after reading.
//   Number:   a = the value
//   Rational: a = p, b = q (the value p/q)
//   Complex:  a = re, b = im
//   Symbol:   name
//   Sum, Product: children = the terms / factors, in order
//   Power:    children = {base, exponent}
//   Call:     function, children = the arguments (only the first is used)
struct ExprNode {
  ExprKind kind = ExprKind::Number;
  ExprFunction function = ExprFunction::Sin;
  double a = 0.0;
  double b = 0.0;
  std::string name;
  std::vector<ExprNode> children;

  const ExprNode& base() const { return children[0]; }
  const ExprNode& exponent() const { return children[1]; }
};

// A value with a bound on the absolute error accumulated while computing it (+inf: unknown).
struct BoundedValue {
  ComplexValue value;
  double bound = 0.0;
};

// Reading from the pack's JSON form. Failures are the reader's message texts.
[[nodiscard]] std::expected<ExprNode, std::string> read_expr_node(const json::Value& value);
[[nodiscard]] std::expected<std::vector<ExprNode>, std::string> read_expr_list(const json::Value& value);

// Plain evaluation. Non-finite intermediate values are not failures: they flow through and the
// caller tests finiteness.
[[nodiscard]] std::expected<ComplexValue, std::string> eval_complex(const ExprNode& node,
                                                                    const Bindings& bindings);
// Evaluation with a first-order bound on the rounding error.
[[nodiscard]] std::expected<BoundedValue, std::string> eval_with_error(const ExprNode& node,
                                                                       const Bindings& bindings);

// Real Lambert W: W e^W = x on the principal branch, or on the branch W <= -1 when lower.
[[nodiscard]] std::expected<double, std::string> lambert_w(double x, bool lower);

// log10 of the modulus of the value, when it evaluates to a finite non-zero value.
std::optional<double> value_log10(const ExprNode& node, const Bindings& bindings);
// An estimate of log10 of the modulus that stays finite where the value over- or underflows.
std::optional<double> magnitude_log10(const ExprNode& node, const Bindings& bindings);
// +1.0 or -1.0 when the sign of a real value can be established.
std::optional<double> expr_sign(const ExprNode& node, const Bindings& bindings);
// The error bound leaves at least the sign and the leading bit of the value.
bool is_determined(const ExprNode& node, const Bindings& bindings);
// Like is_determined, but accepts sums, products, powers and exponentials that over- or
// underflow as long as their order of magnitude is known.
bool is_reliable(const ExprNode& node, const Bindings& bindings);
bool contains_log1p(const ExprNode& node);

// The complex elementary functions of the evaluator.
ComplexValue cx_log(ComplexValue z);
ComplexValue cx_exp(ComplexValue z);
ComplexValue cx_sin(ComplexValue z);
ComplexValue cx_cos(ComplexValue z);
ComplexValue cx_asin(ComplexValue z);
ComplexValue cx_acos(ComplexValue z);
ComplexValue cx_pow(ComplexValue z, ComplexValue w);
double cx_abs(ComplexValue z);

}  // namespace orvane
