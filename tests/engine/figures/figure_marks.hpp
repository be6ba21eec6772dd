// The marks of a figure document that its texts meet, read from the markup: the plot frame, the
// legend squares, the bars, with the colours the document's own stylesheet gives them, and the
// curves; and the checks that every text lies wholly inside the plot frame or wholly outside it,
// clear of every legend square, and, where it lies over a bar, stands out against that bar by at
// least 3:1; and that the user's point's label reads as the point's, with no curve through it.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/engine/figures/text_boxes.hpp"

namespace orvane::figures {

struct MarkRect {
  std::string css_class;
  double left = 0, top = 0, right = 0, bottom = 0;
  size_t at = 0;  // where its markup starts: what comes later is painted over it
};

// A colour of the stylesheet with its alpha, 0 to 255 each.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 255;
};

namespace figure_marks_detail {

inline std::optional<Rgba> hex_colour(std::string_view s) {
  if (!s.starts_with('#') || (s.size() != 7 && s.size() != 9)) return std::nullopt;
  auto byte = [&s](size_t i) -> std::optional<double> {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
    if (ec != std::errc() || p != s.data() + i + 2) return std::nullopt;
    return static_cast<double>(v);
  };
  auto r = byte(1), g = byte(3), b = byte(5);
  std::optional<double> a = s.size() == 9 ? byte(7) : std::optional<double>(255);
  if (!r || !g || !b || !a) return std::nullopt;
  return Rgba{*r, *g, *b, *a};
}

inline double channel_luminance(double c) {
  double s = c / 255;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

inline double luminance(const Rgba& c) {
  return 0.2126 * channel_luminance(c.r) + 0.7152 * channel_luminance(c.g) + 0.0722 * channel_luminance(c.b);
}

}  // namespace figure_marks_detail

// `over` painted on an opaque `under`.
inline Rgba blend(const Rgba& over, const Rgba& under) {
  double a = over.a / 255;
  return Rgba{over.r * a + under.r * (1 - a), over.g * a + under.g * (1 - a), over.b * a + under.b * (1 - a), 255};
}

// The contrast ratio of two opaque colours, 1 to 21.
inline double contrast_ratio(const Rgba& a, const Rgba& b) {
  double la = figure_marks_detail::luminance(a), lb = figure_marks_detail::luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The fill of each class, as the document's <style> sets it (a later rule winning).
inline std::map<std::string, Rgba> class_fills(std::string_view svg) {
  std::map<std::string, Rgba> out;
  size_t open = svg.find("<style>"), close = svg.find("</style>");
  if (open == std::string_view::npos || close == std::string_view::npos) return out;
  std::string_view sheet = svg.substr(open + 7, close - open - 7);
  while (!sheet.empty()) {
    size_t brace = sheet.find('{'), end = sheet.find('}');
    if (brace == std::string_view::npos || end == std::string_view::npos || end < brace) break;
    std::string_view selectors = sheet.substr(0, brace), declarations = sheet.substr(brace + 1, end - brace - 1);
    sheet.remove_prefix(end + 1);
    size_t fill = declarations.find("fill:");
    if (fill == std::string_view::npos || (fill > 0 && declarations[fill - 1] != ';')) continue;
    std::string_view value = declarations.substr(fill + 5);
    value = value.substr(0, value.find(';'));
    std::optional<Rgba> colour = figure_marks_detail::hex_colour(value);
    if (!colour) continue;
    while (!selectors.empty()) {
      size_t comma = std::min(selectors.find(','), selectors.size());
      std::string_view s = selectors.substr(0, comma);
      selectors.remove_prefix(std::min(comma + 1, selectors.size()));
      if (s.starts_with('.')) out[std::string(s.substr(1))] = *colour;
    }
  }
  return out;
}

// Every <rect> with a class, in markup order.
inline std::vector<MarkRect> mark_rects(std::string_view svg) {
  using namespace text_boxes_detail;
  std::vector<MarkRect> out;
  for (size_t at = svg.find("<rect"); at != std::string_view::npos; at = svg.find("<rect", at + 1)) {
    size_t end = svg.find('>', at);
    if (end == std::string_view::npos) break;
    std::string_view tag = svg.substr(at, end - at);
    auto css_class = attribute(tag, "class");
    if (!css_class) continue;
    auto x = number(attribute(tag, "x").value_or("0")), y = number(attribute(tag, "y").value_or("0"));
    auto w = number(attribute(tag, "width").value_or("0")), h = number(attribute(tag, "height").value_or("0"));
    if (!x || !y || !w || !h) continue;
    out.push_back(MarkRect{*css_class, *x, *y, *x + *w, *y + *h, at});
  }
  return out;
}

// Where each text's markup starts, in the order text_boxes lists them.
inline std::vector<size_t> text_places(std::string_view svg) {
  std::vector<size_t> out;
  for (size_t at = svg.find("<text"); at != std::string_view::npos; at = svg.find("<text", at + 1)) {
    size_t tag_end = svg.find('>', at), close = svg.find("</text>", at);
    if (tag_end == std::string_view::npos || close == std::string_view::npos) break;
    if (close > tag_end + 1) out.push_back(at);
  }
  return out;
}

inline bool is_plot_frame(const MarkRect& r) {
  return r.css_class == "ovp-f" && r.left == 96 && r.top == 44 && r.right == 504 && r.bottom == 278;
}

// The squares of a legend (a curve's colour in the row along the top, a band's at the lower left)
// and the bars, by class, size and place.
inline bool is_legend_square(const MarkRect& r) {
  return (r.css_class.starts_with("ovp-b") || r.css_class.starts_with("ovp-s")) && r.right - r.left == 12 &&
         r.bottom - r.top == 10 && (r.top == 28 || r.left == 104);
}

inline bool is_bar(const MarkRect& r) {
  static const char* const kBars[] = {"ovp-b", "ovp-b2", "ovp-b3", "ovp-b4"};
  for (const char* c : kBars) {
    if (r.css_class == c) return !is_legend_square(r);
  }
  return false;
}

inline bool meets(const TextBox& t, const MarkRect& r) {
  return std::min(t.right, r.right) > std::max(t.left, r.left) && std::min(t.bottom, r.bottom) > std::max(t.top, r.top);
}

// Every fault of the document's texts against its marks, one line each, for a document in the
// colours of one theme shown on `paper` (the colour of the card the figure is shown on): a text
// across a frame line of the plot, a text on a legend square, a text under a bar drawn after it,
// a text over a bar with less than 3:1 contrast.
inline std::vector<std::string> mark_faults(std::string_view svg, const Rgba& paper) {
  std::vector<TextBox> texts = text_boxes(svg);
  std::vector<size_t> places = text_places(svg);
  std::vector<MarkRect> rects = mark_rects(svg);
  std::map<std::string, Rgba> fills = class_fills(svg);
  std::vector<std::string> faults;
  auto where = [](const TextBox& b) {
    return "\"" + b.text + "\" (" + std::to_string(b.left) + ".." + std::to_string(b.right) + " x " +
           std::to_string(b.top) + ".." + std::to_string(b.bottom) + ")";
  };
  auto rect_text = [](const MarkRect& r) {
    return r.css_class + " (" + std::to_string(r.left) + ".." + std::to_string(r.right) + " x " +
           std::to_string(r.top) + ".." + std::to_string(r.bottom) + ")";
  };
  if (places.size() != texts.size()) faults.push_back("unread texts");
  for (size_t i = 0; i < texts.size(); ++i) {
    const TextBox& t = texts[i];
    for (const MarkRect& r : rects) {
      if (is_plot_frame(r)) {
        bool inside = t.left >= r.left && t.right <= r.right && t.top >= r.top && t.bottom <= r.bottom;
        if (!inside && meets(t, r)) faults.push_back("across the frame: " + where(t));
        continue;
      }
      if (!meets(t, r)) continue;
      if (is_legend_square(r)) {
        faults.push_back("on a legend square: " + where(t) + " on " + rect_text(r));
      } else if (is_bar(r)) {
        if (i < places.size() && places[i] < r.at) {
          faults.push_back("under a bar: " + where(t) + " under " + rect_text(r));
          continue;
        }
        auto text_fill = fills.find(t.css_class), bar_fill = fills.find(r.css_class);
        if (text_fill == fills.end() || bar_fill == fills.end()) {
          faults.push_back("no colour: " + where(t) + " on " + rect_text(r));
          continue;
        }
        const Rgba bar = blend(bar_fill->second, paper);
        const double ratio = contrast_ratio(blend(text_fill->second, bar), bar);
        if (ratio < 3) faults.push_back("unreadable on a bar (" + std::to_string(ratio) + ":1): " + where(t));
      }
    }
  }
  return faults;
}

// A straight piece of a curve's path, in picture coordinates.
struct PathSegment {
  double x1, y1, x2, y2;
};

// The segments drawn by the curves (<path class="ovp-c...">), from their "M" and "L" commands.
inline std::vector<PathSegment> curve_segments(std::string_view svg) {
  using namespace text_boxes_detail;
  std::vector<PathSegment> out;
  for (size_t at = svg.find("<path class=\"ovp-c"); at != std::string_view::npos;
       at = svg.find("<path class=\"ovp-c", at + 1)) {
    std::string_view tag = svg.substr(at, svg.find('>', at) - at);
    std::string d = attribute(tag, "d").value_or("");
    std::optional<std::pair<double, double>> pen;
    for (size_t i = 0; i < d.size();) {
      const char command = d[i];
      size_t comma = d.find(',', i), end = std::min(d.find(' ', i), d.size());
      if ((command != 'M' && command != 'L') || comma == std::string::npos || comma > end) break;
      auto x = number(std::string_view(d).substr(i + 1, comma - i - 1));
      auto y = number(std::string_view(d).substr(comma + 1, end - comma - 1));
      if (!x || !y) break;
      if (command == 'L' && pen) out.push_back({pen->first, pen->second, *x, *y});
      pen = std::pair{*x, *y};
      i = end + 1;
    }
  }
  return out;
}

// Whether the segment passes through the box.
inline bool segment_crosses(const PathSegment& s, double left, double top, double right, double bottom) {
  if (left >= right || top >= bottom) return false;
  // Clip the segment to each side of the box in turn; what is left lies inside.
  double u0 = 0, u1 = 1;
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.x1 - left, right - s.x1, s.y1 - top, bottom - s.y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else if (p[i] < 0) {
      u0 = std::max(u0, q[i] / p[i]);
    } else {
      u1 = std::min(u1, q[i] / p[i]);
    }
  }
  return u0 <= u1;
}

// How far (x, y) lies from the text's box (0 inside it).
inline double distance_to_box(double x, double y, const TextBox& b) {
  const double dx = std::max({b.left - x, 0.0, x - b.right}), dy = std::max({b.top - y, 0.0, y - b.bottom});
  return std::hypot(dx, dy);
}

// The user's point of a line chart: the ring (r 6) and the texts of its label that follow it, with
// the plate drawn between them, if any.
struct PointLabel {
  double x = 0, y = 0;
  std::vector<TextBox> lines;
  std::optional<MarkRect> plate;
};

inline std::optional<PointLabel> point_label(std::string_view svg) {
  using namespace text_boxes_detail;
  const size_t at = svg.find("<circle class=\"ovp-m\"");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view ring = svg.substr(at, svg.find('>', at) - at);
  auto x = number(attribute(ring, "cx").value_or("")), y = number(attribute(ring, "cy").value_or(""));
  if (!x || !y || attribute(ring, "r") != "6") return std::nullopt;
  PointLabel label{*x, *y, {}, {}};
  const size_t after = svg.find('>', at) + 1;
  for (const MarkRect& r : mark_rects(svg)) {
    if (r.at == after && r.css_class == "ovp-p") label.plate = r;
  }
  const std::vector<TextBox> texts = text_boxes(svg);
  const std::vector<size_t> places = text_places(svg);
  for (size_t i = 0; i < texts.size() && i < places.size(); ++i) {
    if (places[i] >= after && texts[i].css_class == "ovp-mt") label.lines.push_back(texts[i]);
  }
  return label;
}

// How far the marker reaches from the user's point: its disc of r 6 and half its 1 px ring.
constexpr double kMarkerReach = 6.5;

// How far the nearest line of the label lies from its point: how far a reader's eye travels.
inline double label_distance(const PointLabel& label) {
  double nearest = INFINITY;
  for (const TextBox& t : label.lines) nearest = std::min(nearest, distance_to_box(label.x, label.y, t));
  return nearest;
}

// Every fault of the user's point's label, one line each: a line of it outside the plot frame, more
// than 60 px from the point, on the marker, on the band key's paper, cut with dots (losing the
// values it names); on a plate that does not cover it; crossed by a curve when it has no plate (its
// box shrunk 2 px each side, as the line box holds more than the glyphs); and any text of the
// figure that the marker, drawn over it, hides in part.
inline std::vector<std::string> label_faults(std::string_view svg) {
  std::vector<std::string> faults;
  const std::optional<PointLabel> label = point_label(svg);
  if (!label) return faults;
  auto where = [](const TextBox& b) {
    return "\"" + b.text + "\" (" + std::to_string(b.left) + ".." + std::to_string(b.right) + " x " +
           std::to_string(b.top) + ".." + std::to_string(b.bottom) + ")";
  };
  const std::vector<PathSegment> segments = curve_segments(svg);
  const std::vector<MarkRect> rects = mark_rects(svg);
  for (const TextBox& t : label->lines) {
    if (t.left < 96 || t.right > 504 || t.top < 44 || t.bottom > 278)
      faults.push_back("outside the frame: " + where(t));
    const double distance = distance_to_box(label->x, label->y, t);
    if (distance > 60)
      faults.push_back("far from its point (" + std::to_string(distance) + " px): " + where(t));
    if (distance < kMarkerReach) faults.push_back("on its marker: " + where(t));
    if (t.text.ends_with("...")) faults.push_back("cut: " + where(t));
    for (const MarkRect& r : rects) {
      if (r.css_class == "ovp-p" && !(label->plate && r.at == label->plate->at) && meets(t, r))
        faults.push_back("on the band key: " + where(t));
    }
    if (label->plate) {
      const MarkRect& p = *label->plate;
      if (t.left < p.left || t.right > p.right || t.top < p.top || t.bottom > p.bottom)
        faults.push_back("off its plate: " + where(t));
      continue;
    }
    for (const PathSegment& s : segments) {
      if (segment_crosses(s, t.left + 2, t.top + 2, t.right - 2, t.bottom - 2)) {
        faults.push_back("crossed by a curve: " + where(t));
        break;
      }
    }
  }
  for (const TextBox& t : text_boxes(svg)) {
    const bool own = std::any_of(label->lines.begin(), label->lines.end(), [&t](const TextBox& line) {
      return line.text == t.text && line.left == t.left && line.top == t.top;
    });
    if (!own && distance_to_box(label->x, label->y, t) < kMarkerReach)
      faults.push_back("under the marker: " + where(t));
  }
  return faults;
}

}  // namespace orvane::figures
