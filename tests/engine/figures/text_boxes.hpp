// The texts of a figure document as drawn: each <text> element's content, class, anchor and
// position read from the markup, measured in the face its class is drawn in, and the checks that
// every text lies inside the 520 x 340 picture, clear of every other, and a space from any other
// on its row.
#pragma once
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/figures/text_widths.hpp"

namespace orvane::figures {

struct TextBox {
  std::string text;  // the content, unescaped
  std::string css_class;
  double left = 0, top = 0, right = 0, bottom = 0;
  bool turned = false;  // written up the picture, a quarter turn back
};

// Two texts side by side on one row read as one unless this far apart (about a space of the
// smallest face, DejaVu Sans at 13 px).
constexpr double kLeastRowGap = 4;

namespace text_boxes_detail {

inline std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  std::string key = " " + std::string(name) + "=\"";
  size_t at = tag.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  at += key.size();
  size_t end = tag.find('"', at);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(tag.substr(at, end - at));
}

inline std::optional<double> number(std::string_view s) {
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

inline std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (auto [entity, c] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}}) {
      std::string_view e = entity;
      if (s.substr(i, e.size()) == e) {
        out += c;
        i += e.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += s[i++];
  }
  return out;
}

// "translate(a,b) rotate(-90)", the one transform the figures give a text: (a, b), or nothing.
inline std::optional<std::pair<double, double>> quarter_turn_origin(std::string_view t) {
  constexpr std::string_view head = "translate(", tail = ") rotate(-90)";
  if (!t.starts_with(head) || !t.ends_with(tail)) return std::nullopt;
  std::string_view inner = t.substr(head.size(), t.size() - head.size() - tail.size());
  size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto a = number(inner.substr(0, comma)), b = number(inner.substr(comma + 1));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

}  // namespace text_boxes_detail

// The boxes of every non-empty text of the document: across, the measured width placed by the
// anchor; up and down, the face's line box about the baseline. A text whose markup cannot be read
// (another transform, a number that does not read) is listed in `unread`.
inline std::vector<TextBox> text_boxes(std::string_view svg, std::vector<std::string>* unread = nullptr) {
  using namespace text_boxes_detail;
  std::vector<TextBox> out;
  for (size_t at = svg.find("<text"); at != std::string_view::npos; at = svg.find("<text", at + 1)) {
    size_t tag_end = svg.find('>', at), close = svg.find("</text>", at);
    if (tag_end == std::string_view::npos || close == std::string_view::npos) break;
    std::string_view tag = svg.substr(at, tag_end - at);
    TextBox box;
    box.text = unescape(svg.substr(tag_end + 1, close - tag_end - 1));
    if (box.text.empty()) continue;
    box.css_class = attribute(tag, "class").value_or("");
    std::optional<double> size;
    if (auto s = attribute(tag, "font-size")) size = number(*s);
    TextStyle style = class_style(box.css_class, size);
    double width = text_width(box.text, style);
    std::optional<double> x = number(attribute(tag, "x").value_or("0"));
    std::optional<double> y = number(attribute(tag, "y").value_or("0"));
    std::string anchor = attribute(tag, "text-anchor").value_or("start");
    if (!x || !y || (anchor != "start" && anchor != "middle" && anchor != "end")) {
      if (unread) unread->push_back(std::string(tag));
      continue;
    }
    double start = anchor == "start" ? *x : anchor == "middle" ? *x - width / 2 : *x - width;
    double above = *y - text_ascent(style), below = *y + text_descent(style);
    if (auto transform = attribute(tag, "transform")) {
      auto origin = quarter_turn_origin(*transform);
      if (!origin) {
        if (unread) unread->push_back(std::string(tag));
        continue;
      }
      // A quarter turn back: (u, v) of the text is drawn at (a + v, b - u).
      box.left = origin->first + above;
      box.right = origin->first + below;
      box.top = origin->second - (start + width);
      box.bottom = origin->second - start;
      box.turned = true;
    } else {
      box.left = start;
      box.right = start + width;
      box.top = above;
      box.bottom = below;
    }
    out.push_back(std::move(box));
  }
  return out;
}

inline bool inside_figure(const TextBox& b) {
  return b.left >= 0 && b.top >= 0 && b.right <= 520 && b.bottom <= 340;
}

inline bool boxes_overlap(const TextBox& a, const TextBox& b) {
  return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}

// How far apart across two texts written along one row are, or nothing for texts on different
// rows or turned. Texts share a row when their line boxes share at least half the height of the
// shorter: a tick text beside the frame's corner, its line box touching another's by a pixel or
// two, stands on a row of its own.
inline std::optional<double> row_gap(const TextBox& a, const TextBox& b) {
  if (a.turned || b.turned) return std::nullopt;
  const double shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  if (shared < 0.5 * std::min(a.bottom - a.top, b.bottom - b.top)) return std::nullopt;
  return std::max(a.left, b.left) - std::min(a.right, b.right);
}

// Every fault of the document's texts, one line each: a text outside the picture, two texts that
// overlap, two texts on one row less than a space apart, a text whose markup does not read.
inline std::vector<std::string> text_faults(std::string_view svg) {
  std::vector<std::string> unread;
  std::vector<TextBox> boxes = text_boxes(svg, &unread);
  std::vector<std::string> faults;
  auto where = [](const TextBox& b) {
    return "\"" + b.text + "\" (" + std::to_string(b.left) + ".." + std::to_string(b.right) + " x " +
           std::to_string(b.top) + ".." + std::to_string(b.bottom) + ")";
  };
  for (const std::string& tag : unread) faults.push_back("unread " + tag);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!inside_figure(boxes[i])) faults.push_back("outside: " + where(boxes[i]));
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      if (boxes_overlap(boxes[i], boxes[j])) {
        faults.push_back("overlap: " + where(boxes[i]) + " and " + where(boxes[j]));
      } else if (std::optional<double> gap = row_gap(boxes[i], boxes[j]); gap && *gap < kLeastRowGap) {
        faults.push_back("too close (" + std::to_string(*gap) + " px): " + where(boxes[i]) + " and " +
                         where(boxes[j]));
      }
    }
  }
  return faults;
}

}  // namespace orvane::figures
