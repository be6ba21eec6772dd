// The figure renderer: librsvg on cairo, with a fontconfig configuration that holds only the
// embedded faces. It is a module of its own that the program loads on first need, because the SVG
// stack (librsvg, cairo, pango, harfbuzz, gio, gdk-pixbuf, fontconfig and what they pull in, some
// forty libraries) would otherwise be mapped and relocated before main on every start, `--version`
// included. compute_raster.cpp finds, loads and calls it; nothing else does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/src/compute.hpp"

namespace orvane::desktop {

// A zeroed buffer of the bytes asked for, which the image is then drawn into and handed out in.
using FigureCanvas = std::vector<uint8_t> (*)(size_t bytes);

// What the module offers, as one table of functions. The loader checks `version` against its own,
// so that a module left over from another build is refused rather than called wrongly.
struct FigureRenderer {
  int version;
  // Makes the three faces the only fonts the renderer knows (once per process; later calls do
  // nothing). The bytes must outlive the process.
  void (*install_fonts)(const FigureFonts& fonts);
  // Renders a prepared SVG text at a scale onto a canvas from `canvas` (fully transparent, of the
  // size asked) and hands the canvas back as the image's straight-alpha RGBA; nothing when the text
  // is not an SVG document of known size or cannot be drawn.
  std::optional<FigurePixels> (*render)(std::string_view text, float scale, FigureCanvas canvas);
};
inline constexpr int kFigureRendererVersion = 1;

// The module's file name and the one symbol the loader looks up in it.
inline constexpr const char* kFigureRendererFile = "orvane-figure-renderer.so";
inline constexpr const char* kFigureRendererSymbol = "orvane_figure_renderer";

// The program's side (compute_raster.cpp): loads the module from the first of the directories that
// holds a module of this version and installs the figure fonts in it. The error names every
// attempt and why it failed.
std::expected<const FigureRenderer*, std::string> load_figure_renderer_from(
    const std::vector<std::string>& directories);

}  // namespace orvane::desktop

extern "C" const orvane::desktop::FigureRenderer* orvane_figure_renderer();
