// Polynomials: coefficients of an expression in a generator, dense coefficient arithmetic, and
// the expression a polynomial stands for.
#include "engine/runtime/pysym/poly.hpp"

#include <algorithm>

#include "engine/runtime/sym/sym.hpp"

namespace orvane {
namespace {

// Drops zero coefficients from the top, so the last stored coefficient, the leading one, is never
// zero. An all-zero list becomes empty, which stands for the zero polynomial.
void trim_top(std::vector<Rational>& c) {
  while (!c.empty() && sgn(c.back()) == 0) c.pop_back();
}

// The same for symbolic coefficients, judged by is_zero.
void trim_top(std::vector<SymExpr>& c) {
  while (!c.empty() && is_zero(c.back())) c.pop_back();
}

// A power's exponent that the coefficient reading expands: a whole number from 0 to 512.
std::optional<unsigned> small_power(const SymExpr& n) {
  if (!is_integer(n) || sgn(n.number()) < 0 || n.number() > POLY_MAX_POWER) return std::nullopt;
  // The upper bound POLY_MAX_POWER keeps get_ui and the cast exact.
  return static_cast<unsigned>(n.number().get_num().get_ui());
}

}  // namespace

// Whether the named symbol occurs anywhere in e, searching the items of sums, products, powers and
// function calls. Numbers and constants never contain it.
bool has_symbol(const SymExpr& e, std::string_view name) {
  switch (e.kind) {
    case SymKind::Symbol: return sym_name(e) == name;
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow:
    case SymKind::Func:
      for (const SymExpr& c : sym_items(e))
        if (has_symbol(c, name)) return true;
      return false;
    default: return false;
  }
}

// Multiplies two coefficient lists by convolution, adding a[i]·b[j] into index i + j. [1, 1]·[1,
// 1], that is (1 + x)², gives [1, 2, 1]. An empty list on either side, the zero polynomial, gives
// an empty list. If the work bound runs out, the partly summed list is returned.
std::vector<SymExpr> coefficient_product(const std::vector<SymExpr>& a, const std::vector<SymExpr>& b) {
  if (a.empty() || b.empty()) return {};
  std::vector<SymExpr> out(a.size() + b.size() - 1, sym_number(0));
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) {
      if (sym_work_exhausted()) return out;
      out[i + j] = sym_add({out[i + j], sym_mul({a[i], b[j]})});
    }
  }
  return out;
}

// Reads e as a polynomial in x. Index k of the result is the coefficient of x^k, which may be any
// expression free of x; 2·x**2 + 3 gives [3, 0, 2]. None is returned when x occurs where no
// polynomial reading exists, such as in a function argument or under a negative, fractional or too
// large exponent.
std::optional<std::vector<SymExpr>> sym_coefficients(const SymExpr& e, std::string_view x) {
  // Anything free of x is a constant term, so numbers, constants and other symbols end here and
  // never reach the default case.
  if (!has_symbol(e, x)) return std::vector<SymExpr>{e};
  switch (e.kind) {
    case SymKind::Symbol: return std::vector<SymExpr>{sym_number(0), sym_number(1)};
    case SymKind::Add: {
      std::vector<SymExpr> acc{sym_number(0)};
      for (const SymExpr& t : sym_items(e)) {
        auto tl = sym_coefficients(t, x);
        if (!tl) return std::nullopt;
        const size_t n = std::max(acc.size(), tl->size());
        acc.resize(n, sym_number(0));
        // Sums add index by index after padding the shorter list with zeros.
        for (size_t k = 0; k < tl->size(); ++k) acc[k] = sym_add({acc[k], (*tl)[k]});
      }
      return acc;
    }
    case SymKind::Mul: {
      // Products fold the factors' lists into a running product that starts as the constant 1.
      std::vector<SymExpr> acc{sym_number(1)};
      for (const SymExpr& f : sym_items(e)) {
        auto fl = sym_coefficients(f, x);
        if (!fl) return std::nullopt;
        acc = coefficient_product(acc, *fl);
      }
      return acc;
    }
    case SymKind::Pow: {
      auto n = small_power(sym_items(e)[1]);
      if (!n) return std::nullopt;
      auto bl = sym_coefficients(sym_items(e)[0], x);
      if (!bl) return std::nullopt;
      std::vector<SymExpr> acc{sym_number(1)};
      // A power is that many repeated products of the base's list, so an exponent of 0 gives [1].
      // The loop stops early once the work bound is spent.
      for (unsigned i = 0; i < *n && !sym_work_exhausted(); ++i) acc = coefficient_product(acc, *bl);
      return acc;
    }
    default: return std::nullopt;
  }
}

SymRef generator_named(std::string_view name) { return sym_symbol(name).node; }

// Succeeds only when every coefficient is a rational number. A coefficient holding another symbol,
// e.g. a in a·x + 1 read in x, gives SymbolicCoefficient; an expression with no polynomial reading
// gives NotPolynomial.
[[nodiscard]] std::expected<Poly, PolyFailure> poly_from_sym(const SymExpr& e, const SymRef& generator) {
  auto coefficients = sym_coefficients(e, generator->name);
  if (!coefficients) return std::unexpected(PolyFailure::NotPolynomial);
  std::vector<Rational> numbers;
  numbers.reserve(coefficients->size());
  for (const SymExpr& c : *coefficients) {
    if (!is_number(c)) return std::unexpected(PolyFailure::SymbolicCoefficient);
    numbers.push_back(c.number());
  }
  return poly_from_parts(std::move(numbers), generator);
}

// For a reading whose coefficients are not all rational. The rational list is left empty, and the
// trimmed expression coefficients are kept in a new node's items, where poly_to_sym and poly_neg
// read them.
std::optional<Poly> poly_with_symbolic_coefficients(const SymExpr& e, const SymRef& generator) {
  auto coefficients = sym_coefficients(e, generator->name);
  if (!coefficients) return std::nullopt;
  trim_top(*coefficients);
  Poly p = poly_from_parts({}, generator);
  auto* list = new SymNode;
  list->items = std::move(*coefficients);
  p.symbolic_coefficients = SymRef(list);
  return p;
}

// A rational Poly already in generator is copied. Any other Poly, and any value convertible to an
// expression, is read anew through its expression. None when the value is no expression or has no
// all-rational reading.
std::optional<Poly> poly_from_value(const PyValue& v, const SymRef& generator) {
  if (v.kind() == PyKind::Poly) {
    const Poly& p = poly_of(v);
    if (!p.symbolic_coefficients && p.generator->name == generator->name)
      return poly_from_parts(copy_coefficients(p.coefficients), p.generator);
    auto q = poly_from_sym(poly_to_sym(p), generator);
    if (!q) return std::nullopt;
    return std::move(*q);
  }
  std::optional<SymExpr> e = value_to_ratio(v);
  if (!e) return std::nullopt;
  auto q = poly_from_sym(*e, generator);
  if (!q) return std::nullopt;
  return std::move(*q);
}

// Trims the coefficients so the leading one is nonzero, the invariant poly_monic relies on.
Poly poly_from_parts(std::vector<Rational> coefficients, const SymRef& generator) {
  trim_top(coefficients);
  Poly p;
  p.coefficients = std::move(coefficients);
  p.generator = generator;
  return p;
}

std::vector<Rational> copy_coefficients(const std::vector<Rational>& c) { return c; }

// Adds coefficient lists index by index over the longer length, charging the work bound by the
// result's length. A cancelling top is trimmed away: (x² + 1) + (−x²) gives 1.
Poly poly_add(const Poly& p, const std::vector<Rational>& b) {
  const auto& a = p.coefficients;
  std::vector<Rational> out(std::max(a.size(), b.size()));
  sym_charge(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    if (i < a.size()) out[i] += a[i];
    if (i < b.size()) out[i] += b[i];
  }
  return poly_from_parts(std::move(out), p.generator);
}

Poly poly_neg(const Poly& p) {
  std::vector<Rational> out;
  out.reserve(p.coefficients.size());
  for (const Rational& c : p.coefficients) out.push_back(-c);
  Poly q = poly_from_parts(std::move(out), p.generator);
  // A polynomial with irrational coefficients negates them, rather than coming out as zero.
  if (p.symbolic_coefficients) {
    auto* list = new SymNode;
    for (const SymExpr& c : p.symbolic_coefficients->items) list->items.push_back(sym_neg(c));
    q.symbolic_coefficients = SymRef(list);
  }
  return q;
}

// Schoolbook multiplication, with a[i]·b[j] going to index i + j. Each row charges the work bound
// by b's length, and once a charge is refused the remaining rows are left unadded. Either operand
// zero gives the zero polynomial.
Poly poly_mul(const Poly& p, const std::vector<Rational>& b) {
  const auto& a = p.coefficients;
  if (a.empty() || b.empty()) return poly_from_parts({}, p.generator);
  std::vector<Rational> out(a.size() + b.size() - 1);
  for (size_t i = 0; i < a.size(); ++i) {
    if (!sym_charge(b.size())) break;
    for (size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
  }
  return poly_from_parts(std::move(out), p.generator);
}

// n successive multiplications starting from the constant 1, so n = 0 gives 1. The loop stops once
// the work bound is spent.
Poly poly_pow(const Poly& p, uint32_t n) {
  Poly out = poly_from_parts({Rational(1)}, p.generator);
  for (uint32_t i = 0; i < n && !sym_work_exhausted(); ++i) out = poly_mul(out, p.coefficients);
  return out;
}

Poly poly_monic(const Poly& p) {
  if (p.coefficients.empty()) return p;
  // The leading coefficient is nonzero by the trimming invariant, so the division is defined; 2x +
  // 4 becomes x + 2. The zero polynomial was returned unchanged above.
  const Rational inv = 1 / p.coefficients.back();
  std::vector<Rational> out;
  out.reserve(p.coefficients.size());
  for (const Rational& c : p.coefficients) out.push_back(c * inv);
  return poly_from_parts(std::move(out), p.generator);
}

// Moves each coefficient down one degree and multiplies it by its old degree: [3, 0, 2] (2x² + 3)
// gives [0, 4], that is 4x. A constant or the zero polynomial gives zero.
Poly poly_diff(const Poly& p) {
  if (p.coefficients.size() < 2) return poly_from_parts({}, p.generator);
  std::vector<Rational> out;
  out.reserve(p.coefficients.size() - 1);
  for (size_t i = 0; i + 1 < p.coefficients.size(); ++i)
    out.push_back(p.coefficients[i + 1] * Rational(static_cast<unsigned long>(i + 1)));
  return poly_from_parts(std::move(out), p.generator);
}

// Rebuilds the sum of c·x^k over the coefficients, with x a Symbol built on the generator's node.
// Zero rational coefficients are skipped. Symbolic coefficients are all written out and left to
// sym_add's canonical form.
SymExpr poly_to_sym(const Poly& p) {
  SymExpr x;
  x.kind = SymKind::Symbol;
  x.node = p.generator;
  std::vector<SymExpr> terms;
  auto term = [&](const SymExpr& c, size_t degree) {
    return sym_mul({c, sym_pow(x, sym_number(Rational(static_cast<unsigned long>(degree))))});
  };
  if (p.symbolic_coefficients) {
    const auto& cs = p.symbolic_coefficients->items;
    for (size_t i = 0; i < cs.size(); ++i) terms.push_back(term(cs[i], i));
  } else {
    for (size_t i = 0; i < p.coefficients.size(); ++i)
      if (sgn(p.coefficients[i]) != 0) terms.push_back(term(sym_number(p.coefficients[i]), i));
  }
  return sym_add(std::move(terms));
}

// Boxes the polynomial on the heap and hands the box to a PyValue of kind Poly through adopt.
PyValue poly_to_value(Poly p) {
  auto* box = new PolyBox;
  box->poly = std::move(p);
  return PyValue::adopt(PyKind::Poly, box);
}

}  // namespace orvane
