// Formula display: line breaking at top-level 1-em spaces, shrinking, condition sizes, the formula
// check and its number texts; then the same entry points on the real fonts in a headless context.
#include <gtest/gtest.h>

#include <imgui_internal.h>
#include <cmath>
#include <cstring>

#include "desktop/src/math/display.hpp"
#include "engine/embedded.hpp"

ORVANE_EMBEDDED_DECLARE(dejavu_sans)
ORVANE_EMBEDDED_DECLARE(dejavu_serif)
ORVANE_EMBEDDED_DECLARE(dejavu_serif_italic)
#include "tests/desktop/math_fake_fonts.hpp"

namespace orvane::math {
namespace {

using namespace testing;  // the fixed-width stand-in, kFonts, kEps and tree
constexpr ImU32 kInk = IM_COL32(0, 0, 0, 255);

// At 21 px each character is 10.5 wide. "a = b ," is 57.33 wide (5.88 around "=", 3.57 after ","),
// "e = f" 43.26.
constexpr const char* kThreeEquations =
    R"(["g",[["i","a"],["o","="],["i","b"],["p",","],["s",1.0],["i","c"],["o","="],["i","d"],["p",","],["s",1.0],)"
    R"(["i","e"],["o","="],["i","f"]]])";

TEST(MathFormulaLines, BreakingAndShrinking) {
  struct Case {
    const char* tree;
    float avail;
    std::vector<std::pair<float, float>> lines;  // size, width
  };
  // clang-format off
  const Case cases[] = {
      {R"(["g",[["i","x"]]])", 500, {{21, 10.5f}}},
      {kThreeEquations, 500, {{21, 199.92f}}},
      // The second equation still fits beside the first (21 + 57.33 + 57.33 <= 150), the third not.
      {kThreeEquations, 150, {{21, 135.66f}, {21, 43.26f}}},
      {kThreeEquations, 100, {{21, 57.33f}, {21, 57.33f}, {21, 43.26f}}},
      // Without a top-level 1-em space: one line, shrunk, never below 0.7.
      {R"(["g",[["i","abcdefghijklmnopqrst"]]])", 180, {{18, 180}}},
      {R"(["g",[["i","abcdefghijklmnopqrst"]]])", 100, {{14.7f, 147}}},
      {R"(["g",[["i","abcdefghij"],["s",0.25],["i","abcdefghij"]]])", 150, {{14.7f, 150.675f}}},
      {R"(["g",[["f",["i","abcdefghij"],["g",[["i","abcdefghij"],["s",1.0],["i","abcdefghij"]]]]]])", 150,
       {{14.7f, 165.228f}}},
      // A panel narrower than 80 px counts as 80 wide.
      {R"(["g",[["i","abcdefgh"]]])", 10, {{20, 80}}},
      // A 1-em space met before anything else in a segment stays in it.
      {R"(["g",[["s",1.0],["i","abcdefghij"],["s",1.0],["i","abcdefghij"]]])", 150, {{21, 126}, {21, 105}}},
      // A width without end still gets lines, each at the smallest scale.
      {R"(["g",[["i","x"],["s",1.0],["s",1e300]]])", 150, {{21, 10.5f}, {14.7f, INFINITY}}},
      // A tree that is not a row is one segment.
      {R"(["f",["i","abcdefghijklmnop"],["n","1"]])", 150, {{18.2039f, 150}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto lines = formula_lines(kFonts, tree(c.tree), c.avail, kInk);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.tree << " in " << c.avail;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR(lines[i].size, c.lines[i].first, kEps) << c.tree << " line " << i;
      if (std::isinf(c.lines[i].second)) {
        EXPECT_EQ(lines[i].box.width, c.lines[i].second) << c.tree << " line " << i;
        continue;
      }
      EXPECT_NEAR(lines[i].box.width, c.lines[i].second, 2e-3f) << c.tree << " line " << i;
    }
  }
}

TEST(MathFormulaLines, JoinedEquationsKeepTheirCommas) {
  auto lines = formula_lines(kFonts, tree(kThreeEquations), 150, kInk);
  ASSERT_EQ(lines.size(), 2u);
  std::string first;
  for (const MathItem& item : lines[0].box.items) first += std::get<MathItem::Text>(item.v).run->text;
  EXPECT_EQ(first, "a=b,c=d,");
}

TEST(MathConditionLine, Sizes) {
  struct Case {
    int letters;
    float avail, size;
  };
  const Case cases[] = {
      {10, 100, 15.5f},     // 77.5 wide: fits
      {14, 100, 14.2857f},  // 108.5 wide: scaled to fit
      {26, 100, 11.625f},   // 201.5 wide: never below 0.75 of 15.5
      {12, 20, 13.3333f},   // 93 wide in a column counted as 80
  };
  for (const Case& c : cases) {
    const std::string t = R"(["g",[["i",")" + std::string(static_cast<size_t>(c.letters), 'x') + R"("]]])";
    FormulaLine line = condition_line(kFonts, tree(t), c.avail, kInk);
    EXPECT_NEAR(line.size, c.size, kEps) << c.letters;
  }
  // Conditions are in text style: fractions take the script size.
  FormulaLine f = condition_line(kFonts, tree(R"(["f",["n","1"],["n","2"]])"), 300, kInk);
  EXPECT_NEAR(std::get<MathItem::Text>(f.box.items[0].v).run->size, 0.71f * 15.5f, kEps);
}

TEST(MathCheckTypeset, MessagesAndExtents) {
  struct Case {
    const char* tree;
    float size;
    const char* message;  // empty: succeeds with the extents below
    float width = 0, ascent = 0, descent = 0;
  };
  const Case cases[] = {
      {R"(["g",[]])", 21, "empty or not finite: 0 x 0+0"},
      {R"(["g",[["s",1.0]]])", 21, "", 21, 0, 0},
      {R"(["x"])", 21, "unknown node x with 0 arguments"},
      {R"(["g",[["s",-0.5]]])", 25, "empty or not finite: -12.5 x 0+0"},
      {R"(["g",[["s",1e300]]])", 21, "empty or not finite: inf x 0+0"},
      {R"(["g",[["s",1e38],["s",1e38],["s",-1e38]]])", 21, "empty or not finite: NaN x 0+0"},
      {R"(["g",[["i","x"]]])", 20, "", 10, 10.8f, 0.4f},
      // Laid out in display style: the fraction keeps full size.
      {R"(["f",["n","1"],["i","T"]])", 20, "", 14.8f, 24.95f, 12.95f},
  };
  for (const Case& c : cases) {
    auto r = check_typeset(kFonts, tree(c.tree), c.size);
    if (*c.message != '\0') {
      ASSERT_FALSE(r.has_value()) << c.tree;
      EXPECT_EQ(r.error(), c.message) << c.tree;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << c.tree << ": " << r.error();
    EXPECT_NEAR(r->width, c.width, kEps) << c.tree;
    EXPECT_NEAR(r->ascent, c.ascent, kEps) << c.tree;
    EXPECT_NEAR(r->descent, c.descent, kEps) << c.tree;
  }
}

TEST(MathCheckTypeset, NumberTexts) {
  struct Case {
    float x;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {0.0f, "0"},         {-0.0f, "-0"},   {12.5f, "12.5"}, {3.57f, "3.57"},      {0.1f, "0.1"},
      {21.0f, "21"},       {-3.0f, "-3"},   {INFINITY, "inf"}, {-INFINITY, "-inf"}, {NAN, "NaN"},
      {1e20f, "100000000000000000000"}, {1.5e-7f, "0.00000015"}, {-1234.5f, "-1234.5"}, {1e-45f, "0.000000000000000000000000000000000000000000001"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(f32_text(c.x), c.text);
}

// The real fonts, in a GUI context without a window.
class MathOnRealFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    add_math_fonts(*io.Fonts);
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
  }
  static void TearDownTestSuite() { ImGui::DestroyContext(context_); }

  // Runs one frame with a window of the given width, drawing with f; returns the window's
  // vertex count and cursor height.
  template <class F>
  std::pair<int, float> frame(float width, F&& f) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, 580));
    ImGui::Begin("formula", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    const float top = ImGui::GetCursorPosY();
    f();
    const float height = ImGui::GetCursorPosY() - top;
    const int vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    ImGui::End();
    ImGui::EndFrame();
    return {vertices, height};
  }

  static ImGuiContext* context_;
};
ImGuiContext* MathOnRealFonts::context_ = nullptr;

TEST_F(MathOnRealFonts, FamiliesMeasureAndFallBack) {
  AtlasFonts fonts(*ImGui::GetIO().Fonts);
  EXPECT_TRUE(fonts.complete());
  for (Family f : {Family::Math, Family::MathIt, Family::MathBf, Family::Prose}) {
    const float ab = fonts.width(f, "ab", 21), a = fonts.width(f, "a", 21), b = fonts.width(f, "b", 21);
    EXPECT_GT(a, 5.0f) << family_name(f);
    EXPECT_NEAR(ab, a + b, 1e-3f) << family_name(f);
    EXPECT_NEAR(fonts.width(f, "ab", 42), 2 * ab, 1e-3f) << family_name(f);
    EXPECT_NEAR(*fonts.baseline(f, "x", 21), 0.93f * 21, 0.6f) << family_name(f);
    EXPECT_FALSE(fonts.baseline(f, "", 21).has_value());
  }
  // Italic and upright differ; the operators and Greek letters have glyphs of their own.
  ImFont* math = ImGui::GetIO().Fonts->Fonts[1];
  for (ImWchar c : {0x2211, 0x222B, 0x2212, 0x03C1, 0x2032, 0x27E8, 0x2308, 0x00B7}) {
    EXPECT_NE(math->FindGlyphNoFallback(c), nullptr) << std::hex << c;
  }
}

// An atlas built by someone else, with unnamed fonts baked at other sizes, still yields the
// families: they are found by their primary faces.
TEST(MathAtlasFonts, FamiliesFoundByTheirFaces) {
  auto add = [](ImFontAtlas& atlas, std::string_view bytes, float em, bool merge) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = merge;
    return atlas.AddFontFromMemoryTTF(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()),
                                      em * kDejaVuEm, &config);
  };
  ImFontAtlas atlas;
  ImFont* body = add(atlas, ORVANE_EMBEDDED(dejavu_sans), 14.5f, false);
  ImFont* upright = add(atlas, ORVANE_EMBEDDED(dejavu_serif), 21, false);
  add(atlas, ORVANE_EMBEDDED(dejavu_sans), 21, true);
  ImFont* italic = add(atlas, ORVANE_EMBEDDED(dejavu_serif_italic), 21, false);
  ASSERT_TRUE(atlas.Build());
  AtlasFonts fonts(atlas, body);
  EXPECT_FALSE(fonts.complete());  // no bold serif: it falls back to the upright one
  EXPECT_EQ(fonts.font(Family::Math), upright);
  EXPECT_EQ(fonts.font(Family::MathIt), italic);
  EXPECT_EQ(fonts.font(Family::MathBf), upright);
  EXPECT_EQ(fonts.font(Family::Prose), body);
  // Once the families are added, prose words use the sans face baked with them.
  add_math_fonts(atlas);
  ASSERT_TRUE(atlas.Build());
  AtlasFonts all(atlas, body);
  EXPECT_TRUE(all.complete());
  EXPECT_STREQ(all.font(Family::Prose)->ConfigData->Name, "prose");
  EXPECT_EQ(atlas.Fonts[0], body);
  // Runs are measured at the asked em size whatever size the atlas baked.
  EXPECT_NEAR(fonts.width(Family::MathIt, "fox", 42),
              italic->CalcTextSizeA(42 * kDejaVuEm, FLT_MAX, 0, "fox").x, 1e-4f);
}

// The ink of the text items of a box as the painter draws them: each glyph's quad at the run's
// position, on the fonts of the fixture's atlas.
struct Ink {
  float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  void add(const Ink& o) {
    left = std::fmin(left, o.left), top = std::fmin(top, o.top);
    right = std::fmax(right, o.right), bottom = std::fmax(bottom, o.bottom);
  }
};
Ink ink_of(const AtlasFonts& fonts, const MathItem::Text& item) {
  const TextRun& run = *item.run;
  const ImFont* font = fonts.font(run.family);
  const float em_to_font = run.family == Family::MathBf ? kDejaVuSerifBoldEm : kDejaVuEm;
  const float scale = run.size * em_to_font / font->FontSize;
  Ink ink;
  float x = item.pos.x;
  const char* s = run.text.data();
  const char* end = s + run.text.size();
  while (s < end) {
    unsigned int c = 0;
    s += ImTextCharFromUtf8(&c, s, end);
    const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c));
    if (g->Visible) {
      ink.add({x + g->X0 * scale, item.pos.y + g->Y0 * scale, x + g->X1 * scale, item.pos.y + g->Y1 * scale});
    }
    x += g->AdvanceX * scale;
  }
  return ink;
}

// The box of one character covers its ink, within a small overshoot, for every letter and digit
// a formula may hold: boxes stack by these extents, so a glyph that outgrows its box runs into a
// fraction bar, a radical's overline or the line above.
TEST_F(MathOnRealFonts, GlyphClassesCoverTheInk) {
  AtlasFonts fonts(*ImGui::GetIO().Fonts);
  const float S = 21.0f, overshoot = 0.06f * S;
  const char* letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
      "αβγδεζηθικλμνξοπρστυφχψωϑϕΓΔΘΛΞΠΣΦΨΩ";
  for (Family family : {Family::Math, Family::MathIt}) {
    const char* s = letters;
    const char* end = s + std::strlen(s);
    while (s < end) {
      unsigned int c = 0;
      const int n = ImTextCharFromUtf8(&c, s, end);
      const std::string text(s, static_cast<size_t>(n));
      s += n;
      const MathBox box = layout_text(fonts, text, family, S, kInk);
      const Ink ink = ink_of(fonts, std::get<MathItem::Text>(box.items[0].v));
      EXPECT_GE(ink.top, -box.ascent - overshoot) << text << " in " << family_name(family);
      EXPECT_LE(ink.bottom, box.descent + overshoot) << text << " in " << family_name(family);
    }
  }
}

// Numerator ink stays above the fraction bar, denominator ink below it and within its ends.
TEST_F(MathOnRealFonts, FractionPartsStayOffTheBar) {
  AtlasFonts fonts(*ImGui::GetIO().Fonts);
  const MathContext cx{fonts, kInk, kInk};
  const char* fractions[] = {
      R"(["f",["n","1"],["_",["i","θ"],["g",[["i","c"],["p",","],["i","m"],["i","i"],["i","n"]]]]])",
      R"(["f",["i","Q"],["i","A"]])",
      R"(["f",["g",[["i","f"],["i","L"]]],["i","D"]])",
      R"(["f",["i","J"],["g",[["i","δ"],["i","λ"],["i","β"]]]])",
      R"(["f",["n","1"],["i","ξ"]])",
      R"(["f",["i","x"],["g",[["i","i"],["i","j"]]]])",
  };
  for (const char* t : fractions) {
    for (bool display : {true, false}) {
      const MathBox box = layout_node(cx, tree(t), {21.0f, 21.0f, display});
      const auto& bar = std::get<MathItem::Rule>(box.items.back().v);
      Ink num, den;
      for (const MathItem& item : box.items) {
        if (const auto* text = std::get_if<MathItem::Text>(&item.v)) {
          const Ink ink = ink_of(fonts, *text);
          (text->pos.y < bar.min.y - 0.5f * text->run->size ? num : den).add(ink);
        }
      }
      const std::string what = std::string(t) + (display ? " in display style" : " in text style");
      EXPECT_LE(num.bottom, bar.min.y) << what;
      EXPECT_GE(den.top, bar.max.y) << what;
      EXPECT_GE(den.left, bar.min.x - 0.5f) << what;
      EXPECT_LE(den.right, bar.max.x + 0.5f) << what;
    }
  }
}

TEST_F(MathOnRealFonts, CheckTypesetOnTheAtlas) {
  auto ok = check_typeset(*ImGui::GetIO().Fonts,
                          tree(R"(["g",[["i","C"],["o","="],["f",["n","1"],["i","V"]]]])"), 21);
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_GT(ok->width, 40.0f);
  EXPECT_GT(ok->ascent, 15.0f);
  auto bad = check_typeset(*ImGui::GetIO().Fonts, tree(R"(["g",[]])"), 15.5f);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "empty or not finite: 0 x 0+0");
}

TEST_F(MathOnRealFonts, PaintFormulaAllocatesEachLine) {
  const MathNode good = tree(kThreeEquations);
  const EquationRun eq[] = {{"C = C", 0}, {"0", 2}, {" e", 0}, {"−kt", 1}};
  AtlasFonts fonts(*ImGui::GetIO().Fonts);
  auto lines = formula_lines(fonts, good, 500, kInk);
  ASSERT_EQ(lines.size(), 1u);
  auto [vertices, height] = frame(600, [&] { paint_formula(&good, eq, kInk); });
  EXPECT_GT(vertices, 0);
  EXPECT_NEAR(height, lines[0].box.ascent + lines[0].box.descent + 4 + ImGui::GetStyle().ItemSpacing.y, 0.5f);

  // A tree that fails the check shows the equation runs instead; nothing at all draws nothing.
  const MathNode bad = tree(R"(["g",[["i",1]]])");
  auto [eq_vertices, eq_height] = frame(600, [&] { paint_formula(&bad, eq, kInk); });
  EXPECT_GT(eq_vertices, 0);
  EXPECT_GT(eq_height, 20.0f);
  auto [none, none_height] = frame(600, [&] { paint_formula(nullptr, {}, kInk); });
  EXPECT_EQ(none, 0);
}

TEST_F(MathOnRealFonts, ConditionLineWithAndWithoutTree) {
  const MathNode t = tree(R"(["g",[["i","k"],["o","≥"],["n","0"]]])");
  auto [v1, h1] =
      frame(600, [&] { condition_formula_ui(kInk, IM_COL32(255, 0, 0, 255), &t, json::Value()); });
  EXPECT_GT(v1, 0);
  auto [v2, h2] = frame(600, [&] {
    condition_formula_ui(kInk, kInk, nullptr, json::Value::string("the stream is well mixed"));
    condition_formula_ui(kInk, kInk, nullptr, json::Value::number(3.5));
  });
  EXPECT_GT(v2, 0);
  EXPECT_GT(h2, 20.0f);
}

TEST_F(MathOnRealFonts, PaintingSkipsItemsWithoutAPlace) {
  std::vector<MathItem> items;
  items.push_back({MathItem::Dot{ImVec2(NAN, 0), 2}});
  items.push_back({MathItem::Ring{ImVec2(0, 0), NAN, 1}});
  items.push_back({MathItem::Polyline{{ImVec2(0, 0), ImVec2(INFINITY, 1)}, 1}});
  items.push_back({MathItem::Polyline{{ImVec2(0, 0), ImVec2(1, 1)}, 0}});
  items.push_back({MathItem::Rule{ImVec2(0, NAN), ImVec2(1, 1)}});
  auto [skipped, h] =
      frame(600, [&] { paint_math_items(ImGui::GetWindowDrawList(), items, kInk, ImVec2(10, 10)); });
  EXPECT_EQ(skipped, 0);
  items.push_back({MathItem::Dot{ImVec2(5, 5), 2}});
  auto [drawn, h2] =
      frame(600, [&] { paint_math_items(ImGui::GetWindowDrawList(), items, kInk, ImVec2(10, 10)); });
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace orvane::math
