// The figure renderer: librsvg on cairo, with a fontconfig configuration that holds only the
// embedded faces. It is a module of its own that the program loads on first need, because the SVG
// stack (librsvg, cairo, pango, harfbuzz, gio, gdk-pixbuf, fontconfig and what they pull in, some
// forty libraries) would otherwise be mapped and relocated before main on every start, `--version`
// included. compute_renderer.cpp finds, checks and loads it, and compute_raster.cpp calls it;
// nothing else does.
//
// What crosses between the two is C: the program carries its own static copy of the C++ runtime and
// the module uses the system's shared one, so no object of either (a string, a vector, an optional,
// an exception) may pass from one to the other, where the other runtime would read its layout or
// free its memory. Texts go as a pointer and a length; the pixels are drawn into memory the
// program lends through a C callback and keeps; the result is a status number. Neither side lets
// an exception leave a function the other calls.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace orvane::desktop {

extern "C" {

// The bytes of one embedded face, lent for the life of the process.
struct FigureFace {
  const unsigned char* bytes;
  size_t size;
};

// The three faces figures are set in: DejaVu Sans, Sans Bold and Sans Mono.
struct FigureFaces {
  FigureFace sans;
  FigureFace bold;
  FigureFace mono;
};

// Lends `bytes` zeroed bytes for the image to be drawn in, or null when there is no memory. The
// memory stays the program's; `context` comes back as the renderer was given it.
typedef unsigned char* (*FigureCanvas)(void* context, size_t bytes);

// What the module offers, as one table of functions. The loader checks `version` against its own,
// so that a module left over from another build is refused rather than called wrongly.
struct FigureRenderer {
  int version;
  // Makes the three faces the only fonts the renderer knows (once per process; later calls do
  // nothing).
  void (*install_fonts)(const FigureFaces* faces);
  // Renders the SVG text of `size` bytes at `scale` onto a canvas of width x height x 4 bytes
  // taken from `canvas` (fully transparent) and leaves the image there as straight-alpha RGBA, row
  // by row from the top. Returns one of the statuses below; the size is set only when drawn.
  int (*render)(const char* text, size_t size, float scale, FigureCanvas canvas, void* context,
                uint32_t* width, uint32_t* height);
};

// The module's one symbol: a function that returns its table.
typedef const FigureRenderer* (*FigureRendererEntry)(void);

}  // extern "C"

inline constexpr int kFigureRendererVersion = 2;

// The statuses of `render`.
inline constexpr int kFigureDrawn = 0;
inline constexpr int kFigureNotSvg = 1;    // not an SVG document of known size
inline constexpr int kFigureNoMemory = 2;  // no canvas, or the renderer ran out of memory
inline constexpr int kFigureNotDrawn = 3;  // the renderer failed while drawing

// The module's file name and the one symbol the loader looks up in it.
inline constexpr const char* kFigureRendererFile = "orvane-figure-renderer.so";
inline constexpr const char* kFigureRendererSymbol = "orvane_figure_renderer";

}  // namespace orvane::desktop

// The module's entry, as FigureRendererEntry (the program finds it with dlsym, never by linking).
extern "C" const orvane::desktop::FigureRenderer* orvane_figure_renderer(void);
