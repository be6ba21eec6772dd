// Placeholder for the relation branch of solve until the relation solver lands (engine/relation.cpp
// replaces this file): a relation capability is answered as an internal error.
#include "engine/engine.hpp"

namespace orvane {

SolveResult solve_relation(const Pack&, std::string_view, std::span<const NamedArg>,
                           std::optional<std::string_view>) {
  return internal_error_result();
}

}  // namespace orvane
