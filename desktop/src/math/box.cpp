// The box model, text runs with their glyph-class extents, the layout dispatcher and painting.
#include "desktop/src/math/box.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <iterator>

namespace orvane::math {
namespace {

// Calls f for every code point of a UTF-8 text; a malformed byte reads as U+FFFD.
template <class F>
void for_each_char(std::string_view text, F&& f) {
  // The text is read as unsigned bytes because ICU's U8_NEXT decodes from a byte array and
  // advances i past each sequence.
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  // U8_NEXT takes a 32-bit length, so a text longer than INT32_MAX bytes is read only up to that
  // many bytes.
  const int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  int32_t i = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    f(c < 0 ? 0xFFFD : c);
  }
}

// The set is scanned linearly; each code point is compared as a char32_t.
bool in_set(UChar32 c, std::u32string_view set) { return set.find(static_cast<char32_t>(c)) != set.npos; }

// The glyph classes stand in for the ink of the embedded DejaVu faces, so that a denominator never
// reaches up into its fraction bar nor a numerator down into it. Tall glyphs: capitals, digits,
// letters with ascenders or dots, the Greek letters with ascenders, brackets and the tall operators.
bool is_tall(UChar32 c) {
  // u_isUUppercase takes capitals of every script, so the Greek capitals count as tall without
  // being listed.
  return u_isUUppercase(c) || (c >= '0' && c <= '9') ||
         in_set(c,
                U"bdfhijklt\u03B2\u03B4\u03B6\u03B8\u03BB\u03BE\u03D1\u03D5"
                U"()[]{}|/\u2211\u220F\u222B\u221A\u2016\u230A\u230B\u2308\u2309\u2113\u2202");
}

// Glyphs that reach below the baseline: descenders (the italic f among them), the tails of J and Q,
// brackets and a few punctuation marks.
bool is_deep(UChar32 c, Family family) {
  // An f is deep only in the MathIt family; in any other family it counts as tall only.
  return (family == Family::MathIt && c == 'f') ||
         in_set(c,
                U"gjpqyJQ\u03B2\u03B3\u03B6\u03B7\u03BC\u03BE\u03C1\u03C6\u03C7\u03C8\u03D5"
                U"()[]{}|/,;\u222B\u230A\u230B");
}

template <class T>
void shift(T& p, float dx, float dy) {
  // Works for any point type with x and y members; ImVec2 is the one used here.
  p.x += dx;
  p.y += dy;
}

bool finite(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// Scripts shrink by 0.71 per level but never below half the base size: at base 20 a first script
// is 14.2, a second 10.08, and a third would be 7.16 but is held at 10.
float script_size(const MathStyle& style) { return std::fmax(0.71f * style.size, 0.5f * style.base_size); }

// Counts code points, not bytes; a malformed byte counts as one.
size_t char_count(std::string_view text) {
  size_t n = 0;
  for_each_char(text, [&](UChar32) { ++n; });
  return n;
}

void place_box(MathBox& parent, MathBox&& child, float dx, float dy) {
  // Positive dy moves the child down: a child of ascent 8 placed at dy = -3 reaches 11 above the
  // baseline, so the parent's ascent becomes at least 11.
  parent.ascent = std::fmax(parent.ascent, child.ascent - dy);
  parent.descent = std::fmax(parent.descent, child.descent + dy);
  // Each child item is shifted in place before the move, so its position becomes relative to the
  // parent's origin.
  for (MathItem& item : child.items) {
    std::visit(
        [&](auto& it) {
          using T = std::decay_t<decltype(it)>;
          if constexpr (std::is_same_v<T, MathItem::Text>) {
            shift(it.pos, dx, dy);
          } else if constexpr (std::is_same_v<T, MathItem::Rule>) {
            shift(it.min, dx, dy);
            shift(it.max, dx, dy);
          } else if constexpr (std::is_same_v<T, MathItem::Polyline>) {
            for (ImVec2& p : it.points) shift(p, dx, dy);
          } else {
            shift(it.centre, dx, dy);
          }
        },
        item.v);
  }
  // A row of n leaves appends n times: the list must grow geometrically (as insert does), never to
  // the exact new size, which would copy the whole list on every append. The first child's list is
  // taken over whole.
  if (parent.items.empty()) {
    parent.items = std::move(child.items);
  } else {
    parent.items.insert(parent.items.end(), std::make_move_iterator(child.items.begin()),
                        std::make_move_iterator(child.items.end()));
  }
  // The child's list is left empty on both branches.
  child.items.clear();
}

MathBox layout_text(const MathFonts& fonts, std::string_view text, Family family, float size, ImU32 colour) {
  MathBox box;
  box.width = fonts.width(family, text, size);
  // When the fonts give no baseline for the text, 0.93 of the size is taken instead.
  const float b = fonts.baseline(family, text, size).value_or(0.93f * size);
  bool tall = false, deep = false;
  for_each_char(text, [&](UChar32 c) {
    tall = tall || is_tall(c);
    deep = deep || is_deep(c, family);
  });
  // Ascent and descent come from the glyph classes as fixed fractions of the size, not from
  // measured ink.
  box.ascent = (tall ? kTallAscent : kShortAscent) * size;
  box.descent = (deep ? kDeepDescent : kShallowDescent) * size;
  auto run = std::make_shared<TextRun>(TextRun{&fonts, family, size, colour, std::string(text)});
  // The run is placed at y = -b, so its baseline falls on the box's baseline at y = 0.
  box.items.push_back({MathItem::Text{std::move(run), ImVec2(0.0f, -b)}});
  return box;
}

MathBox layout_node(const MathContext& cx, const MathNode& node, const MathStyle& style) {
  // A node is an array whose first item is its tag; "^_" is the one two-character tag, with base,
  // subscript and superscript.
  const std::string_view tag = node_tag(node);
  const float S = style.size;
  if (tag == "^_")
    return layout_scripts(cx, node_arg(node, 1), &node_arg(node, 2), &node_arg(node, 3), style);
  // Any other tag whose length is not one, the empty tag among them, lays out as an empty box.
  if (tag.size() != 1) return {};
  switch (tag[0]) {
    case 'i': {
      std::string_view text = node_text(node, 1);
      MathBox box = layout_text(cx.fonts, text, Family::MathIt, S, cx.colour);
      // Marks an italic identifier of exactly one code point, such as "x" but not "xy".
      box.single_letter = char_count(text) == 1;
      return box;
    }
    case 'n':
    case 'o':
    case 'p':
    case 'r': return layout_text(cx.fonts, node_text(node, 1), Family::Math, S, cx.colour);
    case 'k': return layout_text(cx.fonts, node_text(node, 1), Family::MathBf, S, cx.colour);
    case 't': return layout_text(cx.fonts, node_text(node, 1), Family::Prose, 0.94f * S, cx.prose_colour);
    case 's': {
      std::optional<double> v = node_arg(node, 1).to_double();
      MathBox box;
      // A space node is a width in multiples of the size: 0.5 at size 20 gives 10; a missing,
      // non-numeric or infinite value gives zero width.
      box.width = (v && std::isfinite(*v) ? static_cast<float>(*v) : 0.0f) * S;
      return box;
    }
    case 'g': {
      const MathNode& row = node_arg(node, 1);
      static const json::Array kNone;
      // A group whose argument is not an array lays out as an empty row; kNone is static so the
      // reference outlives the call.
      return layout_row(cx, row.is_array() ? row.items() : kNone, style);
    }
    case 'f': {
      const MathNode& third = node_arg(node, 3);
      // A fraction has a bar unless a fourth item exists and is the number 0, so ["f", a, b, 0]
      // has none.
      const bool rule = !(node.items().size() > 3 && third.is_number() && third.to_int64() == 0);
      return layout_fraction(cx, node_arg(node, 1), node_arg(node, 2), rule, style);
    }
    case '^': return layout_scripts(cx, node_arg(node, 1), nullptr, &node_arg(node, 2), style);
    case '_': return layout_scripts(cx, node_arg(node, 1), &node_arg(node, 2), nullptr, style);
    case 'a': return layout_accent(cx, node_text(node, 1), node_arg(node, 2), style);
    case 'd': {
      MathBox content = layout_node(cx, node_arg(node, 3), style);
      return layout_delimited(cx.fonts, cx.colour, node_text(node, 1), node_text(node, 2), S,
                              std::move(content));
    }
    case 'q': {
      // The index is the second argument, taken only when the node has more than two items.
      const bool has_index = node.items().size() > 2;
      return layout_root(cx, node_arg(node, 1), has_index ? &node_arg(node, 2) : nullptr, style);
    }
    case 'L': return layout_big_operator(cx, node_text(node, 1), node_arg(node, 2), node_arg(node, 3), style);
    case 'm': {
      const MathNode& align = node_arg(node, 4);
      // The alignment is "c" whenever the fourth argument is not a string.
      return layout_matrix(cx, node_arg(node, 1), node_text(node, 2), node_text(node, 3),
                           align.is_string() ? std::string_view(align.text()) : std::string_view("c"), S,
                           style.base_size);
    }
    default: return {};
  }
}

void paint_math_items(ImDrawList* painter, const std::vector<MathItem>& items, ImU32 colour, ImVec2 origin) {
  if (painter == nullptr) return;
  auto at = [&](ImVec2 p) { return ImVec2(origin.x + p.x, origin.y + p.y); };
  // Reused across polylines so that each one does not allocate its own buffer.
  std::vector<ImVec2> points;
  for (const MathItem& item : items) {
    std::visit(
        [&](const auto& it) {
          using T = std::decay_t<decltype(it)>;
          if constexpr (std::is_same_v<T, MathItem::Text>) {
            const TextRun& run = *it.run;
            // A run is skipped when it has no fonts or its position or size is not finite; runs
            // paint in their own colour.
            if (run.fonts != nullptr && finite(at(it.pos)) && std::isfinite(run.size)) {
              run.fonts->paint(painter, run.family, run.text, run.size, at(it.pos), run.colour);
            }
          } else if constexpr (std::is_same_v<T, MathItem::Rule>) {
            // Rules, polylines and circles all paint in the colour passed in, not one of their
            // own.
            if (finite(at(it.min)) && finite(at(it.max)))
              painter->AddRectFilled(at(it.min), at(it.max), colour);
          } else if constexpr (std::is_same_v<T, MathItem::Polyline>) {
            // Returning from the lambda skips only this item; a polyline with any non-finite point
            // is dropped whole.
            if (!(it.width > 0.0f) || !std::isfinite(it.width) || it.points.size() < 2) return;
            points.clear();
            for (ImVec2 p : it.points) {
              if (!finite(at(p))) return;
              points.push_back(at(p));
            }
            painter->AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_None,
                                 it.width);
          } else if constexpr (std::is_same_v<T, MathItem::Dot>) {
            if (finite(at(it.centre)) && it.radius > 0.0f && std::isfinite(it.radius)) {
              painter->AddCircleFilled(at(it.centre), it.radius, colour);
            }
          } else {
            if (finite(at(it.centre)) && it.radius > 0.0f && std::isfinite(it.radius) && it.width > 0.0f &&
                std::isfinite(it.width)) {
              // A segment count of 0 lets Dear ImGui choose the number of segments from the
              // radius.
              painter->AddCircle(at(it.centre), it.radius, colour, 0, it.width);
            }
          }
        },
        item.v);
  }
}

}  // namespace orvane::math
