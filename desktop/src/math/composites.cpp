// The layout of every composite node: rows with their spacing, fractions, scripts and primes,
// accents, stretchy delimiters, roots, big operators and matrices.
//
// In every formula below S is the current size, B the formula's base size, and lengths are
// multiples of S. Delimiters and radical signs are polylines sized to their content, so they
// stretch to any height; everything else is glyph runs and rules.
//
// The lengths in em that place one box against another are named, each with its reason, before
// the layout that uses them. The outlines of drawn marks are given in place, as a glyph's outline
// would be: an accent's in em above its foot, a bracket's and the radical sign's in fractions of
// their own width and height.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/src/math/box.hpp"

namespace orvane::math {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The math axis, in em above the baseline: the height of a minus sign's bar, on which fraction bars
// sit and about which big operators and matrices are centred.
constexpr float kAxis = 0.3f;
// Rules and strokes never thinner than one pixel, which would fade at small sizes.
constexpr float kThinnestStroke = 1.0f;

MathStyle with(float size, const MathStyle& style, bool display) { return {size, style.base_size, display}; }

MathItem polyline(std::vector<ImVec2> points, float width) {
  return {MathItem::Polyline{std::move(points), width}};
}

bool is_operand_kind(std::string_view kind) {
  static constexpr std::string_view kOperands[] = {"close", "^_", "^", "_", "a", "d",
                                                   "f",     "g",  "i", "k", "n", "q"};
  return std::find(std::begin(kOperands), std::end(kOperands), kind) != std::end(kOperands);
}

// The kind of a row child: its tag, except that a one-byte bracket in roman text opens or closes.
std::string_view child_kind(const MathNode& child) {
  std::string_view tag = node_tag(child);
  if (tag == "r") {
    std::string_view text = node_text(child, 1);
    if (text == "(" || text == "[" || text == "{") return "open";
    if (text == ")" || text == "]" || text == "}") return "close";
  }
  return tag;
}

bool is_binary_operator(std::string_view text) {
  static constexpr std::u32string_view kBinary =
      U"+\u2212\u00B7\u00D7\u00F7\u00B1\u2213\u2229\u222A\u2216\u2227\u2228"
      U"\u2295\u2297\u2299\u2218\u2217\u2219\u2294";
  if (char_count(text) != 1) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
  return c >= 0 && kBinary.find(static_cast<char32_t>(c)) != kBinary.npos;
}

// A function name or word in roman text ("ln", "exp", "demand"): two or more letters.
bool is_word(const MathNode& child) {
  if (node_tag(child) != "r" || !node_arg(child, 1).is_string()) return false;
  std::string_view text = node_text(child, 1);
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t i = 0, count = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0 || !u_isUAlphabetic(c)) return false;
    ++count;
  }
  return count >= 2;
}

bool is_prime_text(std::string_view p) { return p == "\u2032" || p == "\u2033" || p == "\u2034"; }

bool is_prime_node(const MathNode& node) {
  return node_tag(node) == "r" && is_prime_text(node_text(node, 1));
}

bool is_drawable_delimiter(std::string_view t) {
  static constexpr std::string_view kDrawn[] = {"(",      ")",      "[",      "]", "\u2308",
                                                "\u2309", "\u230A", "\u230B", "|", "\u2016",
                                                "\u27E8", "\u27E9", "{",      "}"};
  return std::find(std::begin(kDrawn), std::end(kDrawn), t) != std::end(kDrawn);
}

// The horizontal profile of a drawn brace at height y, as a fraction of its width: the stem at
// 0.45, curling to 0.82 at the ends and pointing to 0.08 at the middle, with smoothstep joins.
float brace_profile(float y, float A, float D) {
  const float m = (D - A) / 2.0f;
  const float u = std::fmin(std::fabs(y - m) / ((A + D) / 2.0f), 1.0f);
  if (u > 0.82f) {
    const float t = (u - 0.82f) / 0.18f;
    return 0.45f + 0.37f * t * t * (3.0f - 2.0f * t);
  }
  if (u < 0.18f) {
    const float t = (0.18f - u) / 0.18f;
    return 0.45f - 0.37f * t * t * (3.0f - 2.0f * t);
  }
  return 0.45f;
}

}  // namespace

// The three spaces of mathematical typesetting: thick (5/18 em) around a relation or any operator
// that is not binary, medium (4/18 em) around a binary operator, thin (3/18 em) after punctuation.
// A binary operator in unary position ("-x", "(-x") binds to its operand and gets none.
constexpr float kRelationSpace = 0.28f;
constexpr float kBinarySpace = 0.22f;
constexpr float kPunctuationSpace = 0.17f;
// Operator spaces in script sizes are this share of the full ones: full spaces would tear a
// superscript apart. A row within a hair of the base size is set at full spacing.
constexpr float kScriptOperatorSpace = 0.6f;
constexpr float kFullSpacingSize = 0.99f;
// Sets a function name or word apart from an operand beside it ("k ln x", "ln x"), whose letters
// would otherwise run into the word's and read as one longer word.
constexpr float kWordSpace = 0.2f;

MathBox layout_row(const MathContext& cx, const json::Array& children, const MathStyle& style) {
  const float S = style.size;
  // Operator spaces shrink in script sizes, where full spaces would tear a superscript apart.
  const bool normal_spacing = S >= kFullSpacingSize * style.base_size || style.display;
  MathBox row;
  float pen = 0.0f;
  std::string_view prev;
  bool has_prev = false;
  for (size_t i = 0; i < children.size(); ++i) {
    const MathNode& child = children[i];
    const std::string_view tag = node_tag(child);
    if (tag.empty()) continue;
    if (tag == "o") {
      std::string_view text = node_text(child, 1);
      float factor = kRelationSpace;
      if (is_binary_operator(text)) {
        const bool unary = !has_prev || prev == "open" || prev == "o" || prev == "p" || prev == "s";
        factor = unary ? 0.0f : kBinarySpace;
      }
      float space = factor * S;
      if (!normal_spacing) space = space * kScriptOperatorSpace;
      pen += space;
      MathBox op = layout_text(cx.fonts, text, Family::Math, S, cx.colour);
      const float w = op.width;
      place_box(row, std::move(op), pen, 0.0f);
      pen += w;
      pen += space;
      prev = "o";
      has_prev = true;
      continue;
    }
    const bool word = is_word(child);
    if (word && has_prev && is_operand_kind(prev)) pen += kWordSpace * S;
    MathBox box = layout_node(cx, child, style);
    const float w = box.width;
    place_box(row, std::move(box), pen, 0.0f);
    pen += w;
    if (tag == "p") pen += kPunctuationSpace * S;
    if (word && i + 1 < children.size() && is_operand_kind(node_tag(children[i + 1])) &&
        !node_tag(children[i + 1]).empty()) {
      pen += kWordSpace * S;
    }
    prev = child_kind(child);
    has_prev = true;
  }
  row.width = pen;
  row.single_letter = false;
  return row;
}

// The bar's thickness. The parts clear the bar by a gap, wider in display style where they are full
// size. The pad widens the fraction past its wider part: the bar overhangs that part by half the pad
// on each side and stops half the pad short of the box's ends, so that it never touches a
// neighbouring operator.
constexpr float kFractionRule = 0.055f;
constexpr float kFractionGapDisplay = 0.16f;
constexpr float kFractionGapText = 0.1f;
constexpr float kFractionPad = 0.12f;

MathBox layout_fraction(const MathContext& cx, const MathNode& num, const MathNode& den, bool rule,
                        const MathStyle& style) {
  const float S = style.size;
  const float c = style.display ? S : script_size(style);
  MathBox n = layout_node(cx, num, with(c, style, false));
  MathBox d = layout_node(cx, den, with(c, style, false));
  const float t = std::fmax(kFractionRule * S, kThinnestStroke);
  const float h = t / 2.0f;
  const float g = style.display ? kFractionGapDisplay * S : kFractionGapText * S;
  const float p = kFractionPad * S;
  const float a = kAxis * S;
  const float W = std::fmax(n.width, d.width) + 2.0f * p;
  MathBox box;
  const float nx = (W - n.width) / 2.0f, ny = -(a + h + g + n.descent);
  const float dx = (W - d.width) / 2.0f, dy = g + h - a + d.ascent;
  place_box(box, std::move(n), nx, ny);
  place_box(box, std::move(d), dx, dy);
  if (rule) box.items.push_back({MathItem::Rule{ImVec2(0.5f * p, -a - h), ImVec2(W - 0.5f * p, h - a)}});
  box.width = W;
  box.single_letter = false;
  return box;
}

// A prime is nearly full size, set a little high and close after its base: further after a single
// letter, whose italic top leans over where the prime would sit.
constexpr float kPrimeScale = 0.92f;
constexpr float kPrimeRaise = 0.06f;
constexpr float kPrimeAfterLetter = 0.17f;
constexpr float kPrimeAfterOther = 0.04f;
// The superscript's baseline: at least kSuperscriptRaise up, up to kSuperscriptBelowTop under the
// top of a tall base so that it reads as attached to the top, and high enough that the
// superscript's bottom stays kSuperscriptClear above the baseline.
constexpr float kSuperscriptRaise = 0.42f;
constexpr float kSuperscriptBelowTop = 0.3f;
constexpr float kSuperscriptClear = 0.25f;
// The subscript's baseline: at least kSubscriptDrop down, kSubscriptBelowBase under a deep base's
// bottom, and low enough that the subscript's top reaches no higher than kSubscriptTopReach.
constexpr float kSubscriptDrop = 0.18f;
constexpr float kSubscriptBelowBase = 0.06f;
constexpr float kSubscriptTopReach = 0.55f;
// With both scripts the subscript drops further, and the two keep kScriptClearance apart, so that
// they never read as one stacked fraction.
constexpr float kSubscriptDropWithSuperscript = 0.25f;
constexpr float kScriptClearance = 0.12f;
// Scripts follow the base after a small gap, a superscript after a single letter after a larger one
// for the letter's lean; the scripted box ends with a space so that the next symbol does not touch
// the scripts.
constexpr float kScriptGap = 0.02f;
constexpr float kSuperscriptGapAfterLetter = 0.06f;
constexpr float kAfterScripts = 0.04f;

MathBox layout_scripts(const MathContext& cx, const MathNode& base, const MathNode* sub, const MathNode* sup,
                       const MathStyle& style) {
  const float S = style.size;
  // A big operator takes its scripts as limits, stacked or at the side as its own layout decides.
  if (node_tag(base) == "L") {
    const MathNode none;
    return layout_big_operator(cx, node_text(base, 1), sub != nullptr ? *sub : none,
                               sup != nullptr ? *sup : none, style);
  }
  MathBox box = layout_node(cx, base, style);
  float bw = box.width;
  bool letter = box.single_letter;

  // Primes sit close to the base at nearly full size; a superscript after them follows the primes.
  MathNode rest;
  bool has_sup = sup != nullptr;
  if (sup != nullptr) {
    const MathNode* prime = nullptr;
    const MathNode& first = node_arg(node_arg(*sup, 1), 0);
    const bool row_form = node_tag(*sup) == "g" && node_arg(*sup, 1).is_array() && is_prime_node(first);
    if (is_prime_node(*sup)) prime = sup;
    if (row_form) prime = &first;
    if (prime != nullptr) {
      MathBox mark = layout_text(cx.fonts, node_text(*prime, 1), Family::Math, kPrimeScale * S, cx.colour);
      const float k = letter ? kPrimeAfterLetter * S : kPrimeAfterOther * S;
      const float pw = mark.width;
      place_box(box, std::move(mark), bw + k, -kPrimeRaise * S);
      bw = bw + k + pw;
      box.width = bw;
      has_sup = false;
      if (row_form && node_arg(*sup, 1).items().size() > 1) {
        const json::Array& all = node_arg(*sup, 1).items();
        rest = row_node(std::vector<MathNode>(all.begin() + 1, all.end()));
        has_sup = true;
      }
      letter = false;
      if (sub == nullptr && !has_sup) {
        box.single_letter = false;
        return box;
      }
    }
  }
  const MathNode* upper = !has_sup ? nullptr : (rest.is_null() ? sup : &rest);
  const float ba = box.ascent, bd = box.descent;
  const MathStyle ss = with(script_size(style), style, false);
  std::optional<MathBox> sb, pb;
  if (sub != nullptr) sb = layout_node(cx, *sub, ss);
  if (upper != nullptr) pb = layout_node(cx, *upper, ss);
  const float sw = sb ? sb->width : 0.0f, sa = sb ? sb->ascent : 0.0f;
  const float pw = pb ? pb->width : 0.0f, pd = pb ? pb->descent : 0.0f;
  const float u =
      std::fmax(std::fmax(kSuperscriptRaise * S, ba - kSuperscriptBelowTop * S), pd + kSuperscriptClear * S);
  float v =
      std::fmax(std::fmax(kSubscriptDrop * S, bd + kSubscriptBelowBase * S), sa - kSubscriptTopReach * S);
  if (sb && pb) {
    v = std::fmax(v, kSubscriptDropWithSuperscript * S);
    // c is the clearance between the superscript's bottom and the subscript's top.
    const float c = (u - pd) - (sa - v);
    if (c < kScriptClearance * S) v = v + kScriptClearance * S - c;
  }
  const float q = letter ? kSuperscriptGapAfterLetter * S : kScriptGap * S;
  float extra = 0.0f;
  if (pb) {
    extra = std::fmax(extra, q + pw);
    place_box(box, std::move(*pb), bw + q, -u);
  }
  if (sb) {
    extra = std::fmax(extra, kScriptGap * S + sw);
    place_box(box, std::move(*sb), bw + kScriptGap * S, v);
  }
  box.width = bw + extra + kAfterScripts * S;
  box.single_letter = false;
  return box;
}

// An accent's foot is kAccentGap above its base's top. Its half width is kAccentCover of the base's
// width, so that it spans the base, but at least kAccentHalfWidthMin (visible over an "i") and at
// most kAccentHalfWidthMax (a wide base gets a mark, not a bar across the formula). Every mark
// keeps within kAccentRoom above its foot, and the box takes that room whatever the mark, so that
// accented letters side by side stand at one height.
constexpr float kAccentLean = 0.08f;
constexpr float kAccentGap = 0.1f;
constexpr float kAccentStroke = 0.05f;
constexpr float kAccentCover = 0.45f;
constexpr float kAccentHalfWidthMin = 0.18f;
constexpr float kAccentHalfWidthMax = 2.0f;
constexpr float kAccentRoom = 0.22f;

MathBox layout_accent(const MathContext& cx, std::string_view name, const MathNode& base,
                      const MathStyle& style) {
  const float S = style.size;
  MathBox box = layout_node(cx, base, style);
  const float cw = box.width, ca = box.ascent;
  // Italic letters lean right, so the accent over a single letter moves right with them.
  const float c = cw / 2.0f + (box.single_letter ? kAccentLean * S : 0.0f);
  const float T = ca + kAccentGap * S;
  const float w = std::fmax(kAccentStroke * S, kThinnestStroke);
  const float hw = std::fmin(std::fmax(kAccentCover * cw, kAccentHalfWidthMin * S), kAccentHalfWidthMax * S);
  // Each mark's outline, in em above its foot T.
  auto& items = box.items;
  if (name == "hat") {
    items.push_back(polyline({{c - hw, -T}, {c, -T - 0.16f * S}, {c + hw, -T}}, w));
  } else if (name == "bar") {
    items.push_back({MathItem::Rule{ImVec2(c - hw, -T - w), ImVec2(c + hw, -T)}});
  } else if (name == "vec") {
    const float y = -T - 0.08f * S;
    items.push_back(polyline({{c - hw, y}, {c + hw, y}}, w));
    items.push_back(
        polyline({{c + hw - 0.12f * S, y - 0.08f * S}, {c + hw, y}, {c + hw - 0.12f * S, y + 0.08f * S}}, w));
  } else if (name == "dot") {
    items.push_back({MathItem::Dot{ImVec2(c, -T - 0.06f * S), 0.055f * S}});
  } else if (name == "ddot") {
    items.push_back({MathItem::Dot{ImVec2(c - 0.12f * S, -T - 0.06f * S), 0.055f * S}});
    items.push_back({MathItem::Dot{ImVec2(c + 0.12f * S, -T - 0.06f * S), 0.055f * S}});
  } else if (name == "ring") {
    items.push_back({MathItem::Ring{ImVec2(c, -T - 0.09f * S), 0.08f * S, 0.8f * w}});
  } else {
    std::vector<ImVec2> wave;
    for (int i = 0; i <= 12; ++i) {
      const float t = static_cast<float>(i) / 12.0f;
      wave.emplace_back(c - hw + 2.0f * hw * t, -T - 0.08f * S - 0.06f * S * std::sin(2.0f * kPi * t));
    }
    items.push_back(polyline(std::move(wave), w));
  }
  box.ascent = std::fmax(ca, T + kAccentRoom * S);
  box.single_letter = false;
  return box;
}

std::vector<ImVec2> arc_points(float top, float bottom, float W, bool closing) {
  std::vector<ImVec2> points;
  points.reserve(17);
  for (int i = 0; i <= 16; ++i) {
    const float t = static_cast<float>(i) / 16.0f;
    const float b = 0.45f * W * std::sin(kPi * t);
    points.emplace_back(closing ? 0.3f * W + b : 0.7f * W - b, top + t * (bottom - top));
  }
  return points;
}

// A drawn delimiter's box width and stroke. The stroke is never under 1.3 pixels: a long thin line
// drawn with antialiasing looks fainter than the glyph brackets beside it.
constexpr float kDelimiterWidth = 0.45f;
constexpr float kDelimiterStroke = 0.075f;
constexpr float kThinnestDelimiterStroke = 1.3f;

MathBox stretchy_delimiter(const MathFonts& fonts, ImU32 colour, std::string_view text, float A, float D,
                           float S) {
  if (!is_drawable_delimiter(text)) return layout_text(fonts, text, Family::Math, S, colour);
  const float W = kDelimiterWidth * S;
  const float w = std::fmax(kDelimiterStroke * S, kThinnestDelimiterStroke);
  const float m = (D - A) / 2.0f;
  MathBox box;
  box.width = W;
  box.ascent = A;
  box.descent = D;
  auto line = [&](std::vector<ImVec2> points) { box.items.push_back(polyline(std::move(points), w)); };
  if (text == "(" || text == ")") {
    line(arc_points(-A, D, W, text == ")"));
  } else if (text == "[") {
    line({{0.8f * W, -A}, {0.35f * W, -A}, {0.35f * W, D}, {0.8f * W, D}});
  } else if (text == "\u2308") {
    line({{0.8f * W, -A}, {0.35f * W, -A}, {0.35f * W, D}});
  } else if (text == "\u230A") {
    line({{0.35f * W, -A}, {0.35f * W, D}, {0.8f * W, D}});
  } else if (text == "]") {
    line({{0.2f * W, -A}, {0.65f * W, -A}, {0.65f * W, D}, {0.2f * W, D}});
  } else if (text == "\u2309") {
    line({{0.2f * W, -A}, {0.65f * W, -A}, {0.65f * W, D}});
  } else if (text == "\u230B") {
    line({{0.65f * W, -A}, {0.65f * W, D}, {0.2f * W, D}});
  } else if (text == "\u2016") {
    line({{0.35f * W, -A}, {0.35f * W, D}});
    line({{0.65f * W, -A}, {0.65f * W, D}});
  } else if (text == "|") {
    line({{0.5f * W, -A}, {0.5f * W, D}});
  } else if (text == "\u27E8") {
    line({{0.8f * W, -A}, {0.25f * W, m}, {0.8f * W, D}});
  } else if (text == "\u27E9") {
    line({{0.2f * W, -A}, {0.75f * W, m}, {0.2f * W, D}});
  } else {  // the braces
    std::vector<ImVec2> points;
    points.reserve(49);
    for (int i = 0; i <= 48; ++i) {
      const float y = -A + (static_cast<float>(i) / 48.0f) * (A + D);
      const float f = brace_profile(y, A, D);
      points.emplace_back((text == "{" ? f : 1.0f - f) * W, y);
    }
    line(std::move(points));
  }
  return box;
}

// Glyph brackets fit content up to a little over one em; taller content gets drawn ones, which
// reach past the content by kDelimiterOvershoot at both ends and never fall short of a glyph
// bracket's own extents. An absent delimiter leaves a sliver so that content does not touch its
// neighbour. The pad beside drawn delimiters is wider, as they are taller and heavier than glyphs.
constexpr float kTallContent = 1.15f;
constexpr float kDelimiterOvershoot = 0.08f;
constexpr float kAbsentDelimiter = 0.05f;
constexpr float kDrawnDelimiterPad = 0.1f;
constexpr float kGlyphDelimiterPad = 0.04f;

MathBox layout_delimited(const MathFonts& fonts, ImU32 colour, std::string_view open, std::string_view close,
                         float S, MathBox&& content) {
  const bool tall = content.ascent + content.descent > kTallContent * S;
  const float a = std::fmax(content.ascent, kTallAscent * S);
  const float d = std::fmax(content.descent, kDeepDescent * S);
  auto delimiter = [&](std::string_view text) {
    if (text.empty()) {
      MathBox blank;
      blank.width = kAbsentDelimiter * S;
      return blank;
    }
    if (tall)
      return stretchy_delimiter(fonts, colour, text, a + kDelimiterOvershoot * S, d + kDelimiterOvershoot * S,
                                S);
    return layout_text(fonts, text, Family::Math, S, colour);
  };
  const float pad = tall ? kDrawnDelimiterPad * S : kGlyphDelimiterPad * S;
  MathBox box;
  float pen = 0.0f;
  auto put = [&](MathBox&& part) {
    const float w = part.width;
    place_box(box, std::move(part), pen, 0.0f);
    pen += w;
  };
  put(delimiter(open));
  pen += pad;
  put(std::move(content));
  pen += pad;
  put(delimiter(close));
  box.width = pen;
  box.single_letter = false;
  return box;
}

// The sign: kRootSignWidth wide, its overline kRootOverlineGap above the radicand's top and running
// kRootOverhang past its end, its point kRootSignDepth below the radicand's bottom. The radicand
// starts kRootRadicandGap after the sign, and the box ends kRootEnd after the radicand, a little
// past the overline. An index sits on the sign's tick, its bottom kRootIndexLift plus 0.15 of the
// sign's height above the baseline, and may reach over the sign's left part (kRootIndexOverlap of its
// width) before the sign moves right to make room.
constexpr float kRootSignWidth = 0.62f;
constexpr float kRootStroke = 0.06f;
constexpr float kRootOverlineGap = 0.16f;
constexpr float kRootOverhang = 0.1f;
constexpr float kRootSignDepth = 0.04f;
constexpr float kRootRadicandGap = 0.05f;
constexpr float kRootEnd = 0.16f;
constexpr float kRootIndexLift = 0.1f;
constexpr float kRootIndexOverlap = 0.35f;

MathBox layout_root(const MathContext& cx, const MathNode& radicand, const MathNode* index,
                    const MathStyle& style) {
  const float S = style.size, B = style.base_size;
  MathBox r = layout_node(cx, radicand, style);
  const float rw = r.width, ra = r.ascent, rd = r.descent;
  const float A = ra + kRootOverlineGap * S;
  const float Dd = rd + kRootSignDepth * S;
  const float W = kRootSignWidth * S;
  const float w = std::fmax(kRootStroke * S, kThinnestStroke);
  MathBox box;
  float s = 0.0f;
  if (index != nullptr) {
    // The index is set at the script size of the script size.
    const float i = script_size(with(script_size(style), style, false));
    MathBox ib = layout_node(cx, *index, {i, B, false});
    s = std::fmax(ib.width - kRootIndexOverlap * W, 0.0f);
    const float y = -(kRootIndexLift * S + 0.15f * A + ib.descent);
    place_box(box, std::move(ib), 0.0f, y);
  }
  // A short rising tick, the long down stroke, the up stroke and the overline.
  box.items.push_back(polyline({{s, -0.3f * A},
                                {s + 0.18f * W, -0.4f * A},
                                {s + 0.48f * W, Dd},
                                {s + W, -A},
                                {s + W + rw + kRootOverhang * S, -A}},
                               w));
  place_box(box, std::move(r), s + W + kRootRadicandGap * S, 0.0f);
  box.width = s + W + rw + kRootEnd * S;
  box.ascent = std::fmax(box.ascent, A + w);
  box.descent = std::fmax(box.descent, Dd);
  box.single_letter = false;
  return box;
}

// A glyph operator is set larger than the text around it, larger still in display style; an
// integral, being slender, more than a sum or a product. The glyph classes know nothing of these
// tall shapes, so the box takes their nominal height and depth, in em of the glyph's own size.
constexpr float kIntegralScaleDisplay = 1.75f;
constexpr float kOperatorScaleDisplay = 1.45f;
constexpr float kIntegralScaleText = 1.25f;
constexpr float kOperatorScaleText = 1.1f;
constexpr float kIntegralHeight = 0.93f;
constexpr float kOperatorHeight = 0.77f;
constexpr float kIntegralDepth = 0.26f;
constexpr float kOperatorDepth = 0.25f;
// Stacked limits clear the operator by kLimitGap, and the stack ends with kStackedEnd of space.
constexpr float kLimitGap = 0.12f;
constexpr float kStackedEnd = 0.1f;
// Limits at the side: the upper one's baseline kUpperLimitDrop under the operator's top, its depth
// counted up to kUpperLimitDepth, and moved kUpperLimitAfterOperator right of a sum's sloping top;
// the lower one's baseline kLowerLimitRise above the operator's bottom plus half its own height,
// and tucked kIntegralLowerTuck left under an integral, whose foot curls back. The box ends
// kSideLimitsEnd after the wider limit.
constexpr float kUpperLimitDrop = 0.35f;
constexpr float kUpperLimitDepth = 0.1f;
constexpr float kUpperLimitAfterOperator = 0.04f;
constexpr float kLowerLimitRise = 0.1f;
constexpr float kIntegralLowerTuck = 0.18f;
constexpr float kSideLimitsEnd = 0.12f;

MathBox layout_big_operator(const MathContext& cx, std::string_view op, const MathNode& lower,
                            const MathNode& upper, const MathStyle& style) {
  const float S = style.size;
  const MathStyle ls = with(script_size(style), style, false);
  std::optional<MathBox> lb, ub;
  if (!lower.is_null()) lb = layout_node(cx, lower, ls);
  if (!upper.is_null()) ub = layout_node(cx, upper, ls);
  const float lw = lb ? lb->width : 0.0f, la = lb ? lb->ascent : 0.0f;
  const float uw = ub ? ub->width : 0.0f, ud = ub ? ub->descent : 0.0f;

  MathBox box;
  auto finish = [&](float width) {
    box.width = width;
    box.single_letter = false;
    return std::move(box);
  };
  auto stacked = [&](MathBox&& opbox) {
    const float ow = opbox.width, oa = opbox.ascent, od = opbox.descent;
    const float Wt = std::fmax(std::fmax(ow, lw), uw);
    place_box(box, std::move(opbox), (Wt - ow) / 2.0f, 0.0f);
    if (ub) place_box(box, std::move(*ub), (Wt - uw) / 2.0f, -(oa + kLimitGap * S + ud));
    if (lb) place_box(box, std::move(*lb), (Wt - lw) / 2.0f, kLimitGap * S + od + la);
    return finish(Wt + kStackedEnd * S);
  };

  if (char_count(op) >= 2) return stacked(layout_text(cx.fonts, op, Family::Math, S, cx.colour));

  const bool I = op == "\u222B" || op == "\u222C" || op == "\u222D" || op == "\u222E" || op == "\u222F";
  const float k = style.display ? (I ? kIntegralScaleDisplay : kOperatorScaleDisplay)
                                : (I ? kIntegralScaleText : kOperatorScaleText);
  MathBox glyph = layout_text(cx.fonts, op, Family::Math, k * S, cx.colour);
  // The glyph's nominal height and depth at its scale, centred on the axis.
  const float h = (I ? kIntegralHeight : kOperatorHeight) * S * k;
  const float dp = (I ? kIntegralDepth : kOperatorDepth) * S * k;
  const float y0 = (h - dp) / 2.0f - kAxis * S;
  const float w0 = glyph.width, a0 = h - y0, d0 = dp + y0;
  MathBox opbox;
  place_box(opbox, std::move(glyph), 0.0f, y0);
  opbox.width = w0;
  opbox.ascent = a0;
  opbox.descent = d0;
  if (style.display && !I) return stacked(std::move(opbox));

  place_box(box, std::move(opbox), 0.0f, 0.0f);
  if (ub)
    place_box(box, std::move(*ub), w0 + (I ? 0.0f : kUpperLimitAfterOperator * S),
              -(a0 - kUpperLimitDrop * S + std::fmin(ud, kUpperLimitDepth * S)));
  if (lb)
    place_box(box, std::move(*lb), w0 - (I ? kIntegralLowerTuck * S : 0.0f),
              d0 - kLowerLimitRise * S + 0.5f * la);
  return finish(w0 + std::fmax(std::fmax(0.0f, uw), lw) + kSideLimitsEnd * S);
}

// Every row is at least as tall as a strut of kMatrixRowAscent and kMatrixRowDescent, so that rows
// of short cells keep an even pitch; rows are kMatrixRowGap apart. Columns are kMatrixColumnGap
// apart; aligned equations ("l", and the right | left pairs of "rl") a full em, as their columns
// read as separate statements. Delimiters reach kMatrixDelimiterOvershoot past the body and stand
// kMatrixDelimiterGap from it.
constexpr float kMatrixRowAscent = 0.7f;
constexpr float kMatrixRowDescent = 0.2f;
constexpr float kMatrixRowGap = 0.28f;
constexpr float kMatrixColumnGap = 0.8f;
constexpr float kAlignedColumnGap = 1.0f;
constexpr float kMatrixDelimiterOvershoot = 0.06f;
constexpr float kMatrixDelimiterGap = 0.18f;

MathBox layout_matrix(const MathContext& cx, const MathNode& rows, std::string_view open,
                      std::string_view close, std::string_view alignment, float S, float B) {
  const MathStyle cs{S, B, false};
  std::vector<std::vector<MathBox>> cells;
  if (rows.is_array()) {
    for (const MathNode& row : rows.items()) {
      std::vector<MathBox>& out = cells.emplace_back();
      if (!row.is_array()) continue;
      for (const MathNode& cell : row.items()) out.push_back(layout_node(cx, cell, cs));
    }
  }
  size_t n = 0;
  for (const auto& row : cells) n = std::max(n, row.size());
  std::vector<float> col(n, 0.0f);
  for (const auto& row : cells) {
    for (size_t k = 0; k < row.size(); ++k) col[k] = std::fmax(col[k], row[k].width);
  }
  std::vector<float> ra, rd;
  float H = 0.0f;
  for (const auto& row : cells) {
    float a = kMatrixRowAscent * S, d = kMatrixRowDescent * S;
    for (const MathBox& c : row) {
      a = std::fmax(a, c.ascent);
      d = std::fmax(d, c.descent);
    }
    ra.push_back(a);
    rd.push_back(d);
    H += a + d;
  }
  if (!cells.empty()) H += static_cast<float>(cells.size() - 1) * kMatrixRowGap * S;
  // The block is centred on the axis.
  const float top = kAxis * S + 0.5f * H;
  auto gap_after = [&](size_t k) {
    if (k + 1 >= n) return 0.0f;
    if (alignment == "l") return kAlignedColumnGap * S;
    if (alignment == "rl") return k % 2 == 0 ? kAlignedColumnGap * S : 0.0f;
    return kMatrixColumnGap * S;
  };
  MathBox body;
  float acc = 0.0f;
  for (size_t r = 0; r < cells.size(); ++r) {
    const float y = acc - top + ra[r];
    float pen = 0.0f;
    for (size_t k = 0; k < cells[r].size(); ++k) {
      const float cw = cells[r][k].width;
      float offset = (col[k] - cw) / 2.0f;
      if (alignment == "l") offset = 0.0f;
      if (alignment == "rl") offset = k % 2 == 0 ? col[k] - cw : 0.0f;
      place_box(body, std::move(cells[r][k]), pen + offset, y);
      pen += col[k] + gap_after(k);
    }
    acc += ra[r] + rd[r] + kMatrixRowGap * S;
  }
  float width = 0.0f;
  for (size_t k = 0; k < n; ++k) width += col[k] + gap_after(k);
  body.width = width;
  body.ascent = std::fmax(body.ascent, top);
  body.descent = std::fmax(body.descent, H - top);
  body.single_letter = false;
  if (open.empty() && close.empty()) return body;

  const float a = body.ascent + kMatrixDelimiterOvershoot * S,
              d = body.descent + kMatrixDelimiterOvershoot * S;
  MathBox box;
  float pen = 0.0f;
  auto put = [&](MathBox&& part) {
    const float w = part.width;
    place_box(box, std::move(part), pen, 0.0f);
    pen += w;
  };
  if (!open.empty()) put(stretchy_delimiter(cx.fonts, cx.colour, open, a, d, S));
  pen += kMatrixDelimiterGap * S;
  put(std::move(body));
  pen += kMatrixDelimiterGap * S;
  if (!close.empty()) put(stretchy_delimiter(cx.fonts, cx.colour, close, a, d, S));
  box.width = pen;
  box.single_letter = false;
  return box;
}

}  // namespace orvane::math
