// Formula boxes: what every layout operation returns. A box is a list of drawing items positioned
// around its origin (the left end of its baseline, y growing downward), with an advance width and
// the extents above (ascent) and below (descent) the baseline. Composite layouts place the boxes of
// their children into a new box with place_box.
//
// All lengths are single-precision pixels, fixed multiples of the current size (1 em). Every max
// and min ignores a NaN operand (std::fmax, std::fmin), so that one bad length never poisons the
// extents of a whole formula.
#pragma once
#include <imgui.h>

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/src/math/fonts.hpp"
#include "desktop/src/math/node.hpp"

namespace orvane::math {

struct MathStyle {
  float size = 21.0f;       // current font size in pixels (1 em)
  float base_size = 21.0f;  // the formula's root size; bounds how small scripts get
  bool display = false;     // display style: fractions keep full size, big operators grow
};

// max(0.71 size, 0.5 base_size): fraction parts in text style, scripts and limits.
float script_size(const MathStyle& style);

struct MathContext {
  const MathFonts& fonts;
  ImU32 colour;        // every glyph run, rule and stroke
  ImU32 prose_colour;  // runs of prose words
};

// A laid-out single-line run; items share it, so moving items between boxes never copies text.
struct TextRun {
  const MathFonts* fonts = nullptr;
  Family family = Family::Math;
  float size = 0.0f;
  ImU32 colour = 0;
  std::string text;
};

struct MathItem {
  struct Text {
    std::shared_ptr<const TextRun> run;
    ImVec2 pos;  // the run's top-left corner
  };
  struct Rule {
    ImVec2 min, max;
  };
  struct Polyline {
    std::vector<ImVec2> points;
    float width;
  };
  struct Dot {
    ImVec2 centre;
    float radius;
  };
  struct Ring {
    ImVec2 centre;
    float radius;
    float width;
  };
  std::variant<Text, Rule, Polyline, Dot, Ring> v;
};

struct MathBox {
  std::vector<MathItem> items;
  float width = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
  bool single_letter = false;  // only the box of a one-character identifier
};

// Adds child to parent with its origin at (dx, dy); the parent's width is the caller's to set.
void place_box(MathBox& parent, MathBox&& child, float dx, float dy);

// The vertical extents of a text run, in em, from its glyph classes rather than the font: a run
// with a tall glyph (a capital, a digit, an ascender, a bracket) rises to kTallAscent, any other to
// kShortAscent; a run with a glyph that reaches down (a descender, a bracket, a comma) sinks to
// kDeepDescent, any other to kShallowDescent.
inline constexpr float kTallAscent = 0.74f;
inline constexpr float kShortAscent = 0.54f;
inline constexpr float kDeepDescent = 0.22f;
inline constexpr float kShallowDescent = 0.02f;

// One run of text in one family; the vertical extents come from glyph classes, not the font.
MathBox layout_text(const MathFonts& fonts, std::string_view text, Family family, float size, ImU32 colour);

// Lays out any node of a tree that passed check_math_node; anything else gives the empty box.
MathBox layout_node(const MathContext& cx, const MathNode& node, const MathStyle& style);

// The composite layouts behind layout_node.
MathBox layout_row(const MathContext& cx, const json::Array& children, const MathStyle& style);
MathBox layout_fraction(const MathContext& cx, const MathNode& num, const MathNode& den, bool rule,
                        const MathStyle& style);
MathBox layout_scripts(const MathContext& cx, const MathNode& base, const MathNode* sub, const MathNode* sup,
                       const MathStyle& style);
MathBox layout_accent(const MathContext& cx, std::string_view name, const MathNode& base,
                      const MathStyle& style);
MathBox stretchy_delimiter(const MathFonts& fonts, ImU32 colour, std::string_view text, float A, float D,
                           float S);
std::vector<ImVec2> arc_points(float top, float bottom, float W, bool closing);
MathBox layout_delimited(const MathFonts& fonts, ImU32 colour, std::string_view open, std::string_view close,
                         float S, MathBox&& content);
MathBox layout_root(const MathContext& cx, const MathNode& radicand, const MathNode* index,
                    const MathStyle& style);
// A limit is a node, or null when absent.
MathBox layout_big_operator(const MathContext& cx, std::string_view op, const MathNode& lower,
                            const MathNode& upper, const MathStyle& style);
MathBox layout_matrix(const MathContext& cx, const MathNode& rows, std::string_view open,
                      std::string_view close, std::string_view alignment, float S, float B);

// Draws items offset by origin. Items with a length that is not finite are left out: the painter
// is not asked to draw what has no place on the screen.
void paint_math_items(ImDrawList* painter, const std::vector<MathItem>& items, ImU32 colour, ImVec2 origin);

// The number of Unicode scalar values of a UTF-8 text.
size_t char_count(std::string_view text);

}  // namespace orvane::math
