// Figure rasterising: the engine's SVG documents turned into straight-alpha RGBA pixels.
//
// Three stages: a text pass that bounds the numbers of geometry attributes and clips far-reaching
// polylines (a coordinate of 1e300 would otherwise reach the renderer), the dark theme's lighter
// greys and card colours, and rendering by the figure renderer module (figure_renderer/renderer.cpp), which
// compute_renderer.cpp loads on the first figure or for the warm-up, never before main. The
// canvases figures are drawn into are the program's, lent to the module and kept here for the next
// figure.
//
// [SECTION] Numbers and the text pass
// [SECTION] Path clipping
// [SECTION] Theme colours
// [SECTION] Pixel buffers
// [SECTION] Rendering
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "desktop/src/compute.hpp"
#include "desktop/src/compute_renderer.hpp"
#include "engine/figures/document.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"

namespace orvane::desktop {

// =============================================================================================
// [SECTION] Numbers and the text pass

namespace {

// The value of a decimal number text (an infinity beyond the double range), or nothing. SVG numbers
// are digits only: the words the decimal reader also takes (inf, nan) are not numbers here.
std::optional<double> read_decimal(std::string_view s) {
  std::string_view body = s;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  if (body.empty() || !((body[0] >= '0' && body[0] <= '9') || body[0] == '.')) return std::nullopt;
  return read_decimal_float(s);
}

bool is_geometry_attribute(std::string_view name) {
  static constexpr std::string_view kNames[] = {"d",  "x",  "y",  "r",  "cx",    "cy",     "x1",    "y1",
                                                "x2", "y2", "rx", "ry", "width", "height", "points"};
  for (std::string_view n : kNames) {
    if (n == name) return true;
  }
  return false;
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

struct Segment {
  char letter;
  std::vector<double> numbers;
};

std::string clip_path_data(const std::vector<Segment>& segments);

// A "d" value: a plain polyline (upper-case M and L only) reaching beyond +-3000 is clipped; any
// other path only gets its numbers bounded.
std::string path_value(std::string_view value) {
  std::vector<Segment> segments;
  bool simple = true;
  std::string buf;
  auto end_number = [&] {
    if (buf.empty()) return;
    std::optional<double> x = read_decimal(buf);
    if (!x || segments.empty()) {
      simple = false;
    } else {
      double v = *x;
      segments.back().numbers.push_back(v);
    }
    buf.clear();
  };
  for (char c : value) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter && c != 'e' && c != 'E') {
      end_number();
      segments.push_back(Segment{c, {}});
      if (c != 'M' && c != 'L') simple = false;
    } else if (c == 'e' || c == 'E') {
      buf += c;
    } else if (c == ' ' || c == ',') {
      end_number();
    } else if (c == '-') {
      if (buf.empty() || buf.back() == 'e' || buf.back() == 'E') {
        buf += c;
      } else {
        end_number();
        buf = "-";
      }
    } else {
      buf += c;
    }
  }
  end_number();
  bool odd = false;
  bool far = false;
  for (const Segment& s : segments) {
    odd = odd || s.numbers.size() % 2 != 0;
    for (double x : s.numbers) far = far || std::fabs(x) > 3000.0;
  }
  if (!simple || odd) return tidy_svg_numbers(value);
  if (!far) return std::string(value);
  return clip_path_data(segments);
}

}  // namespace

std::string format_trimmed(double x) {
  std::string s = format_fixed(x, 2);
  while (!s.empty() && s.back() == '0') s.pop_back();
  while (!s.empty() && s.back() == '.') s.pop_back();
  if (s.empty() || s == "-") return "0";
  return s;
}

void tidy_svg_number(std::string& token, std::string& out) {
  if (token.empty()) return;
  std::optional<double> x = read_decimal(token);
  if (!x || std::fabs(*x) <= 100000.0) {
    out += token;
  } else if (std::isinf(*x)) {
    out += "0";
  } else {
    out += format_trimmed(std::clamp(*x, -100000.0, 100000.0));
  }
  token.clear();
}

std::string tidy_svg_numbers(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  std::string token;
  for (char c : value) {
    if ((c >= '0' && c <= '9') || c == '.') {
      token += c;
    } else if (c == '+' || c == '-') {
      if (token.empty() || token.back() == 'e' || token.back() == 'E') {
        token += c;
      } else {
        tidy_svg_number(token, out);
        out += c;
      }
    } else if (c == 'e' || c == 'E') {
      if (!token.empty()) {
        token += c;
      } else {
        out += c;
      }
    } else {
      tidy_svg_number(token, out);
      out += c;
    }
  }
  tidy_svg_number(token, out);
  return out;
}

namespace {

// One left-to-right scan over name="value" pairs.
std::string text_pass(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (true) {
    size_t eq = s.find("=\"", pos);
    if (eq == std::string_view::npos) {
      out.append(s.substr(pos));
      break;
    }
    size_t close = s.find('"', eq + 2);
    if (close == std::string_view::npos) {
      out.append(s.substr(pos));
      break;
    }
    size_t start = eq;
    while (start > 0 && name_char(s[start - 1])) --start;
    std::string_view name = s.substr(start, eq - start);
    std::string_view value = s.substr(eq + 2, close - eq - 2);
    out.append(s.substr(pos, eq - pos));
    out += "=\"";
    // Only a real attribute counts: one that stands after a space, not glued to the value before.
    bool handled = is_geometry_attribute(name) && start > pos && s[start - 1] == ' ';
    if (!handled) {
      out.append(value);
    } else if (name == "d") {
      out += path_value(value);
    } else {
      out += tidy_svg_numbers(value);
    }
    out += '"';
    pos = close + 1;
  }
  return out;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  size_t i = 0;
  while ((i = s.find(from, i)) != std::string::npos) {
    s.replace(i, from.size(), to);
    i += to.size();
  }
}

// =============================================================================================
// [SECTION] Path clipping
//
// Liang-Barsky against the view box widened by 4000 on every side: each line of the polyline is cut
// to its visible part; a new "M" starts a piece only where the pen is not already standing.

constexpr double kClipLeft = -4000.0, kClipRight = 4520.0, kClipTop = -4000.0, kClipBottom = 4340.0;

std::string clip_path_data(const std::vector<Segment>& segments) {
  struct Point {
    double x, y;
  };
  Point prev{0, 0}, pen{0, 0};
  bool has_prev = false, pen_valid = false;
  std::string out;
  auto write = [&](char cmd, Point p) {
    out += cmd;
    out += format_trimmed(p.x);
    out += ',';
    out += format_trimmed(p.y);
    out += ' ';
  };
  for (const Segment& seg : segments) {
    for (size_t k = 0; k + 1 < seg.numbers.size(); k += 2) {
      Point q{seg.numbers[k], seg.numbers[k + 1]};
      bool line = has_prev && (seg.letter == 'L' || k > 0);
      if (!line) {
        pen_valid = false;
        if (q.x >= kClipLeft && q.x <= kClipRight && q.y >= kClipTop && q.y <= kClipBottom) {
          write('M', q);
          pen = q;
          pen_valid = true;
        }
      } else {
        Point p = prev;
        double dx = q.x - p.x, dy = q.y - p.y;
        double t0 = 0.0, t1 = 1.0;
        bool rejected = false;
        const double ps[4] = {-dx, dx, -dy, dy};
        const double qs[4] = {p.x - kClipLeft, kClipRight - p.x, p.y - kClipTop, kClipBottom - p.y};
        for (int e = 0; e < 4 && !rejected; ++e) {
          if (ps[e] == 0.0) {
            rejected = qs[e] < 0.0;
            continue;
          }
          double r = qs[e] / ps[e];
          if (ps[e] < 0.0) {
            if (r > t1)
              rejected = true;
            else
              t0 = std::max(t0, r);
          } else {
            if (r < t0)
              rejected = true;
            else
              t1 = std::min(t1, r);
          }
        }
        if (!rejected) {
          Point a{p.x + t0 * dx, p.y + t0 * dy};
          Point b{p.x + t1 * dx, p.y + t1 * dy};
          if (!pen_valid || pen.x != a.x || pen.y != a.y) write('M', a);
          write('L', b);
          pen = b;
          pen_valid = true;
        }
      }
      prev = q;
      has_prev = true;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "M0,0" : out;
}

}  // namespace

// =============================================================================================
// [SECTION] Theme colours

// Besides the greys, the two colours that follow the card a figure is shown on: the paper behind a
// key (the card's own colour) and a value label over a bar (the card's text colour, which stands
// out on every bar colour laid over that card).
std::string prepare_figure_svg(std::string_view svg, bool dark) {
  std::string text = text_pass(svg);
  if (dark) {
    replace_all(text, "#85828f", "#b4b1bf");
    replace_all(text, "#7f7c8a", "#b9b6c4");
    replace_all(text, "#8a8794", "#a19eac");
    replace_all(text, "#ffffff", "#1d1c25");
    replace_all(text, "#1d1b26", "#e8e6ef");
  }
  return text;
}

// =============================================================================================
// [SECTION] Pixel buffers
//
// A figure is drawn straight into the memory its image is handed out in. Released images give
// their buffers back (share_figure_pixels), and the next figure of the same size, on whichever
// thread, takes one instead of asking the allocator for megabytes that it may have handed back to
// the system, every page of which would be faulted in and cleared again. (Compute workers live for
// one Compute, so buffers a thread kept for itself would be gone by the next Compute.)

namespace {

// A window figure is 1040 x 680 pixels (2.8 MB); the figures of two answers are eight buffers.
// Larger canvases (an extreme scale) are freed when released, so at most 32 MiB are ever kept.
constexpr size_t kMostKeptBuffers = 8;
constexpr size_t kLargestKeptBuffer = size_t{4} << 20;

struct KeptBuffers {
  KeptBuffers() { free.reserve(kMostKeptBuffers); }  // giving a buffer back never allocates
  std::mutex lock;
  std::vector<std::vector<uint8_t>> free;
};

KeptBuffers& kept_buffers() {
  static KeptBuffers* const kept = new KeptBuffers;  // never freed: images may outlive main
  return *kept;
}

// A fully transparent canvas of `bytes` bytes.
std::vector<uint8_t> take_canvas(size_t bytes) {
  {
    KeptBuffers& kept = kept_buffers();
    std::lock_guard hold(kept.lock);
    for (size_t i = kept.free.size(); i-- > 0;) {
      if (kept.free[i].size() != bytes) continue;
      std::vector<uint8_t> buffer = std::move(kept.free[i]);
      kept.free.erase(kept.free.begin() + static_cast<std::ptrdiff_t>(i));
      std::memset(buffer.data(), 0, bytes);
      return buffer;
    }
  }
  return std::vector<uint8_t>(bytes);
}

void keep_buffer(std::vector<uint8_t>&& buffer) {
  if (buffer.empty() || buffer.size() > kLargestKeptBuffer) return;
  KeptBuffers& kept = kept_buffers();
  std::lock_guard hold(kept.lock);
  if (kept.free.size() < kMostKeptBuffers) kept.free.push_back(std::move(buffer));
}

}  // namespace

std::shared_ptr<const FigurePixels> share_figure_pixels(FigurePixels pixels) {
  // Made here, so not const: the deleter may take its buffer back.
  return std::shared_ptr<const FigurePixels>(new FigurePixels(std::move(pixels)), [](const FigurePixels* p) {
    auto* owned = const_cast<FigurePixels*>(p);
    keep_buffer(std::move(owned->rgba));
    delete owned;
  });
}

// =============================================================================================
// [SECTION] Rendering

namespace {

// One line of each kind of text a figure sets, in the figures' own style sheet: every face and
// size is opened and the common glyphs are cached at the first figures' scale.
std::string warm_up_document() {
  static constexpr std::string_view kClasses[] = {"",       "ovp-t",  "ovp-l",  "ovp-mt",
                                                  "ovp-bt", "ovp-lt", "ovp-vt", "ovp-ht"};
  std::string glyphs;
  for (char c = ' '; c <= '~'; ++c) {
    if (c != '<' && c != '>' && c != '&') glyphs += c;
  }
  glyphs += "\u00b0\u00b2\u00b3\u00b5\u00b7\u00d7\u2212";
  std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 520 340" width="520" height="340" font-family="system-ui, sans-serif" font-size="12"><style>)";
  svg += figures::kFigureStylesheet;
  svg += "</style>";
  int y = 20;
  for (std::string_view cls : kClasses) {
    svg += "<text x=\"4\" y=\"" + std::to_string(y) + "\"";
    if (!cls.empty()) svg += " class=\"" + std::string(cls) + "\"";
    svg += ">" + glyphs + "</text>";
    y += 20;
  }
  svg +=
      R"(<path class="ovp-c" d="M10.0,300.0 L500.0,200.0"/><circle class="ovp-d" cx="40.0" cy="40.0" r="4.0"/></svg>)";
  return svg;
}

}  // namespace

namespace {

// The renderer's canvas: a kept buffer (or a new one) taken into the vector `context` points at.
// The renderer calls it from C frames, which an exception must not unwind: no memory is a null.
unsigned char* lend_canvas(void* context, size_t bytes) noexcept {
  try {
    std::vector<uint8_t>& canvas = *static_cast<std::vector<uint8_t>*>(context);
    canvas = take_canvas(bytes);
    return canvas.data();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::optional<FigurePixels> rasterise_figure(std::string_view svg, bool dark, float scale) {
  if (svg.empty()) return std::nullopt;
  const FigureRenderer* renderer = figure_renderer();
  if (renderer == nullptr) return std::nullopt;
  const std::string text = prepare_figure_svg(svg, dark);
  FigurePixels px;
  if (renderer->render(text.data(), text.size(), scale, lend_canvas, &px.rgba, &px.width, &px.height) !=
      kFigureDrawn) {
    keep_buffer(std::move(px.rgba));  // a canvas taken for a figure that was not drawn
    return std::nullopt;
  }
  px.scale = scale;
  return px;
}

void warm_up_figures() {
  // Drawn once, at the scale of the figures of a Compute made before any figure card was laid out
  // (the one the window opens with); its canvas and font map are kept for them.
  static std::once_flag once;
  std::call_once(once, [] {
    if (std::optional<FigurePixels> px = rasterise_figure(warm_up_document(), false, kDefaultFigureScale)) {
      keep_buffer(std::move(px->rgba));
    }
  });
}

}  // namespace orvane::desktop
