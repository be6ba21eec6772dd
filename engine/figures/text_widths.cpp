// Figure text widths: the faces' tables (generated at build time by tools/font_widths), the styles
// the stylesheet gives each class, measuring and cutting texts.
#include "engine/figures/text_widths.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "engine/figures/document.hpp"
#include "engine/runtime/lib.hpp"

namespace orvane::figures {

namespace {

const FaceWidths& widths_of(Face face) { return kFaceWidths[static_cast<size_t>(face)]; }

// The advance of a code point in em, when the face maps it.
std::optional<double> advance_em(const FaceWidths& f, char32_t c) {
  auto it = std::lower_bound(f.advances.begin(), f.advances.end(), static_cast<uint32_t>(c),
                             [](const CodeAdvance& a, uint32_t code) { return a.code < code; });
  if (it == f.advances.end() || it->code != c) return std::nullopt;
  return static_cast<double>(it->advance) / f.units_per_em;
}

double pair_extra_em(const FaceWidths& f, char32_t a, char32_t b) {
  auto it = std::lower_bound(f.wider_pairs.begin(), f.wider_pairs.end(), std::pair<uint32_t, uint32_t>(a, b),
                             [](const WiderPair& p, std::pair<uint32_t, uint32_t> key) {
                               return std::pair(p.first, p.second) < key;
                             });
  if (it == f.wider_pairs.end() || it->first != a || it->second != b) return 0;
  return static_cast<double>(it->extra) / f.units_per_em;
}

// A character the face lacks is drawn from another face, whichever the font matcher picks: the
// widest of those that hold it is taken. One that no face holds is drawn as a box of its code in
// hexadecimal digits, within two em.
double fallback_em(char32_t c) {
  double widest = 0;
  bool found = false;
  for (const FaceWidths& f : kFaceWidths) {
    if (auto w = advance_em(f, c)) {
      widest = std::max(widest, *w);
      found = true;
    }
  }
  return found ? widest : 2.0;
}

struct ClassFont {
  bool monospace = false;
  int weight = 400;
  std::optional<double> size;
};

// The font declarations of every class of the stylesheet, read once.
const std::map<std::string, ClassFont, std::less<>>& class_fonts() {
  static const auto* const fonts = [] {
    auto* out = new std::map<std::string, ClassFont, std::less<>>();
    std::string_view sheet = kFigureStylesheet;
    while (!sheet.empty()) {
      size_t open = sheet.find('{'), close = sheet.find('}');
      if (open == std::string_view::npos || close == std::string_view::npos || close < open) break;
      std::string_view selectors = sheet.substr(0, open), declarations = sheet.substr(open + 1, close - open - 1);
      sheet.remove_prefix(close + 1);
      ClassFont font;
      bool any = false;
      while (!declarations.empty()) {
        size_t end = std::min(declarations.find(';'), declarations.size());
        std::string_view d = declarations.substr(0, end);
        declarations.remove_prefix(std::min(end + 1, declarations.size()));
        size_t colon = d.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = trim_white_space(d.substr(0, colon)), value = trim_white_space(d.substr(colon + 1));
        if (name == "font-family") {
          font.monospace = value.find("monospace") != std::string_view::npos;
          any = true;
        } else if (name == "font-weight") {
          font.weight = value == "bold" ? 700 : 400;
          std::from_chars(value.data(), value.data() + value.size(), font.weight);
          any = true;
        } else if (name == "font-size") {
          double px = 0;
          if (std::from_chars(value.data(), value.data() + value.size(), px).ec == std::errc()) font.size = px;
          any = true;
        }
      }
      if (!any) continue;
      while (!selectors.empty()) {
        size_t end = std::min(selectors.find(','), selectors.size());
        std::string_view s = trim_white_space(selectors.substr(0, end));
        selectors.remove_prefix(std::min(end + 1, selectors.size()));
        if (s.starts_with('.')) (*out)[std::string(s.substr(1))] = font;
      }
    }
    return out;
  }();
  return *fonts;
}

}  // namespace

// The document's root sets "system-ui, sans-serif" at 12 pixels. The renderer holds only the three
// faces: a monospace family finds DejaVu Sans Mono (which has no bold here), every other family
// DejaVu Sans, in bold from weight 600 on (the nearest of its two weights).
TextStyle class_style(std::string_view css_class, std::optional<double> size_attribute) {
  ClassFont font;
  auto it = class_fonts().find(css_class);
  if (it != class_fonts().end()) font = it->second;
  TextStyle style;
  style.face = font.monospace ? Face::SansMono : font.weight >= 600 ? Face::SansBold : Face::Sans;
  style.size = font.size.value_or(size_attribute.value_or(12.0));
  return style;
}

double text_width(std::string_view text, TextStyle style) {
  const FaceWidths& f = widths_of(style.face);
  double em = 0;
  char32_t previous = 0;
  bool previous_in_face = false;
  size_t glyphs = 0;
  const auto add = [&](char32_t c) {
    ++glyphs;
    std::optional<double> w = advance_em(f, c);
    em += w ? *w : fallback_em(c);
    if (w && previous_in_face) em += pair_extra_em(f, previous, c);
    previous = c;
    previous_in_face = w.has_value();
  };
  // A text element drops line breaks and draws a run of blanks as one space, none at its ends.
  bool drawn_any = false, blank_pending = false;
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    i += utf8_next(text, i, c);
    if (c == U'\n' || c == U'\r') continue;
    if (c == U' ' || c == U'\t') {
      blank_pending = drawn_any;
      continue;
    }
    if (blank_pending) add(U' ');
    blank_pending = false;
    drawn_any = true;
    add(c);
  }
  // The shaper sets each advance on a grid of 1/1024 of a pixel, which may round it up by half a
  // step; a whole step a glyph is allowed.
  return em * style.size + static_cast<double>(glyphs) / 1024;
}

double text_ascent(TextStyle style) {
  const FaceWidths& f = widths_of(style.face);
  return static_cast<double>(f.ascender) / f.units_per_em * style.size;
}

double text_descent(TextStyle style) {
  const FaceWidths& f = widths_of(style.face);
  return static_cast<double>(f.descender) / f.units_per_em * style.size;
}

std::string shorten_to_width(std::string_view text, TextStyle style, double width, std::string_view suffix) {
  std::string whole = std::string(text) + std::string(suffix);
  if (text_width(whole, style) <= width) return whole;
  std::u32string chars = utf8_decode(text);
  for (size_t keep = chars.size(); keep-- > 0;) {
    std::u32string head = chars.substr(0, keep);
    // Dots or blanks at the cut would run into the added dots: "1. ..." or "1...." for "1...".
    while (!head.empty() && (is_white_space(head.back()) || head.back() == U'.')) head.pop_back();
    std::string cut = utf8_encode(head) + "..." + std::string(suffix);
    if (text_width(cut, style) <= width) return cut;
  }
  return "..." + std::string(suffix);
}

}  // namespace orvane::figures
