// Equation relations: one equation between named quantities, solved for whichever quantity the
// caller leaves out. solve_forms decides what the pack's solved forms say about the target (one
// value with its error bound, several values, or why there is none); diagnose_relation puts a
// failure into words that point at the input to check; the relation branch of solve
// (solve_relation, declared in engine/solve_internal.hpp) reads the request and builds the result.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/expr.hpp"
#include "engine/pack.hpp"

namespace orvane {

// What a relation says about its target.
struct [[nodiscard]] RelationOutcome {
  enum class Kind : uint8_t {
    Solved,          // value, bound: exactly one admissible value and its absolute error bound
    InputSign,       // value, name: a bound quantity breaks its own sign constraint
    Inadmissible,    // name, values: every candidate breaks the target's sign constraint
    NoSolution,      // name: no form gave a usable real value
    Multiple,        // name, values: two or more admissible values
    OutOfRange,      // magnitude, name: the value lies beyond the double range
    Cancellation,    // name: nearly equal quantities cancel and no digit survives
    SignImpossible,  // sign, magnitude, name: it would overflow with a forbidden sign
  };
  Kind kind = Kind::NoSolution;
  std::string name;  // the input for InputSign, the target otherwise
  double value = 0.0;
  double bound = 0.0;
  double sign = 0.0;
  double magnitude = 0.0;  // log10 of the modulus
  std::vector<double> values;
};

struct ResidualSum {
  double sum = 0.0;
  double error = 0.0;
};
struct RelativeResidual {
  double ratio = 0.0;
  double error = 0.0;
};

// The sum of the terms (and of their error bounds) with the target bound to x; none when a term
// fails or is not a finite real number.
std::optional<ResidualSum> residual_sum(std::span<const ExprNode> terms, const Bindings& bindings,
                                        std::string_view target, double x);
// |sum of the residual terms| relative to the size of the terms (and of the bounded terms).
std::optional<RelativeResidual> relative_residual(const Relation& relation, const Bindings& bindings);

RelationOutcome solve_forms(const Relation& relation, std::string_view target, const Bindings& bindings);

// Given texts: quantity name -> where its value came from ("0 m", "default: ...").
using GivenTexts = std::unordered_map<std::string, std::string>;

// One sentence about the quantity the outcome names; empty when it names no quantity.
std::string diagnose_relation(std::span<const RelationSymbol> quantities, const Pack& pack,
                              const RelationOutcome& outcome, const GivenTexts& given);
// The outcome code the relation branch answers with for a failed outcome.
std::string_view relation_outcome_code(const RelationOutcome& outcome);
// The short text used when diagnose_relation has nothing to say.
std::string relation_fallback_text(std::span<const RelationSymbol> quantities,
                                   const RelationOutcome& outcome);

// The quantity a caller's name refers to: its exact name, "kind/role", a kind, a phrase of the
// pack's labels, or a description.
std::optional<std::string> resolve_quantity(const Relation& relation, const Pack& pack,
                                            std::string_view text);

}  // namespace orvane
