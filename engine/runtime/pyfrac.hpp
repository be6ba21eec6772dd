// Fractions: exact rationals shared by the operators (Fraction values) and the symbolic algebra
// (exact numeric literals, exact evaluation of polynomials). fraction_value and exact_ratio are
// declared with the value model in engine/runtime/py/py.hpp.
#pragma once
#include <optional>
#include <span>
#include <utility>

#include "engine/runtime/py/py.hpp"

namespace orvane {

// The operators' fraction handler: when either operand is a Fraction and both read exactly, the two
// rationals (left, right); otherwise nullopt (NotHandled).
std::optional<std::pair<mpq_class, mpq_class>> fraction_pair(const PyValue& a, const PyValue& b);

// The operators' mixed handler: a Fraction with a Float, in either order, as two Floats (left,
// right); otherwise (or when a conversion fails) nullopt.
std::optional<std::pair<PyValue, PyValue>> fraction_float_pair(const PyValue& a, const PyValue& b);

// The exact rational whose decimal text is float_repr(x): 0.1 gives 1/10, not the binary value.
// nullopt for a NaN or an infinity.
std::optional<mpq_class> parse_fraction(double x);

// Horner's scheme over exact coefficients in ascending degree; an empty list gives 0.
mpq_class poly_eval_exact(std::span<const mpq_class> coefficients, const mpq_class& x);

// Exponents of exact rational powers are bounded in magnitude by this.
inline constexpr int64_t RATIONAL_POW_LIMIT = 100000;
// Rational powers have no size limit of their own; this bound (8 MiB per part) only keeps a
// power from exhausting memory or stalling the procedure that asked for it.
inline constexpr uint64_t RATIONAL_POW_BITS = uint64_t{1} << 26;
// q ** n exactly: |n| beyond RATIONAL_POW_LIMIT fails with Unsupported "an exact power beyond
// 100000", 0 ** negative with ZeroDivision; a part whose estimated size passes RATIONAL_POW_BITS
// fails with Unsupported "an integer beyond 64 bits" before any arithmetic is done.
[[nodiscard]] std::expected<mpq_class, PyError> rational_pow(const mpq_class& q, int64_t n);

}  // namespace orvane
