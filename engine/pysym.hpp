// Symbolic values inside the runtime: the Expr and Poly payloads and every call the runtime makes
// into the symbolic algebra. The runtime reads a few things itself (the rational of a number, the
// name of a symbol, the structure for equality and numeric evaluation); everything else is handed
// over through the calls below.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/py.hpp"

namespace orvane {

using Rational = mpq_class;

// The variants in rank order (the first key of the canonical order).
enum class SymKind : uint8_t { Number, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN };
// Function kinds in code order.
enum class SymFunc : uint8_t {
  Sin,
  Cos,
  Tan,
  Sec,
  Csc,
  Cot,
  Asin,
  Acos,
  Atan,
  Sinh,
  Cosh,
  Tanh,
  Exp,
  Log,
  Abs
};
// "sin", "cos", ..., "Abs".
const char* sym_func_name(SymFunc f);

struct SymNode;

// A shared, immutable child of an expression, counted like the runtime's boxes (one thread).
class SymRef {
 public:
  SymRef() = default;
  explicit SymRef(SymNode* adopted) : p_(adopted) {}
  SymRef(const SymRef& o);
  SymRef(SymRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  SymRef& operator=(SymRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~SymRef();
  const SymNode* get() const { return p_; }
  const SymNode& operator*() const { return *p_; }
  const SymNode* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives up the reference without releasing it.
  SymNode* release() {
    SymNode* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  SymNode* p_ = nullptr;
};

// An exact symbolic expression; never changed after it is built.
struct SymExpr {
  SymKind kind = SymKind::Number;
  SymFunc func = SymFunc::Sin;  // Func only
  // Number: the value (canonical), shared like every other payload so that copying an expression
  // never copies big integers. Symbol: the name. Add, Mul: the terms or factors. Pow: items[0]
  // the base, items[1] the exponent. Func: items[0] the argument. Absent for the other variants
  // (and for a default-constructed Number, which is 0).
  SymRef node;
  inline const Rational& number() const;
};

struct SymNode {
  uint64_t refs = 1;
  uint32_t depth = 1;                // nesting depth of the expression this node heads
  SymNode* next_released = nullptr;  // the release list, while the node is being freed
  std::optional<Rational> value;     // Number only
  std::string name;
  std::vector<SymExpr> items;
};

inline SymRef::SymRef(const SymRef& o) : p_(o.p_) {
  if (p_) ++p_->refs;
}
inline const Rational& SymExpr::number() const {
  static const Rational zero;
  return node ? *node->value : zero;
}

// Frees a node whose last reference went, and its children, without recursion.
void sym_release(SymNode* node);
inline SymRef::~SymRef() {
  if (p_ && --p_->refs == 0) sym_release(p_);
}

// Raw builders (no canonicalisation: the symbolic algebra's constructors keep sums and products
// canonical; tests build raw trees with these).
SymExpr sym_number(Rational q);
SymExpr sym_number(long n);
SymExpr sym_constant(SymKind kind);  // Pi, E, ComplexInfinity, NaN
SymExpr sym_symbol(std::string_view name);
SymExpr sym_node(SymKind kind, std::vector<SymExpr> items);  // Add, Mul, Pow
SymExpr sym_func_node(SymFunc f, SymExpr argument);
// The canonical function node: exact values, symmetries and inverses folded.
SymExpr sym_func(SymFunc f, SymExpr argument);

// Reading an expression.
inline const std::string& sym_name(const SymExpr& x) { return x.node->name; }
inline const std::vector<SymExpr>& sym_items(const SymExpr& x) { return x.node->items; }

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

// Symbol values for sym_to_f64; the default knows no symbol.
struct SymLookup {
  std::optional<double> (*find)(const void* context, std::string_view name) = nullptr;
  const void* context = nullptr;
};
enum class SymF64Status : uint8_t { Number, NotNumeric, DomainError };
struct SymF64 {
  SymF64Status status = SymF64Status::NotNumeric;
  double value = 0.0;
};
// The numeric value of an expression (a double: an integer power past the double range is
// infinite), or not numeric, or a domain error.
SymF64 sym_to_f64(const SymExpr& x, const SymLookup& lookup = {});

// The exact value of a number as a rational Number expression, or the expression of an Expr;
// nullopt for any other kind (a NaN or infinite Float too).
std::optional<SymExpr> value_to_ratio(const PyValue& v);

// Horner's scheme over exact coefficients (the same routine as poly_eval_exact).
Rational rational_horner(std::span<const Rational> coefficients, const Rational& x);

// ---------------------------------------------------------------------------------------------
// Calls into the symbolic algebra. Until it is built they answer minimally: operations on
// symbolic values are refused with Unsupported, printing is plain, and NotHandled is answered
// for every pair without an Expr or Poly.

SymExpr sym_clone(const SymExpr& x);
std::string sym_to_str(const SymExpr& x);
SymExpr poly_to_sym(const Poly& p);
// Distinct symbol names in order of first appearance.
std::vector<std::string> free_symbols(const SymExpr& x);
// The symbolic operand handler of +, -, *, / and **: NotHandled when neither operand is an Expr
// or a Poly; otherwise the result (an Expr or Poly value) or the error, passed on unchanged.
HandlerResult sym_binary_op(const PyValue& a, const PyValue& b, std::string_view op);
SymExpr sym_neg(const SymExpr& x);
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
SymExpr sym_pow(const SymExpr& base, const SymExpr& exponent);
SymExpr sym_mul2(const SymExpr& a, const SymExpr& b);
SymExpr sym_mul(std::vector<SymExpr> factors);
SymExpr sym_add(std::vector<SymExpr> terms);
Poly poly_diff(const Poly& p);
Poly poly_monic(const Poly& p);
// Type "eval() needs a point".
PyError eval_point_error();

}  // namespace orvane
