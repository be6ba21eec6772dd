// The formula panel, the condition lines and the formula check.
#include "desktop/src/math/display.hpp"

#include "desktop/src/math/wrap.hpp"
#include "engine/runtime/try.hpp"

#include <cmath>

#include "engine/runtime/num.hpp"

namespace orvane::math {
namespace {

// Fixed colour for the off-screen layout in check_typeset, which reads only the extents of the box
// and paints nothing.
constexpr ImU32 kOpaqueWhite = IM_COL32(255, 255, 255, 255);

// Passes the one colour for both colour slots of the context and the size for both size slots of
// the style; display is true for main formulas and the check, false for condition lines.
MathBox lay_out(const MathFonts& fonts, const MathNode& tree, float size, bool display, ImU32 colour) {
  const MathContext cx{fonts, colour, colour};
  return layout_node(cx, tree, {size, size, display});
}

// Only an "s" node whose second argument is a finite number of at least 0.99 counts, so "1.0" does
// and a 0.5-em space does not; a NaN or non-numeric argument never breaks.
bool is_line_break(const MathNode& child) {
  if (node_tag(child) != "s") return false;
  std::optional<double> v = node_arg(child, 1).to_double();
  return v && std::isfinite(*v) && *v >= 0.99;
}

// Splits a top-level row at its 1-em spaces (the separators between the equations of a formula).
std::vector<MathNode> segments_of(const MathNode& tree) {
  // Anything but a "g" row with an array of children stays one segment.
  if (node_tag(tree) != "g" || !node_arg(tree, 1).is_array()) return {tree};
  std::vector<MathNode> segments;
  std::vector<MathNode> current;
  for (const MathNode& child : node_arg(tree, 1).items()) {
    // A break with nothing before it is kept as a child of the next segment: [a, s1, s1, b] gives
    // [a] and [s1, b]. A trailing break is dropped.
    if (is_line_break(child) && !current.empty()) {
      segments.push_back(row_node(current));
      current.clear();
      continue;
    }
    current.push_back(child);
  }
  if (!current.empty()) segments.push_back(row_node(current));
  return segments;
}

// Draws a box in a rectangle of the current layout; the painter may draw 2 px beyond it, so that
// strokes on the edges stay whole, and no further.
void allocate_and_paint(const MathBox& box, float avail, float pad, ImU32 colour) {
  // Width is capped at avail, and height adds pad above and below: ascent 15, descent 5 and pad 2
  // give 24.
  const ImVec2 size(std::fmin(box.width, avail), box.ascent + box.descent + 2.0f * pad);
  // NaN, infinite or negative lengths become 0, so the layout is never given an invalid size.
  const ImVec2 safe(std::isfinite(size.x) && size.x > 0.0f ? size.x : 0.0f,
                    std::isfinite(size.y) && size.y > 0.0f ? size.y : 0.0f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(safe);
  // Space is still reserved for an off-screen item, so scrolling stays right; only the painting is
  // skipped.
  if (!ImGui::IsItemVisible()) return;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->PushClipRect(ImVec2(min.x - 2.0f, min.y - 2.0f),
                        ImVec2(min.x + safe.x + 2.0f, min.y + safe.y + 2.0f), true);
  // The baseline sits pad plus ascent below the top of the reserved rectangle.
  paint_math_items(painter, box.items, colour, ImVec2(min.x, min.y + pad + box.ascent));
  painter->PopClipRect();
}

// The equation runs as one label wrapped at the available width, in the proportional font:
// superscripts at the top of their line, subscripts at its bottom, normal runs centred.
void paint_equation(std::span<const EquationRun> eq, ImU32 colour) {
  ImFont* font = ImGui::GetFont();
  // At least 1 px, so wrapping never gets a zero or negative width.
  const float avail = std::fmax(ImGui::GetContentRegionAvail().x, 1.0f);
  auto size_of = [](const EquationRun& run) {
    // Em sizes are converted to toolkit sizes: normal runs are 20 × 1.1641 ≈ 23.28 px, and scripts
    // are 13.2 × 1.1641 ≈ 15.37 px.
    return (run.style == 1 || run.style == 2 ? 13.2f : 20.0f) * kDejaVuEm;
  };
  std::vector<WrapRun> runs;
  runs.reserve(eq.size());
  for (const EquationRun& run : eq) runs.push_back({run.text, font, size_of(run)});
  const WrappedText wrapped = wrap_runs(runs, avail);
  std::vector<float> heights;
  float total = 0.0f, widest = 0.0f;
  for (const WrapLine& line : wrapped.lines) {
    // A line is as tall as its largest run; a line with no pieces adds no height.
    float height = 0.0f;
    for (size_t i = line.first; i < line.last; ++i)
      height = std::fmax(height, runs[wrapped.pieces[i].run].px);
    heights.push_back(height);
    total += height;
    widest = std::fmax(widest, line.width);
  }
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(std::fmin(widest, avail), total));
  if (!ImGui::IsItemVisible()) return;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  float y = min.y;
  for (size_t k = 0; k < wrapped.lines.size(); ++k) {
    const WrapLine& line = wrapped.lines[k];
    float x = min.x;
    for (size_t i = line.first; i < line.last; ++i) {
      const WrapPiece& piece = wrapped.pieces[i];
      const float size = runs[piece.run].px;
      const uint8_t style = eq[piece.run].style;
      // On a 23.28 px line, a 15.37 px run gets dy ≈ 3.96 when centred, 0 as a superscript and ≈
      // 7.91 as a subscript.
      float dy = (heights[k] - size) / 2.0f;
      if (style == 1) dy = 0.0f;
      if (style == 2) dy = heights[k] - size;
      painter->AddText(font, size, ImVec2(x, y + dy), colour, piece.text.data(),
                       piece.text.data() + piece.text.size());
      x += piece.width;
    }
    y += heights[k];
  }
}

}  // namespace

std::string f32_text(float x) {
  // NaN and infinities are handled first; they have no digits to give.
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // The shortest digits that read back as this float, written out without an exponent.
  return positional_text(shortest_digits_f32(x), std::signbit(x));
}

std::vector<FormulaLine> formula_lines(const MathFonts& fonts, const MathNode& tree, float avail,
                                       ImU32 colour) {
  // Never lay out narrower than kLeastFormulaWidth, even in a tiny panel.
  avail = std::fmax(avail, kLeastFormulaWidth);
  std::vector<FormulaLine> lines;
  MathBox whole = lay_out(fonts, tree, kFormulaSize, true, colour);
  // A formula that fits keeps its full size on one line, and segments_of is not called.
  if (whole.width <= avail) {
    lines.push_back({kFormulaSize, std::move(whole)});
    return lines;
  }
  // Greedy lines of whole equations, joined by a 1-em space where the separator was dropped.
  std::vector<std::vector<MathNode>> packed(1);
  float running = 0.0f;
  for (MathNode& segment : segments_of(tree)) {
    const float w = lay_out(fonts, segment, kFormulaSize, true, colour).width;
    // kFormulaSize is the width of the 1-em joining space at this size. The first segment of a
    // line is always placed, even when it alone is wider than avail.
    if (!packed.back().empty() && kFormulaSize + running + w > avail) {
      packed.emplace_back();
      running = 0.0f;
    }
    if (!packed.back().empty()) {
      // The separator is put back with the text "1.0", which is_line_break would treat as a break
      // again.
      packed.back().push_back(MathNode::array({MathNode::string("s"), MathNode::number_text("1.0")}));
      running += kFormulaSize;
    }
    packed.back().push_back(std::move(segment));
    running += w;
  }
  for (const std::vector<MathNode>& nodes : packed) {
    const MathNode line = row_node(nodes);
    MathBox box = lay_out(fonts, line, kFormulaSize, true, colour);
    float size = kFormulaSize;
    if (box.width > avail) {
      // With avail 300, width 400 gives 0.75 × 21 = 15.75 px. Width 600 gives 0.5, which is raised
      // to 0.7, so the line is 14.7 px and may still overflow; allocate_and_paint then caps and
      // clips it.
      size = std::fmax(avail / box.width, kFormulaMinScale) * kFormulaSize;
      box = lay_out(fonts, line, size, true, colour);
    }
    lines.push_back({size, std::move(box)});
  }
  return lines;
}

FormulaLine condition_line(const MathFonts& fonts, const MathNode& tree, float avail, ImU32 colour) {
  avail = std::fmax(avail, kLeastFormulaWidth);
  MathBox box = lay_out(fonts, tree, kConditionSize, false, colour);
  float size = kConditionSize;
  if (box.width > avail) {
    // With avail 100, width 200 gives 15.5 × 0.5 = 7.75, which is raised to 11.625.
    size = std::fmax(kConditionSize * avail / box.width, kConditionMinSize);
    box = lay_out(fonts, tree, size, false, colour);
  }
  return {size, std::move(box)};
}

void paint_formula(const MathNode* math, std::span<const EquationRun> eq, ImU32 formula_colour) {
  const float available = ImGui::GetContentRegionAvail().x;
  // A null or failing tree falls back to the plain equation runs.
  if (math == nullptr || !check_math_node(*math)) {
    paint_equation(eq, formula_colour);
    return;
  }
  const float avail = std::fmax(available, kLeastFormulaWidth);
  // The fonts are looked up afresh on each call; nothing is kept between frames.
  const AtlasFonts fonts(typesetter_atlas(), ImGui::GetFont());
  for (const FormulaLine& line : formula_lines(fonts, *math, avail, formula_colour)) {
    allocate_and_paint(line.box, avail, 2.0f, formula_colour);
  }
}

void condition_formula_ui(ImU32 formula_colour, ImU32 bullet_colour, const MathNode* tree,
                          const json::Value& condition) {
  ImGui::PushStyleColor(ImGuiCol_Text, bullet_colour);
  // The bullet takes the bullet colour only, then SameLine puts the formula or text beside it.
  ImGui::TextUnformatted("\u2022");
  ImGui::PopStyleColor();
  ImGui::SameLine();
  if (tree != nullptr && check_math_node(*tree)) {
    const float avail = std::fmax(ImGui::GetContentRegionAvail().x, kLeastFormulaWidth);
    const AtlasFonts fonts(typesetter_atlas(), ImGui::GetFont());
    const FormulaLine line = condition_line(fonts, *tree, avail, formula_colour);
    // Condition lines use a 1 px pad, not the main formula's 2 px.
    allocate_and_paint(line.box, avail, 1.0f, formula_colour);
    return;
  }
  // A JSON string is shown as its text, and any other value as its written JSON.
  const std::string text = condition.is_string() ? condition.text() : json::write(condition);
  const ImVec2 size = draw_wrapped(ImGui::GetWindowDrawList(), ImGui::GetFont(), ImGui::GetFontSize(),
                                   ImGui::GetColorU32(ImGuiCol_Text), text, ImGui::GetContentRegionAvail().x,
                                   ImGui::GetCursorScreenPos());
  // At least 1 px wide, so empty text still reserves an item.
  ImGui::Dummy(ImVec2(std::fmax(size.x, 1.0f), size.y));
}

[[nodiscard]] std::expected<TypesetExtents, std::string> check_typeset(const MathFonts& fonts,
                                                                       const MathNode& node, float size) {
  // TRY returns the check's own error message unchanged.
  TRY(check_math_node(node));
  const MathBox box = lay_out(fonts, node, size, true, kOpaqueWhite);
  // Only the width must be positive; a zero or negative ascent or descent passes as long as it is
  // finite.
  if (!std::isfinite(box.width) || !std::isfinite(box.ascent) || !std::isfinite(box.descent) ||
      box.width <= 0.0f) {
    return std::unexpected("empty or not finite: " + f32_text(box.width) + " x " + f32_text(box.ascent) +
                           "+" + f32_text(box.descent));
  }
  return TypesetExtents{box.width, box.ascent, box.descent};
}

[[nodiscard]] std::expected<TypesetExtents, std::string> check_typeset(const ImFontAtlas& fonts,
                                                                       const MathNode& node, float size) {
  // No prose font is given, so prose resolves to the atlas's "prose" font, else its first font.
  return check_typeset(AtlasFonts(fonts), node, size);
}

}  // namespace orvane::math
