// Layout of every node kind on the fixed-width stand-in (half an em per character, baseline 0.8 em
// below the top of a run): extents, widths and the positions of the drawing items.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/src/math/box.hpp"
#include "tests/desktop/math_fake_fonts.hpp"

namespace orvane::math {
namespace {

using namespace testing;  // the fixed-width stand-in, kFonts, kEps and tree
constexpr ImU32 kInk = IM_COL32(10, 20, 30, 255);
constexpr ImU32 kProse = IM_COL32(40, 50, 60, 255);
const MathContext kCx{kFonts, kInk, kProse};

MathBox lay(std::string_view json_text, float size = 20.0f, bool display = false, float base = 0.0f) {
  return layout_node(kCx, tree(json_text), {size, base > 0.0f ? base : size, display});
}

struct TextAt {
  std::string text;
  float x, y, size;
  Family family;
};
std::vector<TextAt> runs(const MathBox& box) {
  std::vector<TextAt> out;
  for (const MathItem& item : box.items) {
    if (auto* t = std::get_if<MathItem::Text>(&item.v)) {
      out.push_back({t->run->text, t->pos.x, t->pos.y, t->run->size, t->run->family});
    }
  }
  return out;
}
template <class T>
std::vector<T> all(const MathBox& box) {
  std::vector<T> out;
  for (const MathItem& item : box.items) {
    if (auto* x = std::get_if<T>(&item.v)) out.push_back(*x);
  }
  return out;
}

void expect_extents(const MathBox& box, float width, float ascent, float descent, const std::string& what) {
  EXPECT_NEAR(box.width, width, kEps) << what;
  EXPECT_NEAR(box.ascent, ascent, kEps) << what;
  EXPECT_NEAR(box.descent, descent, kEps) << what;
}

void expect_point(ImVec2 p, float x, float y, const std::string& what) {
  EXPECT_NEAR(p.x, x, kEps) << what;
  EXPECT_NEAR(p.y, y, kEps) << what;
}

TEST(MathText, GlyphClassExtents) {
  struct Case {
    const char* text;
    float ascent, descent;  // in em
  };
  // clang-format off
  const Case cases[] = {
      {"x", 0.54f, 0.02f}, {"y", 0.54f, 0.22f}, {"T", 0.74f, 0.02f}, {"2", 0.74f, 0.02f},
      {"Δ", 0.74f, 0.02f}, {"d", 0.74f, 0.02f}, {"ρ", 0.54f, 0.22f}, {"σ", 0.54f, 0.02f},
      {"(", 0.74f, 0.22f}, {"ln", 0.74f, 0.02f}, {"", 0.54f, 0.02f},  {"∑", 0.74f, 0.02f},
      {"∫", 0.74f, 0.22f}, {"é", 0.54f, 0.02f}, {"É", 0.74f, 0.02f}, {"ab,", 0.74f, 0.22f},
      // Dotted letters, Greek ascenders and the tails of J and Q reach as far as their ink.
      {"i", 0.74f, 0.02f}, {"j", 0.74f, 0.22f}, {"θ", 0.74f, 0.02f}, {"δλ", 0.74f, 0.02f},
      {"ξ", 0.74f, 0.22f}, {"Q", 0.74f, 0.22f}, {"J", 0.74f, 0.22f}, {"f", 0.74f, 0.02f},
  };
  // clang-format on
  for (const Case& c : cases) {
    MathBox box = layout_text(kFonts, c.text, Family::Math, 20.0f, kInk);
    expect_extents(box, 10.0f * static_cast<float>(char_count(c.text)), c.ascent * 20.0f, c.descent * 20.0f,
                   c.text);
    EXPECT_FALSE(box.single_letter);
  }
  // Only the italic f descends.
  EXPECT_NEAR(layout_text(kFonts, "f", Family::MathIt, 20.0f, kInk).descent, 4.4f, kEps);
  EXPECT_NEAR(layout_text(kFonts, "f", Family::MathBf, 20.0f, kInk).descent, 0.4f, kEps);
  // A run without a glyph sits with its top 0.93 em above the baseline.
  MathBox empty = layout_text(kFonts, "", Family::Math, 20.0f, kInk);
  ASSERT_EQ(runs(empty).size(), 1u);
  EXPECT_NEAR(runs(empty)[0].y, -18.6f, kEps);
  EXPECT_NEAR(runs(lay(R"(["n","7"])"))[0].y, -16.0f, kEps);
}

TEST(MathLeaves, FamiliesSizesAndLetters) {
  struct Case {
    const char* node;
    Family family;
    float size;
    bool single_letter;
  };
  // clang-format off
  const Case cases[] = {
      {R"(["i","x"])", Family::MathIt, 20.0f, true},    {R"(["i","Re"])", Family::MathIt, 20.0f, false},
      {R"(["i","λ"])", Family::MathIt, 20.0f, true},    {R"(["n","2"])", Family::Math, 20.0f, false},
      {R"(["o","="])", Family::Math, 20.0f, false},     {R"(["p",","])", Family::Math, 20.0f, false},
      {R"(["r","ln"])", Family::Math, 20.0f, false},    {R"(["k","x"])", Family::MathBf, 20.0f, false},
      {R"(["t","stable air: "])", Family::Prose, 18.8f, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    MathBox box = lay(c.node);
    ASSERT_EQ(runs(box).size(), 1u) << c.node;
    EXPECT_EQ(runs(box)[0].family, c.family) << c.node;
    EXPECT_NEAR(runs(box)[0].size, c.size, kEps) << c.node;
    EXPECT_EQ(box.single_letter, c.single_letter) << c.node;
  }
  const MathBox prose = lay(R"(["t","air"])");
  EXPECT_EQ(std::get<MathItem::Text>(prose.items[0].v).run->colour, kProse);
  const MathBox ink = lay(R"(["i","x"])");
  EXPECT_EQ(std::get<MathItem::Text>(ink.items[0].v).run->colour, kInk);
}

TEST(MathLeaves, SpacesAndNodesWithoutLayout) {
  expect_extents(lay(R"(["s",1.0])", 21.0f), 21.0f, 0.0f, 0.0f, "1 em");
  expect_extents(lay(R"(["s",0.17])", 21.0f), 3.57f, 0.0f, 0.0f, "0.17 em");
  expect_extents(lay(R"(["s","1"])", 21.0f), 0.0f, 0.0f, 0.0f, "not a number");
  for (const char* node : {R"(["zz"])", R"(["x",1])", R"([])", R"(7)", R"(["gg",[]])"}) {
    MathBox box = lay(node);
    EXPECT_TRUE(box.items.empty()) << node;
    expect_extents(box, 0.0f, 0.0f, 0.0f, node);
  }
}

TEST(MathBoxPlacing, ExtentsAndTranslation) {
  MathBox parent;
  MathBox child = layout_text(kFonts, "T", Family::Math, 20.0f, kInk);  // ascent 14.8, descent 0.4
  child.ascent = 10.0f;
  place_box(parent, std::move(child), 3.0f, -5.0f);
  EXPECT_NEAR(parent.ascent, 15.0f, kEps);
  EXPECT_NEAR(parent.descent, 0.0f, kEps);
  EXPECT_NEAR(parent.width, 0.0f, kEps);
  expect_point(std::get<MathItem::Text>(parent.items[0].v).pos, 3.0f, -21.0f, "moved run");
  // A NaN extent does not spread: the other operand wins.
  MathBox nan_child;
  nan_child.ascent = NAN;
  place_box(parent, std::move(nan_child), 0.0f, 0.0f);
  EXPECT_NEAR(parent.ascent, 15.0f, kEps);
}

// A wide row or a large matrix appends one small box at a time: the item list must grow by a
// factor, not to the exact new size, or every append copies all the items placed before it.
TEST(MathBoxPlacing, AppendingReallocatesLogarithmicallyOften) {
  struct Case {
    int appends;
    int items_per_child;
  };
  for (const Case& c : {Case{20000, 1}, Case{5000, 3}}) {
    MathBox parent;
    int reallocations = 0;
    for (int i = 0; i < c.appends; ++i) {
      MathBox child;
      for (int k = 0; k < c.items_per_child; ++k) child.items.push_back({MathItem::Dot{ImVec2(0, 0), 1.0f}});
      const MathItem* before = parent.items.data();
      place_box(parent, std::move(child), static_cast<float>(i), 0.0f);
      if (parent.items.data() != before) ++reallocations;
    }
    ASSERT_EQ(parent.items.size(), static_cast<size_t>(c.appends * c.items_per_child));
    EXPECT_LE(reallocations, 40) << c.appends << " appends";
    // Every item kept its own translation, in order.
    const size_t last = parent.items.size() - 1;
    EXPECT_EQ(std::get<MathItem::Dot>(parent.items[last].v).centre.x, static_cast<float>(c.appends - 1));
    EXPECT_EQ(std::get<MathItem::Dot>(parent.items[0].v).centre.x, 0.0f);
  }
}

// Positions of the runs of a row at 20 px: each character is 10 wide.
TEST(MathRow, OperatorPunctuationAndWordSpaces) {
  struct Case {
    const char* node;
    float size, base;
    bool display;
    std::vector<float> xs;
    float width;
  };
  // clang-format off
  const Case cases[] = {
      {R"(["g",[["o","−"],["i","u"]]])", 20, 20, false, {0, 10}, 20},                         // unary minus
      {R"(["g",[["i","a"],["o","−"],["i","b"]]])", 20, 20, false, {0, 14.4f, 28.8f}, 38.8f},   // binary
      {R"(["g",[["i","a"],["o","="],["i","b"]]])", 20, 20, false, {0, 15.6f, 31.2f}, 41.2f},
      {R"(["g",[["o","="],["i","b"]]])", 20, 20, false, {5.6f, 21.2f}, 31.2f},               // = in any place
      {R"(["g",[["i","a"],["o","<="],["i","b"]]])", 20, 20, false, {0, 15.6f, 41.2f}, 51.2f},
      {R"(["g",[["i","a"],["o","-"],["i","b"]]])", 20, 20, false, {0, 15.6f, 31.2f}, 41.2f},  // ASCII hyphen
      {R"(["g",[["i","a"],["o","−"],["i","b"]]])", 14.2f, 20, false, {0, 8.9744f, 17.9488f}, 25.0488f},
      {R"(["g",[["i","a"],["o","−"],["i","b"]]])", 14.2f, 20, true, {0, 10.224f, 20.448f}, 27.548f},
      {R"(["g",[["i","a"],["o","="],["i","b"]]])", 19.8f, 20, false, {0, 15.444f, 30.888f}, 40.788f},
      {R"(["g",[["i","x"],["p",","],["s",1.0],["i","y"]]])", 20, 20, false, {0, 10, 43.4f}, 53.4f},
      {R"~(["g",[["r","("],["o","−"],["i","x"],["r",")"]]])~", 20, 20, false, {0, 10, 20, 30}, 40},
      {R"~(["g",[["r",")"],["o","−"],["i","x"]]])~", 20, 20, false, {0, 14.4f, 28.8f}, 38.8f},
      {R"(["g",[["s",0.25],["o","−"],["i","x"]]])", 20, 20, false, {5, 15}, 25},
      {R"(["g",[["p",","],["o","+"],["i","x"]]])", 20, 20, false, {0, 13.4f, 23.4f}, 33.4f},
      {R"(["g",[["r","m"],["o","±"],["i","x"]]])", 20, 20, false, {0, 14.4f, 28.8f}, 38.8f},
      {R"(["g",[7,["o","−"],["i","x"]]])", 20, 20, false, {0, 10}, 20},                     // skipped child
      {R"~(["g",[["i","k"],["r","ln"],["r","("],["i","x"],["r",")"]]])~", 20, 20, false, {0, 14, 34, 44, 54}, 64},
      {R"(["g",[["r","ln"],["i","x"]]])", 20, 20, false, {0, 24}, 34},
      {R"~(["g",[["r",")"],["r","exp"],["f",["n","1"],["n","2"]]]])~", 20, 20, false, {0, 14}, 59.9f},
      {R"(["g",[["r","m"],["i","x"]]])", 20, 20, false, {0, 10}, 20},
      {R"(["g",[["i","x"],["r","kJ/kg"]]])", 20, 20, false, {0, 10}, 60},
      {R"(["g",[["i","x"],["r","demand"],["n","2"]]])", 20, 20, false, {0, 14, 78}, 88},
  };
  // clang-format on
  for (const Case& c : cases) {
    MathBox box = lay(c.node, c.size, c.display, c.base);
    std::vector<TextAt> rs = runs(box);
    ASSERT_GE(rs.size(), c.xs.size()) << c.node;
    for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_NEAR(rs[i].x, c.xs[i], kEps) << c.node << " run " << i;
    EXPECT_NEAR(box.width, c.width, kEps) << c.node;
    EXPECT_FALSE(box.single_letter);
  }
  expect_extents(lay(R"(["g",[]])"), 0, 0, 0, "empty row");
  expect_extents(lay(R"(["g",[["i","y"],["n","T"]]])"), 20, 14.8f, 4.4f, "row extents");
}

TEST(MathFraction, DisplayTextAndBar) {
  // Display style at 20: children at 20, bar 1.1 thick, gap 3.2, pads 2.4, axis 6.
  MathBox d = lay(R"(["f",["n","1"],["i","T"]])", 20, true);
  expect_extents(d, 14.8f, 24.95f, 12.95f, "display");
  auto rd = runs(d);
  EXPECT_NEAR(rd[0].size, 20.0f, kEps);
  expect_point({rd[0].x, rd[0].y}, 2.4f, -26.15f, "numerator");
  expect_point({rd[1].x, rd[1].y}, 2.4f, -3.45f, "denominator");
  auto rules = all<MathItem::Rule>(d);
  ASSERT_EQ(rules.size(), 1u);
  expect_point(rules[0].min, 1.2f, -6.55f, "bar min");
  expect_point(rules[0].max, 13.6f, -5.45f, "bar max");

  // Text style: children at the script size max(14.2, 10), gap 2.
  MathBox t = lay(R"(["f",["n","1"],["i","T"]])", 20, false);
  auto rt = runs(t);
  EXPECT_NEAR(rt[0].size, 14.2f, kEps);
  EXPECT_NEAR(t.width, 11.9f, kEps);
  EXPECT_NEAR(rt[0].y, -8.834f - 11.36f, kEps);
  EXPECT_NEAR(rt[1].y, 7.058f - 11.36f, kEps);
  // The wider part sets the width and the narrower one is centred.
  MathBox w = lay(R"(["f",["n","123"],["i","T"]])", 20, true);
  EXPECT_NEAR(w.width, 34.8f, kEps);
  EXPECT_NEAR(runs(w)[1].x, 12.4f, kEps);

  struct Bar {
    const char* node;
    size_t rules;
  };
  for (const Bar& b : {Bar{R"(["f",["i","a"],["i","b"],0])", 0}, Bar{R"(["f",["i","a"],["i","b"],-0])", 0},
                       Bar{R"(["f",["i","a"],["i","b"],0.0])", 1}, Bar{R"(["f",["i","a"],["i","b"],1])", 1},
                       Bar{R"(["f",["i","a"],["i","b"],"0"])", 1}, Bar{R"(["f",["i","a"],["i","b"]])", 1}}) {
    MathBox box = lay(b.node, 20, true);
    EXPECT_EQ(all<MathItem::Rule>(box).size(), b.rules) << b.node;
    EXPECT_NEAR(runs(box)[0].y, -26.15f, kEps) << b.node;  // the same place either way
  }
}

TEST(MathScripts, RaiseDropClearanceAndPrimes) {
  struct Case {
    const char* node;
    std::vector<std::pair<float, float>> script_origins;  // baseline origins of the runs after the base
    float width;
  };
  // Base letters are 10 wide at 20; scripts are at 14.2 (7.1 per character, baseline 11.36 below top).
  const Case cases[] = {
      {R"(["^",["i","x"],["n","2"]])", {{11.2f, -8.4f}}, 19.1f},
      {R"(["^",["n","2"],["n","2"]])", {{10.4f, -8.8f}}, 18.3f},  // raise by the base: 14.8 - 6
      {R"(["_",["i","C"],["g",[["i","s"],["i","s"]]]])", {{10.4f, 3.6f}, {17.5f, 3.6f}}, 25.4f},
      {R"(["^_",["i","x"],["i","i"],["n","2"]])", {{11.2f, -8.4f}, {10.4f, 5.0f}}, 19.1f},
      {R"(["^_",["i","x"],["n","2"],["g",[["i","y"]]]])", {{11.2f, -8.4f}, {10.4f, 7.632f}}, 19.1f},
  };
  for (const Case& c : cases) {
    MathBox box = lay(c.node);
    auto rs = runs(box);
    ASSERT_EQ(rs.size(), c.script_origins.size() + 1) << c.node;
    for (size_t i = 0; i < c.script_origins.size(); ++i) {
      EXPECT_NEAR(rs[i + 1].x, c.script_origins[i].first, kEps) << c.node << " script " << i;
      EXPECT_NEAR(rs[i + 1].y + 11.36f, c.script_origins[i].second, kEps) << c.node << " script " << i;
      EXPECT_NEAR(rs[i + 1].size, 14.2f, kEps) << c.node;
    }
    EXPECT_NEAR(box.width, c.width, kEps) << c.node;
    EXPECT_FALSE(box.single_letter);
  }
}

TEST(MathScripts, Primes) {
  // A prime is 0.92 em (18.4, 9.2 wide), raised 0.06 em, 0.17 em after a single letter.
  MathBox x1 = lay(R"(["^",["i","x"],["r","′"]])");
  auto r1 = runs(x1);
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_NEAR(r1[1].size, 18.4f, kEps);
  expect_point({r1[1].x, r1[1].y}, 13.4f, -1.2f - 14.72f, "prime");
  EXPECT_NEAR(x1.width, 22.6f, kEps);
  EXPECT_FALSE(x1.single_letter);
  EXPECT_NEAR(lay(R"(["^",["n","2"],["r","″"]])").width, 20.0f, kEps);

  // A prime, then the rest of the superscript after it.
  MathBox x2 = lay(R"(["^",["i","x"],["g",[["r","′"],["n","2"]]]])");
  auto r2 = runs(x2);
  ASSERT_EQ(r2.size(), 3u);
  EXPECT_NEAR(r2[1].x, 13.4f, kEps);
  expect_point({r2[2].x, r2[2].y + 11.36f}, 23.0f, -8.4f, "superscript after the prime");
  EXPECT_NEAR(x2.width, 30.9f, kEps);

  // The prime goes after the base and the subscript after the prime.
  MathBox s = lay(R"(["^_",["i","σ"],["g",[["i","y"]]],["r","′"]])");
  auto rs = runs(s);
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_NEAR(rs[1].x, 13.4f, kEps);
  expect_point({rs[2].x, rs[2].y + 11.36f}, 23.0f, 3.6f, "subscript after the prime");
  EXPECT_NEAR(s.width, 30.9f, kEps);

  // Not a prime: an ordinary superscript.
  EXPECT_NEAR(runs(lay(R"(["^",["i","x"],["r","'"]])"))[1].size, 14.2f, kEps);
}

TEST(MathScripts, BigOperatorBaseTakesLimits) {
  MathBox a = lay(R"(["_",["L","∑",null,null],["i","i"]])", 20, true);
  MathBox b = lay(R"(["L","∑",["i","i"],null])", 20, true);
  expect_extents(a, b.width, b.ascent, b.descent, "limits from scripts");
  ASSERT_EQ(runs(a).size(), runs(b).size());
  for (size_t i = 0; i < runs(a).size(); ++i) {
    EXPECT_NEAR(runs(a)[i].x, runs(b)[i].x, kEps);
    EXPECT_NEAR(runs(a)[i].y, runs(b)[i].y, kEps);
  }
  // The base's own limits give way to the scripts.
  MathBox c = lay(R"(["^_",["L","∑",["n","9"],null],["i","i"],["i","n"]])", 20, true);
  MathBox d = lay(R"(["L","∑",["i","i"],["i","n"]])", 20, true);
  EXPECT_NEAR(c.width, d.width, kEps);
  EXPECT_EQ(runs(c)[1].text, "n");
}

TEST(MathAccent, EveryShape) {
  // Over ["n","2"] at 20: width 10, ascent 14.8, so c = 5, T = 16.8, stroke 1, half width 4.5.
  MathBox hat = lay(R"(["a","hat",["n","2"]])");
  auto hp = all<MathItem::Polyline>(hat);
  ASSERT_EQ(hp.size(), 1u);
  ASSERT_EQ(hp[0].points.size(), 3u);
  expect_point(hp[0].points[0], 0.5f, -16.8f, "hat");
  expect_point(hp[0].points[1], 5.0f, -20.0f, "hat");
  expect_point(hp[0].points[2], 9.5f, -16.8f, "hat");
  EXPECT_NEAR(hp[0].width, 1.0f, kEps);
  expect_extents(hat, 10.0f, 21.2f, 0.4f, "hat");

  auto bar = all<MathItem::Rule>(lay(R"(["a","bar",["n","2"]])"));
  ASSERT_EQ(bar.size(), 1u);
  expect_point(bar[0].min, 0.5f, -17.8f, "bar");
  expect_point(bar[0].max, 9.5f, -16.8f, "bar");

  auto vec = all<MathItem::Polyline>(lay(R"(["a","vec",["n","2"]])"));
  ASSERT_EQ(vec.size(), 2u);
  expect_point(vec[0].points[0], 0.5f, -18.4f, "vec shaft");
  expect_point(vec[0].points[1], 9.5f, -18.4f, "vec shaft");
  expect_point(vec[1].points[0], 7.1f, -20.0f, "vec head");
  expect_point(vec[1].points[2], 7.1f, -16.8f, "vec head");

  auto ddot = all<MathItem::Dot>(lay(R"(["a","ddot",["n","2"]])"));
  ASSERT_EQ(ddot.size(), 2u);
  expect_point(ddot[0].centre, 2.6f, -18.0f, "ddot");
  expect_point(ddot[1].centre, 7.4f, -18.0f, "ddot");
  EXPECT_NEAR(ddot[0].radius, 1.1f, kEps);

  auto ring = all<MathItem::Ring>(lay(R"(["a","ring",["n","2"]])"));
  ASSERT_EQ(ring.size(), 1u);
  expect_point(ring[0].centre, 5.0f, -18.6f, "ring");
  EXPECT_NEAR(ring[0].radius, 1.6f, kEps);
  EXPECT_NEAR(ring[0].width, 0.8f, kEps);

  // A dot over a single letter moves right with the slant; the ascent grows by 0.32 em.
  MathBox dot = lay(R"(["a","dot",["i","m"]])");
  auto dots = all<MathItem::Dot>(dot);
  ASSERT_EQ(dots.size(), 1u);
  expect_point(dots[0].centre, 6.6f, -14.0f, "dot");
  EXPECT_NEAR(dot.ascent, 17.2f, kEps);
  EXPECT_FALSE(dot.single_letter);

  for (const char* node : {R"(["a","tilde",["n","2"]])", R"(["a","",["n","2"]])"}) {
    auto wave = all<MathItem::Polyline>(lay(node));
    ASSERT_EQ(wave.size(), 1u) << node;
    ASSERT_EQ(wave[0].points.size(), 13u) << node;
    expect_point(wave[0].points[0], 0.5f, -18.4f, node);
    expect_point(wave[0].points[3], 2.75f, -19.6f, node);
    expect_point(wave[0].points[12], 9.5f, -18.4f, node);
  }
  // The half width is held between 0.18 em and 2 em.
  auto wide = all<MathItem::Polyline>(lay(R"(["a","hat",["n","abcdefghijklmnopqrstuvwxyz"]])"));
  EXPECT_NEAR(wide[0].points[2].x - wide[0].points[0].x, 80.0f, kEps);
  auto narrow = all<MathItem::Polyline>(lay(R"(["a","hat",["s",0]])"));
  EXPECT_NEAR(narrow[0].points[2].x - narrow[0].points[0].x, 7.2f, kEps);
}

MathBox content(float ascent, float descent) {
  MathBox box;
  box.width = 30.0f;
  box.ascent = ascent;
  box.descent = descent;
  return box;
}

TEST(MathDelimiters, ShortContentUsesGlyphs) {
  MathBox b = lay(R"~(["d","(",")",["i","x"]])~");
  auto rs = runs(b);
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(rs[0].text, "(");
  EXPECT_NEAR(rs[1].x, 10.8f, kEps);
  EXPECT_NEAR(rs[2].x, 21.6f, kEps);
  expect_extents(b, 31.6f, 14.8f, 4.4f, "short parentheses");
  EXPECT_TRUE(all<MathItem::Polyline>(b).empty());
  // An empty delimiter is a 0.05 em blank.
  MathBox bar = lay(R"(["d","","|",["i","x"]])");
  EXPECT_NEAR(runs(bar)[0].x, 1.8f, kEps);
  EXPECT_NEAR(bar.width, 22.6f, kEps);
  // Content up to 1.15 em high keeps glyphs.
  EXPECT_EQ(runs(layout_delimited(kFonts, kInk, "[", "]", 20, content(14, 8))).size(), 2u);
}

TEST(MathDelimiters, TallContentGetsDrawnShapes) {
  // Content 20 above and 12 below at 20: tall; the shapes reach 21.6 above and 13.6 below.
  const float A = 21.6f, D = 13.6f, m = (D - A) / 2;
  struct Case {
    const char* text;
    std::vector<std::vector<ImVec2>> lines;
  };
  const Case cases[] = {
      {"[", {{{7.2f, -A}, {3.15f, -A}, {3.15f, D}, {7.2f, D}}}},
      {"]", {{{1.8f, -A}, {5.85f, -A}, {5.85f, D}, {1.8f, D}}}},
      {"⌈", {{{7.2f, -A}, {3.15f, -A}, {3.15f, D}}}},
      {"⌉", {{{1.8f, -A}, {5.85f, -A}, {5.85f, D}}}},
      {"⌊", {{{3.15f, -A}, {3.15f, D}, {7.2f, D}}}},
      {"⌋", {{{5.85f, -A}, {5.85f, D}, {1.8f, D}}}},
      {"|", {{{4.5f, -A}, {4.5f, D}}}},
      {"‖", {{{3.15f, -A}, {3.15f, D}}, {{5.85f, -A}, {5.85f, D}}}},
      {"⟨", {{{7.2f, -A}, {2.25f, m}, {7.2f, D}}}},
      {"⟩", {{{1.8f, -A}, {6.75f, m}, {1.8f, D}}}},
  };
  for (const Case& c : cases) {
    MathBox b = layout_delimited(kFonts, kInk, c.text, "", 20, content(20, 12));
    auto lines = all<MathItem::Polyline>(b);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (size_t l = 0; l < lines.size(); ++l) {
      ASSERT_EQ(lines[l].points.size(), c.lines[l].size()) << c.text;
      for (size_t i = 0; i < lines[l].points.size(); ++i) {
        expect_point(lines[l].points[i], c.lines[l][i].x, c.lines[l][i].y, c.text);
      }
      EXPECT_NEAR(lines[l].width, 1.5f, kEps);
    }
    // Shape 9 wide, pad 2, content 30, pad 2, blank 1.
    expect_extents(b, 44.0f, A, D, c.text);
  }

  MathBox parens = layout_delimited(kFonts, kInk, "(", ")", 20, content(20, 12));
  auto arcs = all<MathItem::Polyline>(parens);
  ASSERT_EQ(arcs.size(), 2u);
  ASSERT_EQ(arcs[0].points.size(), 17u);
  expect_point(arcs[0].points[0], 6.3f, -A, "opening arc top");
  expect_point(arcs[0].points[8], 2.25f, -4.0f, "opening arc bulges left");
  expect_point(arcs[0].points[16], 6.3f, D, "opening arc bottom");
  expect_point(arcs[1].points[8], 43.0f + 6.75f, -4.0f, "closing arc bulges right");
  EXPECT_NEAR(parens.width, 52.0f, kEps);
  // The content stretches the shapes past the glyph heights, and short content below is padded.
  MathBox shallow = layout_delimited(kFonts, kInk, "(", ")", 20, content(30, 0));
  expect_extents(shallow, 52.0f, 31.6f, 6.0f, "arcs reach max(descent, 0.22 em) + 0.08 em");

  MathBox braces = layout_delimited(kFonts, kInk, "{", "}", 20, content(20, 12));
  auto br = all<MathItem::Polyline>(braces);
  ASSERT_EQ(br.size(), 2u);
  ASSERT_EQ(br[0].points.size(), 49u);
  expect_point(br[0].points[0], 7.38f, -A, "curl");
  expect_point(br[0].points[12], 4.05f, -A + 8.8f, "stem");
  expect_point(br[0].points[24], 0.72f, m, "point");
  expect_point(br[1].points[0], 43.0f + 1.62f, -A, "closing curl");
  expect_point(br[1].points[24], 43.0f + 8.28f, m, "closing point");

  // A text that names no drawn shape stays an unstretched glyph.
  MathBox angle = layout_delimited(kFonts, kInk, "<", ">", 20, content(20, 12));
  EXPECT_TRUE(all<MathItem::Polyline>(angle).empty());
  ASSERT_EQ(runs(angle).size(), 2u);
  EXPECT_NEAR(runs(angle)[1].x, 44.0f, kEps);
}

TEST(MathRoot, SignAndIndex) {
  MathBox r = lay(R"(["q",["n","2"]])");
  auto sign = all<MathItem::Polyline>(r);
  ASSERT_EQ(sign.size(), 1u);
  const std::vector<ImVec2> expected = {
      {0, -5.4f}, {2.232f, -7.2f}, {5.952f, 1.2f}, {12.4f, -18}, {24.4f, -18}};
  ASSERT_EQ(sign[0].points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    expect_point(sign[0].points[i], expected[i].x, expected[i].y, "sign");
  EXPECT_NEAR(sign[0].width, 1.2f, kEps);
  EXPECT_NEAR(runs(r)[0].x, 13.4f, kEps);
  expect_extents(r, 25.6f, 19.2f, 1.2f, "square root");

  // At 21 the sign is 13.02 wide with a 1.26 stroke, and the radicand starts at 14.07.
  MathBox r21 = lay(R"(["q",["n","2"]])", 21);
  EXPECT_NEAR(all<MathItem::Polyline>(r21)[0].width, 1.26f, kEps);
  EXPECT_NEAR(runs(r21)[0].x, 14.07f, kEps);

  // The index is at the script size of the script size, bottom 0.1 em + 0.15 A up; the sign shifts
  // right by what the index overhangs.
  MathBox ri = lay(R"(["q",["n","2"],["n","3"]])");
  auto rr = runs(ri);
  ASSERT_EQ(rr.size(), 2u);
  EXPECT_EQ(rr[0].text, "3");
  EXPECT_NEAR(rr[0].size, 10.082f, kEps);
  EXPECT_NEAR(rr[0].y + 0.8f * 10.082f, -4.90164f, kEps);
  EXPECT_NEAR(all<MathItem::Polyline>(ri)[0].points[0].x, 0.701f, kEps);
  EXPECT_NEAR(rr[1].x, 14.101f, kEps);
  EXPECT_NEAR(ri.width, 26.301f, kEps);
  // With B = 21 at 21 the index is at max(0.71 x 14.91, 10.5) = 10.59.
  EXPECT_NEAR(runs(lay(R"(["q",["n","2"],["n","3"]])", 21))[0].size, 10.5861f, kEps);
}

TEST(MathBigOperator, StackedAndSideLimits) {
  // Display sum at 20: glyph at 29 (14.5 wide), nominal 22.33 high and 7.25 deep, shifted 1.54.
  MathBox sum = lay(R"(["L","∑",["i","i"],null])", 20, true);
  auto rs = runs(sum);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_NEAR(rs[0].size, 29.0f, kEps);
  expect_point({rs[0].x, rs[0].y}, 0.0f, 1.54f - 23.2f, "sum glyph");
  // The limit "i" counts as tall for its dot: its baseline sits 0.74 of its 14.2 px below the gap.
  expect_point({rs[1].x, rs[1].y + 11.36f}, 3.7f, 21.698f, "limit below");
  expect_extents(sum, 16.5f, 20.79f, 21.982f, "display sum");

  // In text style the glyph is at 22 and the limit at the lower right.
  MathBox tsum = lay(R"(["L","∑",["i","i"],null])", 20, false);
  auto ts = runs(tsum);
  EXPECT_NEAR(ts[0].size, 22.0f, kEps);
  expect_point({ts[1].x, ts[1].y + 11.36f}, 11.0f, 8.474f, "side limit");
  EXPECT_NEAR(tsum.width, 20.5f, kEps);
  EXPECT_NEAR(tsum.ascent, 17.22f, kEps);

  // An integral takes side limits in display style too, the lower one tucked 0.18 em left.
  MathBox integral = lay(R"(["L","∫",["n","0"],["i","t"]])", 20, true);
  auto ri = runs(integral);
  ASSERT_EQ(ri.size(), 3u);
  EXPECT_NEAR(ri[0].size, 35.0f, kEps);
  expect_point({ri[1].x, ri[1].y + 11.36f}, 17.5f, -20.109f, "upper limit");
  expect_point({ri[2].x, ri[2].y + 11.36f}, 13.9f, 18.079f, "lower limit");
  EXPECT_NEAR(integral.width, 27.0f, kEps);
  EXPECT_NEAR(integral.ascent, 30.617f, kEps);  // the upper limit reaches above the glyph
  EXPECT_NEAR(runs(lay(R"(["L","∫",null,null])", 20, false))[0].size, 25.0f, kEps);

  // A named operator is a word at the normal size with stacked limits.
  MathBox min = lay(R"(["L","min",null,null])", 20, true);
  EXPECT_NEAR(runs(min)[0].size, 20.0f, kEps);
  expect_extents(min, 32.0f, 14.8f, 0.4f, "min");
  MathBox minx = lay(R"(["L","min",["i","x"],null])", 20, false);
  expect_point({runs(minx)[1].x, runs(minx)[1].y + 11.36f}, 11.45f, 10.468f, "limit under min");
}

TEST(MathMatrix, ThreeAlignments) {
  // Cells a, bb / ccc, d at 20: columns 30 and 20 wide, rows 14.8 + 4 each, 5.6 apart.
  const char* rows = R"([[["i","a"],["i","bb"]],[["i","ccc"],["i","d"]]])";
  struct Case {
    const char* align;
    std::vector<float> xs;
    float body_width;
  };
  const Case cases[] = {
      {"\"c\"", {10, 46, 0, 51}, 66},
      {"\"l\"", {0, 50, 0, 50}, 70},
      {"\"rl\"", {20, 50, 0, 50}, 70},
  };
  for (const Case& c : cases) {
    MathBox body = lay(std::string(R"(["m",)") + rows + R"(,"","",)" + c.align + "]");
    auto rs = runs(body);
    ASSERT_EQ(rs.size(), 4u) << c.align;
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(rs[i].x, c.xs[i], kEps) << c.align << " cell " << i;
    EXPECT_NEAR(rs[0].y + 16.0f, -12.8f, kEps);
    EXPECT_NEAR(rs[2].y + 16.0f, 11.6f, kEps);
    expect_extents(body, c.body_width, 27.6f, 15.6f, c.align);
  }
  // "rl" on three columns: right | 1 em | left, then no gap before the next right column.
  MathBox rl3 = lay(R"(["m",[[["i","a"],["i","b"],["i","c"]]],"","","rl"])");
  EXPECT_NEAR(runs(rl3)[2].x, 40.0f, kEps);
  EXPECT_NEAR(rl3.width, 50.0f, kEps);
  // Absent alignment is "c".
  EXPECT_NEAR(lay(std::string(R"(["m",)") + rows + R"(,"",""])").width, 66.0f, kEps);

  // Delimiters are always drawn, 0.18 em from the body.
  MathBox paren = lay(std::string(R"(["m",)") + rows + R"~(,"(",")"])~");
  auto arcs = all<MathItem::Polyline>(paren);
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_NEAR(arcs[0].points[0].y, -28.8f, kEps);
  EXPECT_NEAR(arcs[0].points[16].y, 16.8f, kEps);
  EXPECT_NEAR(runs(paren)[0].x, 22.6f, kEps);
  EXPECT_NEAR(paren.width, 91.2f, kEps);
  // One delimiter still gets both pads.
  EXPECT_NEAR(lay(std::string(R"(["m",)") + rows + R"(,"","|"])").width, 66 + 7.2f + 9, kEps);

  expect_extents(lay(R"(["m",[],"",""])"), 0.0f, 6.0f, 0.0f, "empty matrix");
  // A row that is not an array has no cells but keeps its height.
  MathBox odd = lay(R"(["m",[5,[["i","a"]]],"","",7])");
  expect_extents(odd, 10.0f, 26.8f, 14.8f, "row without cells");
}

TEST(MathLayout, DeepAndOddTreesStayFinite) {
  std::string deep = R"(["i","x"])";
  for (int i = 0; i < 200; ++i) deep = R"(["^",["f",["n","1"],["i","y"]],)" + deep + "]";
  MathBox box = lay(deep, 20, true);
  EXPECT_TRUE(std::isfinite(box.width) && std::isfinite(box.ascent) && std::isfinite(box.descent));
  // Scripts never get smaller than half the base size.
  float smallest = 1e9f;
  for (const TextAt& r : runs(box)) smallest = std::fmin(smallest, r.size);
  EXPECT_NEAR(smallest, 10.0f, kEps);
}

}  // namespace
}  // namespace orvane::math
