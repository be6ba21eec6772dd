// The math module of the runtime: math.name(x) for the one-argument functions the procedures use,
// with Python's domain checks and overflow errors. Gamma and lgamma follow Python's own Lanczos
// algorithm rather than the C library's, so that results match to the last bit.
#pragma once
#include <expected>
#include <string_view>

#include "engine/runtime/py/py.hpp"

namespace orvane {

// math.name(x): a Float, a Bool (isnan, isinf, isfinite) or an exact integer (floor, ceil, trunc).
// Unknown names fail with Unsupported "math.{}", arguments outside the domain with Value
// "math domain error", results too large with Overflow.
[[nodiscard]] PyResult math_call(std::string_view name, const PyValue& x);

// Why a double-precision math function gave no result.
enum class MathFault { Domain, Overflow };

using MathResult = std::expected<double, MathFault>;

[[nodiscard]] MathResult math_gamma(double x);
[[nodiscard]] MathResult math_lgamma(double x);
// sin(pi*x) without the loss of accuracy of forming pi*x for large x.
double sinpi(double x);
// The Lanczos rational sum, for x >= 0.
double lanczos_sum(double x);
// "log", "log10", or (any other name) the base-2 logarithm of a positive double.
double math_log_by_name(std::string_view name, double x);

}  // namespace orvane
