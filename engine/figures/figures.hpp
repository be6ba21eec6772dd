// The result figures of one computation: chosen and drawn around the user's inputs. Until the
// figures are built this answers no figure at all.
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

// The figures of (key, inputs, target), in the order they are shown. inputs holds at most 64
// entries; budget is the most solves to spend; ms the time one solve took (finite, > 0); base the
// request's already solved result and the work steps its solve used.
std::vector<Figure> draw_figures(const Pack& pack, std::string_view key,
                                 std::span<const NamedArg> inputs,
                                 std::optional<std::string_view> target,
                                 std::optional<uint64_t> budget, std::optional<double> ms,
                                 std::optional<FiguresBase> base);

}  // namespace orvane
