// The texts of the chart primitives measured in the faces they are drawn in: the answer text on one
// line or two, axis titles cut to the width they have, tick texts a space apart, end tick texts
// moved inside the picture, category texts cut or thinned, value labels that would collide or
// stand closer than a space left out or meet the frame or a bar, legends of wide names, the key of
// the bands, the user's point's label near its point clear of the curves, and the tick texts its
// marker would cover left out. Each drawing is also checked whole:
// every text inside the picture, clear of the others and a space from those on its row, clear of
// the legend squares, wholly inside the plot frame or outside it, and readable where it lies over a
// bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "tests/engine/figures/figure_marks.hpp"
#include "tests/engine/figures/text_boxes.hpp"

namespace orvane::figures {
namespace {

std::vector<std::string> faults_of(const std::string& body) { return text_faults("<svg>" + body + "</svg>"); }

// The faults of the texts against the marks, in the colours as written (the light theme's) on the
// white card.
std::vector<std::string> mark_faults_of(const std::string& body) {
  return mark_faults("<svg><style>" + std::string(kFigureStylesheet) + "</style>" + body + "</svg>",
                     Rgba{255, 255, 255, 255});
}

// The drawn texts of a class, in markup order.
std::vector<TextBox> texts_of(const std::string& body, std::string_view css_class) {
  std::vector<TextBox> out;
  for (TextBox& b : text_boxes("<svg>" + body + "</svg>")) {
    if (b.css_class == css_class) out.push_back(std::move(b));
  }
  return out;
}

size_t count_y_grid_lines(const std::string& body) {
  size_t n = 0;
  for (size_t at = body.find("<line class=\"ovp-g\" x1=\"96\""); at != std::string::npos;
       at = body.find("<line class=\"ovp-g\" x1=\"96\"", at + 1))
    ++n;
  return n;
}

std::vector<std::string> contents(const std::vector<TextBox>& boxes) {
  std::vector<std::string> out;
  for (const TextBox& b : boxes) out.push_back(b.text);
  return out;
}

TEST(ChartTexts, TheAnswerTextTakesASecondLineOrDotsWhenTooWide) {
  const std::string dulong = "HHV = 1.864e+07 J/kg;  HHV_kJ_per_kg = 1.864e+04";  // 433 px from x 96
  struct Case {
    std::string text;
    std::optional<double> legend_left;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"y = 5 m;  t = 2 s", std::nullopt, {"y = 5 m;  t = 2 s"}},
      // The two blanks are drawn as one: 46 characters, ending at 511.5.
      {"E = 0.03996 kg/s;  E_uncontrolled = 0.3996 kg/s", std::nullopt,
       {"E = 0.03996 kg/s;  E_uncontrolled = 0.3996 kg/s"}},
      // 48 characters drawn end at 529.5.
      {"E = 0.03996 kg/s;  E_uncontrolled = 0.03996 kg/s", std::nullopt,
       {"E = 0.03996 kg/s", "E_uncontrolled = 0.03996 kg/s"}},
      {dulong, std::nullopt, {"HHV = 1.864e+07 J/kg", "HHV_kJ_per_kg = 1.864e+04"}},
      {dulong, 504.0, {"HHV = 1.864e+07 J/kg", "HHV_kJ_per_kg = 1.864e+04"}},
      // A legend from x 300: the second line stops 6 short of it.
      {dulong, 300.0, {"HHV = 1.864e+07 J/kg", "HHV_kJ_per_kg = 1..."}},
      // No room for a second line beside the legend: one line, cut.
      {dulong, 150.0, {"HHV = 1.864e+07 J/kg;  HHV_kJ_per_kg = 1.864..."}},
      // One answer alone: cut.
      {"x = " + std::string(50, 'q'), std::nullopt, {"x = " + std::string(39, 'q') + "..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string body;
    marker_text(body, c.text, c.legend_left);
    const std::vector<TextBox> lines = texts_of(body, "ovp-mt");
    EXPECT_EQ(contents(lines), c.lines);
    if (lines.size() == 2) {
      EXPECT_LE(lines[1].right, c.legend_left.value_or(520.0) - 6);
    }
    EXPECT_EQ(faults_of(body), std::vector<std::string>{});
  }
  std::string fits;
  marker_text(fits, "y = 5 m;  t = 2 s");
  EXPECT_EQ(fits, "<text class=\"ovp-mt\" x=\"96\" y=\"20\">y = 5 m;  t = 2 s</text>");
}

TEST(ChartTexts, AxisTitlesAreCutToTheWidthTheyHaveKeepingTheUnit) {
  struct Case {
    const char* x_title;
    const char* y_title;
    const char* x_drawn;
    const char* y_drawn;
  };
  const Case cases[] = {
      {"Flow rate (m^3/s)", "Concentration (mg/L)", "Flow rate (m^3/s)", "Concentration (mg/L)"},
      // 526 px wide in the bold face: cut before the unit.
      {"Ultimate BOD of the mixed river water at the outfall (kg/m^3)", "",
       "Ultimate BOD of the mixed river water... (kg/m^3)", ""},
      // Cut by characters already (62), and still too wide: cut again, the unit whole.
      {"CT required for 3-log inactivation (from the tables) (mg*min/L)", "",
       "CT required for 3-log inactivation (fro... (mg*min/L)", ""},
      // No unit to keep.
      {"Wet masses of the components (any one unit), entry 1", "",
       "Wet masses of the components (any one unit), e...", ""},
      // The y title has 318 px: 34 characters of wide capitals do not fit.
      {"", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW (m)", "", "WWWWWWWWWWWWWWWW... (m)"},
  };
  const AxisScale x{0, 1, 96, 504, false}, y{0, 1, 278, 44, false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x_title);
    std::string body;
    draw_axes(body, x, y, c.x_title, c.y_title, "");
    const std::vector<std::string> titles = contents(texts_of(body, "ovp-l"));
    std::vector<std::string> expected;
    for (const char* t : {c.x_drawn, c.y_drawn}) {
      if (*t) expected.push_back(t);
    }
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(faults_of(body), std::vector<std::string>{});
  }
}

// The x tick texts drawn, each with its centre.
std::vector<std::pair<double, std::string>> x_tick_texts(const std::string& body) {
  std::vector<std::pair<double, std::string>> out;
  for (const TextBox& b : texts_of(body, "ovp-t")) {
    if (b.bottom > 290) out.emplace_back((b.left + b.right) / 2, b.text);
  }
  return out;
}

TEST(ChartTexts, AnEndTickTextMovesInsideTheEdgeOrIsLeftOut) {
  struct Case {
    AxisScale x;
    std::optional<AxisScale> y;
    const char* texts;
    double first_x, last_x;  // where the first and the last text drawn are centred
  };
  const double mono14 = 1233.0 / 2048 * 14 + 1 / 1024.0;
  // clang-format off
  const Case cases[] = {
      // "3500" at 504 would end at 520.9: it ends 2 inside the edge instead.
      {{500, 3500, 96, 504, false}, std::nullopt, "500 1000 1500 2000 2500 3000 3500 ", 96, 518 - 2 * mono14},
      // "3.5e+06" moved inside would stand 3.1 from "3e+06": it goes nearer the edge, a space (and
      // the tenth its written place may take) from its neighbour.
      {{5.5e5, 3.5e6, 96, 504, false}, std::nullopt, "1e+06 1.5e+06 2e+06 2.5e+06 3e+06 3.5e+06 ",
       96 + 4.5e5 / 2.95e6 * 408, 96 + 2.45e6 / 2.95e6 * 408 + 2.5 * mono14 + 4.1 + 3.5 * mono14},
      // Even at the edge "3.5e+06" would stand 2 from "3e+06" and read as one number with it: left
      // out, its grid line kept.
      {{5e5, 3.5e6, 96, 504, false}, std::nullopt, "5e+05 1e+06 1.5e+06 2e+06 2.5e+06 3e+06 ", 96, 436},
      // "1.25e+04" cannot clear "1.2e+04" even at the edge: left out, its grid line kept.
      {{1e4, 1.25e4, 96, 504, false}, std::nullopt, "1e+04 1.05e+04 1.1e+04 1.15e+04 1.2e+04 ", 96, 422.4},
      // "0.5" under the frame's corner meets the y tick text "0" beside it: it moves right of it.
      {{0.5, 2.5, 96, 504, false}, AxisScale{0, 1, 278, 44, false}, "0.5 1 1.5 2 2.5 ", 92 + 1.5 * mono14, 504},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts);
    std::string body;
    draw_axes(body, c.x, c.y, "", "", "");
    const auto drawn = x_tick_texts(body);
    std::string texts;
    for (const auto& t : drawn) texts += t.second + " ";
    EXPECT_EQ(texts, c.texts);
    ASSERT_FALSE(drawn.empty());
    EXPECT_NEAR(drawn.front().first, c.first_x, 0.051);
    EXPECT_NEAR(drawn.back().first, c.last_x, 0.051);
    EXPECT_EQ(faults_of(body), std::vector<std::string>{});
  }
}

TEST(ChartTexts, TickTextsStandASpaceApartOrAreThinned) {
  const double mono14 = 1233.0 / 2048 * 14 + 1 / 1024.0;
  struct Case {
    AxisScale x;
    const char* texts;
  };
  // clang-format off
  const Case cases[] = {
      // Ticks 62 px apart under texts of seven characters (59 px): 3 px between them reads as one
      // number, so every second.
      {{1.1e-7, 1.1e-7 + 408.0 / 62 * 1e-8, 96, 504, false}, "1.1e-07 1.3e-07 1.5e-07 1.7e-07 "},
      // 64 px apart: a space between them, every one.
      {{1.1e-7, 1.1e-7 + 408.0 / 64 * 1e-8, 96, 504, false},
       "1.1e-07 1.2e-07 1.3e-07 1.4e-07 1.5e-07 1.6e-07 1.7e-07 "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts);
    std::string body;
    draw_axes(body, c.x, std::nullopt, "", "", "");
    const auto drawn = x_tick_texts(body);
    std::string texts;
    for (const auto& t : drawn) texts += t.second + " ";
    EXPECT_EQ(texts, c.texts);
    for (size_t i = 1; i < drawn.size(); ++i) {
      EXPECT_GE(drawn[i].first - drawn[i - 1].first - 7 * mono14, 4.0) << drawn[i].second;
    }
    EXPECT_EQ(faults_of(body), std::vector<std::string>{});
  }
}

TEST(ChartTexts, YTickTextsGiveWayToTheYTitle) {
  // Ticks of nine characters (-0.000125) reach x 14.1, into the y title's column.
  std::string body;
  draw_axes(body, std::nullopt, AxisScale{-0.00013, -0.0001, 278, 44, false}, "", "Concentration (kg/m^3)", "");
  const std::vector<TextBox> ticks = texts_of(body, "ovp-t");
  // The three of nine characters give way; the shorter ones end clear of the title's column.
  EXPECT_EQ(contents(ticks), (std::vector<std::string>{"-0.00013", "-0.00012", "-0.00011", "-0.0001"}));
  EXPECT_EQ(count_y_grid_lines(body), 7u);
  EXPECT_EQ(faults_of(body), std::vector<std::string>{});
}

TEST(ChartTexts, CategoryTextsAreCutToTheirRoomOrThinned) {
  struct Case {
    std::vector<std::string> labels;
    std::vector<std::string> drawn;
  };
  const std::vector<std::string> forms = {"pa_m3_per_mol", "atm_m3_per_mol", "dimensionless",
                                          "atm",           "mol_per_m3_pa",  "m_per_atm"};
  const Case cases[] = {
      // Four at twelve characters, 102 px apart, would stand 0.8 px apart and read as one: each
      // cut to the 98 px it has.
      {{"pa_m3_per_mol", "atm_m3_per_mol", "dimensionless", "atm"},
       {"pa_m3_pe...", "atm_m3_p...", "dimensio...", "atm"}},
      // Four shorter ones stand a space apart as they are.
      {{"pa_m3_mol", "atm_m3_mol", "dimension", "atm"}, {"pa_m3_mol", "atm_m3_mol", "dimension", "atm"}},
      // Six are 68 px apart: each cut to the 66 px it has.
      {forms, {"pa_m...", "atm_...", "dime...", "atm", "mol_...", "m_pe..."}},
      // Twelve, cut to six characters, are 34 px apart, too little for four characters and the
      // dots: every second, which then has room for its six.
      {{"alpha_one", "beta_two", "gamma_three", "delta_four", "eps", "zeta_six", "eta_seven", "theta",
        "iota_nine", "kappa_ten", "lambda", "mu_twelve"},
       {"alp...", "gam...", "eps", "eta...", "iot...", "lambda"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.front());
    BarSeries series{"", std::vector<std::optional<double>>(c.labels.size(), 1.0)};
    std::string body = draw_single_series_bars(c.labels, series, std::nullopt, "", "", "");
    std::vector<std::string> drawn;
    for (const TextBox& b : texts_of(body, "ovp-t")) {
      if (b.bottom > 290) drawn.push_back(b.text);
    }
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(faults_of(body), std::vector<std::string>{});
  }
}

// The value labels drawn, beside a bar or over one, from left to right.
std::vector<std::string> value_labels(const std::string& body) {
  std::vector<TextBox> labels = texts_of(body, "ovp-bt");
  for (TextBox& b : texts_of(body, "ovp-bo")) labels.push_back(std::move(b));
  std::stable_sort(labels.begin(), labels.end(), [](const TextBox& a, const TextBox& b) { return a.left < b.left; });
  return contents(labels);
}

TEST(ChartTexts, ValueLabelsThatWouldCollideAreLeftOutTheUsersKept) {
  const std::vector<std::string> classes = {"a", "b", "c", "d", "e", "f"};
  // Neighbouring bars of nearly one height: their labels, 74 px wide, stand 68 px apart.
  BarSeries briggs{"", {1.718e-06, 1.426e-06, 1.334e-06, 9.687e-07, 6.711e-07, 3.696e-07}};
  std::string marked = draw_single_series_bars(classes, briggs, 2, "", "", "");
  EXPECT_EQ(value_labels(marked),
            (std::vector<std::string>{"1.718e-06", "1.334e-06", "9.687e-07", "6.711e-07", "3.696e-07"}));
  EXPECT_EQ(faults_of(marked), std::vector<std::string>{});
  // With no highlight the first of two colliding labels is kept.
  std::string plain = draw_single_series_bars(classes, briggs, std::nullopt, "", "", "");
  EXPECT_EQ(value_labels(plain),
            (std::vector<std::string>{"1.718e-06", "1.426e-06", "9.687e-07", "6.711e-07", "3.696e-07"}));
  EXPECT_EQ(faults_of(plain), std::vector<std::string>{});
  // Neighbouring bars of one height: their labels (64 px wide, 68 px apart) would stand 3.6 px
  // apart and read as one number; the first is kept, as the bar beside it shows the same height.
  BarSeries equal{"", {1.47e-06, 1.47e-06, 2.455e-06, 9.23e-08, 9.23e-08, 1.2e-06}};
  std::string twins = draw_single_series_bars(classes, equal, std::nullopt, "", "", "");
  EXPECT_EQ(value_labels(twins), (std::vector<std::string>{"1.47e-06", "2.455e-06", "9.23e-08", "1.2e-06"}));
  EXPECT_EQ(faults_of(twins), std::vector<std::string>{});
  // Labels clear of each other all stay.
  const std::vector<std::string> three = {"a", "b", "c"};
  std::string apart = draw_single_series_bars(three, BarSeries{"", {1.0, 2.0, 3.0}}, std::nullopt, "", "", "");
  EXPECT_EQ(value_labels(apart), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(ChartTexts, ALegendOfWideNamesIsLaidOutByTheirWidths) {
  // Seven pixels a character would fit narrow names; capitals are nearly twice that.
  std::vector<LegendEntry> narrow = {{"a", "ovp-b"}, {"b", "ovp-b2"}};
  std::string fits;
  draw_legend(fits, narrow);
  EXPECT_NE(fits.find("<rect class=\"ovp-b2\" x=\"475.0\""), std::string::npos);  // as before
  std::vector<LegendEntry> wide = {
      {"MWMWMWMWMWMW", "ovp-b"}, {"WWWWWWWWWW", "ovp-b2"}, {"MMMMMMMMMM", "ovp-b3"}, {"WMWMWMWM", "ovp-b4"}};
  std::string body;
  draw_legend(body, wide);
  const std::vector<TextBox> names = texts_of(body, "ovp-lt");
  ASSERT_FALSE(names.empty());
  EXPECT_LT(names.size(), 4u);                        // the earliest left out
  EXPECT_EQ(names.front().text, "WMWMWMWM");           // drawn from the right
  EXPECT_LE(names.front().right, 518.0 + 1e-9);
  EXPECT_GE(names.back().left, 96.0 + 16);
  EXPECT_EQ(faults_of(body), std::vector<std::string>{});
  std::optional<double> left = legend_left(wide);
  ASSERT_TRUE(left);
  EXPECT_NEAR(*left, names.back().left - 16, 0.05);  // as drawn, to a tenth
  EXPECT_FALSE(legend_left(std::vector<LegendEntry>{{"", "ovp-b"}}));
}

TEST(ChartTexts, ALegendNameEndsBeforeTheNextSwatch) {
  // Names that seven pixels a character would run over the next square: "Q_CH4" (43.9 px wide) by
  // 2.9 px over the Q_LFG square, "DO" over the D square. Each ends before the next swatch.
  const std::vector<LegendEntry> cases[] = {
      {{"Q_CH4", "ovp-b"}, {"Q_LFG", "ovp-b2"}},
      {{"DO", "ovp-b"}, {"D", "ovp-b2"}},
      {{"C_A", "ovp-b"}, {"Q_CH4", "ovp-b2"}, {"DO", "ovp-b3"}, {"D", "ovp-b4"}},
  };
  for (const std::vector<LegendEntry>& entries : cases) {
    SCOPED_TRACE(entries.front().name);
    std::string body;
    draw_legend(body, entries);
    const std::vector<MarkRect> squares = mark_rects("<svg>" + body + "</svg>");
    const std::vector<TextBox> names = texts_of(body, "ovp-lt");
    ASSERT_EQ(squares.size(), entries.size());
    ASSERT_EQ(names.size(), entries.size());
    // Drawn from the right: each name ends before the swatch of the item drawn before it.
    for (size_t i = 1; i < names.size(); ++i) EXPECT_LE(names[i].right, squares[i - 1].left) << names[i].text;
    EXPECT_EQ(mark_faults_of(body), std::vector<std::string>{});
    EXPECT_EQ(faults_of(body), std::vector<std::string>{});
  }
}

TEST(ChartTexts, TheBandKeyIsDrawnOverTheCurvesOnItsOwnPaper) {
  // Hardness classes along the sweep, and the answer rising through the lower left corner where
  // the key stands.
  std::vector<BandSample> bands;
  std::vector<std::optional<std::pair<double, double>>> points;
  for (int i = 0; i <= 10; ++i) {
    const double x = i;
    bands.push_back({x, std::string(x < 4 ? "moderately hard" : x < 7 ? "hard" : "very hard")});
    points.push_back(std::pair{x, x});
  }
  const std::vector<Curve> curves = {{"hardness", points}};
  std::string body;
  draw_line_chart(body, curves, bands, "Calcium (mg/L)", 0, 10, "Hardness (mg/L)", std::pair{5.0, 5.0}, "5",
                  "", false, false);
  const std::vector<MarkRect> rects = mark_rects("<svg>" + body + "</svg>");
  std::vector<MarkRect> squares, backing;
  for (const MarkRect& r : rects) {
    if (is_legend_square(r)) squares.push_back(r);
    if (r.css_class == "ovp-p") backing.push_back(r);
  }
  ASSERT_EQ(squares.size(), 3u);
  ASSERT_EQ(backing.size(), 1u);
  // The key comes after the curves, on a backing that nothing else is drawn over before it.
  EXPECT_GT(backing[0].at, body.find("</g>"));
  const std::vector<TextBox> names = texts_of(body, "ovp-lt");
  ASSERT_EQ(contents(names), (std::vector<std::string>{"moderately hard", "hard", "very hard"}));
  for (size_t i = 0; i < squares.size(); ++i) {
    EXPECT_EQ(squares[i].css_class, (std::vector<std::string>{"ovp-s", "ovp-s2", "ovp-s3"}[i]));
    EXPECT_GT(squares[i].at, backing[0].at);
    for (const TextBox& b : {names[i], TextBox{"", "", squares[i].left, squares[i].top, squares[i].right,
                                                   squares[i].bottom}}) {
      EXPECT_GE(b.left, backing[0].left);
      EXPECT_LE(b.right, backing[0].right);
      EXPECT_GE(b.top, backing[0].top);
      EXPECT_LE(b.bottom, backing[0].bottom);
    }
  }
  // Inside the frame.
  EXPECT_GE(backing[0].left, 96.0);
  EXPECT_LE(backing[0].bottom, 278.0);
  EXPECT_EQ(mark_faults_of(body), std::vector<std::string>{});
  EXPECT_EQ(faults_of(body), std::vector<std::string>{});
}

// A line chart of these curves (x from 0 to 10, on linear axes) with the user's point and its
// label, as the sweep figure draws it.
std::string point_chart(const std::vector<Curve>& curves, std::pair<double, double> point,
                        const std::string& label, std::span<const BandSample> bands = {}) {
  std::string body;
  draw_line_chart(body, curves, bands, "x", 0, 10, "y", point, label, "", false, false);
  return "<svg><style>" + std::string(kFigureStylesheet) + "</style>" + body + "</svg>";
}

Curve line_through(std::initializer_list<std::pair<double, double>> points) {
  Curve c;
  for (const auto& p : points) c.points.emplace_back(p);
  return c;
}

// Where a label stands against its point: which side across, which side up or down.
std::string side_of(const PointLabel& label) {
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const TextBox& t : label.lines) {
    left = std::min(left, t.left);
    right = std::max(right, t.right);
    top = std::min(top, t.top);
    bottom = std::max(bottom, t.bottom);
  }
  const std::string across = left >= label.x ? "right" : right <= label.x ? "left" : "over";
  const std::string up = bottom <= label.y ? "above" : top >= label.y ? "below" : "level";
  return across + " " + up;
}

// The label stands at the nearest clear place, on one line or two: the places on both are tried in
// one order, nearest first, two lines counting 15 px further. A label that one line would cut goes
// on two, each line keeping up to 40 characters.
TEST(ChartTexts, TheUsersPointsLabelStandsNearItClearOfTheCurves) {
  const std::string long_label = "S = 0.004103 at Y = 0.5";  // 208 px: too wide to stand beside at mid-plot
  const std::vector<std::string> long_one = {long_label}, long_two = {"S = 0.004103", "at Y = 0.5"};
  // With flat lines at 0 and 10 the y axis runs from -0.6 to 10.6, whatever the other curves.
  const auto framed = [](std::initializer_list<Curve> more) {
    std::vector<Curve> curves = {line_through({{0, 0}, {10, 0}}), line_through({{0, 10}, {10, 10}})};
    curves.insert(curves.end(), more);
    return curves;
  };
  struct Case {
    const char* name;
    std::vector<Curve> curves;
    std::pair<double, double> point;
    std::string label;
    std::vector<std::string> lines;  // as drawn
    std::string side;                // as side_of writes it
    double distance;                 // from the point to the nearest line
  };
  // clang-format off
  const Case cases[] = {
      // Beside on the right, where it has always stood, when nothing is in the way.
      {"falling, short label", {line_through({{0, 10}, {10, 0}})}, {3, 7}, "y = 7 at x = 3", {"y = 7 at x = 3"}, "right above", 11.91},
      {"rising", {line_through({{0, 0}, {10, 10}})}, {5, 5}, long_label, long_one, "over above", 8.96},
      {"falling", {line_through({{0, 10}, {10, 0}})}, {5, 5}, long_label, long_one, "over above", 8.96},
      {"flat", {line_through({{0, 5}, {10, 5}})}, {5, 5}, long_label, long_one, "over above", 8.96},
      // Above the flat curve the rising one is in the way on the right: the label slides left.
      {"flat and rising", {line_through({{0, 5}, {10, 5}}), line_through({{0, 0}, {10, 10}})}, {5, 5}, long_label, long_one, "over above", 8.96},
      {"steep, short label", {line_through({{4.9, 0}, {5.1, 10}})}, {5, 5}, "y = 5 at x = 5", {"y = 5 at x = 5"}, "right above", 11.91},
      // Too long for either side at mid-plot on one line, it stands beside the point on two.
      {"steep", {line_through({{4.9, 0}, {5.1, 10}})}, {5, 5}, long_label, long_two, "right level", 10},
      // Between the curves above the point one line finds room 59 px up, two lines 39 px up.
      {"two curves crossing at the point", {line_through({{0, 0}, {10, 10}}), line_through({{0, 10}, {10, 0}})}, {5, 5}, long_label, long_two, "over above", 38.96},
      // Crossing steeply, they leave room beside the point for the label only on two lines.
      {"two steep curves crossing at the point", {line_through({{2.5, 0}, {7.5, 10}}), line_through({{2.5, 10}, {7.5, 0}})}, {5, 5}, long_label, long_two, "right level", 30},
      // Near the right edge, with an upright curve 30 px to its left: one line finds room only left of
      // the curve, 37 px off; two lines fit between the curve and the edge, 9 px above the point.
      {"one line far, two near", framed({line_through({{6.25, 0}, {6.25, 10}})}), {7, 5}, long_label, long_two, "over above", 8.96},
      // A level curve 10 px above the point shuts the places above it: one line and two both fit 9 px below.
      {"one and two lines as near", framed({line_through({{0, 5.5}, {10, 5.5}})}), {5, 5}, long_label, long_one, "over below", 9},
      // 43 characters: one line would cut the user's value.
      {"one line would cut", framed({}), {5, 5}, "product_kg_per_day = 19.23 at purity = 0.65", {"product_kg_per_day = 19.23", "at purity = 0.65"}, "over above", 8.96},
      // Each line keeps 40 characters: only a name longer than that is cut.
      {"a line past 40 characters", framed({}), {1, 5}, "a_name_of_forty_one_characters_or_so_long = 1 at x = 1", {"a_name_of_forty_one_characters_or_so_...", "at x = 1"}, "over above", 8.96},
      {"top left corner", {line_through({{0, 10}, {10, 0}})}, {0, 10}, long_label, long_one, "right level", 30},
      {"top right corner", {line_through({{0, 0}, {10, 10}})}, {10, 10}, long_label, long_one, "left level", 30},
      {"bottom left corner", {line_through({{0, 0}, {10, 10}})}, {0, 0}, long_label, long_one, "right level", 30},
      {"bottom right corner", {line_through({{0, 10}, {10, 0}})}, {10, 0}, long_label, long_one, "left level", 30},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svg = point_chart(c.curves, c.point, c.label);
    const std::optional<PointLabel> label = point_label(svg);
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->plate);
    EXPECT_EQ(contents(label->lines), c.lines);
    EXPECT_EQ(side_of(*label), c.side);
    EXPECT_NEAR(label_distance(*label), c.distance, 0.05);
    std::vector<std::string> faults = label_faults(svg);
    // A line past 40 characters is cut by design here; any other fault is one.
    std::erase_if(faults, [&c](const std::string& f) { return f.starts_with("cut: ") && c.lines[0].ends_with("..."); });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(text_faults(svg), std::vector<std::string>{});
    EXPECT_EQ(mark_faults(svg, Rgba{255, 255, 255, 255}), std::vector<std::string>{});
  }
}

// The marker is drawn over the tick texts: one it would cover is left out, as a tick text that meets
// another is, and the marker stays on its point.
TEST(ChartTexts, ATickTextUnderTheUsersMarkerIsLeftOut) {
  struct Case {
    const char* name;
    std::pair<double, double> point;
    std::vector<std::string> y_texts;  // from the bottom up
  };
  // clang-format off
  const Case cases[] = {
      {"top left corner", {0, 10}, {"0", "2", "4", "6", "8"}},
      {"bottom left corner", {0, 0}, {"2", "4", "6", "8", "10"}},
      {"top right corner", {10, 10}, {"0", "2", "4", "6", "8", "10"}},
      {"inside the frame", {3, 7}, {"0", "2", "4", "6", "8", "10"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svg = point_chart({line_through({{0, 0}, {10, 10}})}, c.point, "y = 1 at x = 1");
    std::vector<TextBox> ticks = texts_of(svg, "ovp-t");
    std::vector<std::string> y_texts, x_texts;
    for (const TextBox& t : ticks) (std::abs(t.right - 90) < 0.01 ? y_texts : x_texts).push_back(t.text);
    EXPECT_EQ(y_texts, c.y_texts);
    EXPECT_EQ(x_texts, (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
    const std::optional<PointLabel> label = point_label(svg);
    ASSERT_TRUE(label);
    EXPECT_NEAR(label->x, 96 + c.point.first * 40.8, 0.05);
    EXPECT_EQ(label_faults(svg), std::vector<std::string>{});
  }
}

TEST(ChartTexts, TheUsersPointsLabelKeepsItsUsualPlaceWhenThatIsClear) {
  // 10 px right of the point, the baseline 10 px above it: x 96 + 3 / 10 * 408 + 10.
  const std::string svg = point_chart({line_through({{0, 10}, {10, 0}})}, {3, 7}, "y = 7 at x = 3");
  const std::optional<PointLabel> label = point_label(svg);
  ASSERT_TRUE(label);
  EXPECT_NE(svg.find("<text class=\"ovp-mt\" x=\"" + fixed(label->x + 10, 1) + "\" y=\"" +
                     fixed(label->y - 10, 1) + "\" text-anchor=\"start\">y = 7 at x = 3</text>"),
            std::string::npos)
      << svg;
}

TEST(ChartTexts, TheUsersPointsLabelTakesAPlateWhereNoPlaceIsClear) {
  // Level lines every 8 px of the plot leave no room between them for a line of text.
  std::vector<Curve> curves;
  for (int i = 0; i <= 30; ++i) curves.push_back(line_through({{0, i / 3.0}, {10, i / 3.0}}));
  const std::string svg = point_chart(curves, {5, 5}, "S = 0.004103 at Y = 0.5");
  const std::optional<PointLabel> label = point_label(svg);
  ASSERT_TRUE(label);
  ASSERT_TRUE(label->plate);
  EXPECT_EQ(label->lines.size(), 1u);
  EXPECT_EQ(label_faults(svg), std::vector<std::string>{});
  // The plate lies over the curves and under the label: after every path, just before the text.
  EXPECT_GT(label->plate->at, svg.rfind("<path "));
  EXPECT_EQ(svg.find("<text", label->plate->at), svg.find(">", label->plate->at) + 1);
  // Without the curves in the way the label stands clear on one line, and no plate is drawn.
  const std::string clear = point_chart({curves[15]}, {5, 5}, "S = 0.004103 at Y = 0.5");
  EXPECT_EQ(clear.find("class=\"ovp-p\""), std::string::npos);
}

TEST(ChartTexts, TheUsersPointsLabelKeepsOffTheBandKey) {
  // A point near the lower left, where the key of the bands stands: the label goes elsewhere.
  std::vector<BandSample> bands;
  for (int i = 0; i <= 10; ++i) bands.push_back({static_cast<double>(i), i < 5 ? "stable" : "unstable"});
  const std::string svg =
      point_chart({line_through({{0, 0}, {10, 10}})}, {1, 1.5}, "class = B at u = 1", bands);
  ASSERT_NE(svg.find("class=\"ovp-p\""), std::string::npos);  // the key's paper
  const std::optional<PointLabel> label = point_label(svg);
  ASSERT_TRUE(label);
  EXPECT_FALSE(label->plate);
  EXPECT_EQ(label_faults(svg), std::vector<std::string>{});
  EXPECT_EQ(text_faults(svg), std::vector<std::string>{});
}

TEST(ChartTexts, ValueLabelsLieInsideTheFrameAndStandOutOnBars) {
  struct Case {
    std::vector<std::string> labels;
    std::vector<std::optional<double>> values;
    std::optional<size_t> highlighted;
    std::vector<std::string> beside_bars;  // the labels drawn clear of the bars, and those over one
    std::vector<std::string> over_bars;
  };
  const Case cases[] = {
      // Henry's constant in six forms, on a logarithmic axis: the first label is wider than its
      // room beside the frame's left side, and the tallest bar reaches the frame's top.
      {{"pa_m3_per_mol", "atm_m3_per_mol", "dimensionless", "atm", "mol_per_m3_pa", "m_per_atm"},
       {2.219e-06, 0.2248, 0.0055, 4.062e-06, 0.07334, 7.432},
       1,
       {"2.219e-06", "0.2248", "0.0055", "4.062e-06", "0.07334"},
       {"7.432"}},
      // On a linear axis the tallest bar leaves no room above it inside the frame.
      {{"a", "b", "c"}, {1.0, 2.0, 3.0}, std::nullopt, {"1", "2"}, {"3"}},
      // A bar hanging to the frame's bottom has its label inside it.
      {{"a", "b", "c"}, {-3.0, 1.0, 2.0}, std::nullopt, {"1"}, {"-3", "2"}},
      // Labels wider than their bars: the end ones, moved inside the frame, reach over their taller
      // neighbours (1.1e-06 is left out, as it would meet the labels beside it).
      {{"a", "b", "c", "d", "e", "f", "g", "h"},
       {1.234e-06, 1.5e-06, 1.2e-06, 1.1e-06, 1.3e-06, 1.7e-06, 1.4e-06, 1.25e-06},
       std::nullopt,
       {"1.5e-06", "1.2e-06", "1.3e-06", "1.4e-06"},
       {"1.234e-06", "1.7e-06", "1.25e-06"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.front());
    std::string body = draw_single_series_bars(c.labels, BarSeries{"", c.values}, c.highlighted, "", "", "");
    EXPECT_EQ(mark_faults_of(body), std::vector<std::string>{});
    EXPECT_EQ(faults_of(body), std::vector<std::string>{});
    EXPECT_EQ(contents(texts_of(body, "ovp-bt")), c.beside_bars);
    EXPECT_EQ(contents(texts_of(body, "ovp-bo")), c.over_bars);
  }
}

}  // namespace
}  // namespace orvane::figures
