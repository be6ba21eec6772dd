// The layout of every composite node: rows with their spacing, fractions, scripts and primes,
// accents, stretchy delimiters, roots, big operators and matrices.
//
// In every formula below S is the current size, B the formula's base size, and lengths are
// multiples of S. Delimiters and radical signs are polylines sized to their content, so they
// stretch to any height; everything else is glyph runs and rules.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/src/math/box.hpp"

namespace orvane::math {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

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

MathBox layout_row(const MathContext& cx, const json::Array& children, const MathStyle& style) {
  const float S = style.size;
  // Operator spaces shrink in script sizes, where full spaces would tear a superscript apart.
  const bool normal_spacing = S >= 0.99f * style.base_size || style.display;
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
      float factor = 0.28f;
      if (is_binary_operator(text)) {
        const bool unary = !has_prev || prev == "open" || prev == "o" || prev == "p" || prev == "s";
        factor = unary ? 0.0f : 0.22f;
      }
      float space = factor * S;
      if (!normal_spacing) space = space * 0.6f;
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
    if (word && has_prev && is_operand_kind(prev)) pen += 0.2f * S;
    MathBox box = layout_node(cx, child, style);
    const float w = box.width;
    place_box(row, std::move(box), pen, 0.0f);
    pen += w;
    if (tag == "p") pen += 0.17f * S;
    if (word && i + 1 < children.size() && is_operand_kind(node_tag(children[i + 1])) &&
        !node_tag(children[i + 1]).empty()) {
      pen += 0.2f * S;
    }
    prev = child_kind(child);
    has_prev = true;
  }
  row.width = pen;
  row.single_letter = false;
  return row;
}

MathBox layout_fraction(const MathContext& cx, const MathNode& num, const MathNode& den, bool rule,
                        const MathStyle& style) {
  const float S = style.size;
  const float c = style.display ? S : script_size(style);
  MathBox n = layout_node(cx, num, with(c, style, false));
  MathBox d = layout_node(cx, den, with(c, style, false));
  const float t = std::fmax(0.055f * S, 1.0f);
  const float h = t / 2.0f;
  const float g = style.display ? 0.16f * S : 0.1f * S;
  const float p = 0.12f * S;
  const float a = 0.3f * S;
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
      MathBox mark = layout_text(cx.fonts, node_text(*prime, 1), Family::Math, 0.92f * S, cx.colour);
      const float k = letter ? 0.17f * S : 0.04f * S;
      const float pw = mark.width;
      place_box(box, std::move(mark), bw + k, -0.06f * S);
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
  const float u = std::fmax(std::fmax(0.42f * S, ba - 0.3f * S), pd + 0.25f * S);
  float v = std::fmax(std::fmax(0.18f * S, bd + 0.06f * S), sa - 0.55f * S);
  if (sb && pb) {
    v = std::fmax(v, 0.25f * S);
    // Keep the superscript's bottom at least 0.12 em above the subscript's top.
    const float c = (u - pd) - (sa - v);
    if (c < 0.12f * S) v = v + 0.12f * S - c;
  }
  const float q = letter ? 0.06f * S : 0.02f * S;
  float extra = 0.0f;
  if (pb) {
    extra = std::fmax(extra, q + pw);
    place_box(box, std::move(*pb), bw + q, -u);
  }
  if (sb) {
    extra = std::fmax(extra, 0.02f * S + sw);
    place_box(box, std::move(*sb), bw + 0.02f * S, v);
  }
  box.width = bw + extra + 0.04f * S;
  box.single_letter = false;
  return box;
}

MathBox layout_accent(const MathContext& cx, std::string_view name, const MathNode& base,
                      const MathStyle& style) {
  const float S = style.size;
  MathBox box = layout_node(cx, base, style);
  const float cw = box.width, ca = box.ascent;
  // Italic letters lean right, so the accent over a single letter moves right with them.
  const float c = cw / 2.0f + (box.single_letter ? 0.08f * S : 0.0f);
  const float T = ca + 0.1f * S;
  const float w = std::fmax(0.05f * S, 1.0f);
  const float hw = std::fmin(std::fmax(0.45f * cw, 0.18f * S), 2.0f * S);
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
  box.ascent = std::fmax(ca, T + 0.22f * S);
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

MathBox stretchy_delimiter(const MathFonts& fonts, ImU32 colour, std::string_view text, float A, float D,
                           float S) {
  if (!is_drawable_delimiter(text)) return layout_text(fonts, text, Family::Math, S, colour);
  const float W = 0.45f * S;
  const float w = std::fmax(0.075f * S, 1.3f);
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

MathBox layout_delimited(const MathFonts& fonts, ImU32 colour, std::string_view open, std::string_view close,
                         float S, MathBox&& content) {
  // Glyph brackets fit content up to a little over one em; taller content gets drawn ones.
  const bool tall = content.ascent + content.descent > 1.15f * S;
  const float a = std::fmax(content.ascent, 0.74f * S);
  const float d = std::fmax(content.descent, 0.22f * S);
  auto delimiter = [&](std::string_view text) {
    if (text.empty()) {
      MathBox blank;
      blank.width = 0.05f * S;
      return blank;
    }
    if (tall) return stretchy_delimiter(fonts, colour, text, a + 0.08f * S, d + 0.08f * S, S);
    return layout_text(fonts, text, Family::Math, S, colour);
  };
  const float pad = tall ? 0.1f * S : 0.04f * S;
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

MathBox layout_root(const MathContext& cx, const MathNode& radicand, const MathNode* index,
                    const MathStyle& style) {
  const float S = style.size, B = style.base_size;
  MathBox r = layout_node(cx, radicand, style);
  const float rw = r.width, ra = r.ascent, rd = r.descent;
  const float A = ra + 0.16f * S;
  const float Dd = rd + 0.04f * S;
  const float W = 0.62f * S;
  const float w = std::fmax(0.06f * S, 1.0f);
  MathBox box;
  float s = 0.0f;
  if (index != nullptr) {
    const float i = std::fmax(0.71f * script_size(style), 0.5f * B);
    MathBox ib = layout_node(cx, *index, {i, B, false});
    s = std::fmax(ib.width - 0.35f * W, 0.0f);
    const float y = -(0.1f * S + 0.15f * A + ib.descent);
    place_box(box, std::move(ib), 0.0f, y);
  }
  box.items.push_back(polyline({{s, -0.3f * A},
                                {s + 0.18f * W, -0.4f * A},
                                {s + 0.48f * W, Dd},
                                {s + W, -A},
                                {s + W + rw + 0.1f * S, -A}},
                               w));
  place_box(box, std::move(r), s + W + 0.05f * S, 0.0f);
  box.width = s + W + rw + 0.16f * S;
  box.ascent = std::fmax(box.ascent, A + w);
  box.descent = std::fmax(box.descent, Dd);
  box.single_letter = false;
  return box;
}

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
    if (ub) place_box(box, std::move(*ub), (Wt - uw) / 2.0f, -(oa + 0.12f * S + ud));
    if (lb) place_box(box, std::move(*lb), (Wt - lw) / 2.0f, 0.12f * S + od + la);
    return finish(Wt + 0.1f * S);
  };

  if (char_count(op) >= 2) return stacked(layout_text(cx.fonts, op, Family::Math, S, cx.colour));

  const bool I = op == "\u222B" || op == "\u222C" || op == "\u222D" || op == "\u222E" || op == "\u222F";
  const float k = style.display ? (I ? 1.75f : 1.45f) : (I ? 1.25f : 1.1f);
  MathBox glyph = layout_text(cx.fonts, op, Family::Math, k * S, cx.colour);
  // The glyph's nominal height and depth at its scale, centred on the axis 0.3 em up; the box takes
  // these rather than the glyph-class extents, which know nothing of the scale's tall shapes.
  const float h = (I ? 0.93f : 0.77f) * S * k;
  const float dp = (I ? 0.26f : 0.25f) * S * k;
  const float y0 = (h - dp) / 2.0f - 0.3f * S;
  const float w0 = glyph.width, a0 = h - y0, d0 = dp + y0;
  MathBox opbox;
  place_box(opbox, std::move(glyph), 0.0f, y0);
  opbox.width = w0;
  opbox.ascent = a0;
  opbox.descent = d0;
  if (style.display && !I) return stacked(std::move(opbox));

  place_box(box, std::move(opbox), 0.0f, 0.0f);
  if (ub)
    place_box(box, std::move(*ub), w0 + (I ? 0.0f : 0.04f * S), -(a0 - 0.35f * S + std::fmin(ud, 0.1f * S)));
  if (lb) place_box(box, std::move(*lb), w0 - (I ? 0.18f * S : 0.0f), d0 - 0.1f * S + 0.5f * la);
  return finish(w0 + std::fmax(std::fmax(0.0f, uw), lw) + 0.12f * S);
}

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
    float a = 0.7f * S, d = 0.2f * S;
    for (const MathBox& c : row) {
      a = std::fmax(a, c.ascent);
      d = std::fmax(d, c.descent);
    }
    ra.push_back(a);
    rd.push_back(d);
    H += a + d;
  }
  if (!cells.empty()) H += static_cast<float>(cells.size() - 1) * 0.28f * S;
  // The block is centred on the axis, 0.3 em above the baseline.
  const float top = 0.3f * S + 0.5f * H;
  auto gap_after = [&](size_t k) {
    if (k + 1 >= n) return 0.0f;
    if (alignment == "l") return S;
    if (alignment == "rl") return k % 2 == 0 ? S : 0.0f;
    return 0.8f * S;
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
    acc += ra[r] + rd[r] + 0.28f * S;
  }
  float width = 0.0f;
  for (size_t k = 0; k < n; ++k) width += col[k] + gap_after(k);
  body.width = width;
  body.ascent = std::fmax(body.ascent, top);
  body.descent = std::fmax(body.descent, H - top);
  body.single_letter = false;
  if (open.empty() && close.empty()) return body;

  const float a = body.ascent + 0.06f * S, d = body.descent + 0.06f * S;
  MathBox box;
  float pen = 0.0f;
  auto put = [&](MathBox&& part) {
    const float w = part.width;
    place_box(box, std::move(part), pen, 0.0f);
    pen += w;
  };
  if (!open.empty()) put(stretchy_delimiter(cx.fonts, cx.colour, open, a, d, S));
  pen += 0.18f * S;
  put(std::move(body));
  pen += 0.18f * S;
  if (!close.empty()) put(stretchy_delimiter(cx.fonts, cx.colour, close, a, d, S));
  box.width = pen;
  box.single_letter = false;
  return box;
}

}  // namespace orvane::math
