// The rarer figure kinds: none of them draws yet, so each answers no figure and the entry goes on
// with the next kind.
#include "engine/figures/kinds.hpp"

namespace orvane::figures {

std::vector<std::optional<DrawnFigure>> draw_genotypes(SolveBudget&, const FigureContext&) { return {}; }

}  // namespace orvane::figures
