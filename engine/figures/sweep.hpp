// The sweep figure: the answer as one numeric place of the inputs runs over a range around the
// user's value, every other input as entered. Owns the range and samples of a plan, the order in
// which samples are solved, and the chart and texts of the figure.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/figures/budget.hpp"
#include "engine/figures/types.hpp"

namespace orvane::figures {

std::pair<double, double> sweep_range(const SweepPlan& plan);
std::vector<double> sweep_samples(const SweepPlan& plan, size_t count);
std::vector<size_t> bisection_order(size_t n);
// False for a plan whose whole value names a node of a network input.
bool keep_plan(std::span<const std::string> node_names, std::span<const FigureInput> declared,
               const SweepPlan& plan);
std::optional<DrawnFigure> draw_sweep(SolveBudget& budget, const FigureContext& context,
                                      const SweepPlan& plan, size_t n);

}  // namespace orvane::figures
