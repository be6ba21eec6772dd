// Figure rasterising: the text pass over geometry attributes, path clipping, theme greys, and
// rendering with the embedded fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/src/compute.hpp"

namespace orvane::desktop {
namespace {

TEST(FormatTrimmed, TwoDecimalsWithoutTrailingZeros) {
  // clang-format off
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},   {0.004, "0"},       {0.001, "0"},          {12.5, "12.5"},
      {-3.0, "-3"}, {2.5, "2.5"},       {100.0, "100"},        {3.14159, "3.14"},
      {-0.004, "-0"},  // a negative value that rounds to zero keeps its sign
      {1234567.891, "1234567.89"},
      {0.125, "0.12"},  // an exact half rounds to the even digit
  };
  // clang-format on
  for (const auto& [x, want] : cases) EXPECT_EQ(format_trimmed(x), want) << x;
}

TEST(TidySvgNumbers, BoundsNumbersAndLeavesTheRest) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"150000", "100000"},
      {"-2e5", "-100000"},
      {"1e999", "0"},  // beyond the double range
      {"1e5", "1e5"},  // at the bound: as written
      {"520", "520"},
      {"0,0 150000,5", "0,0 100000,5"},
      {"3-4", "3-4"},        // two numbers and the sign between them
      {"2e+5", "100000"},    // one token
      {"1.2.3", "1.2.3"},    // does not read: as written
      {"12em", "12em"},
      {"", ""},
  };
  // clang-format on
  for (const auto& [in, want] : cases) EXPECT_EQ(tidy_svg_numbers(in), want) << in;
}

std::string prepared(const std::string& attrs, bool dark = false) {
  return prepare_figure_svg("<svg" + attrs + "/>", dark);
}

TEST(FigureTextPass, GeometryAttributesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {R"( x="150000")", R"( x="100000")"},
      {R"( y="-2e5")", R"( y="-100000")"},
      {R"( r="1e999")", R"( r="0")"},
      {R"( x="1e5" width="520")", R"( x="1e5" width="520")"},
      {R"( stroke-width="200000")", R"( stroke-width="200000")"},  // not a geometry name
      {R"( points="0,0 150000,5")", R"( points="0,0 100000,5")"},
      // Glued to the previous value: not an attribute of its own.
      {R"( a="1"x="150000")", R"( a="1"x="150000")"},
      {R"( x="150000)", R"( x="150000)"},  // no closing quote: left as written
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(prepared(in), std::string("<svg") + want + "/>") << in;
}

TEST(FigureTextPass, PathsAreClippedOnlyWhenPlainAndFar) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"M0,0 L5000,0", "M0,0 L4520,0"},
      {"M10.0,20.0 L30.0,40.0 ", "M10.0,20.0 L30.0,40.0 "},  // near: byte for byte
      {"M9000,9000 L9500,9600", "M0,0"},                       // wholly outside
      {"M0,0 L9000,0 L9000,100 L0,100", "M0,0 L4520,0 M4520,100 L0,100"},
      {"M0,0 L150000,0 Z", "M0,0 L100000,0 Z"},  // not plain: numbers bounded only
      {"M0,0 L150000", "M0,0 L100000"},           // odd count of numbers
      {"M-5000,10 L10,10", "M-4000,10 L10,10"},
  };
  // clang-format on
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(prepared(std::string(" d=\"") + in + "\""), std::string("<svg d=\"") + want + "\"/>") << in;
  }
}

TEST(FigureTextPass, DarkGreysAreLightened) {
  const std::string svg =
      R"(<svg><style>.g{stroke:#8a879455}.t{fill:#85828f}.l{fill:#7f7c8a}.u{fill:#8A8794}</style></svg>)";
  EXPECT_EQ(prepare_figure_svg(svg, false), svg);
  EXPECT_EQ(
      prepare_figure_svg(svg, true),
      R"(<svg><style>.g{stroke:#a19eac55}.t{fill:#b4b1bf}.l{fill:#b9b6c4}.u{fill:#8A8794}</style></svg>)");
}

// A document shaped like the engine's figures: style sheet, frame, grid, a curve and texts.
std::string figure_like_svg() {
  std::string s =
      R"(<svg xmlns="http://www.w3.org/2000/svg" class="ovp" viewBox="0 0 520 340" width="520" height="340" font-family="system-ui, sans-serif" font-size="12">)"
      R"(<style>.ovp-t{fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:10px}.ovp-l{fill:#7f7c8a}.ovp-g{stroke:#8a879455;stroke-width:1}.ovp-c{fill:none;stroke:#4c6ef5;stroke-width:2}.ovp-bt{font-weight:600;fill:#7f7c8a}</style>)"
      R"(<title>Sweep</title><desc>How the answer varies</desc>)"
      R"(<rect x="60.0" y="20.0" width="440.0" height="280.0" fill="none" stroke="#8a8794"/>)";
  for (int i = 0; i < 10; ++i) {
    std::string y = std::to_string(20 + i * 28) + ".0";
    s += R"(<line class="ovp-g" x1="60.0" y1=")" + y + R"(" x2="500.0" y2=")" + y + R"("/>)";
    s += R"(<text class="ovp-t" x="55.0" y=")" + y + R"(" text-anchor="end">)" + std::to_string(i * 10) +
         "</text>";
  }
  s += R"(<path class="ovp-c" d="M60.0,300.0 L200.0,150.0 L500.0,40.0 L90000.0,40.0"/>)";
  s += R"(<text class="ovp-bt" x="260.0" y="330.0">Distance x (m)</text></svg>)";
  return s;
}

TEST(RasteriseFigure, SizesFollowTheScale) {
  const std::string svg = figure_like_svg();
  for (bool dark : {false, true}) {
    auto two = rasterise_figure(svg, dark, 2.0f);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->width, 1040u);
    EXPECT_EQ(two->height, 680u);
    EXPECT_EQ(two->rgba.size(), 1040u * 680u * 4u);
    auto one = rasterise_figure(svg, dark, 1.0f);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->width, 520u);
    EXPECT_EQ(one->height, 340u);
  }
}

// The scale for a width shown draws exactly that many pixels across, by the rasteriser's own rule
// (ceil(520 x scale) in float), for every width it can draw; and the picture's width read back
// from the image (pixels / scale) is never below 520, so that a card showing it at most 1.6 times
// its size never asks for one pixel less than the 832 it drew.
TEST(FigureScale, DrawsExactlyTheWidthAsked) {
  for (uint32_t w = 1; w <= 4096; ++w) {
    const float scale = figure_scale_for_width(w);
    ASSERT_EQ(std::ceil(kFigureDocumentWidth * scale), static_cast<float>(w)) << w;
    ASSERT_GE(static_cast<float>(w) / scale, kFigureDocumentWidth) << w;
  }
  EXPECT_EQ(figure_scale_for_width(0), kDefaultFigureScale);  // no width known yet
  EXPECT_EQ(figure_scale_for_width(5000), figure_scale_for_width(4096));

  const std::string svg = figure_like_svg();
  for (uint32_t w : {1u, 320u, 329u, 330u, 415u, 425u, 531u, 660u, 832u, 850u, 1040u, 4096u}) {
    const float scale = figure_scale_for_width(w);
    auto px = rasterise_figure(svg, false, scale);
    ASSERT_TRUE(px) << w;
    EXPECT_EQ(px->width, w);
    EXPECT_EQ(px->height, static_cast<uint32_t>(std::ceil(340.0f * scale))) << w;
    EXPECT_EQ(px->scale, scale) << w;
  }
}

TEST(RasteriseFigure, RefusesWhatIsNotAFigure) {
  const char* cases[] = {"", "not xml at all", "<svg", "<html><body/></html>"};
  for (const char* svg : cases) EXPECT_FALSE(rasterise_figure(svg, false, 1.0f)) << svg;
}

TEST(RasteriseFigure, ExtremeScalesStayInBounds) {
  const std::string svg = figure_like_svg();
  const std::tuple<float, uint32_t, uint32_t> cases[] = {
      {0.0f, 1, 1}, {-3.0f, 1, 1}, {100.0f, 4096, 4096}, {0.001f, 1, 1}};
  for (const auto& [scale, w, h] : cases) {
    auto px = rasterise_figure(svg, false, scale);
    ASSERT_TRUE(px) << scale;
    EXPECT_EQ(px->width, w) << scale;
    EXPECT_EQ(px->height, h) << scale;
  }
}

// Straight alpha: a half-transparent red square comes out as pure red at half alpha, and what the
// document leaves empty stays fully transparent.
TEST(RasteriseFigure, PixelsAreStraightRgba) {
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect x="0" y="0" width="2" height="4" fill="#ff0000" fill-opacity="0.5"/></svg>)";
  auto px = rasterise_figure(svg, false, 1.0f);
  ASSERT_TRUE(px);
  ASSERT_EQ(px->width, 4u);
  const uint8_t* left = &px->rgba[0];
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(left[1], 0);
  EXPECT_EQ(left[2], 0);
  EXPECT_NEAR(left[3], 128, 1);
  const uint8_t* right = &px->rgba[3 * 4];
  EXPECT_EQ(right[0] | right[1] | right[2] | right[3], 0);
}

TEST(RasteriseFigure, TextIsDrawnAndThemesDiffer) {
  const std::string text_only =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="40" font-family="system-ui, sans-serif"><text x="5" y="30" font-size="24" fill="#7f7c8a">Oxygen</text></svg>)";
  auto light = rasterise_figure(text_only, false, 1.0f);
  auto dark = rasterise_figure(text_only, true, 1.0f);
  ASSERT_TRUE(light && dark);
  size_t inked = 0;
  for (size_t i = 3; i < light->rgba.size(); i += 4) inked += light->rgba[i] > 0;
  EXPECT_GT(inked, 200u);  // glyphs were set
  EXPECT_NE(light->rgba, dark->rgba);
}

TEST(RasteriseFigure, SameImageFromEightThreads) {
  const std::string svg = figure_like_svg();
  auto reference = rasterise_figure(svg, true, 2.0f);
  ASSERT_TRUE(reference);
  std::vector<std::optional<FigurePixels>> results(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = rasterise_figure(svg, true, 2.0f); });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->rgba == reference->rgba);
  }
}

// A released image's buffer is the next canvas of its size: it must come back fully transparent,
// or what the last figure inked would show where the next one draws nothing.
TEST(RasteriseFigure, AKeptCanvasStartsTransparent) {
  const std::string full =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48"><rect x="0" y="0" width="64" height="48" fill="#e0306f"/></svg>)";
  const std::string corner =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48"><rect x="0" y="0" width="8" height="8" fill="#18a874"/></svg>)";
  for (int round = 0; round < 3; ++round) {
    auto inked = rasterise_figure(full, false, 1.0f);
    ASSERT_TRUE(inked);
    share_figure_pixels(std::move(*inked)).reset();
    auto px = rasterise_figure(corner, false, 1.0f);
    ASSERT_TRUE(px);
    size_t opaque = 0, empty = 0;
    for (size_t i = 0; i < px->rgba.size(); i += 4) {
      opaque += px->rgba[i + 3] == 255;
      empty += (px->rgba[i] | px->rgba[i + 1] | px->rgba[i + 2] | px->rgba[i + 3]) == 0;
    }
    EXPECT_EQ(opaque, 64u) << round;
    EXPECT_EQ(empty, 64u * 48u - 64u) << round;
  }
}

// Canvases and font maps are kept between figures and lent to whichever thread draws: after the
// warm-up on its own thread, rounds of eight threads draw at once, each first releasing an image
// that a thread of the previous round drew. Every image is the one a single thread draws.
TEST(RasteriseFigure, KeptCanvasesAndFontMapsPassBetweenThreads) {
  const std::string svg = figure_like_svg();
  auto reference = rasterise_figure(svg, true, 2.0f);
  ASSERT_TRUE(reference);
  std::thread(warm_up_figures).join();
  constexpr size_t kThreads = 8, kRounds = 3;
  std::vector<std::vector<std::shared_ptr<const FigurePixels>>> images(kRounds + 1);
  for (auto& round : images) round.resize(kThreads);
  std::vector<int> same(kThreads * kRounds, 0);
  for (size_t round = 1; round <= kRounds; ++round) {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i, round] {
        images[round - 1][(i + 1) % kThreads].reset();
        auto px = rasterise_figure(svg, true, 2.0f);
        same[(round - 1) * kThreads + i] = px && px->rgba == reference->rgba;
        if (px) images[round][i] = share_figure_pixels(std::move(*px));
      });
    }
    for (std::thread& t : threads) t.join();
  }
  for (size_t k = 0; k < same.size(); ++k) {
    EXPECT_TRUE(same[k]) << "round " << k / kThreads + 1 << ", thread " << k % kThreads;
  }
}

}  // namespace
}  // namespace orvane::desktop
