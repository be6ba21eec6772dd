// The figure renderer module: a prepared SVG text rendered with librsvg onto a transparent cairo
// canvas and handed back as straight-alpha RGBA. Text is set only in the three embedded DejaVu
// faces: they are handed to fontconfig as memory files in a configuration of their own, made
// current before the first render, so that figures look the same on every machine. Font maps are
// kept for the next figure; canvases are the caller's.
//
// [SECTION] Fonts
// [SECTION] Rendering
// [SECTION] The module's table
#include "desktop/src/figure_renderer/renderer.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane::desktop {
namespace {

// =============================================================================================
// [SECTION] Fonts

// Generic families to the embedded faces, and DejaVu Sans for any family not present.
constexpr const char* kFontRules = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="pattern">
    <edit name="family" mode="append_last"><string>DejaVu Sans</string></edit>
  </match>
</fontconfig>
)";

// A font file in memory, reachable by path for as long as the process lives.
std::string memory_file(const char* name, std::string_view bytes) {
  int fd = memfd_create(name, 0);
  if (fd < 0) return {};
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return {};
    }
    done += static_cast<size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

void install_fonts(const FigureFaces& faces) {
  FcConfig* config = FcConfigCreate();
  if (!config) return;
  // clang-format off
  const std::pair<const char*, FigureFace> files[] = {
      {"DejaVuSans.ttf", faces.sans}, {"DejaVuSans-Bold.ttf", faces.bold}, {"DejaVuSansMono.ttf", faces.mono}};
  // clang-format on
  for (const auto& [name, face] : files) {
    std::string path = memory_file(name, {reinterpret_cast<const char*>(face.bytes), face.size});
    if (!path.empty()) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
  }
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontRules), FcFalse);
  FcConfigSetCurrent(config);  // takes its own reference; ours stays for the process
}

// =============================================================================================
// [SECTION] Rendering

// Pango keeps a font map per thread and builds it on the thread's first text (faces opened,
// families sorted, threads of its own started): several milliseconds on the first figure of every
// Compute, each on a new worker thread. A font map may serve one thread at a time and move between
// threads, so the font maps are kept for the process and each rendering borrows one as its thread's
// default while it draws. There are never more than the most figures ever drawn at the same time.
struct KeptFontMaps {
  std::mutex lock;
  std::vector<PangoFontMap*> free;  // one reference each
};

KeptFontMaps& kept_font_maps() {
  static KeptFontMaps* const kept = new KeptFontMaps;
  return *kept;
}

class BorrowedFontMap {
 public:
  BorrowedFontMap() {
    {
      KeptFontMaps& kept = kept_font_maps();
      std::lock_guard hold(kept.lock);
      if (!kept.free.empty()) {
        map_ = kept.free.back();
        kept.free.pop_back();
      }
    }
    if (!map_) map_ = pango_cairo_font_map_new();
    if (map_) pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map_));
  }
  ~BorrowedFontMap() {
    if (!map_) return;
    // The thread lets go of it before another thread can borrow it.
    pango_cairo_font_map_set_default(nullptr);
    KeptFontMaps& kept = kept_font_maps();
    std::lock_guard hold(kept.lock);
    try {
      kept.free.push_back(map_);
    } catch (...) {  // no room to keep it: let it go rather than end the process in a destructor
      g_object_unref(map_);
    }
  }
  BorrowedFontMap(const BorrowedFontMap&) = delete;
  BorrowedFontMap& operator=(const BorrowedFontMap&) = delete;

 private:
  PangoFontMap* map_ = nullptr;
};

constexpr double kMaxDrawScale = 16.0;

uint32_t pixel_extent(double size, float scale) {
  float v = std::ceil(static_cast<float>(size) * scale);
  uint32_t n = 0;
  if (std::isnan(v) || v <= 0.0f) {
    n = 0;
  } else if (v >= 4294967295.0f) {
    n = UINT32_MAX;
  } else {
    n = static_cast<uint32_t>(v);
  }
  n = std::min<uint32_t>(n, 4096);
  return n == 0 ? 1 : n;
}

// The straight-alpha value of each premultiplied channel value c at each alpha a, by the one
// formula in double precision, computed once rather than three divisions per partly covered pixel.
struct Unpremultiply {
  uint8_t at[256][256];
  Unpremultiply() {
    for (int a = 0; a < 256; ++a) {
      for (int c = 0; c < 256; ++c) {
        if (a == 0 || a == 255) {
          at[a][c] = static_cast<uint8_t>(a == 0 ? 0 : c);
          continue;
        }
        double alpha = a / 255.0;
        at[a][c] = static_cast<uint8_t>(std::min(255.0, std::max(0.0, c / alpha + 0.5)));
      }
    }
  }
};

// cairo keeps premultiplied ARGB in native 32-bit words; textures want straight RGBA bytes. Each
// pixel is rewritten where it stands. Most of a figure is empty canvas, already (0, 0, 0, 0).
void to_straight_rgba(uint8_t* pixels, size_t count) {
  static const Unpremultiply* const table = new Unpremultiply;
  for (size_t i = 0; i < count; ++i, pixels += 4) {
    uint32_t p;
    std::memcpy(&p, pixels, 4);
    if (p == 0) continue;
    const uint8_t a = static_cast<uint8_t>(p >> 24);
    if (a == 0) {
      std::memset(pixels, 0, 4);
      continue;
    }
    const uint8_t* row = table->at[a];
    pixels[0] = row[static_cast<uint8_t>(p >> 16)];
    pixels[1] = row[static_cast<uint8_t>(p >> 8)];
    pixels[2] = row[static_cast<uint8_t>(p)];
    pixels[3] = a;
  }
}

// The document's size in its own units, or nothing when it has none.
std::optional<std::pair<double, double>> document_size(RsvgHandle* handle) {
  double w = 0, h = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) return std::pair{w, h};
  gboolean has_w, has_h, has_box;
  RsvgLength lw, lh;
  RsvgRectangle box;
  rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_box, &box);
  if (!has_box) return std::nullopt;
  return std::pair{box.width, box.height};
}

int render(std::string_view text, float scale, FigureCanvas canvas, void* context, uint32_t* width,
           uint32_t* height) {
  BorrowedFontMap font_map;
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return kFigureNotSvg;
  }
  std::optional<std::pair<double, double>> size = document_size(handle);
  if (!size) {
    g_object_unref(handle);
    return kFigureNotSvg;
  }
  const auto [doc_w, doc_h] = *size;
  const uint32_t w = pixel_extent(doc_w, scale);
  const uint32_t h = pixel_extent(doc_h, scale);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(w));
  if (stride != static_cast<int>(w) * 4) {  // rows are never padded for 32-bit pixels
    g_object_unref(handle);
    return kFigureNotDrawn;
  }
  unsigned char* pixels = canvas(context, size_t{w} * h * 4);
  if (pixels == nullptr) {
    g_object_unref(handle);
    return kFigureNoMemory;
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      pixels, CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h), stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return kFigureNotDrawn;
  }
  bool drawn = true;
  // A scale of zero (or below) draws nothing: the canvas stays transparent. The drawing scale is
  // held to kMaxDrawScale: beyond it the 4096-pixel canvas shows only a corner anyway, and glyphs
  // that large make FreeType fail in a way that cairo remembers for the font for the rest of the
  // process, so every later figure would lose its text.
  if (scale > 0.0f && std::isfinite(scale)) {
    double draw_scale = std::min<double>(scale, kMaxDrawScale);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, draw_scale, draw_scale);
    RsvgRectangle viewport{0.0, 0.0, doc_w, doc_h};
    drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
  }
  g_object_unref(handle);
  cairo_surface_finish(surface);  // cairo lets go of the pixels before they are rewritten
  cairo_surface_destroy(surface);
  if (!drawn) return kFigureNotDrawn;
  to_straight_rgba(pixels, size_t{w} * h);
  *width = w;
  *height = h;
  return kFigureDrawn;
}

// =============================================================================================
// [SECTION] The module's table
//
// The program calls these through C function pointers: an exception (no memory for a font path or
// a kept font map) must end here, as a status, and never unwind into the program's frames.

void install_fonts_entry(const FigureFaces* faces) noexcept {
  static std::once_flag once;
  try {
    std::call_once(once, [faces] { install_fonts(*faces); });
  } catch (...) {
  }
}

int render_entry(const char* text, size_t size, float scale, FigureCanvas canvas, void* context,
                 uint32_t* width, uint32_t* height) noexcept {
  try {
    return render({text, size}, scale, canvas, context, width, height);
  } catch (...) {
    return kFigureNoMemory;
  }
}

constexpr FigureRenderer kRenderer{kFigureRendererVersion, install_fonts_entry, render_entry};

}  // namespace
}  // namespace orvane::desktop

extern "C" __attribute__((visibility("default"))) const orvane::desktop::FigureRenderer*
orvane_figure_renderer() {
  return &orvane::desktop::kRenderer;
}
static_assert(std::is_same_v<decltype(&orvane_figure_renderer), orvane::desktop::FigureRendererEntry>);
