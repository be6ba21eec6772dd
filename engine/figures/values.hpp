// Figures drawn straight from the answer values, without re-solving: the named numbers of an
// object answer, and the scalar answers of one unit side by side.
#pragma once
#include <optional>

#include "engine/figures/types.hpp"

namespace orvane::figures {

// The first object answer (not a complex number) with 1 to 30 entries, at least `minimum` of them
// finite numbers, drawn as bars of those entries.
std::optional<DrawnFigure> draw_map_entries(const FigureContext& context, size_t minimum);
// Bars of the largest group of finite answers sharing one unit, when it holds at least `minimum`.
std::optional<DrawnFigure> draw_answers_side_by_side(const FigureContext& context, size_t minimum);

}  // namespace orvane::figures
