// Chart primitives. Geometry: plot frame x 96..504, y 44..278; x tick texts at baseline 298, y tick
// texts right-aligned at x 90; axis titles at (300, 326) and rotated about (16, 161); the answer
// text at (96, 20); the legend along the top, from x 504 leftwards.
#include "engine/figures/chart.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/figures/boxes.hpp"
#include "engine/figures/document.hpp"
#include "engine/figures/point_label.hpp"
#include "engine/figures/text_widths.hpp"
#include "engine/figures/texts.hpp"
#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::figures {

namespace {

constexpr std::string_view kCurveClass[] = {"ovp-c", "ovp-c2", "ovp-c3", "ovp-c4"};
constexpr std::string_view kDotClass[] = {"ovp-d", "ovp-d2", "ovp-d3", "ovp-d4"};
constexpr std::string_view kBarClass[] = {"ovp-b", "ovp-b2", "ovp-b3", "ovp-b4"};
constexpr std::string_view kBandClass[] = {"ovp-s", "ovp-s2", "ovp-s3", "ovp-s4"};

bool finite_all(std::initializer_list<double> xs) {
  for (double x : xs) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// 10 to an integer power by repeated squaring, as a compiler's integer power does.
double power_of_ten(int64_t e) {
  bool recip = e < 0;
  uint64_t n = recip ? static_cast<uint64_t>(-(e + 1)) + 1 : static_cast<uint64_t>(e);
  double a = 10.0, r = 1.0;
  while (true) {
    if (n & 1) r *= a;
    n /= 2;
    if (n == 0) break;
    a *= a;
  }
  return recip ? 1.0 / r : r;
}

// A floor or ceiling of a logarithm as a bounded integer: NaN gives 0, the infinities the ends.
int64_t bounded_int(double x) {
  if (std::isnan(x)) return 0;
  if (x > 4000) return 4000;
  if (x < -4000) return -4000;
  return static_cast<int64_t>(x);
}

}  // namespace

std::string fixed(double x, int digits) { return format_fixed(x, static_cast<unsigned>(digits)); }

double AxisScale::map(double v) const {
  double t;
  if (log) {
    t = (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo));
  } else {
    t = (v - lo) / (hi - lo);
  }
  return pixel_start + t * (pixel_end - pixel_start);
}

std::vector<double> axis_ticks(const AxisScale& axis) {
  std::vector<double> out;
  const double lo = axis.lo, hi = axis.hi;
  if (!axis.log) {
    double d = hi - lo;
    if (!(std::isfinite(d) && d > 0)) return {lo};
    double raw = d / 5;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / mag;
    double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    double step = nice * mag;
    double v = std::ceil(lo / step) * step;
    double eps = 1e-9 * step;
    while (v <= hi + eps && out.size() < 12) {
      out.push_back(std::fabs(v) < eps ? 0.0 : v);
      v = v + step;
    }
    return out;
  }
  // Decades are held in 64 bits and bounded: an axis end that overflowed to infinity must not make
  // the count of decades overflow or the loop run on.
  int64_t a = bounded_int(std::ceil(std::log10(lo)));
  int64_t b = bounded_int(std::floor(std::log10(hi)));
  int64_t n = b - a + 1 >= 2 ? b - a + 1 : 1;
  int64_t step = std::max<int64_t>((n + 5) / 6, 1);
  if (b < a) return {std::sqrt(hi / lo) * lo};
  for (int64_t e = a; e <= b && e <= 308 && out.size() < 12; e += step) out.push_back(power_of_ten(e));
  return out;
}

namespace {

// A text that crosses the picture's edge or meets another text is moved, cut or left out; where it
// is placed anew, it keeps this far inside the edges and this far from other texts. A text that
// already fits stays where it is.
constexpr double kPictureWidth = 520;
constexpr double kPictureHeight = 340;
constexpr double kEdgeGap = 2;
constexpr double kTextGap = 2;
// The answer text starts at (96, 20); a second line, when it takes one, 18 below.
constexpr double kAnswerX = 96;
constexpr double kAnswerBaseline = 20;
constexpr double kAnswerSecondBaseline = 38;
// The answer text's second line keeps this far from a legend to its right.
constexpr double kLegendGap = 6;

// The axis titles are centred at (300, 326) and, turned a quarter back, at (16, 161).
constexpr double kXTitleCentre = 300;
constexpr double kYTitleX = 16;
constexpr double kYTitleCentre = 161;

Box text_box(double width, TextStyle style, double x, double baseline, Anchor anchor) {
  double left = anchor == Anchor::Start ? x : anchor == Anchor::Middle ? x - width / 2 : x - width;
  return Box{left, baseline - text_ascent(style), left + width, baseline + text_descent(style)};
}

// Whether two boxes stand on one row: they share at least half the height of the shorter. A tick
// text beside the frame's corner, touching another's line box by a pixel or two, stands on its own.
bool on_one_row(const Box& a, const Box& b) {
  const double shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return shared >= 0.5 * std::min(a.bottom - a.top, b.bottom - b.top);
}

// Whether a text placed at b would meet a, or stand less than a space from it on its row.
bool too_near(const Box& a, const Box& b) { return crowded(a, b, on_one_row(a, b) ? kRowGap : 0); }

bool inside_picture(const Box& b, double margin) {
  return b.left >= margin && b.right <= kPictureWidth - margin && b.top >= 0 && b.bottom <= kPictureHeight;
}

// The longest start of a title that fits the width, keeping a unit suffix " (...)" whole when it
// takes at most half the width: an axis without its unit cannot be read.
std::string title_to_width(std::string_view title, TextStyle style, double width) {
  if (text_width(title, style) <= width) return std::string(title);
  size_t open = title.rfind(" (");
  if (title.ends_with(")") && open != std::string_view::npos && open > 0) {
    std::string_view unit = title.substr(open);
    if (text_width(unit, style) <= width / 2) return shorten_to_width(title.substr(0, open), style, width, unit);
  }
  return shorten_to_width(title, style, width);
}

// A title centred at `centre` on an axis of that length: as it was shortened by characters when
// that fits, else shortened to the width it has.
std::string axis_title(std::string_view title, size_t most_chars, double centre, double length) {
  const TextStyle style = class_style("ovp-l");
  std::string by_chars = shorten_label(title, most_chars);
  if (text_width(by_chars, style) <= 2 * std::min(centre, length - centre)) return by_chars;
  return title_to_width(title, style, 2 * std::min(centre - kEdgeGap, length - kEdgeGap - centre));
}

}  // namespace

// The answer text on one line when it fits the picture. Else, when it joins two answers, each on a
// line of its own (the second stopping short of a legend on its right), the one that does not fit
// cut with dots; else one line cut with dots to the width it has.
void marker_text(std::string& body, std::string_view answer_text, std::optional<double> legend_left) {
  if (answer_text.empty()) return;
  const TextStyle style = class_style("ovp-mt");
  const double room = kPictureWidth - kEdgeGap - kAnswerX;
  const auto line = [&body](std::string_view text, double baseline) {
    body += "<text class=\"ovp-mt\" x=\"96\" y=\"" + fixed(baseline, 0) + "\">" + xml_escape(text) + "</text>";
  };
  if (text_width(answer_text, style) <= kPictureWidth - kAnswerX) {
    line(answer_text, kAnswerBaseline);
    return;
  }
  const double second_room = legend_left ? std::min(room, *legend_left - kLegendGap - kAnswerX) : room;
  const size_t join = answer_text.find(";  ");
  // A second line with less room than a short answer would say too little: one line instead.
  const double least_second_room = text_width("x = 1.234...", style);
  if (join != std::string_view::npos && join > 0 && second_room >= least_second_room) {
    line(shorten_to_width(answer_text.substr(0, join), style, room), kAnswerBaseline);
    line(shorten_to_width(answer_text.substr(join + 3), style, second_room), kAnswerSecondBaseline);
    return;
  }
  line(shorten_to_width(answer_text, style, room), kAnswerBaseline);
}

namespace {

struct XTick {
  double px;
  std::string text;
  double width;
  double text_x;  // where the text is centred: on the tick unless moved inside the edge
  bool shown = false;
};

// The smallest k such that every k-th tick text, from the first, stands a space from its kept
// neighbour. Long texts on a narrow step (1.2e-07, 1.4e-07, ... 54 px apart) would otherwise run
// into each other, or read as one number.
size_t x_label_stride(const std::vector<XTick>& ticks) {
  for (size_t k = 1; k < ticks.size(); ++k) {
    bool clear = true;
    for (size_t i = 0; clear && i + k < ticks.size(); i += k) {
      const double gap = std::fabs(ticks[i + k].px - ticks[i].px) - ticks[i].width / 2 - ticks[i + k].width / 2;
      clear = gap >= kRowGap;
    }
    if (clear) return k;
  }
  return std::max<size_t>(ticks.size(), 1);
}

struct YTick {
  double py;
  std::string text;
  Box box;
  bool shown = true;
};

// The x tick texts to draw: every stride-th one; then the last one moved inside the picture's
// right edge and the first one clear of the y tick texts beside the frame's corner (and of the
// left edge), each left out, as a thinned one is, when there is no room for it a space from its
// neighbour.
void place_x_tick_texts(std::vector<XTick>& ticks, const std::vector<YTick>& y_ticks) {
  const TextStyle style = class_style("ovp-t");
  const size_t stride = x_label_stride(ticks);
  std::vector<XTick*> shown;
  for (size_t i = 0; i < ticks.size(); i += stride) {
    ticks[i].shown = true;
    shown.push_back(&ticks[i]);
  }
  if (shown.empty()) return;
  const auto box = [&style](const XTick& t) { return text_box(t.width, style, t.text_x, 298, Anchor::Middle); };
  XTick& last = *shown.back();
  if (last.text_x + last.width / 2 > kPictureWidth) {
    // Inside the edge by its gap, or closer to the edge to stand a space from its neighbour.
    last.text_x = kPictureWidth - kEdgeGap - last.width / 2;
    if (shown.size() >= 2) {
      const Box neighbour = box(*shown[shown.size() - 2]);
      last.text_x = std::max(last.text_x, neighbour.right + kRowGap + last.width / 2);
      last.shown = last.text_x + last.width / 2 <= kPictureWidth - 0.05;  // written to a tenth
    }
  }
  XTick& first = *shown.front();
  if (!first.shown) return;
  bool moves = first.text_x < first.width / 2;  // past the left edge
  double least_x = kEdgeGap + first.width / 2;
  for (const YTick& y : y_ticks) {
    if (!y.shown || !crowded(y.box, box(first), 0)) continue;
    moves = true;
    least_x = std::max(least_x, y.box.right + kTextGap + first.width / 2);
  }
  if (moves) {
    first.text_x = std::max(first.text_x, least_x);
    if (shown.size() >= 2 && shown[1]->shown && crowded(box(first), box(*shown[1]), kRowGap))
      first.shown = false;
  }
}

// Draws the axes; the boxes of the y tick texts drawn, which later texts beside them must clear. A
// tick text that the user's marker (drawn later, over it) would cover is left out, as one that
// meets another tick text is: a number with a disc over part of it reads as another number.
std::vector<Box> axes(std::string& body, const std::optional<AxisScale>& x, const std::optional<AxisScale>& y,
                      std::string_view x_title, std::string_view y_title, std::string_view answer_text,
                      std::optional<double> legend_left,
                      std::optional<std::pair<double, double>> marker = std::nullopt) {
  const auto covered = [&marker](const Box& b) { return marker && under_marker(b, *marker); };
  const TextStyle tick_style = class_style("ovp-t");
  // Titles first, as they take the room they have: the y tick texts give way to the y title.
  const std::string x_label = x_title.empty() ? std::string() : axis_title(x_title, 62, kXTitleCentre, kPictureWidth);
  const std::string y_label = y_title.empty() ? std::string() : axis_title(y_title, 34, kYTitleCentre, kPictureHeight);
  std::optional<Box> y_title_box;
  if (!y_label.empty()) {
    const TextStyle style = class_style("ovp-l");
    const double w = text_width(y_label, style);
    y_title_box = Box{kYTitleX - text_ascent(style), kYTitleCentre - w / 2, kYTitleX + text_descent(style),
                      kYTitleCentre + w / 2};
  }
  std::vector<YTick> y_ticks;
  if (y) {
    for (double v : axis_ticks(*y)) {
      double py = y->map(v);
      if (!finite_all({py, v})) continue;
      YTick t{py, format_sig(v, 4), {}};
      t.box = text_box(text_width(t.text, tick_style), tick_style, 90, py + 5, Anchor::End);
      t.shown = t.box.left >= 0 && !(y_title_box && crowded(*y_title_box, t.box, 0)) && !covered(t.box);
      y_ticks.push_back(std::move(t));
    }
  }
  if (x) {
    std::vector<XTick> ticks;
    for (double v : axis_ticks(*x)) {
      double px = x->map(v);
      if (!finite_all({px, v})) continue;
      std::string text = format_sig(v, 4);
      const double width = text_width(text, tick_style);
      ticks.push_back({px, std::move(text), width, px});
    }
    // Every tick keeps its grid line: the grid still marks the even step, and only the texts that
    // would collide are left out.
    place_x_tick_texts(ticks, y_ticks);
    for (XTick& t : ticks) {
      if (t.shown && covered(text_box(t.width, tick_style, t.text_x, 298, Anchor::Middle))) t.shown = false;
    }
    for (const XTick& t : ticks) {
      std::string p = fixed(t.px, 1);
      body += "<line class=\"ovp-g\" x1=\"" + p + "\" y1=\"44\" x2=\"" + p + "\" y2=\"278\"/>";
      if (!t.shown) continue;
      body += "<text class=\"ovp-t\" x=\"" + fixed(t.text_x, 1) + "\" y=\"298\" text-anchor=\"middle\">" +
              xml_escape(t.text) + "</text>";
    }
  }
  for (const YTick& t : y_ticks) {
    std::string p = fixed(t.py, 1);
    body += "<line class=\"ovp-g\" x1=\"96\" y1=\"" + p + "\" x2=\"504\" y2=\"" + p + "\"/>";
    if (t.shown)
      body += "<text class=\"ovp-t\" x=\"90\" y=\"" + fixed(t.py + 5, 1) + "\" text-anchor=\"end\">" +
              xml_escape(t.text) + "</text>";
  }
  body += "<rect class=\"ovp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
  if (!x_label.empty())
    body += "<text class=\"ovp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">" + xml_escape(x_label) + "</text>";
  if (!y_label.empty())
    body += "<text class=\"ovp-l\" transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">" +
            xml_escape(y_label) + "</text>";
  marker_text(body, answer_text, legend_left);
  std::vector<Box> drawn;
  for (const YTick& t : y_ticks) {
    if (t.shown) drawn.push_back(t.box);
  }
  return drawn;
}

}  // namespace

void draw_axes(std::string& body, const std::optional<AxisScale>& x, const std::optional<AxisScale>& y,
               std::string_view x_title, std::string_view y_title, std::string_view answer_text,
               std::optional<double> legend_left) {
  axes(body, x, y, x_title, y_title, answer_text, legend_left);
}

namespace {

// A point of a curve's path as drawn: where it is in the picture, and whether the pen moves to it
// ("M") or draws a line to it ("L").
struct PathVertex {
  char command;
  double px, py;
};

// The vertices of a curve's path: a point that is missing, not positive on a logarithmic axis or
// off the finite picture lifts the pen, and so does a jump from one sign to the other taller than
// 60 % of the plot (a pole, not a near-vertical stroke).
std::vector<PathVertex> path_vertices(std::span<const std::optional<std::pair<double, double>>> points,
                                      const AxisScale& x, const AxisScale& y) {
  std::vector<PathVertex> out;
  bool pen_down = false, drawn = false;
  double last_y = 0, last_py = 0;
  for (const auto& p : points) {
    bool ok = p && (!x.log || p->first > 0) && (!y.log || p->second > 0);
    double px = 0, py = 0;
    if (ok) {
      px = x.map(p->first);
      py = y.map(p->second);
      ok = finite_all({px, py});
    }
    if (!ok) {
      pen_down = false;
      continue;
    }
    char command = pen_down ? 'L' : 'M';
    if (drawn && last_y * p->second < 0 && std::fabs(py - last_py) > 140.4) command = 'M';
    out.push_back({command, px, py});
    pen_down = true;
    drawn = true;
    last_y = p->second;
    last_py = py;
  }
  return out;
}

std::string path_data(const std::vector<PathVertex>& vertices) {
  std::string out;
  for (const PathVertex& v : vertices) {
    if (!out.empty()) out += ' ';
    out += v.command;
    out += fixed(v.px, 1) + "," + fixed(v.py, 1);
  }
  return out;
}

}  // namespace

std::string curve_path(std::span<const std::optional<std::pair<double, double>>> points, const AxisScale& x,
                       const AxisScale& y) {
  return path_data(path_vertices(points, x, y));
}

void open_plot_clip(std::string& body) {
  body +=
      "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
      "<g clip-path=\"url(#CLIPID)\">";
}

namespace {

struct LegendItem {
  const LegendEntry* entry;
  std::string name;
  double x;  // the swatch's left; the name starts 16 further
};

// The legend's items, from the right: the last four named entries, each given 7 pixels a character
// of its name and 22 for its swatch and gaps. When a name then runs into the next item's swatch or
// past the picture's edge, or the row would pass the frame's left edge, each is given its measured
// width instead (and 6 pixels before the next swatch), and the earliest are left out until the row
// fits between the frame's left edge and the picture's right one.
std::vector<LegendItem> legend_items(std::span<const LegendEntry> entries) {
  const TextStyle style = class_style("ovp-lt");
  std::vector<LegendItem> items;  // right to left
  for (size_t i = entries.size(); i-- > 0 && items.size() < 4;) {
    if (!entries[i].name.empty()) items.push_back({&entries[i], shorten_label(entries[i].name, 22), 0});
  }
  bool fits = true;
  double x = 504;
  for (size_t k = 0; k < items.size(); ++k) {
    const double slot = 7.0 * static_cast<double>(char_count(items[k].name)) + 22;
    const double end = k == 0 ? kPictureWidth : x;  // the swatch to the right begins there
    x = x - slot;
    items[k].x = x;
    fits = fits && x + 16 + text_width(items[k].name, style) <= end;
  }
  if (fits && (items.empty() || items.back().x >= 96)) return items;
  std::vector<LegendItem> measured;
  double name_end = kPictureWidth - kEdgeGap;
  for (LegendItem item : items) {
    item.x = name_end - text_width(item.name, style) - 16;
    if (item.x < 96) break;
    name_end = item.x - kLegendGap;
    measured.push_back(std::move(item));
  }
  return measured;
}

}  // namespace

std::optional<double> legend_left(std::span<const LegendEntry> entries) {
  std::vector<LegendItem> items = legend_items(entries);
  if (items.empty()) return std::nullopt;
  return items.back().x;
}

void draw_legend(std::string& body, std::span<const LegendEntry> entries) {
  for (const LegendItem& item : legend_items(entries))
    body += "<rect class=\"" + item.entry->css_class + "\" x=\"" + fixed(item.x, 1) +
            "\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"ovp-lt\" x=\"" + fixed(item.x + 16, 1) +
            "\" y=\"37\">" + xml_escape(item.name) + "</text>";
}

namespace {

// Widens an empty or unbounded span: by 1 around 0, else by a tenth of |lo|.
void widen(double& lo, double& hi) {
  if (lo >= hi || !std::isfinite(hi - lo)) {
    double w = lo == 0 ? 1 : 0.1 * std::fabs(lo);
    lo = lo - w;
    hi = hi + w;
  }
}

void pad(double& lo, double& hi) {
  double p = (hi - lo) * 0.06;
  lo = lo - p;
  hi = hi + p;
}

// The smallest and largest of the values, NaNs skipped (both NaN when every value is).
std::pair<double, double> value_range(std::span<const double> values) {
  double mn = NAN, mx = NAN;
  for (double v : values) {
    if (std::isnan(v)) continue;
    if (std::isnan(mn) || v < mn) mn = v;
    if (std::isnan(mx) || v > mx) mx = v;
  }
  return {mn, mx};
}

// The x axis over [lo, hi]: logarithmic when allowed and the range is positive (widened by a
// factor 1.3 each way for whole-number or stepped sweeps, whose end points carry dots), else
// linear, widened when empty and padded for dots at the ends.
AxisScale line_chart_x_scale(double lo, double hi, bool pad_x, bool log_x_allowed) {
  AxisScale x{lo, hi, 96, 504, false};
  if (log_x_allowed && lo > 0 && hi > lo) {
    x.log = true;
    if (pad_x) {
      x.lo = lo / 1.3;
      x.hi = hi * 1.3;
    }
  } else {
    bool equal = lo == hi;
    widen(x.lo, x.hi);
    if (pad_x || equal) pad(x.lo, x.hi);
  }
  return x;
}

// A y axis over mn..mx: logarithmic, with a factor of 1.3 of room each way, when both are positive
// and mx passes mn more than most_linear_ratio times; otherwise linear over mn..mx, for the caller
// to shape.
AxisScale value_axis(double mn, double mx, double most_linear_ratio) {
  AxisScale s{mn, mx, 278, 44, false};
  if (mn > 0 && mx / mn > most_linear_ratio) {
    s.log = true;
    s.lo = mn / 1.3;
    s.hi = mx * 1.3;
  }
  return s;
}

// The y axis over the values: logarithmic when they are positive and span more than three
// decades. Otherwise linear, and when a few outliers stretch the range more than eight times the
// spread of the middle 80 %, cut to that spread with one spread's margin each side (the user's
// value kept inside), so that the curve's shape stays visible.
std::optional<AxisScale> line_chart_y_scale(const std::vector<double>& ys,
                                            std::optional<std::pair<double, double>> user_point) {
  if (ys.empty()) return std::nullopt;
  auto [mn, mx] = value_range(ys);
  AxisScale s = value_axis(mn, mx, 1000);
  if (s.log) return s;
  if (ys.size() > 9) {
    std::vector<double> sorted = ys;
    sort_ascending(sorted);
    size_t n = sorted.size();
    double q1 = sorted[n / 10], q9 = sorted[9 * n / 10];
    if (q9 > q1 && mx - mn > 8 * (q9 - q1)) {
      s.lo = std::max(mn, q1 - (q9 - q1));
      s.hi = std::min(mx, q9 + (q9 - q1));
      if (user_point && !std::isnan(user_point->second)) {
        s.lo = std::min(s.lo, user_point->second);
        s.hi = std::max(s.hi, user_point->second);
      }
    }
  }
  widen(s.lo, s.hi);
  pad(s.lo, s.hi);
  return s;
}

// The bands' labels, each once, in order of first appearance: the order that gives each its colour.
std::vector<std::string> band_labels(std::span<const BandSample> bands) {
  std::vector<std::string> distinct;
  for (const BandSample& b : bands) {
    if (b.label && std::find(distinct.begin(), distinct.end(), *b.label) == distinct.end())
      distinct.push_back(*b.label);
  }
  return distinct;
}

// Bands: runs of equal labels shaded behind the curves, each label its colour by first appearance,
// bounded halfway between neighbouring samples.
void draw_bands(std::string& body, std::span<const BandSample> bands, std::span<const std::string> distinct,
                const AxisScale& x) {
  size_t j = 0;
  while (j < bands.size()) {
    if (!bands[j].label) {
      ++j;
      continue;
    }
    size_t k = j;
    while (k + 1 < bands.size() && bands[k + 1].label && *bands[k + 1].label == *bands[j].label) ++k;
    double left_x = j == 0 ? bands[j].x : (bands[j - 1].x + bands[j].x) / 2;
    double right_x = k + 1 == bands.size() ? bands[k].x : (bands[k].x + bands[k + 1].x) / 2;
    double left = std::max(x.map(left_x), 96.0);
    double right = std::min(x.map(right_x), 504.0);
    size_t idx = std::find(distinct.begin(), distinct.end(), *bands[j].label) - distinct.begin();
    if (finite_all({left, right}) && right > left)
      body += "<rect class=\"" + std::string(kBandClass[idx % 4]) + "\" x=\"" + fixed(left, 1) +
              "\" y=\"44\" width=\"" + fixed(right - left, 1) + "\" height=\"234\"/>";
    j = k + 1;
  }
}

// The key of the bands, at most four labels stacked at the lower left inside the plot, drawn over
// the curves on a backing of the paper's colour (the figure card's, which the theme recolours): a
// translucent square over the band beneath it would show the two colours mixed, not its own, and a
// curve through the words would make them hard to read. Returns the backing, which the user's
// point's label keeps clear of.
std::optional<Box> draw_band_legend(std::string& body, std::span<const std::string> distinct) {
  const size_t m = std::min<size_t>(distinct.size(), 4);
  if (m == 0) return std::nullopt;
  const TextStyle style = class_style("ovp-lt");
  constexpr double kTextX = 120, kBackingLeft = 100, kBackingBottom = 276;
  // The widest name ends this far inside the backing, and the backing as far inside the frame.
  constexpr double kPadding = 4;
  const double first_baseline = 270 - 16 * static_cast<double>(m - 1);
  std::vector<std::string> names;
  double widest = 0;
  for (size_t i = 0; i < m; ++i) {
    names.push_back(shorten_to_width(shorten_label(distinct[i], 40), style, 504 - 2 * kPadding - kTextX));
    widest = std::max(widest, text_width(names.back(), style));
  }
  const double top = first_baseline - std::ceil(text_ascent(style));
  const Box backing{kBackingLeft, top, kTextX + widest + kPadding, kBackingBottom};
  body += "<rect class=\"ovp-p\" x=\"" + fixed(backing.left, 0) + "\" y=\"" + fixed(backing.top, 1) +
          "\" width=\"" + fixed(backing.right - backing.left, 1) + "\" height=\"" +
          fixed(backing.bottom - backing.top, 1) + "\"/>";
  double baseline = first_baseline;
  for (size_t i = 0; i < m; ++i) {
    body += "<rect class=\"" + std::string(kBandClass[i % 4]) + "\" x=\"104\" y=\"" + fixed(baseline - 9, 1) +
            "\" width=\"12\" height=\"10\"/><text class=\"ovp-lt\" x=\"120\" y=\"" + fixed(baseline, 1) +
            "\">" + xml_escape(names[i]) + "</text>";
    baseline += 16;
  }
  return backing;
}

// Each curve's path, with a dot on each point (the first 64) when the points are few enough to
// tell apart or are whole-number samples; clipped to the plot frame.
PlotMarks draw_curves(std::string& body, std::span<const Curve> curves, const AxisScale& x,
                      const AxisScale& y, bool pad_x) {
  PlotMarks marks;
  // At most a segment a point: reserved at once, a chart of many curves keeps no trail of
  // outgrown buffers behind it.
  size_t points = 0;
  for (const Curve& c : curves) points += c.points.size();
  marks.segments.reserve(points);
  open_plot_clip(body);
  for (size_t i = 0; i < curves.size(); ++i) {
    const Curve& c = curves[i];
    const std::vector<PathVertex> vertices = path_vertices(c.points, x, y);
    if (!vertices.empty())
      body += "<path class=\"" + std::string(kCurveClass[i % 4]) + "\" d=\"" + path_data(vertices) + "\"/>";
    for (size_t k = 1; k < vertices.size(); ++k) {
      if (vertices[k].command == 'L')
        marks.segments.push_back({vertices[k - 1].px, vertices[k - 1].py, vertices[k].px, vertices[k].py});
    }
    size_t present = 0;
    for (const auto& p : c.points) present += p ? 1 : 0;
    if (!(pad_x || present <= 12)) continue;
    size_t taken = 0;
    for (const auto& p : c.points) {
      if (!p) continue;
      if (taken++ >= 64) break;
      if (y.log && p->second <= 0) continue;
      if (x.log && p->first <= 0) continue;
      double px = x.map(p->first), py = y.map(p->second);
      if (!finite_all({px, py})) continue;
      marks.dots.emplace_back(px, py);
      body += "<circle class=\"" + std::string(kDotClass[i % 4]) + "\" cx=\"" + fixed(px, 1) + "\" cy=\"" +
              fixed(py, 1) + "\" r=\"3\"/>";
    }
  }
  body += "</g>";
  return marks;
}

}  // namespace

void draw_line_chart(std::string& body, std::span<const Curve> curves, std::span<const BandSample> bands,
                     std::string_view x_title, double lo, double hi, std::string_view y_title,
                     std::optional<std::pair<double, double>> user_point, std::string_view user_label,
                     std::string_view answer_text, bool pad_x, bool log_x_allowed) {
  std::vector<double> ys;
  for (const Curve& c : curves) {
    for (const auto& p : c.points) {
      if (p) ys.push_back(p->second);
    }
  }
  if (user_point) ys.push_back(user_point->second);
  const AxisScale x = line_chart_x_scale(lo, hi, pad_x, log_x_allowed);
  const std::optional<AxisScale> y = line_chart_y_scale(ys, user_point);
  std::vector<LegendEntry> legend;
  if (y && curves.size() > 1) {
    for (size_t i = 0; i < curves.size(); ++i)
      legend.push_back(LegendEntry{curves[i].name, std::string(kBarClass[i % 4])});
  }
  const std::vector<std::string> band_names = band_labels(bands);
  draw_bands(body, bands, band_names, x);
  // The user's point where it can be drawn: present, on the log axes positive, mapped to finite
  // picture coordinates.
  std::optional<std::pair<double, double>> marker;
  if (y && user_point && !(y->log && user_point->second <= 0) && !(x.log && user_point->first <= 0)) {
    const double px = x.map(user_point->first), py = y->map(user_point->second);
    if (finite_all({px, py})) marker = std::pair{px, py};
  }
  axes(body, x, y, x_title, y_title, answer_text, legend_left(legend), marker);
  PlotMarks marks;
  if (y) marks = draw_curves(body, curves, x, *y, pad_x);
  const std::optional<Box> band_key = draw_band_legend(body, band_names);
  if (!y) return;
  if (!legend.empty()) draw_legend(body, legend);
  if (marker) draw_user_point(body, *marker, user_label, marks, band_key);
}

std::string elide_start(std::string_view text, size_t max) {
  std::u32string chars = utf8_decode(text);
  if (chars.size() <= max) return std::string(text);
  size_t keep = max >= 2 ? max - 2 : 0;
  return ".." + utf8_encode(chars.substr(chars.size() - keep));
}

std::string entry_ref_text(const AnswerSlot& slot) { return slot_text(slot); }

std::vector<double> pick_evenly(std::span<const double> values, size_t count) {
  if (values.size() <= count || count < 2) return std::vector<double>(values.begin(), values.end());
  std::vector<double> out;
  for (size_t i = 0; i < count; ++i) out.push_back(values[i * (values.size() - 1) / (count - 1)]);
  return out;
}

namespace {

// The category texts under the bars: every s-th label, shortened by characters. When those come
// within a space of each other, run into a y tick text or out of the picture, each shown label is
// cut with dots to the room it has instead, thinning further (as x tick texts are) only while that
// room would leave fewer than four characters before the dots.
struct CategoryText {
  std::string text;
  Box box;
};

std::vector<std::optional<CategoryText>> category_texts(std::span<const std::string> labels, double g,
                                                        const std::vector<Box>& y_ticks) {
  const TextStyle style = class_style("ovp-t");
  const size_t n = labels.size();
  const size_t limit = n >= 9 ? 6 : 12;
  const auto texts_at = [&](size_t stride, std::optional<double> room) {
    std::vector<std::optional<CategoryText>> out(n);
    for (size_t i = 0; i < n; i += stride) {
      const double cx = (static_cast<double>(i) + 0.5) * g + 96;
      std::string text = shorten_label(labels[i], limit);
      if (room) {
        double width = std::min(*room, 2 * std::min(cx - kEdgeGap, kPictureWidth - kEdgeGap - cx));
        const Box full = text_box(text_width(text, style), style, cx, 298, Anchor::Middle);
        for (const Box& y : y_ticks) {
          if (crowded(y, full, 0)) width = std::min(width, 2 * (cx - y.right - kTextGap));
        }
        text = shorten_to_width(text, style, width);
        // Room narrower than the dots themselves (beside a y tick text): a bare "..." would still
        // cross that text and say nothing, so the category goes unlabelled, as a thinned one.
        if (text_width(text, style) > width) continue;
      }
      out[i] = CategoryText{text, text_box(text_width(text, style), style, cx, 298, Anchor::Middle)};
    }
    return out;
  };
  const size_t stride = std::max<size_t>((n + 13) / 14, 1);
  std::vector<std::optional<CategoryText>> plain = texts_at(stride, std::nullopt);
  bool fits = true;
  const CategoryText* previous = nullptr;
  for (const auto& t : plain) {
    if (!t) continue;
    fits = fits && inside_picture(t->box, 0) && !(previous && too_near(previous->box, t->box));
    for (const Box& y : y_ticks) fits = fits && !too_near(y, t->box);
    previous = &*t;
  }
  if (fits) return plain;
  const double least_room = text_width("abcd...", style);
  size_t s = stride;
  while (s < n && static_cast<double>(s) * g - kRowGap < least_room) ++s;
  return texts_at(s, static_cast<double>(s) * g - kRowGap);
}

struct ValueText {
  std::string text;
  double x = 0, baseline = 0;
  Box box;
  bool highlighted = false;
  bool shown = false;
  bool over_bar = false;
};

// The plot frame's edges: a value label lies wholly inside them, as a text that crossed a frame
// line would have the line through it.
constexpr double kFrameLeft = 96, kFrameRight = 504, kFrameTop = 44, kFrameBottom = 278;

// A bar's value label: above a bar that rises (below one that hangs), centred on it; moved inside
// the frame where the bar reaches the frame's edge or the label is wider than its room beside the
// frame's side. Nothing when the label is wider than the frame.
std::optional<ValueText> value_text(double v, double bar_centre, double top, double height, bool log_axis) {
  const TextStyle style = class_style("ovp-bt");
  ValueText t;
  t.text = format_sig(v, 4);
  const double width = text_width(t.text, style);
  const double least_x = kFrameLeft + kTextGap + width / 2, most_x = kFrameRight - kTextGap - width / 2;
  if (least_x > most_x) return std::nullopt;
  const double baseline = (log_axis || v >= 0) ? top - 4 : top + height + 13;
  t.baseline = std::clamp(baseline, kFrameTop + kTextGap + text_ascent(style),
                          kFrameBottom - kTextGap - text_descent(style));
  t.x = std::clamp(bar_centre, least_x, most_x);
  if (!finite_all({t.x, t.baseline})) return std::nullopt;
  t.box = text_box(width, style, t.x, t.baseline, Anchor::Middle);
  return t;
}

// Value labels are drawn only where they clear the tick and category texts and every label already
// placed, a space from those on their row; the labels of highlighted bars are placed first, so that
// a collision costs another bar its label, not the user's own.
void place_value_texts(std::vector<ValueText>& values, const std::vector<Box>& fixed_boxes) {
  std::vector<const Box*> placed;
  for (const Box& b : fixed_boxes) placed.push_back(&b);
  for (bool highlighted : {true, false}) {
    for (ValueText& v : values) {
      if (v.highlighted != highlighted) continue;
      v.shown = inside_picture(v.box, 0);
      for (const Box* b : placed) v.shown = v.shown && !too_near(*b, v.box);
      if (v.shown) placed.push_back(&v.box);
    }
  }
}

}  // namespace

std::string draw_bars(std::span<const std::string> labels, std::span<const BarSeries> series,
                      std::span<const size_t> highlighted, std::string_view x_title, std::string_view y_title,
                      std::string_view answer_text) {
  std::vector<double> present;
  for (const BarSeries& s : series) {
    for (const auto& v : s.values) {
      if (v) present.push_back(*v);
    }
  }
  if (labels.empty() || present.empty()) return std::string();
  auto [mn, mx] = value_range(present);
  AxisScale y = value_axis(mn, mx, 10000);
  if (!y.log) {
    y.lo = std::min(mn, 0.0);
    y.hi = std::max(mx, 0.0);
    widen(y.lo, y.hi);
    pad(y.lo, y.hi);
  }
  std::vector<LegendEntry> legend;
  if (series.size() >= 2) {
    for (size_t j = 0; j < series.size(); ++j)
      legend.push_back(LegendEntry{series[j].name, std::string(kBarClass[j % 4])});
  }
  std::string body;
  std::vector<Box> taken = axes(body, std::nullopt, y, x_title, y_title, answer_text, legend_left(legend));
  const size_t n = labels.size();
  const size_t k = std::max<size_t>(series.size(), 1);
  const double g = 408.0 / static_cast<double>(n);
  const double b = std::min(0.78 * g / static_cast<double>(k), 60.0);
  const double y0 = y.log ? 278 : y.map(0);
  const std::vector<std::optional<CategoryText>> categories = category_texts(labels, g, taken);
  for (const auto& c : categories) {
    if (c) taken.push_back(c->box);
  }
  struct Bar {
    size_t category;
    std::string_view css_class;
    double left, top, width, height;
    std::optional<size_t> value_text;
  };
  std::vector<Bar> bars;
  std::vector<ValueText> values;
  for (size_t i = 0; i < n; ++i) {
    double cx = (static_cast<double>(i) + 0.5) * g + 96;
    const bool marked = std::find(highlighted.begin(), highlighted.end(), i) != highlighted.end();
    for (size_t j = 0; j < series.size(); ++j) {
      if (i >= series[j].values.size() || !series[j].values[i]) continue;
      double v = *series[j].values[i];
      if (y.log && v <= 0) continue;
      double left = cx - static_cast<double>(k) * b / 2 + static_cast<double>(j) * b;
      double vy = y.map(v);
      double top = std::min(vy, y0);
      double height = std::max(std::fabs(vy - y0), 0.5);
      double width = std::max(b - 1, 1.0);
      std::string_view cls =
          series.size() >= 2 || highlighted.empty() ? kBarClass[j % 4] : (marked ? "ovp-b" : "ovp-b4");
      Bar bar{i, cls, left, top, width, height, std::nullopt};
      if (n * k <= 16) {
        if (std::optional<ValueText> t = value_text(v, left + b / 2, top, height, y.log)) {
          t->highlighted = marked && series.size() == 1;
          bar.value_text = values.size();
          values.push_back(std::move(*t));
        }
      }
      bars.push_back(bar);
    }
  }
  place_value_texts(values, taken);
  // A label that meets a bar (its own, where the frame's edge leaves it no room above, or a
  // neighbour it is wider than) is drawn in the class whose colour stands out on every bar in both
  // themes, after all the bars, so that no later bar covers it.
  for (ValueText& t : values) {
    for (const Bar& bar : bars) {
      const Box bar_box{bar.left, bar.top, bar.left + bar.width, bar.top + bar.height};
      t.over_bar = t.over_bar || crowded(bar_box, t.box, 0);
    }
  }
  const auto value_label = [&body](const ValueText& t) {
    body += "<text class=\"" + std::string(t.over_bar ? "ovp-bo" : "ovp-bt") + "\" x=\"" + fixed(t.x, 1) +
            "\" y=\"" + fixed(t.baseline, 1) + "\" text-anchor=\"middle\">" + xml_escape(t.text) + "</text>";
  };
  size_t next = 0;
  for (size_t i = 0; i < n; ++i) {
    for (; next < bars.size() && bars[next].category == i; ++next) {
      const Bar& bar = bars[next];
      if (finite_all({bar.left, bar.top, bar.width, bar.height}))
        body += "<rect class=\"" + std::string(bar.css_class) + "\" x=\"" + fixed(bar.left, 1) + "\" y=\"" +
                fixed(bar.top, 1) + "\" width=\"" + fixed(bar.width, 1) + "\" height=\"" + fixed(bar.height, 1) +
                "\"/>";
      if (bar.value_text && values[*bar.value_text].shown && !values[*bar.value_text].over_bar)
        value_label(values[*bar.value_text]);
    }
    if (categories[i])
      body += "<text class=\"ovp-t\" x=\"" + fixed((static_cast<double>(i) + 0.5) * g + 96, 1) +
              "\" y=\"298\" text-anchor=\"middle\">" + xml_escape(categories[i]->text) + "</text>";
  }
  for (const ValueText& t : values) {
    if (t.shown && t.over_bar) value_label(t);
  }
  if (!legend.empty()) draw_legend(body, legend);
  return body;
}

std::string draw_single_series_bars(std::span<const std::string> labels, const BarSeries& series,
                                    std::optional<size_t> highlighted, std::string_view x_title,
                                    std::string_view y_title, std::string_view answer_text) {
  std::vector<size_t> marks;
  if (highlighted) marks.push_back(*highlighted);
  return draw_bars(labels, std::span<const BarSeries>(&series, 1), marks, x_title, y_title, answer_text);
}

std::string draw_cell_grid(std::span<const std::vector<double>> rows, std::span<const std::string> row_labels,
                           std::span<const std::string> column_labels, std::string_view answer_text) {
  std::string body;
  marker_text(body, answer_text);
  if (rows.empty() || rows[0].empty()) return body;
  const size_t c = rows[0].size(), r = rows.size();
  const double cell = std::min({394.0 / static_cast<double>(c), 254.0 / static_cast<double>(r), 70.0});
  const double x0 = (394 - cell * static_cast<double>(c)) / 2 + 110;
  double m = 0;
  for (const auto& row : rows) {
    for (double v : row) {
      if (std::isfinite(v)) m = std::max(m, std::fabs(v));
    }
  }
  const double fs = std::min(std::max(0.32 * cell, 8.0), 14.0);
  const double lf = std::min(std::max(0.6 * cell, 8.0), 12.0);
  for (size_t i = 0; i < r; ++i) {
    for (size_t j = 0; j < rows[i].size() && j < c; ++j) {
      double v = rows[i][j];
      double x = x0 + static_cast<double>(j) * cell, y = 52 + static_cast<double>(i) * cell;
      if (!std::isfinite(v)) {
        body += "<rect class=\"ovp-f\" x=\"" + fixed(x, 1) + "\" y=\"" + fixed(y, 1) + "\" width=\"" +
                fixed(cell, 1) + "\" height=\"" + fixed(cell, 1) + "\"/>";
        continue;
      }
      double a = m > 0 ? 0.12 + 0.78 * std::fabs(v) / m : 0.12;
      body += "<rect class=\"" + std::string(v < 0 ? "ovp-hn" : "ovp-hp") + "\" x=\"" + fixed(x, 1) +
              "\" y=\"" + fixed(y, 1) + "\" width=\"" + fixed(cell - 1, 1) + "\" height=\"" +
              fixed(cell - 1, 1) + "\" fill-opacity=\"" + fixed(a, 2) + "\"/>";
      if (r * c <= 144)
        body += "<text class=\"ovp-ht\" x=\"" + fixed(x + cell / 2, 1) + "\" y=\"" +
                fixed(y + cell / 2 + 0.35 * fs, 1) + "\" text-anchor=\"middle\" font-size=\"" + fixed(fs, 0) +
                "\">" + xml_escape(format_sig(v, 3)) + "</text>";
    }
  }
  const size_t row_step = std::max<size_t>((r + 15) / 16, 1);
  for (size_t i = 0; i < row_labels.size(); i += row_step)
    body += "<text class=\"ovp-lt\" x=\"" + fixed(x0 - 5, 1) + "\" y=\"" +
            fixed(52 + (static_cast<double>(i) + 0.5) * cell + 4, 1) + "\" text-anchor=\"end\" font-size=\"" +
            fixed(lf, 0) + "\">" + xml_escape(shorten_label(row_labels[i], 10)) + "</text>";
  const size_t t = std::max<size_t>((c + 15) / 16, 1);
  size_t q = static_cast<size_t>(std::clamp(std::floor(cell * static_cast<double>(t) / 7.5), 2.0, 8.0));
  for (size_t j = 0; j < column_labels.size(); j += t)
    body += "<text class=\"ovp-lt\" x=\"" + fixed(x0 + (static_cast<double>(j) + 0.5) * cell, 1) + "\" y=\"" +
            fixed(52 + cell * static_cast<double>(r) + 15, 1) + "\" text-anchor=\"middle\" font-size=\"" +
            fixed(lf, 0) + "\">" + xml_escape(elide_start(column_labels[j], q)) + "</text>";
  return body;
}

std::optional<std::vector<std::vector<double>>> number_rows(const json::Value& v) {
  if (!v.is_array() || v.items().empty() || v.items().size() > 40) return std::nullopt;
  std::vector<std::vector<double>> rows;
  for (const json::Value& row : v.items()) {
    if (!row.is_array() || row.items().empty() || row.items().size() > 40) return std::nullopt;
    auto xs = finite_numbers(row.items());
    if (!xs) return std::nullopt;
    if (!rows.empty() && xs->size() != rows[0].size()) return std::nullopt;
    rows.push_back(std::move(*xs));
  }
  return rows;
}

std::string computed_title(std::string_view label) {
  std::string s = shorten_label(label, 70);
  if (unicode_lower(s).starts_with("the ")) return capitalize_first(s) + ", as computed";
  return "The computed " + lowercase_first_word(s);
}

void sort_ascending(std::vector<double>& v) {
  stable_sort_by(v, [](double a, double b) { return a < b; });
}

// Axes of equal scale over the given values: one unit as long across (408 pixels) as up (234).
std::pair<AxisScale, AxisScale> equal_scale_view(std::span<const double> xs, std::span<const double> ys) {
  auto [xmin, xmax] = value_range(xs);
  auto [ymin, ymax] = value_range(ys);
  double span = NAN;
  for (double s : {xmax - xmin, ymax - ymin}) {
    if (!std::isnan(s) && (std::isnan(span) || s > span)) span = s;
  }
  double s = std::max(std::isnan(span) ? 0.0 : span, 1e-300) * 0.58;
  double xlo = (xmin + xmax) / 2 - s * 408 / 234, xhi = (xmin + xmax) / 2 + s * 408 / 234;
  double ylo = (ymin + ymax) / 2 - s, yhi = (ymin + ymax) / 2 + s;
  auto widen = [](double& lo, double& hi) {
    if (!(lo < hi) || !std::isfinite(hi - lo)) {
      double w = lo == 0 ? 1 : 0.1 * std::fabs(lo);
      lo = lo - w;
      hi = hi + w;
    }
  };
  widen(xlo, xhi);
  widen(ylo, yhi);
  return {AxisScale{xlo, xhi, 96, 504, false}, AxisScale{ylo, yhi, 278, 44, false}};
}

}  // namespace orvane::figures
