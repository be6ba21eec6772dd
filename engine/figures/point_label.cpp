// The user's point on a line chart: a ringed marker, and the label that names the point's values
// ("S = 0.004103 at Y = 0.5"). A label reads as its point's when it stands near the point, keeps
// the values it names, and no curve runs through it; one that stands off beside another curve
// reads as that curve's. So:
//
// The lines. On one line the label is cut past 40 characters (ending in "..."). When it holds
// " at ", it may also go on two lines, split there: "S = 0.004103" over "at Y = 0.5", baselines
// 18 px apart, each line cut past 40 characters on its own.
//
// A clear place. A place gives each line its line box (its measured width; 13.9 px above the
// baseline and 3.5 below in the 15 px monospace face). It is clear when each line's box
//   - lies inside the plot frame, 3 px in from its sides;
//   - comes no nearer than 2 px to the marker's disc (ring included, r 6.5), to a dot (r 3), to a
//     segment of a curve as drawn, or to the band key's backing (4.1 px across, as texts on a row);
//   - has its nearest edge within 60 px of the point.
//
// The places. Around the point, for a label box of width w (the widest line) and height h:
//   - rows above the point, the box's bottom 9, 19, ... 59 px above it, and below it, the box's
//     top as far below (each row: above, then below); in each row the box stands to the right (its
//     left edge 10 px right of the point), to the left (its right edge 10 px left of it), centred
//     over the point, then centred 20, 40, 60 ... px (up to 60 + w/2) to the right and the left in
//     turn, each moved inside the frame, a place already listed in the row skipped;
//   - level with the point (the box centred on its height), 10, 20, ... 60 px to its right, then
//     its left.
// Each place's distance is the distance from the point to its nearest line's box, to a hundredth of
// a pixel; a place on two lines counts 15 px further, as two lines take longer to read: one line
// wins a tie, and one line 19 px off (its second row) still beats two lines 9 px off, while one
// line 29 px off does not.
//
// The order tried, the first clear place taking the label:
//   1. The place the chart has always used, on one line: 10 px right of the point, else 10 px left
//      of it, else centred at x 300; the baseline 10 px above the point, or 22 px below it when the
//      point is above y 74. A label clear there stays put.
//   2. The places on one line and on two together, nearest first; on a tie, one line first, then
//      in the order listed above.
// But a label that one line would cut and that holds " at " tries only its places on two lines,
// nearest first (then on a plate), so that it keeps its values; on one line, cut, only when no
// place on two lines exists even on a plate.
//
// Anchors: a box right of the point is written from its start, one left of it from its end; one
// line over the point is centred on it; two lines over the point start from the side where the
// box reaches less far, so that each line begins near the point.
//
// The plate. When no place is clear, the first place of the same order (the usual one left out)
// that is clear of all but the curves and dots takes the label on a plate of the card's colour,
// 2 px wider than the text each side, drawn over the curves: a curve passes under the words
// instead of through them. A label with no place at all (a point outside the plot) stays in the
// usual place.
#include "engine/figures/point_label.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "engine/figures/text_widths.hpp"
#include "engine/figures/texts.hpp"

namespace orvane::figures {

namespace {

constexpr double kFrameLeft = 96, kFrameTop = 44, kFrameRight = 504, kFrameBottom = 278;
constexpr double kInset = 3;
constexpr double kClearance = 2;
constexpr double kReach = 60;
constexpr double kMarkerRadius = 6.5;  // r 6 and half its 1 px ring
constexpr double kDotRadius = 3;
constexpr double kLineAdvance = 18;  // between the baselines of a label on two lines
constexpr double kPlateMargin = 2;
constexpr size_t kMostChars = 40;    // of a line
constexpr double kTwoLineCost = 15;  // what a second line adds to a place's distance

// How far the point lies from the box (0 inside it).
double distance_to(double x, double y, const Box& b) {
  const double dx = std::max({b.left - x, 0.0, x - b.right});
  const double dy = std::max({b.top - y, 0.0, y - b.bottom});
  return std::hypot(dx, dy);
}

Box grown(const Box& b, double across, double up_down) {
  return Box{b.left - across, b.top - up_down, b.right + across, b.bottom + up_down};
}

// The label's texts: on one line, and on two when it holds " at ".
struct LabelTexts {
  std::string one;
  std::vector<std::string> two;
  bool one_cuts = false;  // one line loses some of the label
};

LabelTexts label_texts(std::string_view label) {
  LabelTexts t{shorten_label(label, kMostChars), {}, false};
  t.one_cuts = t.one != label;
  if (size_t at = label.find(" at "); at != std::string_view::npos && at > 0)
    t.two = {shorten_label(label.substr(0, at), kMostChars), shorten_label(label.substr(at + 1), kMostChars)};
  return t;
}

// A place for the label: the box of all its lines, each line's box as drawn, how the lines are
// written, and how far it counts from the point.
struct Place {
  Box box;
  // Held in the place, not on the heap: a place is laid out for each one the search tries.
  std::array<Box, 2> line_boxes{};
  size_t line_count = 0;
  std::span<const Box> lines() const { return {line_boxes.data(), line_count}; }
  Anchor anchor = Anchor::Start;
  double anchor_x = 0;
  double distance = 0;
};

Place place_at(const Box& box, double px, double py, std::span<const double> widths, double ascent,
               double descent) {
  Place p;
  p.box = box;
  p.anchor = Anchor::Middle;
  p.anchor_x = (box.left + box.right) / 2;
  const bool two = widths.size() > 1;
  if (box.left >= px || (two && box.left + box.right >= 2 * px)) {
    p.anchor = Anchor::Start;
    p.anchor_x = box.left;
  } else if (box.right <= px || two) {
    p.anchor = Anchor::End;
    p.anchor_x = box.right;
  }
  double baseline = box.top + ascent;
  p.distance = INFINITY;
  for (double w : widths.first(std::min(widths.size(), p.line_boxes.size()))) {
    const double left = p.anchor == Anchor::Start ? p.anchor_x
                        : p.anchor == Anchor::End ? p.anchor_x - w
                                                  : p.anchor_x - w / 2;
    const Box line{left, baseline - ascent, left + w, baseline + descent};
    p.line_boxes[p.line_count++] = line;
    p.distance = std::min(p.distance, distance_to(px, py, line));
    baseline += kLineAdvance;
  }
  return p;
}

// Whether the segment passes through the box (Liang-Barsky clipping of the segment to it). The four
// sides are clipped one by one, not from arrays: arrays would be stored and read back for every
// segment of every place tried, the search's innermost loop.
bool segment_meets(const PlotMarks::Segment& s, const Box& b) {
  // A segment wholly to one side of the box misses it; most segments of a chart are, for any one
  // place, and this needs no division.
  if (std::max(s.x1, s.x2) < b.left || std::min(s.x1, s.x2) > b.right || std::max(s.y1, s.y2) < b.top ||
      std::min(s.y1, s.y2) > b.bottom)
    return false;
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  double u0 = 0, u1 = 1;
  // Keeps the part of the segment inside one side; false when nothing is left.
  const auto clip = [&u0, &u1](double p, double q) {
    if (p == 0) return !(q < 0);
    const double u = q / p;
    if (p < 0) {
      if (u > u1) return false;
      u0 = std::max(u0, u);
    } else {
      if (u < u0) return false;
      u1 = std::min(u1, u);
    }
    return true;
  };
  return clip(-dx, s.x1 - b.left) && clip(dx, b.right - s.x1) && clip(-dy, s.y1 - b.top) &&
         clip(dy, b.bottom - s.y1) && u0 <= u1;
}

struct Surroundings {
  double x, y;  // the point
  const PlotMarks& marks;
  std::optional<Box> band_key;
};

// Clear of everything but the curves and their dots: what a place on a plate needs. Each line of
// the label, not only the nearer, keeps within reach of the point.
bool clear_of_all_but_curves(const Place& p, const Surroundings& s) {
  const Box& b = p.box;
  if (b.left < kFrameLeft + kInset || b.right > kFrameRight - kInset || b.top < kFrameTop + kInset ||
      b.bottom > kFrameBottom - kInset)
    return false;
  for (const Box& line : p.lines()) {
    const double d = distance_to(s.x, s.y, line);
    if (d > kReach || d < kMarkerRadius + kClearance) return false;
  }
  return !(s.band_key && crowded(grown(b, 0, kClearance), *s.band_key, kRowGap));
}

bool clear_of_curves(const Place& p, const Surroundings& s) {
  for (const Box& line : p.lines()) {
    const Box around = grown(line, kClearance, kClearance);
    for (const PlotMarks::Segment& seg : s.marks.segments) {
      if (segment_meets(seg, around)) return false;
    }
    for (const auto& [dx, dy] : s.marks.dots) {
      if (distance_to(dx, dy, line) < kDotRadius + kClearance) return false;
    }
  }
  return true;
}

// The boxes of width w and height h around the point, in the order the comment above lists them.
std::vector<Box> boxes_around(double x, double y, double w, double h) {
  std::vector<Box> out;
  const auto inside_across = [&](double left) {
    return std::clamp(left, kFrameLeft + kInset, std::max(kFrameLeft + kInset, kFrameRight - kInset - w));
  };
  for (double gap = 9; gap < kReach; gap += 10) {
    for (double top : {y - gap - h, y + gap}) {
      std::vector<double> lefts = {x + 10, x - 10 - w, x - w / 2};
      for (double slide = 20; slide <= kReach + w / 2; slide += 20) {
        lefts.push_back(x - w / 2 + slide);
        lefts.push_back(x - w / 2 - slide);
      }
      std::vector<double> tried;
      for (double left : lefts) {
        const double l = inside_across(left);
        if (std::find(tried.begin(), tried.end(), l) != tried.end()) continue;
        tried.push_back(l);
        out.push_back(Box{l, top, l + w, top + h});
      }
    }
  }
  for (double side = 10; side <= kReach; side += 10) {
    const double top = y - h / 2;
    out.push_back(Box{x + side, top, x + side + w, top + h});
    out.push_back(Box{x - side - w, top, x - side, top + h});
  }
  return out;
}

// A place the search may try: the box of the label's lines, whether they are two, and how far it
// counts from the point. Hundreds are listed and ordered for each label, so they are kept small;
// the lines are laid out again only for the places tried.
struct Candidate {
  Box box;
  bool two = false;
  uint32_t order = 0;  // where the rule lists it, which breaks ties of distance
  double distance = 0;
};

// What places are reckoned from: the point, and the widths of the label's lines on one line and on
// two (none when it cannot go on two).
struct LabelGeometry {
  double x, y;
  std::span<const double> one, two;
  double ascent, descent;
  Place place(const Candidate& c) const { return place_at(c.box, x, y, c.two ? two : one, ascent, descent); }
};

// The places on one line or on two, in the order listed, each counting `cost` further.
void add_candidates(std::vector<Candidate>& out, const LabelGeometry& g, bool two, double cost) {
  const std::span<const double> widths = two ? g.two : g.one;
  const double w = *std::max_element(widths.begin(), widths.end());
  const double h = g.ascent + kLineAdvance * static_cast<double>(widths.size() - 1) + g.descent;
  const std::vector<Box> boxes = boxes_around(g.x, g.y, w, h);
  out.reserve(out.size() + boxes.size());
  for (const Box& b : boxes) {
    // To a hundredth: places equally far by the rule (9 px above and below) come out a rounding
    // apart from boxes reckoned in picture coordinates, and must tie, keeping the order listed.
    const double distance = g.place(Candidate{b, two, 0, 0}).distance;
    out.push_back(
        Candidate{b, two, static_cast<uint32_t>(out.size()), std::round(distance * 100) / 100 + cost});
  }
}

// Nearest first, ties in the order listed. The order breaks ties, so an unstable sort, which needs
// no buffer of its own, gives the stable order.
void nearest_first(std::span<Candidate> candidates) {
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.order < b.order);
  });
}

struct Choice {
  Place place;
  bool plate = false;
};

// The first clear place; else the first that is clear of all but the curves, on a plate. One walk
// finds both: the plate's place is the first passed over for its curves alone.
std::optional<Choice> first_clear(std::span<const Candidate> candidates, const LabelGeometry& g,
                                  const Surroundings& s) {
  std::optional<Choice> plate;
  for (const Candidate& c : candidates) {
    const Place p = g.place(c);
    if (!clear_of_all_but_curves(p, s)) continue;
    if (clear_of_curves(p, s)) return Choice{p, false};
    if (!plate) plate = Choice{p, true};
  }
  return plate;
}

}  // namespace

bool under_marker(const Box& b, std::pair<double, double> point) {
  // Both are written to a tenth, which may bring them a tenth nearer than reckoned.
  return distance_to(point.first, point.second, b) < kMarkerRadius + 0.1;
}

void draw_user_point(std::string& body, std::pair<double, double> point, std::string_view user_label,
                     const PlotMarks& marks, std::optional<Box> band_key) {
  const auto [px, py] = point;
  const TextStyle style = class_style("ovp-mt");
  const double ascent = text_ascent(style), descent = text_descent(style);
  const LabelTexts texts = label_texts(user_label);
  const double one_width[] = {text_width(texts.one, style)};
  const double w = one_width[0];

  // The place the chart has always used, by the measured width.
  double left;
  if (px + 10 + w <= kFrameRight) {
    left = px + 10;
  } else if (px - 10 - w >= kFrameLeft) {
    left = px - 10 - w;
  } else {
    left = std::clamp(300.0 - w / 2, std::min(kFrameLeft, kFrameRight - w),
                      std::max(kFrameLeft, kFrameRight - w));
  }
  const double baseline = py < 74 ? py + 22 : py - 10;
  const Place usual = place_at(Box{left, baseline - ascent, left + w, baseline + descent}, px, py, one_width,
                               ascent, descent);

  const Surroundings around{px, py, marks, band_key};
  std::array<double, 2> two_widths{};
  std::span<const double> two;
  if (!texts.two.empty()) {
    two_widths = {text_width(texts.two[0], style), text_width(texts.two[1], style)};
    two = two_widths;
  }
  const LabelGeometry geometry{px, py, one_width, two, ascent, descent};
  std::vector<Candidate> candidates;
  add_candidates(candidates, geometry, false, 0);
  const size_t one_line = candidates.size();
  if (!texts.two.empty()) add_candidates(candidates, geometry, true, kTwoLineCost);
  const std::span<Candidate> all(candidates), ones = all.first(one_line), twos = all.subspan(one_line);
  std::optional<Choice> choice;
  if (texts.one_cuts && !twos.empty()) {
    nearest_first(twos);
    choice = first_clear(twos, geometry, around);
    if (!choice) {
      nearest_first(ones);
      choice = first_clear(ones, geometry, around);
    }
  } else if (clear_of_all_but_curves(usual, around) && clear_of_curves(usual, around)) {
    choice = Choice{usual, false};
  } else {
    nearest_first(all);
    choice = first_clear(all, geometry, around);
  }

  const Place& place = choice ? choice->place : usual;
  const std::vector<std::string> lines =
      place.line_count == 2 ? texts.two : std::vector<std::string>{texts.one};
  const char* anchor = place.anchor == Anchor::Start ? "start"
                       : place.anchor == Anchor::End ? "end"
                                                     : "middle";
  body += "<circle class=\"ovp-m\" cx=\"" + fixed(px, 1) + "\" cy=\"" + fixed(py, 1) + "\" r=\"6\"/>";
  if (choice && choice->plate) {
    // A tenth more up and down than the line box, which the written tenths might otherwise cut.
    const Box b = grown(place.box, kPlateMargin, 0.1);
    body += "<rect class=\"ovp-p\" x=\"" + fixed(b.left, 1) + "\" y=\"" + fixed(b.top, 1) + "\" width=\"" +
            fixed(b.right - b.left, 1) + "\" height=\"" + fixed(b.bottom - b.top, 1) + "\"/>";
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    body += "<text class=\"ovp-mt\" x=\"" + fixed(place.anchor_x, 1) + "\" y=\"" +
            fixed(place.line_boxes[i].top + ascent, 1) + "\" text-anchor=\"" + anchor + "\">" +
            xml_escape(lines[i]) + "</text>";
  }
}

}  // namespace orvane::figures
