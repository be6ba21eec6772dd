// Finding, checking and loading the figure renderer module (figure_renderer/renderer.hpp).
#pragma once
#include <expected>
#include <string>
#include <vector>

#include "desktop/src/figure_renderer/renderer.hpp"

namespace orvane::desktop {

// Loads the module from the first of the directories that holds a complete shared object of this
// machine with a renderer of this version, and installs the figure fonts in it. The error names
// every attempt and why it failed, one sentence each, joined by "; ".
std::expected<const FigureRenderer*, std::string> load_figure_renderer_from(
    const std::vector<std::string>& directories);

// The renderer of this process, loaded on first use from beside the program (and from the places
// below); null when it did not load, which is then said once on standard error.
const FigureRenderer* figure_renderer();

// For programs that run from the build tree and are not installed beside the module (the tests,
// harnesses and benchmarks): one more place to look, after the program's own directory. It must be
// called before the first figure; the program itself never calls it.
void look_for_figure_renderer_also_in(std::string directory);

}  // namespace orvane::desktop
