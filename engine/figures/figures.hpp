// The result figures of one computation: the single entry that chooses and draws up to four
// figures around the user's inputs, re-solving the capability under one solve budget.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"

namespace orvane {

struct Figure {
  std::string slug;
  std::string title;
  std::string svg;  // one standalone SVG document
  std::string caption;
};

// The figures of (key, inputs, target), in the order they are shown, at most 4. inputs holds at
// most 64 entries; budget is the most solves to spend; ms the time one solve took (finite, > 0);
// base the request's already solved result and the work steps its solve used. Never fails: every
// problem ends in fewer figures.
std::vector<Figure> draw_figures(const Pack& pack, std::string_view key, std::span<const NamedArg> inputs,
                                 std::optional<std::string_view> target, std::optional<uint64_t> budget,
                                 std::optional<double> ms, std::optional<FiguresBase> base);

namespace figures {
// The same with the solver and the monotonic clock (microseconds) given, for tests.
using SolveFn = SolveResult (*)(const Pack&, std::string_view, std::span<const NamedArg>,
                                std::optional<std::string_view>);
using ClockFn = uint64_t (*)();
std::vector<Figure> draw_figures_with(const Pack& pack, std::string_view key,
                                      std::span<const NamedArg> inputs,
                                      std::optional<std::string_view> target, std::optional<uint64_t> budget,
                                      std::optional<double> ms, std::optional<FiguresBase> base,
                                      SolveFn solver, ClockFn clock);
}  // namespace figures

}  // namespace orvane
