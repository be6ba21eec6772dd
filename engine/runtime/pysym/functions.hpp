// The symbolic module functions and the algorithms behind them: numeric evaluation in double
// precision, the derivative and expansion. sympy_call itself is declared with the runtime's other
// calls into the algebra (engine/runtime/pysym/pysym.hpp).
#pragma once
#include <expected>
#include <string_view>

#include "engine/runtime/pysym/pysym.hpp"

namespace orvane {

enum class EvalFailure : uint8_t { DivideByZero, NotNumeric, NotReal };

// The value of an expression in double precision, with the symbols the lookup knows.
[[nodiscard]] std::expected<double, EvalFailure> sym_eval_f64(const SymExpr& e, const SymLookup& lookup = {});
// The derivative of e with respect to the symbol named v, in canonical form.
SymExpr sym_diff(const SymExpr& e, std::string_view v);
// The product of two expanded expressions, multiplied out term by term.
SymExpr expand_mul(const SymExpr& a, const SymExpr& b);
// A copy of args[0], or Type "sympy.{}() missing an argument".
[[nodiscard]] PyResult first_argument(std::span<const PyValue> args, std::string_view name);
PyError type_error(std::string_view message);
// A refusal of a call that went past the bound on symbolic work or nesting, naming the call; none
// when the result may stand.
std::optional<PyError> symbolic_bound_error(const SymExpr& result, std::string_view call);

}  // namespace orvane
