// Result figures: none yet. The figures operation already hands over everything they will need.
#include "engine/figures/figures.hpp"

namespace orvane {

std::vector<Figure> draw_figures(const Pack&, std::string_view, std::span<const NamedArg>,
                                 std::optional<std::string_view>, std::optional<uint64_t>,
                                 std::optional<double>, std::optional<FiguresBase>) {
  return {};
}

}  // namespace orvane
