// The rarer figure kinds, called by the entry in their places: computed lists, truth tables,
// genotypes, networks, points and vectors, roots in the complex plane, matrix cells, letter shifts,
// prefixes and the heat map. Each lives in its own file and answers no figure when it has nothing
// to draw.
#pragma once
#include <optional>
#include <vector>

#include "engine/figures/budget.hpp"
#include "engine/figures/types.hpp"

namespace orvane::figures {

std::optional<DrawnFigure> draw_truth_table(SolveBudget& budget, const FigureContext& context);
std::vector<std::optional<DrawnFigure>> draw_genotypes(SolveBudget& budget, const FigureContext& context);
std::optional<DrawnFigure> draw_network(const FigureContext& context);
std::optional<DrawnFigure> draw_points(const FigureContext& context);
std::optional<DrawnFigure> draw_roots(SolveBudget& budget, const FigureContext& context,
                                      const std::vector<SweepPlan>& plans);
std::optional<DrawnFigure> draw_computed_list(const FigureContext& context);
std::optional<DrawnFigure> draw_matrix_cells(const FigureContext& context);
std::optional<DrawnFigure> draw_letter_shifts(const FigureContext& context);
std::optional<DrawnFigure> draw_prefixes(SolveBudget& budget, const FigureContext& context);
std::optional<DrawnFigure> draw_heat_map(SolveBudget& budget, const FigureContext& context,
                                         const SweepPlan& first, const SweepPlan& second);

}  // namespace orvane::figures
