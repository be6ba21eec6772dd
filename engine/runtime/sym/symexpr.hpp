// The symbolic expression: an exact, immutable tree of shared nodes (numbers, the constants,
// symbols, sums, products, powers and function nodes), its raw builders, and the canonical
// constructors, the printer and the numeric evaluation that everything outside the algebra calls.
// It stands on GMP's rationals alone, so that the algebra below it knows nothing of the runtime's
// values; engine/runtime/pysym/pysym.hpp wraps it as values and engine/runtime/sym/sym.hpp adds the
// algebra's working interface.
#pragma once
#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// ---------------------------------------------------------------------------------------------
// The canonical constructors and the printer

// Sums and products keep their terms sorted and collected, powers and functions fold exact values.
SymExpr sym_add(std::vector<SymExpr> terms);
SymExpr sym_mul(std::vector<SymExpr> factors);
SymExpr sym_mul2(const SymExpr& a, const SymExpr& b);
SymExpr sym_neg(const SymExpr& x);
SymExpr sym_pow(const SymExpr& base, const SymExpr& exponent);
SymExpr sym_clone(const SymExpr& x);
// "x**2 + 2*x + 1", "sqrt(2)/2", "sin(x)", "zoo": the text users of the algebra know.
std::string sym_to_str(const SymExpr& x);
// Distinct symbol names in order of first appearance.
std::vector<std::string> free_symbols(const SymExpr& x);

// ---------------------------------------------------------------------------------------------
// Numeric evaluation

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

}  // namespace orvane
