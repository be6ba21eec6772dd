// Formula display on the capability page and the formula check of the self-test.
//
// paint_formula shows a capability's main formula at 21 px in display style, broken into lines at
// its top-level 1-em spaces and shrunk (down to 0.7) when the panel is too narrow, or its plain
// equation runs when it has no usable tree. condition_formula_ui shows one "Holds when" line at
// 15.5 px (never below 11.625), or the condition's text. check_typeset lays a tree out off screen
// and vets its extents. All run on the thread that owns the GUI context; nothing is cached.
#pragma once
#include <imgui.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/src/math/box.hpp"

namespace orvane::math {

inline constexpr float kFormulaSize = 21.0f;
inline constexpr float kFormulaMinScale = 0.7f;
inline constexpr float kConditionSize = 15.5f;
inline constexpr float kConditionMinSize = 11.625f;
inline constexpr float kLeastFormulaWidth = 80.0f;

// One run of a capability's plain equation: style 1 is a superscript, 2 a subscript, any other
// value normal text.
struct EquationRun {
  std::string_view text;
  uint8_t style = 0;
};

struct FormulaLine {
  float size = kFormulaSize;
  MathBox box;
};

// The lines of a main formula as paint_formula lays them out in a panel `avail` pixels wide.
std::vector<FormulaLine> formula_lines(const MathFonts& fonts, const MathNode& tree, float avail,
                                       ImU32 colour);

// A condition formula as condition_formula_ui lays it out in a column `avail` pixels wide.
FormulaLine condition_line(const MathFonts& fonts, const MathNode& tree, float avail, ImU32 colour);

// Draws the main formula into the current layout: the tree when it passes check_math_node (math
// may be null), otherwise the equation runs as one wrapped label.
void paint_formula(const MathNode* math, std::span<const EquationRun> eq, ImU32 formula_colour);

// Draws one condition line: a bullet, then the formula when a checked tree is given, else the
// condition's text (a JSON string as itself, any other value as its compact JSON text).
void condition_formula_ui(ImU32 formula_colour, ImU32 bullet_colour, const MathNode* tree,
                          const json::Value& condition);

struct TypesetExtents {
  float width = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
};

// Checks and lays a tree out in display style at `size`; fails with the check's message, or with
// "empty or not finite: {w} x {a}+{d}" when the width is not positive or a length is not finite.
[[nodiscard]] std::expected<TypesetExtents, std::string> check_typeset(const MathFonts& fonts,
                                                                       const MathNode& node, float size);
[[nodiscard]] std::expected<TypesetExtents, std::string> check_typeset(const ImFontAtlas& fonts,
                                                                       const MathNode& node, float size);

// The shortest decimal text that reads back as the same single-precision value: "0", "12.5",
// "-3", "inf", "NaN".
std::string f32_text(float x);

}  // namespace orvane::math
