// Rasterising one figure-sized document at scale 2 (1040 x 680 pixels, as figures are drawn before
// any figure card has said its width) and at the widths cards show it at; beside it, librsvg alone
// drawing the same document into a surface it already holds: the reference parses the same
// prepared text and renders it onto a cleared canvas, so the difference is what rasterise_figure
// adds (the text pass, the canvas and the straight-alpha pixels). Goal: at most 1.25x the reference.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstring>
#include <string>

#include "bench/figure_document.hpp"
#include "desktop/src/compute.hpp"

namespace {

using orvane::desktop::rasterise_figure;

bool first_figure_draws(benchmark::State& state, const std::string& svg) {
  auto first = rasterise_figure(svg, false, 2.0f);  // also makes the figure fonts current
  if (first && first->width == 1040 && first->height == 680) return true;
  state.SkipWithError("the figure did not rasterise at 1040 x 680");
  return false;
}

void BM_RasteriseFigureAtScale2(benchmark::State& state) {
  const std::string svg = orvane::bench::figure_svg();
  if (!first_figure_draws(state, svg)) return;
  for (auto _ : state) {
    // Released at once, as a page does when the next answer comes.
    auto px = orvane::desktop::share_figure_pixels(*rasterise_figure(svg, state.range(0) != 0, 2.0f));
    benchmark::DoNotOptimize(px);
  }
  state.SetLabel(state.range(0) ? "dark" : "light");
}
BENCHMARK(BM_RasteriseFigureAtScale2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same figure at the widths a figure card shows it, in device pixels (one card of the smallest
// window, one of two in the default window, the same at twice the pixel density): what a Compute
// draws once a card has said its width, against the 1040 x 680 above.
void BM_RasteriseFigureAtShownWidth(benchmark::State& state) {
  const std::string svg = orvane::bench::figure_svg();
  if (!first_figure_draws(state, svg)) return;
  const auto width = static_cast<uint32_t>(state.range(0));
  const float scale = orvane::desktop::figure_scale_for_width(width);
  for (auto _ : state) {
    auto px = orvane::desktop::share_figure_pixels(*rasterise_figure(svg, false, scale));
    benchmark::DoNotOptimize(px);
  }
  state.SetLabel(std::to_string(width) + " pixels across, light");
}
BENCHMARK(BM_RasteriseFigureAtShownWidth)->Arg(330)->Arg(425)->Arg(850)->Unit(benchmark::kMillisecond);

void BM_LibrsvgIntoHeldSurface(benchmark::State& state) {
  const std::string svg = orvane::bench::figure_svg();
  if (!first_figure_draws(state, svg)) return;
  const std::string text = orvane::desktop::prepare_figure_svg(svg, state.range(0) != 0);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1040, 680);
  for (auto _ : state) {
    cairo_surface_flush(surface);
    std::memset(cairo_image_surface_get_data(surface), 0,
                size_t(cairo_image_surface_get_stride(surface)) * 680);
    cairo_surface_mark_dirty(surface);
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), nullptr);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2.0, 2.0);
    RsvgRectangle viewport{0.0, 0.0, 520.0, 340.0};
    if (!handle || !rsvg_handle_render_document(handle, cr, &viewport, nullptr)) {
      state.SkipWithError("librsvg did not draw the figure");
    }
    cairo_destroy(cr);
    if (handle) g_object_unref(handle);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
  state.SetLabel(state.range(0) ? "dark, reference" : "light, reference");
}
BENCHMARK(BM_LibrsvgIntoHeldSurface)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
