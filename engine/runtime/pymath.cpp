// The math module. The double-precision part follows Python's mathmodule rules: domain checks
// first, an overflow error only when a finite argument gives an infinite result.
#include "engine/runtime/pymath.hpp"

#include <mpfr.h>

#include <cmath>
#include <limits>

#include "engine/runtime/num.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

constexpr double kLogPi = 1.1447298858494002;
constexpr double kLanczosG = 6.024680040776729583740234375;
constexpr double kLanczosGMinusHalf = 5.524680040776729583740234375;

constexpr int kLanczosN = 13;
constexpr double kLanczosNum[kLanczosN] = {
    23531376880.41076,  42919803642.6491,   35711959237.35567,  17921034426.03721,  6039542586.352028,
    1439720407.3117216, 248874557.86205417, 31426415.585400194, 2876370.6289353725, 186056.26539522348,
    8071.672002365816,  210.82427775157936, 2.5066282746310002};
constexpr double kLanczosDen[kLanczosN] = {0.0,        39916800.0, 120543840.0, 150917976.0, 105258076.0,
                                           45995730.0, 13339535.0, 2637558.0,   357423.0,    32670.0,
                                           1925.0,     66.0,       1.0};

// (n - 1)! for n = 1..23, exact as doubles up to 22!.
constexpr int kGammaIntegral = 23;
constexpr double kFactorials[kGammaIntegral] = {1.0,
                                                1.0,
                                                2.0,
                                                6.0,
                                                24.0,
                                                120.0,
                                                720.0,
                                                5040.0,
                                                40320.0,
                                                362880.0,
                                                3628800.0,
                                                39916800.0,
                                                479001600.0,
                                                6227020800.0,
                                                87178291200.0,
                                                1307674368000.0,
                                                20922789888000.0,
                                                355687428096000.0,
                                                6402373705728000.0,
                                                121645100408832000.0,
                                                2432902008176640000.0,
                                                51090942171709440000.0,
                                                1124000727777607680000.0};

}  // namespace

double lanczos_sum(double x) {
  double num = 0.0;
  double den = 0.0;
  // For large x the polynomials would overflow; dividing both by x**12 gives the same ratio as a
  // rational function in 1/x.
  if (x < 5.0) {
    for (int i = kLanczosN - 1; i >= 0; --i) {
      num = num * x + kLanczosNum[i];
      den = den * x + kLanczosDen[i];
    }
  } else {
    for (int i = 0; i < kLanczosN; ++i) {
      num = num / x + kLanczosNum[i];
      den = den / x + kLanczosDen[i];
    }
  }
  return num / den;
}

double sinpi(double x) {
  const double y = std::fmod(std::fabs(x), 2.0);
  const int n = static_cast<int>(std::round(2.0 * y));
  double r = 0.0;
  switch (n) {
    case 0: r = std::sin(kPi * y); break;
    case 1: r = std::cos(kPi * (y - 0.5)); break;
    // -sin(pi*(y-1)) would give -0.0 at y == 1.
    case 2: r = std::sin(kPi * (1.0 - y)); break;
    case 3: r = -std::cos(kPi * (y - 1.5)); break;
    default: r = std::sin(kPi * (y - 2.0)); break;
  }
  return std::copysign(1.0, x) * r;
}

[[nodiscard]] MathResult math_gamma(double x) {
  if (!std::isfinite(x)) {
    if (std::isnan(x) || x > 0.0) return x;
    return std::unexpected(MathFault::Domain);
  }
  if (x == 0.0) return std::unexpected(MathFault::Domain);
  if (x == std::floor(x)) {
    if (x < 0.0) return std::unexpected(MathFault::Domain);
    if (x <= kGammaIntegral) return kFactorials[static_cast<int>(x) - 1];
  }
  const double absx = std::fabs(x);
  if (absx < 1e-20) {
    const double r = 1.0 / x;
    if (std::isinf(r)) return std::unexpected(MathFault::Overflow);
    return r;
  }
  if (absx > 200.0) {
    if (x < 0.0) return 0.0 / sinpi(x);
    return std::unexpected(MathFault::Overflow);
  }
  const double y = absx + kLanczosGMinusHalf;
  // The rounding error of y, kept by the order of the subtractions (-ffp-contract=off keeps it).
  double z;
  if (absx > kLanczosGMinusHalf) {
    const double q = y - absx;
    z = q - kLanczosGMinusHalf;
  } else {
    const double q = y - kLanczosGMinusHalf;
    z = q - absx;
  }
  z = z * kLanczosG / y;
  double r;
  if (x < 0.0) {
    r = -kPi / sinpi(absx) / absx * std::exp(y) / lanczos_sum(absx);
    r -= z * r;
    if (absx < 140.0) {
      r /= std::pow(y, absx - 0.5);
    } else {
      const double sqrtpow = std::pow(y, absx / 2.0 - 0.25);
      r /= sqrtpow;
      r /= sqrtpow;
    }
  } else {
    r = lanczos_sum(absx) / std::exp(y);
    r += z * r;
    if (absx < 140.0) {
      r *= std::pow(y, absx - 0.5);
    } else {
      const double sqrtpow = std::pow(y, absx / 2.0 - 0.25);
      r *= sqrtpow;
      r *= sqrtpow;
    }
  }
  if (std::isinf(r)) return std::unexpected(MathFault::Overflow);
  return r;
}

[[nodiscard]] MathResult math_lgamma(double x) {
  if (!std::isfinite(x)) {
    if (std::isnan(x)) return x;
    return std::numeric_limits<double>::infinity();
  }
  if (x == std::floor(x) && x <= 2.0) {
    if (x <= 0.0) return std::unexpected(MathFault::Domain);
    return 0.0;
  }
  const double absx = std::fabs(x);
  if (absx < 1e-20) return -std::log(absx);
  double r = std::log(lanczos_sum(absx)) - kLanczosG;
  r += (absx - 0.5) * (std::log(absx + kLanczosG - 0.5) - 1);
  if (x < 0.0) r = kLogPi - std::log(std::fabs(sinpi(absx))) - std::log(absx) - r;
  if (std::isinf(r)) return std::unexpected(MathFault::Overflow);
  return r;
}

double math_log_by_name(std::string_view name, double x) {
  if (name == "log") return std::log(x);
  if (name == "log10") return std::log10(x);
  return std::log2(x);
}

// ---------------------------------------------------------------------------------------------
// math_call

namespace {

PyError domain_error() { return PyError::math_domain(); }

[[nodiscard]] PyResult from_math(MathResult r) {
  if (r) return float_value(*r);
  if (r.error() == MathFault::Domain) return std::unexpected(domain_error());
  return std::unexpected(PyError::overflow());
}

// floor, ceil or trunc of a double, as an exact integer.
[[nodiscard]] PyResult integral_part(double t_of_x, double x) {
  if (std::isnan(x)) return std::unexpected(PyError::value("cannot convert float NaN to integer"));
  if (std::isinf(x)) return std::unexpected(PyError::overflow());
  // Below 9.2e18 in magnitude the value fits 64 bits.
  if (std::fabs(t_of_x) < 9.2e18) return int_value(static_cast<int64_t>(t_of_x));
  return int_from_big(mpz_class(t_of_x));
}

// Where an argument is outside a function's domain ("math domain error"). Every comparison is
// false for NaN, so a NaN argument passes and gives NaN.
enum class MathDomain : uint8_t {
  All,
  Positive,       // x <= 0 is outside
  AboveMinusOne,  // x <= -1
  NotNegative,    // x < 0, so sqrt(-0.0) is -0.0
  Finite,         // an infinity
  UnitClosed,     // abs(x) > 1
  AtLeastOne,     // x < 1
  UnitOpen,       // abs(x) >= 1
  Own,            // the function's own rule (gamma, lgamma)
};

// When a result too large for a double fails with Overflow.
enum class MathOverflow : uint8_t {
  Never,
  FromFinite,  // an infinite result from a finite argument
  Own,         // the function's own rule (gamma, lgamma)
};

// What the result is made of.
enum class MathYields : uint8_t { Float, Bool, Integer };

struct MathRow {
  std::string_view name;
  double (*fn)(double);  // in double precision; for Bool rows nonzero means True
  MathDomain domain;
  MathOverflow overflow;
  MathYields yields = MathYields::Float;
  MathResult (*own)(double) = nullptr;  // the function with its own domain and overflow rules
};

bool outside(MathDomain d, double x) {
  switch (d) {
    case MathDomain::Positive: return x <= 0.0;
    case MathDomain::AboveMinusOne: return x <= -1.0;
    case MathDomain::NotNegative: return x < 0.0;
    case MathDomain::Finite: return std::isinf(x);
    case MathDomain::UnitClosed: return std::fabs(x) > 1.0;
    case MathDomain::AtLeastOne: return x < 1.0;
    case MathDomain::UnitOpen: return std::fabs(x) >= 1.0;
    case MathDomain::All:
    case MathDomain::Own: return false;
  }
  return false;
}

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

using D = MathDomain;
using O = MathOverflow;
using Y = MathYields;
// The functions of the math module, one argument each.
constexpr MathRow kMathFunctions[] = {
    {"exp", [](double x) { return std::exp(x); }, D::All, O::FromFinite},
    {"expm1", [](double x) { return std::expm1(x); }, D::All, O::FromFinite},
    {"log", [](double x) { return std::log(x); }, D::Positive, O::Never},
    {"log2", [](double x) { return std::log2(x); }, D::Positive, O::Never},
    {"log10", [](double x) { return std::log10(x); }, D::Positive, O::Never},
    {"log1p", [](double x) { return std::log1p(x); }, D::AboveMinusOne, O::Never},
    {"sqrt", [](double x) { return std::sqrt(x); }, D::NotNegative, O::Never},
    {"sin", [](double x) { return std::sin(x); }, D::Finite, O::Never},
    {"cos", [](double x) { return std::cos(x); }, D::Finite, O::Never},
    {"tan", [](double x) { return std::tan(x); }, D::Finite, O::Never},
    {"asin", [](double x) { return std::asin(x); }, D::UnitClosed, O::Never},
    {"acos", [](double x) { return std::acos(x); }, D::UnitClosed, O::Never},
    {"atan", [](double x) { return std::atan(x); }, D::All, O::Never},
    {"sinh", [](double x) { return std::sinh(x); }, D::All, O::FromFinite},
    {"cosh", [](double x) { return std::cosh(x); }, D::All, O::FromFinite},
    {"tanh", [](double x) { return std::tanh(x); }, D::All, O::Never},
    {"asinh", [](double x) { return std::asinh(x); }, D::All, O::Never},
    {"acosh", [](double x) { return std::acosh(x); }, D::AtLeastOne, O::Never},
    {"atanh", [](double x) { return std::atanh(x); }, D::UnitOpen, O::Never},
    {"erf", [](double x) { return std::erf(x); }, D::All, O::Never},
    {"erfc", [](double x) { return std::erfc(x); }, D::All, O::Never},
    {"fabs", [](double x) { return std::fabs(x); }, D::All, O::Never},
    {"radians", [](double x) { return x * kRadiansPerDegree; }, D::All, O::Never},
    {"degrees", [](double x) { return x * kDegreesPerRadian; }, D::All, O::Never},
    {"isnan", [](double x) { return std::isnan(x) ? 1.0 : 0.0; }, D::All, O::Never, Y::Bool},
    {"isinf", [](double x) { return std::isinf(x) ? 1.0 : 0.0; }, D::All, O::Never, Y::Bool},
    {"isfinite", [](double x) { return std::isfinite(x) ? 1.0 : 0.0; }, D::All, O::Never, Y::Bool},
    {"floor", [](double x) { return std::floor(x); }, D::All, O::Never, Y::Integer},
    {"ceil", [](double x) { return std::ceil(x); }, D::All, O::Never, Y::Integer},
    {"trunc", [](double x) { return std::trunc(x); }, D::All, O::Never, Y::Integer},
    {"gamma", nullptr, D::Own, O::Own, Y::Float, math_gamma},
    {"lgamma", nullptr, D::Own, O::Own, Y::Float, math_lgamma},
};

const MathRow* math_row(std::string_view name) {
  for (const MathRow& row : kMathFunctions)
    if (row.name == name) return &row;
  return nullptr;
}

bool is_log_name(std::string_view name) { return name == "log" || name == "log2" || name == "log10"; }

// The logarithm of an integer too large for a double: log(f) + e*log(2) with x = f * 2**e.
[[nodiscard]] PyResult big_log(std::string_view name, const mpz_class& x) {
  if (sgn(x) <= 0) return std::unexpected(domain_error());
  mpfr_t t;
  mpfr_init2(t, 53);
  mpfr_set_z(t, x.get_mpz_t(), MPFR_RNDN);
  long e = 0;
  // Correctly rounded to 53 bits, f lies in [0.5, 1); a rounding up to 1 moves into e.
  const double f = mpfr_get_d_2exp(&e, t, MPFR_RNDN);
  mpfr_clear(t);
  const double c = name == "log" ? std::log(2.0) : name == "log2" ? 1.0 : 0.3010299956639812;
  return float_value(math_log_by_name(name, f) + static_cast<double>(e) * c);
}

}  // namespace

[[nodiscard]] PyResult math_call(std::string_view name, const PyValue& x) {
  const MathRow* row = math_row(name);
  const bool integral = row && row->yields == MathYields::Integer;
  if (x.is(PyKind::BigInt)) {
    if (integral) return x;
    if (is_log_name(name)) {
      auto d = value_to_f64(x);
      if (!d) return big_log(name, bigint_of(x));
    }
  } else if (x.is(PyKind::Fraction) && integral) {
    const mpq_class& q = fraction_of(x);
    mpz_class r;
    if (name == "floor") {
      mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    } else if (name == "ceil") {
      mpz_cdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    } else {
      mpz_tdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    }
    return int_from_big(std::move(r));
  }
  // The argument is converted before the name is judged: a text fails as a text even under an
  // unknown name.
  TRY_ASSIGN(auto converted, value_to_f64(x));
  if (!row) return std::unexpected(PyError::unsupported("math." + std::string(name)));
  const double v = converted;
  if (row->own) return from_math(row->own(v));
  if (outside(row->domain, v)) return std::unexpected(domain_error());
  switch (row->yields) {
    case MathYields::Bool: return bool_value(row->fn(v) != 0.0);
    // An Int is its own floor, exactly, even beyond 2**53.
    case MathYields::Integer: return x.is(PyKind::Int) ? x : integral_part(row->fn(v), v);
    case MathYields::Float: break;
  }
  const double r = row->fn(v);
  if (row->overflow == MathOverflow::FromFinite && std::isinf(r) && std::isfinite(v))
    return std::unexpected(PyError::overflow());
  return float_value(r);
}

}  // namespace orvane
