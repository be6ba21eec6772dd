// The symbolic algebra's own interface: the canonical order, the canonical constructors of sums,
// products, powers and function nodes, the exact arithmetic behind them, the printer's helpers and
// the bound on symbolic work. It builds on engine/runtime/sym/symexpr.hpp and, like it, knows nothing of the
// runtime's values. The runtime sees the algebra only through engine/runtime/pysym/pysym.hpp; the expression
// reader, the module functions and the methods build on this header.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/sym/symexpr.hpp"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// Model

// The canonical total order: variant rank first, then numbers by value, names by bytes, child
// lists lexicographically, powers by base then exponent, functions by code then argument.
// Allocates nothing.
std::strong_ordering sym_cmp(const SymExpr& a, const SymExpr& b);
// Appends each symbol name of e that `out` does not hold yet, in order of first appearance.
void free_symbols(const SymExpr& e, std::vector<std::string>& out);
// n/d in lowest terms (d > 0).
Rational make_rational(int64_t n, uint64_t d);

// Tests on numbers used throughout the algebra.
inline bool is_number(const SymExpr& x) { return x.kind == SymKind::Number; }
inline bool is_zero(const SymExpr& x) { return is_number(x) && sgn(x.number()) == 0; }
inline bool is_one(const SymExpr& x) { return is_number(x) && x.number() == 1; }
inline bool is_integer(const Rational& q) { return q.get_den() == 1; }
inline bool is_integer(const SymExpr& x) { return is_number(x) && is_integer(x.number()); }
// The nesting depth of an expression: 1 for a leaf.
uint32_t sym_depth(const SymExpr& x);

// ---------------------------------------------------------------------------------------------
// Canonical sums and products

// sym_add, sym_mul, sym_mul2, sym_neg: engine/runtime/sym/symexpr.hpp.
SymExpr sym_div(const SymExpr& a, const SymExpr& b);
// (coefficient, rest) of a term: a number n gives (n, 1); a product led by a number c gives c and
// the other factors; anything else (1, the term).
std::pair<Rational, SymExpr> split_coefficient(const SymExpr& term);
SymExpr attach_coefficient(const Rational& c, SymExpr rest);
std::vector<SymExpr> distribute_coefficient(const Rational& c, std::span<const SymExpr> terms);
// a + b and a - b.
SymExpr sym_add2(SymExpr a, SymExpr b);
SymExpr sym_sub(SymExpr a, SymExpr b);

// ---------------------------------------------------------------------------------------------
// Powers, exact roots and function nodes

SymExpr sym_sqrt(const SymExpr& x);
// b**e exactly when there is an exact answer; none otherwise (also when the answer would be
// larger than the runtime's integers may grow).
std::optional<SymExpr> rational_pow(const Rational& b, const Rational& e);
// n = root**q * rest, taking out q-th powers of the divisors below 100000 and a whole q-th power.
std::pair<mpz_class, mpz_class> perfect_power_split(const mpz_class& n, uint32_t q);
// sin(c pi) exactly, for the multiples of pi/6 and pi/4.
std::optional<SymExpr> sin_pi_rational(const Rational& c);
bool looks_negative(const SymExpr& x);
std::optional<SymExpr> negated_if_negative(const SymExpr& x);
bool has_no_symbols(const SymExpr& x);

// ---------------------------------------------------------------------------------------------
// Text

Rational term_degree(const SymExpr& term);
bool term_print_before(const SymExpr& a, const SymExpr& b);
void factor_texts(std::span<const SymExpr> factors, std::vector<std::string>& out);

// ---------------------------------------------------------------------------------------------
// The bound on symbolic work
//
// Exact algebra can be asked for far more than it can give in reasonable time (a dense
// polynomial to the 512th power, a product of many sums expanded). Each runtime-facing call opens
// a SymWork scope; the constructors and the coefficient loops charge their elementary steps to it.
// Once the bound is passed, the algebra stops doing real work: constructors return at once with a
// placeholder and loops end, so the call unwinds quickly, and the scope reports the refusal.
// Nothing of a refused call's result is used.

inline constexpr uint64_t SYM_WORK_BOUND = 2'000'000;
// Deeper expressions are refused at the runtime's boundary, so that every walk (comparison,
// printing, evaluation) stays far inside the stack.
inline constexpr uint32_t SYM_DEPTH_LIMIT = 2'000;

class SymWork {
 public:
  SymWork();
  ~SymWork();
  SymWork(const SymWork&) = delete;
  SymWork& operator=(const SymWork&) = delete;
  // True when the call went past the bound.
  bool exhausted() const;

 private:
  bool outer_;
};

// Charges n elementary steps; false once the bound is passed (then the caller stops its loop).
bool sym_charge(uint64_t n = 1);
// True once the bound of the current call is passed.
bool sym_work_exhausted();

}  // namespace orvane
