// Powers, exact roots and function nodes: sym_pow and sym_func are the only builders of powers
// and function applications, and carry most of what the algebra knows: exact integer and rational
// powers of numbers with their roots taken out, the merging of powers of powers, the exact values
// of the circular functions at multiples of pi/6 and pi/4, and the symmetries and inverse pairs of
// the elementary functions.
#include <climits>

#include "engine/runtime/numbase.hpp"
#include "engine/runtime/sym/sym.hpp"

namespace orvane {
namespace {

SymExpr nan_expr() { return sym_constant(SymKind::NaN); }
SymExpr zoo() { return sym_constant(SymKind::ComplexInfinity); }

bool fits_int64(const mpz_class& n) { return mpz_fits_slong_p(n.get_mpz_t()) != 0; }

size_t bit_length(const mpz_class& n) { return mpz_sizeinbase(n.get_mpz_t(), 2); }

// |n|**e would have more bits than the runtime lets an integer have. The bound is taken from
// below ((bits - 1) e), so that 1 and -1 to any power, and everything that fits, still compute.
bool power_too_large(const mpz_class& n, uint64_t e) {
  const uint64_t bits = bit_length(n);
  if (bits <= 1) return false;  // 0, 1 and -1
  if (e > INT_BITS_LIMIT) return true;
  return (bits - 1) * e > INT_BITS_LIMIT;
}

// b**e for an integer e of the signed 64-bit range, or none when the result is too large to hold.
std::optional<Rational> rational_int_pow(const Rational& b, const mpz_class& e) {
  const long n = mpz_get_si(e.get_mpz_t());
  const uint64_t magnitude = n < 0 ? 0ULL - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  if (power_too_large(b.get_num(), magnitude) || power_too_large(b.get_den(), magnitude)) return std::nullopt;
  mpz_class num, den;
  const unsigned long k = magnitude;
  mpz_pow_ui(num.get_mpz_t(), b.get_num().get_mpz_t(), k);
  mpz_pow_ui(den.get_mpz_t(), b.get_den().get_mpz_t(), k);
  Rational out = n < 0 ? Rational(den, num) : Rational(num, den);
  out.canonicalize();
  return out;
}

Rational rational_abs(const Rational& q) { return abs(q); }

bool is_even_integer(const SymExpr& x) {
  return is_integer(x) && mpz_even_p(x.number().get_num().get_mpz_t()) != 0;
}

std::vector<SymExpr> pow_each_factor(const std::vector<SymExpr>& factors, const SymExpr& n) {
  std::vector<SymExpr> out;
  out.reserve(factors.size());
  for (const SymExpr& f : factors) out.push_back(sym_pow(f, n));
  return out;
}

SymExpr half() { return sym_number(make_rational(1, 2)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Exact roots

std::pair<mpz_class, mpz_class> perfect_power_split(const mpz_class& n, uint32_t q) {
  mpz_class root = 1;
  mpz_class m = n;
  mpz_class P;
  for (unsigned long d = 2; d < 100000; ++d) {
    if (mpz_cmp_ui(m.get_mpz_t(), d * d) < 0) break;
    // Once d**q exceeds what remains, no larger divisor can divide it either: stop before forming
    // d**q, which for a large q would be an enormous number.
    const uint64_t low_bits_of_d = 63 - __builtin_clzll(d);  // floor(log2 d) >= 1
    if (static_cast<uint64_t>(q) * low_bits_of_d >= bit_length(m)) break;
    mpz_ui_pow_ui(P.get_mpz_t(), d, q);
    if (P > m) break;
    while (mpz_divisible_p(m.get_mpz_t(), P.get_mpz_t())) {
      mpz_divexact(m.get_mpz_t(), m.get_mpz_t(), P.get_mpz_t());
      root *= d;
    }
  }
  mpz_class t;
  mpz_root(t.get_mpz_t(), m.get_mpz_t(), q);
  bool whole = false;
  if (t == 1) {
    whole = m == 1;
  } else {
    mpz_class tq;
    mpz_pow_ui(tq.get_mpz_t(), t.get_mpz_t(), q);
    whole = tq == m;
  }
  if (whole) return {root * t, mpz_class(1)};
  return {root, m};
}

std::optional<SymExpr> rational_pow(const Rational& b, const Rational& e) {
  if (!sym_charge()) return std::nullopt;
  const mpz_class& p = e.get_num();
  const mpz_class& q = e.get_den();
  if (q == 1) {
    if (!fits_int64(p)) return std::nullopt;
    if (sgn(b) == 0) return sgn(p) > 0 ? sym_number(0) : zoo();
    auto v = rational_int_pow(b, p);
    if (!v) return std::nullopt;
    return sym_number(std::move(*v));
  }
  if (sgn(b) == 0) return sgn(p) > 0 ? sym_number(0) : zoo();
  if (sgn(b) < 0) return std::nullopt;
  if (!mpz_fits_ulong_p(q.get_mpz_t()) || q.get_ui() >= (1ULL << 32)) return std::nullopt;
  const uint32_t qq = static_cast<uint32_t>(q.get_ui());
  mpz_class n;
  mpz_fdiv_q(n.get_mpz_t(), p.get_mpz_t(), q.get_mpz_t());
  const mpz_class r = p - n * q;
  if (!fits_int64(n)) return std::nullopt;
  auto integer_part = rational_int_pow(b, n);
  if (!integer_part) return std::nullopt;
  auto [a, cN] = perfect_power_split(b.get_num(), qq);
  auto [a2, cD] = perfect_power_split(b.get_den(), qq);
  const unsigned long rr = r.get_ui();  // 0 < r < q < 2**32
  mpz_class ar, a2r;
  mpz_pow_ui(ar.get_mpz_t(), a.get_mpz_t(), rr);
  mpz_pow_ui(a2r.get_mpz_t(), a2.get_mpz_t(), rr);
  Rational root_part(ar, a2r);
  root_part.canonicalize();
  Rational C = *integer_part * root_part;
  Rational F(r, q);
  F.canonicalize();
  std::vector<SymExpr> rests;
  if (cN != 1) rests.push_back(sym_node(SymKind::Pow, {sym_number(Rational(cN)), sym_number(F)}));
  if (cD != 1) rests.push_back(sym_node(SymKind::Pow, {sym_number(Rational(cD)), sym_number(-F)}));
  if (rests.empty()) return sym_number(std::move(C));
  if (rests.size() == 1) return attach_coefficient(C, std::move(rests[0]));
  // The two rests stay in this order (not the canonical one): sqrt(3/2) reads sqrt(3)/sqrt(2).
  return attach_coefficient(C, sym_node(SymKind::Mul, std::move(rests)));
}

// ---------------------------------------------------------------------------------------------
// Powers

SymExpr sym_pow(const SymExpr& base, const SymExpr& exponent) {
  if (!sym_charge()) return nan_expr();
  if (base.kind == SymKind::NaN || exponent.kind == SymKind::NaN) return nan_expr();
  if (is_zero(exponent)) return sym_number(1);
  if (is_one(exponent)) return base;
  if (is_one(base)) return sym_number(1);
  if (base.kind == SymKind::E) return sym_func(SymFunc::Exp, exponent);
  if (base.kind == SymKind::ComplexInfinity) {
    if (is_number(exponent)) return sgn(exponent.number()) > 0 ? zoo() : sym_number(0);
    return nan_expr();
  }
  // A number other than 0, 1 and -1 raised to the unsigned infinity has no value, whichever way
  // the infinity is approached. Kept as a power it would be cancelled by a zero factor or by its
  // own negation, giving a defined answer to an undefined expression. 0**zoo and (-1)**zoo stay
  // powers (1**zoo was answered above).
  if (exponent.kind == SymKind::ComplexInfinity && is_number(base) && sgn(base.number()) != 0 &&
      rational_abs(base.number()) != 1)
    return nan_expr();
  if (!is_number(exponent)) return sym_node(SymKind::Pow, {base, exponent});
  if (base.kind == SymKind::Func && base.func == SymFunc::Abs && is_even_integer(exponent))
    return sym_pow(sym_items(base)[0], exponent);
  if (base.kind == SymKind::Pow && exponent.number() == make_rational(1, 2)) {
    const SymExpr& x = sym_items(base)[0];
    const SymExpr& a = sym_items(base)[1];
    if (is_even_integer(a) && sgn(a.number()) > 0 && !has_no_symbols(x))
      return sym_pow(sym_func(SymFunc::Abs, x), sym_number(a.number() / 2));
  }
  if (is_number(base)) {
    if (auto r = rational_pow(base.number(), exponent.number())) return std::move(*r);
    if (sgn(base.number()) == 0) return sgn(exponent.number()) > 0 ? sym_number(0) : zoo();
  }
  if (is_integer(exponent)) {
    if (base.kind == SymKind::Func && base.func == SymFunc::Exp)
      return sym_func(SymFunc::Exp, sym_mul2(sym_items(base)[0], exponent));
    if (base.kind == SymKind::Pow) return sym_pow(sym_items(base)[0], sym_mul2(sym_items(base)[1], exponent));
    if (base.kind == SymKind::Mul) return sym_mul(pow_each_factor(sym_items(base), exponent));
  }
  return sym_node(SymKind::Pow, {base, exponent});
}

SymExpr sym_sqrt(const SymExpr& x) { return sym_pow(x, half()); }

// ---------------------------------------------------------------------------------------------
// Signs

bool looks_negative(const SymExpr& x) {
  if (sgn(split_coefficient(x).first) < 0) return true;
  if (x.kind == SymKind::Add) {
    for (const SymExpr& t : sym_items(x))
      if (!is_number(t)) return sgn(split_coefficient(t).first) < 0;
  }
  return false;
}

std::optional<SymExpr> negated_if_negative(const SymExpr& x) {
  if (!looks_negative(x)) return std::nullopt;
  SymExpr y = sym_mul({sym_number(-1), x});
  // -x - y and x + y can both look negative; the smaller one in the canonical order is kept.
  if (looks_negative(y) && sym_cmp(y, x) > 0) return std::nullopt;
  return y;
}

// ---------------------------------------------------------------------------------------------
// Function nodes

std::optional<SymExpr> sin_pi_rational(const Rational& c) {
  // r = c mod 2 (truncated, then made non-negative).
  mpz_class halves;  // trunc(c / 2)
  Rational c_half = c / 2;
  mpz_tdiv_q(halves.get_mpz_t(), c_half.get_num().get_mpz_t(), c_half.get_den().get_mpz_t());
  Rational r = c - Rational(halves) * 2;
  if (sgn(r) < 0) r += 2;
  int s = 1;
  if (r >= 1) {
    s = -1;
    r -= 1;
  }
  if (r > make_rational(1, 2)) r = 1 - r;
  SymExpr value;
  if (sgn(r) == 0) {
    value = sym_number(0);
  } else if (r == make_rational(1, 6)) {
    value = half();
  } else if (r == make_rational(1, 4)) {
    value = sym_mul({sym_pow(sym_number(2), half()), sym_pow(sym_number(2), sym_number(-1))});
  } else if (r == make_rational(1, 3)) {
    value = sym_mul({sym_pow(sym_number(3), half()), sym_pow(sym_number(2), sym_number(-1))});
  } else if (r == make_rational(1, 2)) {
    value = sym_number(1);
  } else {
    return std::nullopt;
  }
  return sym_mul({sym_number(s), std::move(value)});
}

namespace {

// c of an argument c*pi (pi itself 1, the number 0 gives 0), or none.
std::optional<Rational> pi_coefficient(const SymExpr& x) {
  if (x.kind == SymKind::Pi) return Rational(1);
  if (is_zero(x)) return Rational(0);
  if (x.kind == SymKind::Mul) {
    const auto& f = sym_items(x);
    if (f.size() == 2 && is_number(f[0]) && f[1].kind == SymKind::Pi) return f[0].number();
  }
  return std::nullopt;
}

SymExpr pi_over(long n) { return sym_div(sym_constant(SymKind::Pi), sym_number(n)); }

bool is_number_value(const SymExpr& x, long v) { return is_number(x) && x.number() == v; }

SymExpr circular(SymFunc kind, const SymExpr& argument) {
  if (auto c = pi_coefficient(argument)) {
    auto S = sin_pi_rational(*c);
    auto K = sin_pi_rational(*c + make_rational(1, 2));
    if (S && K) {
      switch (kind) {
        case SymFunc::Sin: return *S;
        case SymFunc::Cos: return *K;
        case SymFunc::Tan: return is_zero(*K) ? zoo() : sym_div(*S, *K);
        case SymFunc::Sec: return is_zero(*K) ? zoo() : sym_div(sym_number(1), *K);
        case SymFunc::Csc: return is_zero(*S) ? zoo() : sym_div(sym_number(1), *S);
        case SymFunc::Cot: return is_zero(*S) ? zoo() : sym_div(*K, *S);
        default: break;
      }
    }
  }
  if (auto y = negated_if_negative(argument)) {
    if (kind == SymFunc::Cos || kind == SymFunc::Sec) return sym_func(kind, *y);
    return sym_neg(sym_func(kind, *y));
  }
  return sym_func_node(kind, argument);
}

}  // namespace

SymExpr sym_func(SymFunc kind, SymExpr argument) {
  if (!sym_charge()) return nan_expr();
  if (argument.kind == SymKind::ComplexInfinity)
    return kind == SymFunc::Log || kind == SymFunc::Abs ? zoo() : nan_expr();
  if (argument.kind == SymKind::NaN) return nan_expr();
  switch (kind) {
    case SymFunc::Sin:
    case SymFunc::Cos:
    case SymFunc::Tan:
    case SymFunc::Sec:
    case SymFunc::Csc:
    case SymFunc::Cot: return circular(kind, argument);
    case SymFunc::Asin:
    case SymFunc::Atan:
    case SymFunc::Sinh:
    case SymFunc::Tanh:
      if (is_zero(argument)) return sym_number(0);
      if (kind == SymFunc::Asin && is_number_value(argument, 1)) return pi_over(2);
      if (kind == SymFunc::Asin && is_number_value(argument, -1)) return sym_neg(pi_over(2));
      if (kind == SymFunc::Atan && is_number_value(argument, 1)) return pi_over(4);
      if (kind == SymFunc::Atan && is_number_value(argument, -1)) return sym_neg(pi_over(4));
      if (auto y = negated_if_negative(argument)) return sym_neg(sym_func(kind, *y));
      return sym_func_node(kind, std::move(argument));
    case SymFunc::Acos:
      if (!is_number(argument)) return sym_func_node(kind, std::move(argument));
      if (is_zero(argument)) return pi_over(2);
      if (is_number_value(argument, 1)) return sym_number(0);
      if (is_number_value(argument, -1)) return sym_constant(SymKind::Pi);
      return sym_func_node(kind, std::move(argument));
    case SymFunc::Cosh:
      if (is_zero(argument)) return sym_number(1);
      if (auto y = negated_if_negative(argument)) return sym_func(kind, *y);
      return sym_func_node(kind, std::move(argument));
    case SymFunc::Exp:
      if (is_zero(argument)) return sym_number(1);
      if (is_one(argument)) return sym_constant(SymKind::E);
      if (argument.kind == SymKind::Func && argument.func == SymFunc::Log) return sym_items(argument)[0];
      return sym_func_node(kind, std::move(argument));
    case SymFunc::Log:
      if (is_one(argument)) return sym_number(0);
      if (is_zero(argument)) return zoo();
      if (argument.kind == SymKind::E) return sym_number(1);
      if (argument.kind == SymKind::Func && argument.func == SymFunc::Exp) return sym_items(argument)[0];
      return sym_func_node(kind, std::move(argument));
    case SymFunc::Abs:
      if (is_number(argument)) return sym_number(rational_abs(argument.number()));
      if (auto y = negated_if_negative(argument)) return sym_func(kind, *y);
      if (argument.kind == SymKind::Pow && is_even_integer(sym_items(argument)[1])) return argument;
      if (argument.kind == SymKind::Func && argument.func == SymFunc::Abs) return argument;
      return sym_func_node(kind, std::move(argument));
  }
  return sym_func_node(kind, std::move(argument));
}

}  // namespace orvane
