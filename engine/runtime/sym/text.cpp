// Expression text in the notation the users of the algebra know: "*", "/" and "**", sqrt for
// square roots, functions by name, "pi", "E", "zoo" and "nan". The text depends only on the
// canonical structure: a sum prints highest degree first, a product splits into numerator and
// denominator (whose powers are rebuilt with positive exponents).
#include <algorithm>

#include "engine/runtime/sym/sym.hpp"

namespace orvane {
namespace {

std::string integer_text(const mpz_class& n) { return n.get_str(); }

// A rational prints as an integer when its denominator is 1, otherwise as numerator/denominator,
// so the sign sits on the numerator: -3/4.
std::string number_text(const Rational& q) {
  if (is_integer(q)) return integer_text(q.get_num());
  return integer_text(q.get_num()) + "/" + integer_text(q.get_den());
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string sum_text(const SymExpr& x) {
  // term_print_before, with each term's degree worked out once rather than per comparison.
  struct Keyed {
    Rational degree;
    bool number;
    const SymExpr* term;
  };
  std::vector<Keyed> terms;
  terms.reserve(sym_items(x).size());
  for (const SymExpr& t : sym_items(x)) terms.push_back({term_degree(t), is_number(t), &t});
  // The sort puts higher degree first and, at equal degree, a non-number before a number, so the
  // constant ends the sum: x**2 + 2*x + 1. Being stable, it keeps the canonical order among terms
  // that tie on both keys.
  std::stable_sort(terms.begin(), terms.end(), [](const Keyed& a, const Keyed& b) {
    const int c = cmp(a.degree, b.degree);
    if (c != 0) return c > 0;
    return !a.number && b.number;
  });
  std::string out;
  for (size_t i = 0; i < terms.size(); ++i) {
    std::string t = sym_to_str(*terms[i].term);
    if (i == 0) {
      out = std::move(t);
    } else if (!t.empty() && t[0] == '-') {
      out += " - ";
      out.append(t, 1);
    } else {
      out += " + ";
      out += t;
    }
  }
  return out;
}

std::string product_text(const SymExpr& x) {
  // The number coefficient is taken out first. Its magnitude's numerator and denominator are
  // printed among the factors, and its sign becomes one leading "-".
  auto [c, rest] = split_coefficient(x);
  std::vector<SymExpr> factors;
  if (rest.kind == SymKind::Mul) {
    factors = sym_items(rest);
  } else {
    factors.push_back(rest);
  }
  std::vector<SymExpr> numerator;
  std::vector<SymExpr> denominator;
  for (const SymExpr& f : factors) {
    // A factor with a negative number exponent moves to the denominator, rebuilt with the positive
    // exponent through sym_pow: x**(-2) prints under the bar as x**2.
    if (f.kind == SymKind::Pow && is_number(sym_items(f)[1]) && sgn(sym_items(f)[1].number()) < 0) {
      denominator.push_back(sym_pow(sym_items(f)[0], sym_number(-sym_items(f)[1].number())));
    } else {
      numerator.push_back(f);
    }
  }
  const mpz_class p_abs = abs(c.get_num());
  std::vector<std::string> num_texts;
  // A numerator magnitude of 1 is dropped only when other numerator factors exist. A bare x**(-1)
  // thus prints "1/x", and -1*x prints "-x".
  if (!(p_abs == 1 && !numerator.empty())) num_texts.push_back(integer_text(p_abs));
  factor_texts(numerator, num_texts);
  std::vector<std::string> den_texts;
  if (c.get_den() != 1) den_texts.push_back(integer_text(c.get_den()));
  factor_texts(denominator, den_texts);
  std::string out = sgn(c) < 0 ? "-" : "";
  out += join(num_texts, "*");
  // A single denominator part follows a bare slash; two or more are parenthesized, as in
  // 3*x/(2*y).
  if (den_texts.size() == 1) {
    out += "/" + den_texts[0];
  } else if (den_texts.size() >= 2) {
    out += "/(" + join(den_texts, "*") + ")";
  }
  return out;
}

std::string power_text(const SymExpr& x) {
  const SymExpr& b = sym_items(x)[0];
  const SymExpr& e = sym_items(x)[1];
  // The base is parenthesized when it is a sum, product or power, or a negative or fractional
  // number, so (-2)**x and (1/2)**x keep their grouping.
  const bool wrap_base = b.kind == SymKind::Add || b.kind == SymKind::Mul || b.kind == SymKind::Pow ||
                         (is_number(b) && (sgn(b.number()) < 0 || !is_integer(b.number())));
  auto base_text = [&] { return wrap_base ? "(" + sym_to_str(b) + ")" : sym_to_str(b); };
  if (is_number(e)) {
    const Rational& v = e.number();
    // sqrt's own parentheses group the base, so it is never wrapped there.
    if (v == make_rational(1, 2)) return "sqrt(" + sym_to_str(b) + ")";
    if (v == -1) return "1/" + base_text();
    if (v == make_rational(-1, 2)) return "1/sqrt(" + sym_to_str(b) + ")";
    if (is_integer(v) && sgn(v) >= 0) return base_text() + "**" + number_text(v);
    // Non-negative integer exponents print bare; negative or fractional ones are parenthesized:
    // x**3, x**(-3), x**(2/3).
    return base_text() + "**(" + number_text(v) + ")";
  }
  if (e.kind == SymKind::Pi || e.kind == SymKind::E || e.kind == SymKind::Symbol)
    return base_text() + "**" + sym_to_str(e);
  return base_text() + "**(" + sym_to_str(e) + ")";
}

}  // namespace

std::string sym_to_str(const SymExpr& x) {
  switch (x.kind) {
    case SymKind::Number: return number_text(x.number());
    case SymKind::Pi: return "pi";
    case SymKind::E: return "E";
    case SymKind::ComplexInfinity: return "zoo";
    case SymKind::NaN: return "nan";
    case SymKind::Symbol: return sym_name(x);
    case SymKind::Func: return std::string(sym_func_name(x.func)) + "(" + sym_to_str(sym_items(x)[0]) + ")";
    case SymKind::Add: return sum_text(x);
    case SymKind::Mul: return product_text(x);
    case SymKind::Pow: return power_text(x);
  }
  // Reached only for a kind value outside the enum's enumerators, since every enumerator has a
  // case.
  return "";
}

// Only symbol factors count: a symbol is 1, a power of a symbol with a number exponent is that
// exponent, and a product is the sum of its factors. For 3*x**2*y that gives 0 + 2 + 1 = 3.
Rational term_degree(const SymExpr& term) {
  switch (term.kind) {
    case SymKind::Symbol: return 1;
    case SymKind::Mul: {
      Rational d = 0;
      for (const SymExpr& f : sym_items(term)) d += term_degree(f);
      return d;
    }
    case SymKind::Pow:
      if (sym_items(term)[0].kind == SymKind::Symbol && is_number(sym_items(term)[1]))
        return sym_items(term)[1].number();
      return 0;
    default: return 0;
  }
}

bool term_print_before(const SymExpr& a, const SymExpr& b) {
  // This is the same order sum_text sorts by, but it recomputes both degrees on every call.
  const int c = cmp(term_degree(a), term_degree(b));
  if (c != 0) return c > 0;
  return !is_number(a) && is_number(b);
}

void factor_texts(std::span<const SymExpr> factors, std::vector<std::string>& out) {
  for (const SymExpr& f : factors)
    out.push_back(f.kind == SymKind::Add ? "(" + sym_to_str(f) + ")" : sym_to_str(f));
}

}  // namespace orvane
