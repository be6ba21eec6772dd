// The few pieces of solve that the relation branch (engine/relation.cpp) shares with the
// procedure branch (engine/engine.cpp): result constructors and unit texts (reading a quantity is coerce's).
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/coerce.hpp"
#include "engine/pack.hpp"
#include "engine/request.hpp"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// Pieces of solve shared with the relation branch (engine/relation.cpp).

// Outcome and message only; everything else empty.
SolveResult outcome_result(std::string_view outcome, std::string message);
// INVALID_INPUT "{name}: {text}." keeping si and solved_for.
SolveResult invalid_input_result(const Procedure& procedure, std::vector<std::pair<std::string, double>> si,
                                 std::string_view text);
// INVALID_INPUT "unknown capability '{key}'".
SolveResult unknown_capability(std::string_view key);
// The decimal exponent of a log10 magnitude as messages write it: floor(m) as a whole number,
// every digit written ("-401", "400").
std::string magnitude_exponent_text(double log10_magnitude);

// The relation branch of solve, entered when no procedure has the key and a relation has it.
SolveResult solve_relation(const Pack& pack, std::string_view key, std::span<const NamedArg> inputs,
                           std::optional<std::string_view> target);

}  // namespace orvane
