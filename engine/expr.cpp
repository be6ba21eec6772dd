// Expression nodes: reading, complex evaluation, error bounds and the structural analyses.
//
// Every formula below keeps the order and grouping of its definition: results must agree to the
// last bit on every build, so no term is regrouped or fused.
#include "engine/expr.hpp"

#include <cmath>
#include <limits>
#include <string_view>

#include "engine/runtime/json.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/py/py.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

// Used only by cx_acos, which forms acos as this minus asin.
constexpr double kHalfPi = 1.5707963267948966;
// Turns a natural-log exponent into decades: magnitude_log10 and is_reliable divide the argument
// of exp by it instead of computing exp.
constexpr double kLn10 = 2.302585092994046;
// The rounding charge of eval_with_error: each leaf is charged this times its modulus, and each
// sum this times the sum of its terms' moduli.
constexpr double kU = 2.220446049250313e-16;       // 2^-52
constexpr double kTwoU = 4.440892098500626e-16;    // 2^-51
// A floor for derivative denominators in eval_with_error: at a branch point the factor k becomes
// huge but finite instead of dividing by zero.
constexpr double kTiny = 2.2250738585072014e-308;  // smallest normal double
// The factor under the square root of the second-order cap that eval_with_error applies to both
// LambertW branches.
constexpr double kTwoE = 5.43656365691809;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Result = std::expected<ComplexValue, std::string>;

// ---- complex arithmetic -------------------------------------------------------------------

ComplexValue add(ComplexValue a, ComplexValue b) { return {a.re + b.re, a.im + b.im}; }
// Plain componentwise difference; cx_asin uses it to form 1 - z².
ComplexValue sub(ComplexValue a, ComplexValue b) { return {a.re - b.re, a.im - b.im}; }
// Schoolbook product with no fused or regrouped terms. (0,0)·(inf,0) gives NaN in both parts here,
// which is why Product evaluation multiplies real factors as reals.
ComplexValue mul(ComplexValue a, ComplexValue b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// The runtime's complex division, with real operands divided as reals; a zero divisor gives NaN
// parts.
ComplexValue div(ComplexValue a, ComplexValue b) {
  // Both operands real: plain IEEE division, so 1/0 is +inf, 0/0 is NaN and the imaginary part is
  // exactly 0.
  if (a.im == 0.0 && b.im == 0.0) return {a.re / b.re, 0.0};
  // The complex case goes through the runtime's complex_quotient; when it yields nothing, both
  // parts are NaN.
  auto q = complex_quotient(a.re, a.im, b.re, b.im);
  if (!q) return {kNaN, kNaN};
  return {q->first, q->second};
}

// Used by value_log10, finite_real and is_determined to turn away results with an infinite or NaN
// part.
bool finite(ComplexValue z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// max in which a NaN operand gives the other one.
double max_of(double a, double b) { return std::fmax(a, b); }

// ---- reading ------------------------------------------------------------------------------

struct FunctionName {
  // The spelling a "f" member must match exactly; the match is case-sensitive, so "Abs" is
  // accepted and "abs" is not.
  std::string_view name;
  ExprFunction code;
};
// clang-format off
constexpr FunctionName kFunctions[] = {
    {"sin", ExprFunction::Sin},     {"cos", ExprFunction::Cos},     {"tan", ExprFunction::Tan},
    {"asin", ExprFunction::Asin},   {"acos", ExprFunction::Acos},   {"atan", ExprFunction::Atan},
    {"exp", ExprFunction::Exp},     {"expm1", ExprFunction::Expm1}, {"log", ExprFunction::Log},
    {"log1p", ExprFunction::Log1p}, {"Abs", ExprFunction::Abs},     {"sinh", ExprFunction::Sinh},
    {"cosh", ExprFunction::Cosh},   {"tanh", ExprFunction::Tanh},
    {"LambertW", ExprFunction::LambertW},
};
// clang-format on

// An element of a "q" or "c" pair: its double when it is a finite-or-NaN-free number, else the
// stand-in value.
double pair_element(const json::Value& v, double stand_in, bool finite_only) {
  // A non-number or an unparsable number gives stand_in. With finite_only, NaN and ±inf also give
  // stand_in; without it, only ±inf does and NaN passes through.
  if (!v.is_number()) return stand_in;
  std::optional<double> x = v.to_double();
  if (!x) return stand_in;
  if (finite_only ? !std::isfinite(*x) : std::isinf(*x)) return stand_in;
  return *x;
}

// Builds a childless node carrying a and b; b defaults to 0, so Number leaves carry 0 there.
ExprNode leaf(ExprKind kind, double a, double b = 0.0) {
  ExprNode n;
  n.kind = kind;
  n.a = a;
  n.b = b;
  return n;
}

}  // namespace

// An empty array reads as an empty list. The first item that fails ends the read, and its message
// is returned unchanged.
[[nodiscard]] std::expected<std::vector<ExprNode>, std::string> read_expr_list(const json::Value& value) {
  if (!value.is_array()) return std::unexpected("bad list");
  std::vector<ExprNode> out;
  out.reserve(value.items().size());
  for (const json::Value& item : value.items()) {
    TRY_ASSIGN(auto node, read_expr_node(item));
    out.push_back(std::move(node));
  }
  return out;
}

// Keys are tried in the fixed order n, k, q, c, s, +, *, ^, then f with a, and the first one
// present decides. An object holding both "n" and "s" reads as a number.
[[nodiscard]] std::expected<ExprNode, std::string> read_expr_node(const json::Value& value) {
  if (!value.is_object()) return std::unexpected("an expression node must be an object");

  if (const json::Value* n = value.find("n")) {
    // "n" must be a finite number: NaN, ±inf and non-numbers are all refused with "bad number".
    std::optional<double> x = n->is_number() ? n->to_double() : std::nullopt;
    if (!x || !std::isfinite(*x)) return std::unexpected("bad number");
    return leaf(ExprKind::Number, *x);
  }
  // A "k" that is not a string does not stop the read; the object is tried against the later keys.
  if (const json::Value* k = value.find("k"); k && k->is_string()) {
    if (k->text() == "e") return leaf(ExprKind::Number, kE);
    if (k->text() == "pi") return leaf(ExprKind::Number, kPi);
    return std::unexpected("unknown constant " + k->text());
  }
  // A non-array "q" falls through to the later keys, while a malformed "c" is refused outright.
  if (const json::Value* q = value.find("q"); q && q->is_array()) {
    // A pair cut short cannot be evaluated; refusing it here keeps evaluation total.
    if (q->items().size() < 2) return std::unexpected("bad rational");
    // The numerator falls back to 0 and the denominator to 1; items past the second are ignored.
    // So {"q":[3,"x"]} reads as 3/1.
    return leaf(ExprKind::Rational, pair_element(q->items()[0], 0.0, false),
                pair_element(q->items()[1], 1.0, false));
  }
  // "c" must be an array of at least two items; unlike "q", anything else is an error.
  if (const json::Value* c = value.find("c")) {
    if (!c->is_array() || c->items().size() < 2) return std::unexpected("bad complex");
    // With finite_only set, a NaN or infinite part becomes 0, so {"c":[1,null]} reads as 1 + 0i.
    return leaf(ExprKind::Complex, pair_element(c->items()[0], 0.0, true),
                pair_element(c->items()[1], 0.0, true));
  }
  if (const json::Value* s = value.find("s")) {
    if (!s->is_string()) return std::unexpected("bad symbol");
    ExprNode node;
    node.kind = ExprKind::Symbol;
    node.name = s->text();
    return node;
  }
  // "+" is tried before "*", so a node holding both keys reads as a sum.
  for (auto [key, kind] : {std::pair{"+", ExprKind::Sum}, std::pair{"*", ExprKind::Product}}) {
    if (const json::Value* list = value.find(key)) {
      TRY_ASSIGN(auto children, read_expr_list(*list));
      ExprNode node;
      node.kind = kind;
      node.children = std::move(children);
      return node;
    }
  }
  // Power nodes always keep exactly two children, base then exponent, which base() and exponent()
  // rely on.
  if (const json::Value* pw = value.find("^")) {
    TRY_ASSIGN(auto children, read_expr_list(*pw));
    if (children.size() < 2) return std::unexpected("bad power");
    ExprNode node;
    node.kind = ExprKind::Power;
    // [b, x] is b^x; of a longer list the last two count.
    node.children.push_back(std::move(children[children.size() - 2]));
    node.children.push_back(std::move(children[children.size() - 1]));
    return node;
  }
  const json::Value* f = value.find("f");
  const json::Value* args = value.find("a");
  if (f && args) {
    // A non-string "f" gives an empty name, which matches no table entry and is refused as an
    // unsupported function.
    const std::string name = f->is_string() ? f->text() : std::string();
    const FunctionName* found = nullptr;
    for (const FunctionName& entry : kFunctions)
      if (entry.name == name) found = &entry;
    if (!found) return std::unexpected("unsupported function " + name);
    ExprFunction code = found->code;
    // LambertW takes one or two arguments; a second must be an object whose "n" is 0 (principal
    // branch) or -1 (lower branch).
    if (code == ExprFunction::LambertW) {
      if (!args->is_array() || args->items().empty() || args->items().size() > 2)
        return std::unexpected("bad LambertW arguments");
      if (args->items().size() == 2) {
        const json::Value& branch = args->items()[1];
        const json::Value* bn = branch.is_object() ? branch.find("n") : nullptr;
        std::optional<double> k = bn && bn->is_number() ? bn->to_double() : std::nullopt;
        if (!k) return std::unexpected("bad LambertW branch");
        // For example {"n":-1} selects LambertWLower, while {"n":2} is refused with the branch
        // printed by positional_text.
        if (*k == 0.0)
          code = ExprFunction::LambertW;
        else if (*k == -1.0)
          code = ExprFunction::LambertWLower;
        else
          return std::unexpected("unsupported LambertW branch " + positional_text(*k));
      }
    }
    // The whole argument list is read as nodes, so a LambertW branch object becomes a second
    // Number child. Evaluation uses only children[0], so extra arguments are read but never
    // evaluated. A non-array "a" fails here with "bad list".
    TRY_ASSIGN(auto children, read_expr_list(*args));
    // A call without an operand has nothing to evaluate; refuse it while reading.
    if (children.empty()) return std::unexpected("no argument for " + name);
    ExprNode node;
    node.kind = ExprKind::Call;
    node.function = code;
    node.children = std::move(children);
    return node;
  }
  return std::unexpected("unknown expression node");
}

// ---- complex elementary functions ---------------------------------------------------------

double cx_abs(ComplexValue z) { return std::hypot(z.re, z.im); }

// Principal logarithm. Positive reals take std::log directly, so the imaginary part is exactly 0;
// a negative real gets atan2(0, x) = π.
ComplexValue cx_log(ComplexValue z) {
  if (z.re > 0.0 && z.im == 0.0) return {std::log(z.re), 0.0};
  return {std::log(std::hypot(z.re, z.im)), std::atan2(z.im, z.re)};
}

// The real shortcut avoids inf·sin(0): exp(1000) would otherwise give a NaN imaginary part instead
// of 0.
ComplexValue cx_exp(ComplexValue z) {
  if (z.im == 0.0) return {std::exp(z.re), 0.0};
  const double m = std::exp(z.re);
  return {m * std::cos(z.im), m * std::sin(z.im)};
}

// The real shortcut keeps the imaginary part exactly 0, as cx_exp's does.
ComplexValue cx_sin(ComplexValue z) {
  if (z.im == 0.0) return {std::sin(z.re), 0.0};
  return {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)};
}

// The imaginary part is negated after the product, keeping the order of the definition.
ComplexValue cx_cos(ComplexValue z) {
  if (z.im == 0.0) return {std::cos(z.re), 0.0};
  return {std::cos(z.re) * std::cosh(z.im), -(std::sin(z.re) * std::sinh(z.im))};
}

// Real base and exponent with a positive base or an integer exponent use std::pow, so (-2)^3 = -8
// stays real. A zero base with a fractional exponent gives 0 for c > 0 and inf otherwise.
// Everything else goes through exp(w·log z), so (-8)^(1/3) is the principal 1 + 1.732i.
ComplexValue cx_pow(ComplexValue z, ComplexValue w) {
  const double x = z.re, y = z.im, c = w.re, d = w.im;
  if (y == 0.0 && d == 0.0) {
    if (x > 0.0 || c == std::trunc(c)) return {std::pow(x, c), 0.0};
    if (x == 0.0) return {c > 0.0 ? 0.0 : kInf, 0.0};
    // a negative base with a fractional exponent (or NaN): the principal complex value
  } else if (y == 0.0 && d != 0.0 && x == 0.0) {
    return {c > 0.0 ? 0.0 : kNaN, 0.0};
  }
  const ComplexValue L = cx_log(z);
  // A real exponent on a logarithm with no imaginary part gives a real result with no cos/sin
  // rounding.
  if (d == 0.0 && L.im == 0.0) return {std::exp(c * L.re), 0.0};
  const double r = c * L.re - d * L.im;
  const double t = c * L.im + d * L.re;
  const double m = std::exp(r);
  // A zero angle returns the real modulus directly, so the imaginary part is exactly 0.
  if (t == 0.0) return {m, 0.0};
  return {m * std::cos(t), m * std::sin(t)};
}

// Outside [-1, 1], asin(z) = -i·log(iz + √(1 - z²)). Traced for z = 2: √(-3) ≈ 1.732i through
// cx_pow, iz + w ≈ 3.732i, log ≈ (1.317, π/2), giving (π/2, -1.317).
ComplexValue cx_asin(ComplexValue z) {
  if (z.im == 0.0 && std::fabs(z.re) <= 1.0) return {std::asin(z.re), 0.0};
  const ComplexValue one{1.0, 0.0};
  const ComplexValue i{0.0, 1.0};
  const ComplexValue w = cx_pow(sub(one, mul(z, z)), {0.5, 0.0});
  const ComplexValue L = cx_log(add(mul(i, z), w));
  // Multiplying the logarithm by -i swaps its parts and negates the new imaginary part.
  return {L.im, -L.re};
}

// Reals in [-1, 1] use std::acos. Elsewhere acos = π/2 - asin, with the imaginary part negated;
// for z = 2 that is (0, 1.317).
ComplexValue cx_acos(ComplexValue z) {
  if (z.im == 0.0 && std::fabs(z.re) <= 1.0) return {std::acos(z.re), 0.0};
  const ComplexValue A = cx_asin(z);
  return {kHalfPi - A.re, -A.im};
}

// ---- Lambert W ----------------------------------------------------------------------------

[[nodiscard]] std::expected<double, std::string> lambert_w(double x, bool lower) {
  // NaN is refused outright, so p below is never NaN from x.
  if (std::isnan(x)) return std::unexpected("LambertW of NaN");
  // 1 + e x with e split in two parts, so that the distance to the branch point -1/e keeps
  // its digits.
  constexpr double e_hi = 2.718281828459045;
  constexpr double e_lo = 1.4456468917292502e-16;
  // p is the distance above the branch point, scaled by e; a negative p means x < -1/e.
  const double p = (e_hi * x + 1.0) + e_lo * x;
  if (p < 0.0) {
    // A negative p within this rounding tolerance counts as the branch point itself, where both
    // branches equal -1 exactly.
    if (p >= -1.7763568394002505e-15) return -1.0;
    return std::unexpected("LambertW below -1/e has no real value");
  }
  // The lower branch covers only -1/e ≤ x < 0, so x = 0 is refused on that branch.
  if (lower && x >= 0.0)
    return std::unexpected("the lower branch of LambertW is real only for -1/e <= x < 0");
  // Exact values at 0 and +inf, which the iteration below could not reach.
  if (x == 0.0) return 0.0;
  if (x == kInf) return kInf;

  // The expansion variable √(2p) about the branch point; on the lower branch it is negated so the
  // series lands below -1.
  const double s = std::sqrt(2.0 * p);
  const double t = lower ? -s : s;
  const double t2 = t * t;
  const double series = -1.0 + t - t2 / 3.0 + 0.1527777777777778 * (t2 * t) - 0.07962962962962963 * (t2 * t2);
  // This close to the branch point the series is already the result and no iteration runs.
  if (s < 0.001) return series;

  double w;
  // The starting guesses: the series near the branch point, asymptotic logarithms for the lower
  // branch and for x ≥ 3, and log(1+x) for moderate x. For x = 10, L1 = 2.303 and L2 = 0.834 give
  // a start of 1.831 against W(10) ≈ 1.746.
  if (s < 0.5) {
    w = series;
  } else if (lower) {
    const double L1 = std::log(-x);
    const double L2 = std::log(-L1);
    w = L1 - L2 + L2 / L1;
  } else if (x < 3.0) {
    w = std::log(1.0 + x);
  } else {
    const double L1 = std::log(x);
    const double L2 = std::log(L1);
    w = L1 - L2 + L2 / L1;
  }

  // Halley steps on f(w) = w·e^w - x, at most 64 of them. Each returns once the step is within a
  // few ulps relative to |w| + 1.
  for (int step = 0; step < 64; ++step) {
    const double ew = std::exp(w);
    const double f = w * ew - x;
    const double d = ew * (w + 1.0) - (w + 2.0) * f / (2.0 * (w + 1.0));
    // A zero or non-finite denominator ends the iteration, and the residual test below decides.
    if (d == 0.0 || !std::isfinite(d)) break;
    const double delta = f / d;
    w = w - delta;
    if (std::fabs(delta) <= (std::fabs(w) + 1.0) * 8.881784197001252e-16) return w;
  }
  // Without step convergence, w is still accepted if |w·e^w - x| is within 1e-13 of max(|x|,
  // 1e-300); otherwise the call fails.
  if (std::isfinite(w) && std::fabs(w * std::exp(w) - x) <= max_of(std::fabs(x), 1e-300) * 1e-13) return w;
  return std::unexpected("LambertW did not converge");
}

// ---- evaluation ---------------------------------------------------------------------------

namespace {

// Only children[0] is evaluated; the reader guarantees a call has at least one child.
[[nodiscard]] Result eval_call(const ExprNode& node, const Bindings& bindings) {
  const ExprNode& arg = node.children[0];
  // Example: log(10^400) overflows as a power to inf, but here it is 400·ln 10 ≈ 921.03. A
  // non-positive or complex base falls back to log of the principal power.
  if (node.function == ExprFunction::Log && arg.kind == ExprKind::Power) {
    // log(b^x) = x ln b for a positive real base: exact where the power itself would overflow.
    TRY_ASSIGN(auto b, eval_complex(arg.base(), bindings));
    TRY_ASSIGN(auto x, eval_complex(arg.exponent(), bindings));
    if (b.re > 0.0 && b.im == 0.0 && x.im == 0.0) return ComplexValue{x.re * std::log(b.re), 0.0};
    return cx_log(cx_pow(b, x));
  }
  TRY_ASSIGN(auto operand, eval_complex(arg, bindings));
  const ComplexValue z = operand;
  const double x = z.re, y = z.im;
  switch (node.function) {
    case ExprFunction::Sin: return cx_sin(z);
    case ExprFunction::Cos: return cx_cos(z);
    // tan is sin/cos through div, so a real argument stays on real division.
    case ExprFunction::Tan: return div(cx_sin(z), cx_cos(z));
    case ExprFunction::Asin: return cx_asin(z);
    case ExprFunction::Acos: return cx_acos(z);
    // atan is defined here only for real arguments; a nonzero imaginary part is an error.
    case ExprFunction::Atan:
      if (y == 0.0) return ComplexValue{std::atan(x), 0.0};
      return std::unexpected("complex atan");
    case ExprFunction::Exp: return cx_exp(z);
    // Real arguments use std::expm1, which keeps digits near 0; a complex argument subtracts 1
    // from cx_exp.
    case ExprFunction::Expm1:
      if (y == 0.0) return ComplexValue{std::expm1(x), 0.0};
      {
        ComplexValue e = cx_exp(z);
        return ComplexValue{e.re - 1.0, e.im};
      }
    case ExprFunction::Log: return cx_log(z);
    // Inside the real domain std::log1p is used; otherwise it is the log of (1 + x, y). For
    // example, log1p(-2) gives log(-1) = (0, π).
    case ExprFunction::Log1p:
      if (x > -1.0 && y == 0.0) return ComplexValue{std::log1p(x), 0.0};
      return cx_log({1.0 + x, y});
    case ExprFunction::Abs: return ComplexValue{std::hypot(x, y), 0.0};
    case ExprFunction::Sinh: return ComplexValue{std::sinh(x), 0.0};
    case ExprFunction::Cosh: return ComplexValue{std::cosh(x), 0.0};
    case ExprFunction::Tanh: return ComplexValue{std::tanh(x), 0.0};
    case ExprFunction::LambertW:
    case ExprFunction::LambertWLower: {
      // The imaginary part counts as rounding noise only up to 1e-12 of max(|x|, 1); beyond that
      // it is an error, and below it the part is dropped.
      if (std::fabs(y) > max_of(std::fabs(x), 1.0) * 1e-12)
        return std::unexpected("LambertW of a complex number");
      TRY_ASSIGN(auto w, lambert_w(x, node.function == ExprFunction::LambertWLower));
      return ComplexValue{w, 0.0};
    }
  }
  // Reached only for a function code outside the switch's cases.
  return std::unexpected("unknown expression node");
}

}  // namespace

// Evaluates a node to a complex value by recursion, returning the first failure's message.
// Bindings hold reals only, so a symbol always has an exactly zero imaginary part.
[[nodiscard]] Result eval_complex(const ExprNode& node, const Bindings& bindings) {
  switch (node.kind) {
    case ExprKind::Number: return ComplexValue{node.a, 0.0};
    case ExprKind::Rational: return ComplexValue{node.a / node.b, 0.0};
    case ExprKind::Complex: return ComplexValue{node.a, node.b};
    case ExprKind::Symbol: {
      auto it = bindings.find(node.name);
      if (it == bindings.end()) return std::unexpected("no value for " + node.name);
      return ComplexValue{it->second, 0.0};
    }
    // Terms are added left to right from 0 in child order; this fixed order is what keeps results
    // bit-identical.
    case ExprKind::Sum: {
      ComplexValue sum{0.0, 0.0};
      for (const ExprNode& term : node.children) {
        TRY_ASSIGN(auto v, eval_complex(term, bindings));
        sum = add(sum, v);
      }
      return sum;
    }
    case ExprKind::Product: {
      ComplexValue product{1.0, 0.0};
      for (const ExprNode& factor : node.children) {
        TRY_ASSIGN(auto v, eval_complex(factor, bindings));
        // Real factors multiply as reals, so that 0 * inf stays out of the imaginary part.
        if (product.im == 0.0 && v.im == 0.0)
          product = {product.re * v.re, 0.0};
        else
          product = mul(product, v);
      }
      return product;
    }
    case ExprKind::Power: {
      const ExprNode& exponent = node.exponent();
      // Only ±1/3 exponents read as q pairs take the cbrt path. For example 8^(-1/3) is 1/cbrt(8)
      // = 0.5. A negative or complex base still takes the principal value, so (-8)^(1/3) is 1 +
      // 1.732i, not -2.
      if (exponent.kind == ExprKind::Rational && exponent.b == 3.0 &&
          (exponent.a == 1.0 || exponent.a == -1.0)) {
        // Cube roots through cbrt, so that 8^(1/3) is exactly 2.
        TRY_ASSIGN(auto b, eval_complex(node.base(), bindings));
        if (b.re >= 0.0 && b.im == 0.0) {
          const double r = std::cbrt(b.re);
          return ComplexValue{exponent.a == 1.0 ? r : 1.0 / r, 0.0};
        }
        return cx_pow(b, {exponent.a / 3.0, 0.0});
      }
      TRY_ASSIGN(auto b, eval_complex(node.base(), bindings));
      TRY_ASSIGN(auto x, eval_complex(exponent, bindings));
      return cx_pow(b, x);
    }
    case ExprKind::Call: return eval_call(node, bindings);
  }
  return std::unexpected("unknown expression node");
}

// Computes the same value as eval_complex together with an upper bound on its absolute error. Each
// leaf is charged one rounding of its modulus, and each operation adds its own rounding plus the
// first-order spread of its operands' bounds.
[[nodiscard]] std::expected<BoundedValue, std::string> eval_with_error(const ExprNode& node,
                                                                       const Bindings& bindings) {
  switch (node.kind) {
    case ExprKind::Number: return BoundedValue{{node.a, 0.0}, std::fabs(node.a) * kU};
    case ExprKind::Rational: {
      const double v = node.a / node.b;
      return BoundedValue{{v, 0.0}, std::fabs(v) * kU};
    }
    case ExprKind::Complex: return BoundedValue{{node.a, node.b}, cx_abs({node.a, node.b}) * kU};
    case ExprKind::Symbol: {
      auto it = bindings.find(node.name);
      if (it == bindings.end()) return std::unexpected("no value for " + node.name);
      return BoundedValue{{it->second, 0.0}, std::fabs(it->second) * kU};
    }
    case ExprKind::Sum: {
      ComplexValue sum{0.0, 0.0};
      double bounds = 0.0;
      double moduli = 0.0;
      for (const ExprNode& term : node.children) {
        TRY_ASSIGN(auto v, eval_with_error(term, bindings));
        sum = add(sum, v.value);
        bounds += v.bound;
        moduli += cx_abs(v.value);
      }
      // Example with terms 1e16, 1, -1e16: the bounds add to ≈4.44, and kU·(moduli ≈ 2e16) adds
      // ≈4.44 more, so the bound ≈8.88 exceeds any value the cancellation leaves.
      return BoundedValue{sum, bounds + kU * moduli};
    }
    case ExprKind::Product: {
      std::vector<BoundedValue> factors;
      factors.reserve(node.children.size());
      ComplexValue product{1.0, 0.0};
      for (const ExprNode& factor : node.children) {
        TRY_ASSIGN(auto v, eval_with_error(factor, bindings));
        if (product.im == 0.0 && v.value.im == 0.0)
          product = {product.re * v.value.re, 0.0};
        else
          product = mul(product, v.value);
        factors.push_back(v);
      }
      // Relative errors add over the non-zero factors; a zero factor contributes its absolute
      // error times the others.
      double relative = 0.0;
      double absolute = 0.0;
      for (size_t j = 0; j < factors.size(); ++j) {
        const double modulus = cx_abs(factors[j].value);
        if (modulus > 0.0) {
          relative += factors[j].bound / modulus;
        } else {
          double others = 1.0;
          for (size_t k = 0; k < factors.size(); ++k)
            if (k != j) others *= cx_abs(factors[k].value);
          absolute += factors[j].bound * others;
        }
      }
      // Example 3·0: the factor 3 has relative error kU, and the zero factor has bound 0, so
      // absolute = 0. Then R = 2kU and the bound is 0 on the product 0.
      const double R = kU + relative;
      return BoundedValue{product, absolute + R * cx_abs(product)};
    }
    case ExprKind::Power: {
      TRY_ASSIGN(auto b, eval_with_error(node.base(), bindings));
      TRY_ASSIGN(auto x, eval_with_error(node.exponent(), bindings));
      const ComplexValue v = cx_pow(b.value, x.value);
      const double mv = cx_abs(v);
      const double mb = cx_abs(b.value);
      double bound;
      // The first-order bound is mv·(e_x·|ln|b|| + e_b·|x|/|b|), plus one rounding. A zero base
      // with error e_b > 0 uses e_b^max(Re x, 0); for e_b = 1e-20 and x = 2 that is 1e-40.
      if (x.value.re < 0.0 && b.bound >= mb) {
        bound = kInf;  // the base may be zero: a negative power of it is unbounded
      } else if (mb > 0.0) {
        bound = mv * kU + mv * (x.bound * std::fabs(std::log(mb)) + b.bound * cx_abs(x.value) / mb);
      } else if (b.bound > 0.0) {
        bound = mv * kU + std::pow(b.bound, max_of(x.value.re, 0.0));
      } else {
        bound = mv * kU;
      }
      return BoundedValue{v, bound};
    }
    case ExprKind::Call: {
      TRY_ASSIGN(auto a, eval_with_error(node.children[0], bindings));
      TRY_ASSIGN(auto value, eval_complex(node, bindings));
      const ComplexValue v = value;
      const double ar = a.value.re;
      const double ea = a.bound;
      const double mv = cx_abs(v);
      // k is the size of the function's derivative at the argument; the propagated error is k
      // times the argument's bound, and two roundings of |v| are added. For asin at 1, k = 1/kTiny
      // is huge, so the cap √(2·e_a) is taken.
      double k = 1.0;
      double cap = kNaN;
      switch (node.function) {
        case ExprFunction::Sin:
        case ExprFunction::Cos:
        case ExprFunction::Abs:
        case ExprFunction::Tanh: k = 1.0; break;
        case ExprFunction::Tan: k = mv * mv + 1.0; break;
        case ExprFunction::Asin:
        case ExprFunction::Acos:
          k = 1.0 / max_of(std::sqrt(std::fabs(1.0 - ar * ar)), kTiny);
          cap = std::sqrt(2.0 * ea);
          break;
        case ExprFunction::Atan: k = 1.0 / (ar * ar + 1.0); break;
        case ExprFunction::Exp: k = mv; break;
        case ExprFunction::Expm1: k = max_of(mv + 1.0, std::exp(ar)); break;
        case ExprFunction::Log: k = 1.0 / cx_abs(a.value); break;
        case ExprFunction::Log1p: k = 1.0 / max_of(std::fabs(ar + 1.0), kTiny); break;
        case ExprFunction::Sinh:
        case ExprFunction::Cosh: k = std::cosh(ar); break;
        case ExprFunction::LambertW:
        case ExprFunction::LambertWLower:
          k = 1.0 / max_of(std::fabs((v.re + 1.0) * std::exp(v.re)), kTiny);
          cap = std::sqrt(kTwoE * ea);
          break;
      }
      double propagated = k * ea;
      // Near a branch point the first-order factor blows up; the square-root cap is the
      // second-order bound there.
      if (!std::isnan(cap)) propagated = std::fmin(propagated, cap);
      return BoundedValue{v, propagated + mv * kTwoU};
    }
  }
  return std::unexpected("unknown expression node");
}

// ---- analyses -----------------------------------------------------------------------------

std::optional<double> value_log10(const ExprNode& node, const Bindings& bindings) {
  // Returns log10 of the modulus. Gives nothing on failure, on a non-finite value, or on zero or
  // NaN modulus, since !(m > 0) catches both.
  auto v = eval_complex(node, bindings);
  if (!v || !finite(*v)) return std::nullopt;
  const double m = cx_abs(*v);
  if (!(m > 0.0)) return std::nullopt;
  return std::log10(m);
}

namespace {

// The value of a node when it evaluates to a finite real number (imaginary part exactly 0).
std::optional<double> finite_real(const ExprNode& node, const Bindings& bindings) {
  // Complex results count as absent here, even when their imaginary part is tiny.
  auto v = eval_complex(node, bindings);
  if (!v || !finite(*v) || v->im != 0.0) return std::nullopt;
  return v->re;
}

}  // namespace

// Estimates log10|value| even where the value itself overflows or underflows. Sums try direct
// evaluation first and otherwise need one strictly dominant term. For exp(1000) + 1: direct is
// inf, the terms give 434.29 and 0, and the gap exceeds 17, so the answer is 434.29.
std::optional<double> magnitude_log10(const ExprNode& node, const Bindings& bindings) {
  switch (node.kind) {
    case ExprKind::Sum: {
      if (auto direct = value_log10(node, bindings)) return direct;
      if (node.children.empty()) return std::nullopt;
      std::vector<double> estimates;
      estimates.reserve(node.children.size());
      for (const ExprNode& term : node.children) {
        auto m = magnitude_log10(term, bindings);
        if (!m) return std::nullopt;
        estimates.push_back(*m);
      }
      // One term far above the others (17 decades: beyond every digit of a double) decides.
      double M = -kInf;
      bool any = false;
      for (double m : estimates)
        if (!std::isnan(m) && (!any || m > M)) {
          M = m;
          any = true;
        }
      if (!any) return std::nullopt;
      // S stays -inf with a single term, so M - S is inf and that term decides. Two terms tied at
      // the maximum give nothing.
      double S = -kInf;
      int at_max = 0;
      for (double m : estimates) {
        if (m == M)
          ++at_max;
        else if (m < M && m > S)
          S = m;
      }
      if (at_max == 1 && M - S > 17.0) return M;
      return std::nullopt;
    }
    case ExprKind::Product: {
      // Decades add over factors: exp(1000)·exp(1000) gives ≈868.6 though the product overflows.
      // Any factor without an estimate, including a zero, makes the whole unknown.
      double total = 0.0;
      for (const ExprNode& factor : node.children) {
        auto m = magnitude_log10(factor, bindings);
        if (!m) return std::nullopt;
        total += *m;
      }
      return total;
    }
    case ExprKind::Power: {
      // Needs a finite real exponent: (10^200)^3 is 3·200 = 600 decades.
      auto x = finite_real(node.exponent(), bindings);
      if (!x) return std::nullopt;
      auto m = magnitude_log10(node.base(), bindings);
      if (!m) return std::nullopt;
      return *x * *m;
    }
    case ExprKind::Call:
      // exp(x) has exactly x/ln 10 decades, found without computing exp.
      if (node.function == ExprFunction::Exp) {
        auto x = finite_real(node.children[0], bindings);
        if (!x) return std::nullopt;
        return *x / kLn10;
      }
      return value_log10(node, bindings);
    default: return value_log10(node, bindings);
  }
}

namespace {

// Gives nothing for zero, complex or non-finite values, so callers treat those as an unknown sign.
std::optional<double> sign_of_value(const ExprNode& node, const Bindings& bindings) {
  auto x = finite_real(node, bindings);
  if (!x || *x == 0.0) return std::nullopt;
  return *x > 0.0 ? 1.0 : -1.0;
}

}  // namespace

// Finds the sign of a real expression, ±1, even where the value overflows. It combines direct
// evaluation with the dominant-term rule of magnitude_log10.
std::optional<double> expr_sign(const ExprNode& node, const Bindings& bindings) {
  switch (node.kind) {
    case ExprKind::Sum: {
      if (auto s = sign_of_value(node, bindings)) return s;
      auto M = magnitude_log10(node, bindings);
      if (!M) return std::nullopt;
      // The sign of the dominant term.
      for (const ExprNode& term : node.children) {
        auto m = magnitude_log10(term, bindings);
        if (m && *m == *M) return expr_sign(term, bindings);
      }
      return std::nullopt;
    }
    case ExprKind::Product: {
      double sign = 1.0;
      for (const ExprNode& factor : node.children) {
        auto s = expr_sign(factor, bindings);
        if (!s) return std::nullopt;
        sign *= *s;
      }
      return sign;
    }
    case ExprKind::Power: {
      auto s = expr_sign(node.base(), bindings);
      if (!s) return std::nullopt;
      if (*s > 0.0) return 1.0;
      auto x = eval_complex(node.exponent(), bindings);
      // A negative base needs an integer real exponent: for (-2)^3, fmod(3, 2) = 1 gives -1, while
      // an exponent of 0.5 gives nothing.
      if (!x || x->im != 0.0 || x->re != std::trunc(x->re)) return std::nullopt;
      return std::fmod(x->re, 2.0) == 0.0 ? 1.0 : -1.0;
    }
    case ExprKind::Call:
      if (node.function == ExprFunction::Exp) return 1.0;
      return sign_of_value(node, bindings);
    default: return sign_of_value(node, bindings);
  }
}

bool is_determined(const ExprNode& node, const Bindings& bindings) {
  auto v = eval_with_error(node, bindings);
  if (!v || !finite(v->value) || !std::isfinite(v->bound)) return false;
  const double m = cx_abs(v->value);
  return v->bound <= 0.5 * m || (m == 0.0 && v->bound == 0.0);
}

// A sum is reliable if it is determined, or else if it has a dominant magnitude and every term is
// reliable. Powers and exp are judged by how many decades the exponent's error moves the result.
// For example, base 10^300 with exponent 2 and bound 2kU moves it 1.3e-13 decades, within 0.5.
bool is_reliable(const ExprNode& node, const Bindings& bindings) {
  switch (node.kind) {
    case ExprKind::Sum:
      if (is_determined(node, bindings)) return true;
      if (!magnitude_log10(node, bindings)) return false;
      for (const ExprNode& term : node.children)
        if (!is_reliable(term, bindings)) return false;
      return true;
    case ExprKind::Product:
      for (const ExprNode& factor : node.children)
        if (!is_reliable(factor, bindings)) return false;
      return true;
    case ExprKind::Power: {
      auto x = eval_with_error(node.exponent(), bindings);
      if (!x || x->value.im != 0.0 || !std::isfinite(x->value.re) || !std::isfinite(x->bound)) return false;
      if (!is_reliable(node.base(), bindings)) return false;
      const double m = magnitude_log10(node.base(), bindings).value_or(0.0);
      // The exponent's error moves the result by e_x * |m| decades.
      return x->bound * std::fabs(m) <= max_of(1e-9 * std::fabs(x->value.re * m), 0.5);
    }
    case ExprKind::Call:
      if (node.function == ExprFunction::Exp) {
        auto x = eval_with_error(node.children[0], bindings);
        if (!x || !finite(x->value) || x->value.im != 0.0 || !std::isfinite(x->bound)) return false;
        return x->bound / kLn10 <= max_of(1e-9 * std::fabs(x->value.re / kLn10), 0.5);
      }
      return is_determined(node, bindings);
    default: return is_determined(node, bindings);
  }
}

// A depth-first search through every child, reporting any log1p call at any depth.
bool contains_log1p(const ExprNode& node) {
  if (node.kind == ExprKind::Call && node.function == ExprFunction::Log1p) return true;
  for (const ExprNode& child : node.children)
    if (contains_log1p(child)) return true;
  return false;
}

}  // namespace orvane
