// Univariate polynomials with exact rational coefficients: reading an expression as coefficients
// in a generator, the arithmetic on coefficient lists, and the way back to an expression. The
// Poly record itself is declared in engine/runtime/pysym/pysym.hpp, beside the runtime's other payloads.
#pragma once
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/runtime/pysym/pysym.hpp"

namespace orvane {

// Exponents of a power of the generator, and of a polynomial value, up to this are expanded.
inline constexpr unsigned POLY_MAX_POWER = 512;

enum class PolyFailure : uint8_t { NotPolynomial, SymbolicCoefficient };

// The dense coefficients of e in the generator x (entry i multiplies x**i), or none when e is not
// a polynomial in x.
std::optional<std::vector<SymExpr>> sym_coefficients(const SymExpr& e, std::string_view x);
std::vector<SymExpr> coefficient_product(const std::vector<SymExpr>& a, const std::vector<SymExpr>& b);
bool has_symbol(const SymExpr& e, std::string_view name);
// A shared generator name.
SymRef generator_named(std::string_view name);
[[nodiscard]] std::expected<Poly, PolyFailure> poly_from_sym(const SymExpr& e, const SymRef& generator);
// The polynomial of e with its coefficients kept as expressions (for an e that is a polynomial
// in the generator whose coefficients are not all numbers); none when e is no polynomial.
std::optional<Poly> poly_with_symbolic_coefficients(const SymExpr& e, const SymRef& generator);
// A value as a polynomial in the generator, the way the operators take their operands.
std::optional<Poly> poly_from_value(const PyValue& v, const SymRef& generator);
Poly poly_from_parts(std::vector<Rational> coefficients, const SymRef& generator);
std::vector<Rational> copy_coefficients(const std::vector<Rational>& c);
Poly poly_add(const Poly& p, const std::vector<Rational>& b);
Poly poly_mul(const Poly& p, const std::vector<Rational>& b);
Poly poly_pow(const Poly& p, uint32_t n);

}  // namespace orvane
