// Canonical sums and products. Every sum and product of the algebra is built here: nested sums
// and products flattened one level, numbers combined exactly, like terms collected by their
// rational coefficients, equal bases merged by adding exponents, a lone sum times a number
// distributed, and NaN and complex infinity absorbing. Nothing else: products and powers of sums
// are left as they are (expansion is a method of its own).
#include <algorithm>
#include <map>
#include <span>

#include "engine/runtime/sym/sym.hpp"

namespace orvane {
namespace {

struct CanonicalLess {
  bool operator()(const SymExpr& a, const SymExpr& b) const { return sym_cmp(a, b) < 0; }
};

void sort_canonical(std::vector<SymExpr>& items) {
  std::stable_sort(items.begin(), items.end(), CanonicalLess());
}

// Operands of one level, with those of the given kind replaced by their own children.
std::vector<SymExpr> flatten(std::vector<SymExpr> items, SymKind kind) {
  bool nested = false;
  for (const SymExpr& x : items) nested = nested || x.kind == kind;
  if (!nested) return items;
  std::vector<SymExpr> out;
  out.reserve(items.size());
  for (SymExpr& x : items) {
    if (x.kind == kind) {
      for (const SymExpr& c : sym_items(x)) out.push_back(c);
    } else {
      out.push_back(std::move(x));
    }
  }
  return out;
}

bool any_of_kind(const std::vector<SymExpr>& items, SymKind kind) {
  for (const SymExpr& x : items)
    if (x.kind == kind) return true;
  return false;
}

}  // namespace

namespace {

// The rest of a term after its rational coefficient, seen in place: the term itself, one factor
// of it, or the factors of a product after its coefficient. Collecting like terms compares these
// views as sym_cmp compares the rests, without building them.
struct RestView {
  const SymExpr* single = nullptr;   // the rest, when it is one expression
  std::span<const SymExpr> factors;  // else the factors of the rest (a product)

  SymKind kind() const { return single ? single->kind : SymKind::Mul; }
  std::span<const SymExpr> items() const {
    return single ? std::span<const SymExpr>(sym_items(*single)) : factors;
  }
  SymExpr build() const {
    if (single) return *single;
    return sym_node(SymKind::Mul, std::vector<SymExpr>(factors.begin(), factors.end()));
  }
};

std::strong_ordering compare_rests(const RestView& a, const RestView& b) {
  if (a.kind() != b.kind()) return a.kind() <=> b.kind();
  if (a.kind() != SymKind::Mul) return sym_cmp(*a.single, *b.single);
  const auto x = a.items();
  const auto y = b.items();
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    std::strong_ordering c = sym_cmp(x[i], y[i]);
    if (c != 0) return c;
  }
  return x.size() <=> y.size();
}

const Rational& rational_one() {
  static const Rational one(1);
  return one;
}

struct Collected {
  RestView rest;
  const Rational* coefficient;  // of the first term with this rest
  const SymExpr* term;          // that term
};

// split_coefficient of a term that is not a number, as a view.
Collected view_of(const SymExpr& term) {
  if (term.kind == SymKind::Mul) {
    const auto& f = sym_items(term);
    if (f.size() >= 2 && is_number(f[0])) {
      RestView v;
      if (f.size() == 2) {
        v.single = &f[1];
      } else {
        v.factors = std::span<const SymExpr>(f).subspan(1);
      }
      return {v, &f[0].number(), &term};
    }
  }
  RestView v;
  v.single = &term;
  return {v, &rational_one(), &term};
}

}  // namespace

SymExpr sym_add(std::vector<SymExpr> terms) {
  if (!sym_charge(1 + terms.size())) return sym_constant(SymKind::NaN);
  terms = flatten(std::move(terms), SymKind::Add);
  if (any_of_kind(terms, SymKind::NaN)) return sym_constant(SymKind::NaN);
  size_t infinities = 0;
  for (const SymExpr& t : terms) infinities += t.kind == SymKind::ComplexInfinity;
  if (infinities >= 2) return sym_constant(SymKind::NaN);
  if (infinities == 1) return sym_constant(SymKind::ComplexInfinity);

  Rational constant = 0;
  std::vector<Collected> collected;
  collected.reserve(terms.size());
  for (const SymExpr& t : terms) {
    if (is_number(t)) {
      constant += t.number();
    } else {
      collected.push_back(view_of(t));
    }
  }
  // Like terms become neighbours; the stable sort keeps the first of them first, and its rest
  // stays the key.
  std::stable_sort(collected.begin(), collected.end(),
                   [](const Collected& a, const Collected& b) { return compare_rests(a.rest, b.rest) < 0; });
  std::vector<SymExpr> out;
  out.reserve(collected.size() + 1);
  if (sgn(constant) != 0) out.push_back(sym_number(std::move(constant)));
  for (size_t i = 0; i < collected.size();) {
    Collected& first = collected[i];
    size_t j = i + 1;
    while (j < collected.size() && compare_rests(first.rest, collected[j].rest) == 0) ++j;
    if (j == i + 1 && first.rest.kind() != SymKind::Add) {
      // A term without like terms comes back as it was built (attach_coefficient would rebuild
      // the same structure), sharing its nodes.
      out.push_back(*first.term);
    } else {
      Rational total = *first.coefficient;
      for (size_t k = i + 1; k < j; ++k) total += *collected[k].coefficient;
      if (sgn(total) != 0) out.push_back(attach_coefficient(total, first.rest.build()));
    }
    i = j;
  }
  if (out.empty()) return sym_number(0L);
  if (out.size() == 1) return std::move(out[0]);
  sort_canonical(out);
  return sym_node(SymKind::Add, std::move(out));
}

SymExpr sym_mul(std::vector<SymExpr> factors) {
  if (!sym_charge(1 + factors.size())) return sym_constant(SymKind::NaN);
  factors = flatten(std::move(factors), SymKind::Mul);
  if (any_of_kind(factors, SymKind::NaN)) return sym_constant(SymKind::NaN);
  bool zero = false;
  for (const SymExpr& f : factors) zero = zero || is_zero(f);
  if (any_of_kind(factors, SymKind::ComplexInfinity))
    return sym_constant(zero ? SymKind::NaN : SymKind::ComplexInfinity);
  if (zero) return sym_number(0);

  Rational coefficient = 1;
  std::map<SymExpr, std::vector<SymExpr>, CanonicalLess> bases;
  for (const SymExpr& f : factors) {
    if (is_number(f)) {
      coefficient *= f.number();
    } else if (f.kind == SymKind::Pow) {
      bases[sym_items(f)[0]].push_back(sym_items(f)[1]);
    } else if (f.kind == SymKind::Func && f.func == SymFunc::Exp) {
      bases[sym_constant(SymKind::E)].push_back(sym_items(f)[0]);
    } else {
      bases[f].push_back(sym_number(1));
    }
  }

  std::vector<SymExpr> out;
  for (auto& [base, exponents] : bases) {
    SymExpr p = sym_pow(base, sym_add(std::move(exponents)));
    switch (p.kind) {
      case SymKind::Number: coefficient *= p.number(); break;
      case SymKind::Mul:
        // A merged power that came out as a product (sqrt(x*y)**2) gives its factors unmerged.
        for (const SymExpr& g : sym_items(p)) {
          if (is_number(g)) {
            coefficient *= g.number();
          } else {
            out.push_back(g);
          }
        }
        break;
      case SymKind::ComplexInfinity: return p;
      default: out.push_back(std::move(p)); break;
    }
  }

  if (sgn(coefficient) == 0) return sym_number(0);
  if (out.empty()) return sym_number(std::move(coefficient));
  if (out.size() == 1) {
    if (coefficient == 1) return std::move(out[0]);
    if (out[0].kind == SymKind::Add) return sym_add(distribute_coefficient(coefficient, sym_items(out[0])));
    return sym_node(SymKind::Mul, {sym_number(std::move(coefficient)), std::move(out[0])});
  }
  sort_canonical(out);
  if (coefficient != 1) out.insert(out.begin(), sym_number(std::move(coefficient)));
  return sym_node(SymKind::Mul, std::move(out));
}

SymExpr sym_mul2(const SymExpr& a, const SymExpr& b) { return sym_mul({a, b}); }

SymExpr sym_neg(const SymExpr& x) { return sym_mul({sym_number(-1), x}); }

SymExpr sym_div(const SymExpr& a, const SymExpr& b) { return sym_mul({a, sym_pow(b, sym_number(-1))}); }

SymExpr sym_add2(SymExpr a, SymExpr b) { return sym_add({std::move(a), std::move(b)}); }

SymExpr sym_sub(SymExpr a, SymExpr b) { return sym_add({std::move(a), sym_neg(b)}); }

std::pair<Rational, SymExpr> split_coefficient(const SymExpr& term) {
  if (is_number(term)) return {term.number(), sym_number(1)};
  if (term.kind == SymKind::Mul) {
    const auto& f = sym_items(term);
    if (f.size() >= 2 && is_number(f[0])) {
      if (f.size() == 2) return {f[0].number(), f[1]};
      return {f[0].number(), sym_node(SymKind::Mul, std::vector<SymExpr>(f.begin() + 1, f.end()))};
    }
  }
  return {Rational(1), term};
}

SymExpr attach_coefficient(const Rational& c, SymExpr rest) {
  if (sgn(c) == 0) return sym_number(0);
  if (is_one(rest)) return sym_number(c);
  if (c == 1) return rest;
  if (rest.kind == SymKind::Add) return sym_add(distribute_coefficient(c, sym_items(rest)));
  std::vector<SymExpr> factors;
  factors.push_back(sym_number(c));
  if (rest.kind == SymKind::Mul) {
    for (const SymExpr& f : sym_items(rest)) factors.push_back(f);
  } else {
    factors.push_back(std::move(rest));
  }
  return sym_node(SymKind::Mul, std::move(factors));
}

std::vector<SymExpr> distribute_coefficient(const Rational& c, std::span<const SymExpr> terms) {
  std::vector<SymExpr> out;
  out.reserve(terms.size());
  for (const SymExpr& t : terms) out.push_back(sym_mul({sym_number(c), t}));
  return out;
}

}  // namespace orvane
