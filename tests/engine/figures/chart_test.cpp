// Chart primitives and the figure document: ticks and their texts, paths broken at gaps and poles,
// legends, bars and cells, and the document's ids, escaping, stylesheet (a rule for every class the
// charts draw) and cap of four.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::figures {
namespace {

std::string tick_texts(const AxisScale& a) {
  std::string out;
  for (double v : axis_ticks(a)) out += format_sig(v, 4) + " ";
  return out;
}

size_t count(const std::string& s, std::string_view what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(FigureChart, Ticks) {
  struct Case {
    AxisScale axis;
    const char* texts;
  };
  const double big = 1.3 * 1.5e308;  // an axis end that overflowed to infinity
  // clang-format off
  const Case cases[] = {
      {{0, 1, 96, 504, false}, "0 0.2 0.4 0.6 0.8 1 "},
      {{0.1, 0.1, 96, 504, false}, "0.1 "},
      {{-1e-17 - 0.2, 0.25, 96, 504, false}, "-0.2 -0.1 0 0.1 0.2 "},
      {{0, INFINITY, 96, 504, false}, "0 "},
      {{1, 1e6, 96, 504, true}, "1 100 1e+04 1e+06 "},
      {{2, 5, 96, 504, true}, "3.162 "},
      {{1e300, big, 96, 504, true}, "1e+300 "},  // 3701 decades in steps of 617: the next is past 308
      {{1e-320, big, 96, 504, true}, "0 "},  // 10^-320 by repeated products underflows; it is never drawn
      {{0, 0, 96, 504, true}, "0 "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.axis.lo) + " " + std::to_string(c.axis.hi));
    EXPECT_EQ(tick_texts(c.axis), c.texts);
  }
  EXPECT_LE(axis_ticks({-1e308, 1e308, 96, 504, false}).size(), 12u);
}

// The x tick texts draw_axes writes, each with its x, and the count of vertical grid lines.
struct XAxisDrawn {
  std::vector<std::pair<double, std::string>> texts;
  size_t grid_lines = 0;
};
XAxisDrawn x_axis_drawn(const AxisScale& x) {
  std::string body;
  draw_axes(body, x, std::nullopt, "", "", "");
  XAxisDrawn out;
  out.grid_lines = count(body, "y1=\"44\" x2=");
  const std::string open = "<text class=\"ovp-t\" x=\"";
  for (size_t at = body.find(open); at != std::string::npos; at = body.find(open, at + 1)) {
    const size_t x_at = at + open.size();
    const size_t text_at = body.find('>', x_at) + 1;
    out.texts.emplace_back(std::stod(body.substr(x_at)), body.substr(text_at, body.find('<', text_at) - text_at));
  }
  return out;
}

TEST(FigureChart, XTickTextsNeverRunIntoEachOther) {
  struct Case {
    AxisScale axis;
    const char* texts;  // the tick texts written
    size_t grid_lines;  // one per tick, written or not
  };
  // clang-format off
  const Case cases[] = {
      // Short texts far apart: every tick keeps its text.
      {{0, 1, 96, 504, false}, "0 0.2 0.4 0.6 0.8 1 ", 6},
      {{1, 1e6, 96, 504, true}, "1 100 1e+04 1e+06 ", 4},
      // 1.2e-07 and 1.4e-07 (59 px wide) stand 54 px apart: every second text.
      {{2.5e-8, 1.75e-7, 96, 504, false}, "4e-08 8e-08 1.2e-07 1.6e-07 ", 7},
      // 1.2e+04 and 1.4e+04 overlap by a fraction of a pixel: every second text.
      {{3570, 17495, 96, 504, false}, "4000 8000 1.2e+04 1.6e+04 ", 7},
      // 22 px apart on a narrow axis: every third text.
      {{1e-7, 1.7e-7, 96, 250, false}, "1e-07 1.3e-07 1.6e-07 ", 8},
  };
  // clang-format on
  const double char_width = 0.602 * 14;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.axis.lo) + " " + std::to_string(c.axis.hi));
    const XAxisDrawn drawn = x_axis_drawn(c.axis);
    std::string texts;
    for (const auto& t : drawn.texts) texts += t.second + " ";
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(drawn.grid_lines, c.grid_lines);
    for (size_t i = 1; i < drawn.texts.size(); ++i) {
      const auto& [xa, a] = drawn.texts[i - 1];
      const auto& [xb, b] = drawn.texts[i];
      EXPECT_GE(xb - xa - (a.size() + b.size()) * char_width / 2, 2 - 0.1) << a << " " << b;
    }
  }
}

TEST(FigureChart, CurvePathsBreakAtGapsAndPoles) {
  AxisScale x{0, 2, 96, 504, false};
  AxisScale y{-60, 60, 278, 44, false};
  using P = std::optional<std::pair<double, double>>;
  std::vector<P> gap = {P{{0, 1}}, std::nullopt, P{{2, 3}}};
  EXPECT_EQ(curve_path(gap, x, y), "M96.0,159.1 M504.0,155.1");
  std::vector<P> pole = {P{{0, 50}}, P{{1, -50}}, P{{2, -40}}};
  EXPECT_EQ(curve_path(pole, x, y), "M96.0,63.5 M300.0,258.5 L504.0,239.0");
  std::vector<P> jump = {P{{0, 50}}, P{{1, 40}}};
  EXPECT_EQ(curve_path(jump, x, y), "M96.0,63.5 L300.0,83.0");
  std::vector<P> infinite = {P{{0, INFINITY}}, P{{1, 1}}, P{{2, NAN}}};
  EXPECT_EQ(curve_path(infinite, x, y), "M300.0,159.1");
  AxisScale logx{1, 100, 96, 504, true};
  std::vector<P> nonpositive = {P{{0, 1}}, P{{10, 1}}};
  EXPECT_EQ(curve_path(nonpositive, logx, y), "M300.0,159.1");
}

TEST(FigureChart, LegendLineChartAndHelpers) {
  std::vector<LegendEntry> entries;
  for (const char* n : {"a", "b", "", "c", "d", "e", "f"}) entries.push_back({n, "ovp-b"});
  std::string legend;
  draw_legend(legend, entries);
  EXPECT_EQ(count(legend, "<rect"), 4u);
  EXPECT_EQ(legend.find(">b<"), std::string::npos);
  EXPECT_EQ(legend.find(">a<"), std::string::npos);  // the last four named entries
  EXPECT_NE(legend.find("<rect class=\"ovp-b\" x=\"475.0\""), std::string::npos);  // f, flush right

  std::string empty;
  draw_line_chart(empty, {}, {}, "x", 0, 1, "y", std::nullopt, "", "", false, false);
  EXPECT_EQ(count(empty, "<clipPath"), 0u);
  EXPECT_EQ(count(empty, "text-anchor=\"end\""), 0u);  // no y ticks
  EXPECT_EQ(count(empty, "<rect class=\"ovp-f\""), 1u);

  Curve many{"c", {}};
  for (int i = 0; i < 13; ++i) many.points.emplace_back(std::pair{double(i), double(i * i)});
  std::string chart;
  draw_line_chart(chart, std::span<const Curve>(&many, 1), {}, "x", 0, 12, "y", std::pair{6.0, 36.0},
                  "y = 36 at x = 6", "y = 36", false, false);
  EXPECT_EQ(count(chart, "<circle class=\"ovp-d\""), 0u);  // 13 points: no dots without pad_x
  EXPECT_EQ(count(chart, "clip-path=\"url(#CLIPID)\""), 1u);
  EXPECT_NE(chart.find(">y = 36 at x = 6<"), std::string::npos);
  std::string padded;
  draw_line_chart(padded, std::span<const Curve>(&many, 1), {}, "x", 0, 12, "y", std::nullopt, "", "", true,
                  false);
  EXPECT_EQ(count(padded, "<circle class=\"ovp-d\""), 13u);

  // The user's label runs past the right edge: anchored at its end.
  Curve line{"c", {std::pair{0.0, 0.0}, std::pair{1.0, 1.0}}};
  std::string right;
  draw_line_chart(right, std::span<const Curve>(&line, 1), {}, "x", 0, 1, "y", std::pair{1.0, 1.0},
                  "a long label of the user", "", false, false);
  EXPECT_NE(right.find("text-anchor=\"end\">a long label of the user<"), std::string::npos);

  // Bands: runs of equal labels, with a legend of the distinct labels.
  std::vector<BandSample> bands = {{0, "low"}, {1, "low"}, {2, "high"}, {3, std::nullopt}};
  std::string banded;
  draw_line_chart(banded, {}, bands, "x", 0, 3, "", std::nullopt, "", "", false, false);
  EXPECT_EQ(count(banded, "<rect class=\"ovp-s\""), 2u);  // one band and its swatch
  EXPECT_EQ(count(banded, "<rect class=\"ovp-s2\""), 2u);

  EXPECT_EQ(elide_start("abcdefghij", 5), "..hij");
  EXPECT_EQ(elide_start("abc", 5), "abc");
  EXPECT_EQ(pick_evenly(std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5),
            (std::vector<double>{0, 2, 4, 6, 9}));
  std::vector<double> with_nan = {3, NAN, 1, 2, 0, 5, 4, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4};
  sort_ascending(with_nan);  // takes NaN without a fault; the numbers around it stay ordered
  EXPECT_EQ(with_nan.size(), 23u);
}

TEST(FigureChart, BarsAndCells) {
  std::vector<std::string> two = {"a", "b"};
  BarSeries wide{"", {1.0, 20000.0}};
  std::string log_bars = draw_single_series_bars(two, wide, std::nullopt, "", "y", "");
  EXPECT_NE(log_bars.find(">1e+04<"), std::string::npos);  // decade ticks: a logarithmic axis
  BarSeries narrow{"", {1.0, 5000.0}};
  std::string lin = draw_single_series_bars(two, narrow, std::nullopt, "", "y", "");
  EXPECT_NE(lin.find(">0<"), std::string::npos);
  EXPECT_EQ(draw_single_series_bars({}, narrow, std::nullopt, "", "", ""), "");
  EXPECT_EQ(
      draw_single_series_bars(two, BarSeries{"", {std::nullopt, std::nullopt}}, std::nullopt, "", "", ""),
      "");

  std::vector<std::string> three = {"a", "b", "c"};
  std::string marked = draw_single_series_bars(three, BarSeries{"", {1.0, -2.0, 3.0}}, 2, "", "", "");
  EXPECT_EQ(count(marked, "class=\"ovp-b4\""), 2u);
  EXPECT_EQ(count(marked, "<rect class=\"ovp-b\""), 1u);
  std::vector<std::string> nine(9, "category");
  std::string cut = draw_single_series_bars(nine, BarSeries{"", {1.0}}, std::nullopt, "", "", "");
  EXPECT_NE(cut.find(">cat...<"), std::string::npos);
  std::vector<std::string> fifteen(15, "c");
  std::string every_second = draw_single_series_bars(fifteen, BarSeries{"", {1.0}}, std::nullopt, "", "", "");
  EXPECT_EQ(count(every_second, "y=\"298\""), 8u);

  std::vector<std::vector<double>> grid = {{1, -2, 0}, {4, NAN, 6}};
  std::string cells = draw_cell_grid(grid, {}, {}, "");
  EXPECT_NE(cells.find("x=\"202.0\" y=\"52.0\" width=\"69.0\""), std::string::npos);
  EXPECT_EQ(count(cells, "ovp-hn"), 1u);
  EXPECT_EQ(count(cells, "<rect class=\"ovp-f\""), 1u);
  std::vector<std::vector<double>> zeros(2, std::vector<double>(2, 0.0));
  EXPECT_NE(draw_cell_grid(zeros, {}, {}, "").find("fill-opacity=\"0.12\""), std::string::npos);
  std::vector<std::vector<double>> big(13, std::vector<double>(12, 1.0));
  EXPECT_EQ(count(draw_cell_grid(big, {}, {}, ""), "ovp-ht"), 0u);
  big.pop_back();
  EXPECT_EQ(count(draw_cell_grid(big, {}, {}, ""), "ovp-ht"), 144u);

  auto rows = [](const char* text) { return number_rows(*json::parse(text)).has_value(); };
  EXPECT_TRUE(rows("[[1,2],[3,4]]"));
  EXPECT_FALSE(rows("[[1,2],[3]]"));
  EXPECT_FALSE(rows("[[1],[\"a\"]]"));
  EXPECT_FALSE(rows("[[]]"));
  EXPECT_FALSE(rows("[]"));
  EXPECT_EQ(computed_title("The Mass Flow"), "The Mass Flow, as computed");
  EXPECT_EQ(computed_title("Flow rate"), "The computed flow rate");
  EXPECT_EQ(computed_title("theory"), "The computed theory");
}

// The classes a body's markup uses, each once.
std::set<std::string> classes_of(const std::string& body) {
  std::set<std::string> out;
  for (size_t at = body.find("class=\""); at != std::string::npos; at = body.find("class=\"", at + 1)) {
    const size_t start = at + 7, end = body.find('"', start);
    if (end != std::string::npos) out.insert(body.substr(start, end - start));
  }
  return out;
}

// The classes the stylesheet gives a rule, and whether every rule reads as selectors of classes and
// declarations without white space.
std::set<std::string> styled_classes(std::string_view sheet, bool& well_formed) {
  std::set<std::string> out;
  well_formed = sheet.find_first_of(" \t\n") == std::string_view::npos;
  while (!sheet.empty()) {
    const size_t open = sheet.find('{'), close = sheet.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open || open == 0) {
      well_formed = false;
      break;
    }
    std::string_view selectors = sheet.substr(0, open);
    sheet.remove_prefix(close + 1);
    while (!selectors.empty()) {
      const size_t comma = std::min(selectors.find(','), selectors.size());
      const std::string_view s = selectors.substr(0, comma);
      well_formed = well_formed && s.starts_with(".ovp-");
      out.insert(std::string(s.substr(1)));
      selectors.remove_prefix(std::min(comma + 1, selectors.size()));
    }
  }
  return out;
}

TEST(FigureDocument, TheStylesheetStylesEveryClassTheChartsDraw) {
  bool well_formed = false;
  const std::set<std::string> styled = styled_classes(kFigureStylesheet, well_formed);
  EXPECT_TRUE(well_formed);
  // Bodies that between them draw every mark of the charts: four curves with dots, bands and their
  // key, the legend and the user's point; bars of four series, a highlighted bar, a label over a
  // bar; cells of both signs, an empty cell and labels.
  std::vector<Curve> curves;
  std::vector<BandSample> bands;
  for (int i = 0; i < 4; ++i) {
    curves.push_back({"c" + std::to_string(i), {std::pair{0.0, 1.0 + i}, std::pair{1.0, 2.0 + i}}});
    bands.push_back({static_cast<double>(i), "band " + std::to_string(i)});
  }
  std::string line;
  draw_line_chart(line, curves, bands, "x", 0, 3, "y", std::pair{0.5, 2.0}, "here", "a = 1", true, false);
  const std::vector<BarSeries> four = {
      {"p", {1.0, -2.0}}, {"q", {2.0, 1.0}}, {"r", {3.0, 1.0}}, {"s", {1.0, 2.0}}};
  const std::vector<std::string> two = {"u", "v"}, three = {"a", "b", "c"};
  const std::vector<size_t> first = {0};
  const std::vector<std::vector<double>> cells = {{1, -2}, {NAN, 3}};
  const std::string bodies[] = {
      line,
      draw_bars(two, four, {}, "x", "y", "a = 1"),
      draw_bars(three, std::vector<BarSeries>{{"", {1.0, 2.0, 3.0}}}, first, "x", "y", ""),
      draw_cell_grid(cells, two, two, "a = 1"),
  };
  std::set<std::string> drawn;
  for (const std::string& body : bodies) drawn.merge(classes_of(body));
  // The bodies do draw every kind.
  for (const char* c :
       {"ovp-c4", "ovp-d4", "ovp-s4", "ovp-b4", "ovp-p", "ovp-m", "ovp-mt", "ovp-bo", "ovp-hn", "ovp-ht"})
    EXPECT_TRUE(drawn.contains(c)) << c;
  for (const std::string& c : drawn) EXPECT_TRUE(styled.contains(c)) << c;
}

TEST(FigureDocument, IdsEscapingAndTheCapOfFour) {
  EXPECT_EQ(xml_escape("&lt;'\"<>"), "&amp;lt;'&quot;&lt;&gt;");
  std::vector<Figure> list;
  figure_document(list, std::nullopt, "k", "");
  EXPECT_TRUE(list.empty());
  figure_document(list, DrawnFigure{"first", "<g/>", "One."}, "enveng-plume-mixing-lid",
                  " Your inputs: x = 1.");
  figure_document(list, DrawnFigure{"<&\"", "<a id=\"CLIPID\"/><b href=\"#CLIPID\"/>", "Two."},
                  "enveng-plume-mixing-lid", "");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].caption, "One. Your inputs: x = 1.");
  EXPECT_EQ(list[1].slug, "enveng-plume-mixing-lid-live-2");
  EXPECT_EQ(list[1].title, "<&\"");
  const std::string& svg = list[1].svg;
  EXPECT_TRUE(svg.starts_with(
      "<svg class=\"ovp\" viewBox=\"0 0 520 340\" role=\"img\" "
      "aria-labelledby=\"ovr-enveng-plume-mixing-lid-2-t\" "
      "aria-describedby=\"ovr-enveng-plume-mixing-lid-2-d\" xmlns=\"http://www.w3.org/2000/svg\" "
      "font-family=\"system-ui, sans-serif\" font-size=\"12\" width=\"520\" height=\"340\"><style>.ovp-g{"));
  EXPECT_NE(
      svg.find(
          "</style><title id=\"ovr-enveng-plume-mixing-lid-2-t\">&lt;&amp;&quot;</title>"
          "<desc id=\"ovr-enveng-plume-mixing-lid-2-d\">Two.</desc>"
          "<a id=\"ovr-enveng-plume-mixing-lid-2-k\"/><b href=\"#ovr-enveng-plume-mixing-lid-2-k\"/></svg>"),
      std::string::npos);
  EXPECT_EQ(svg.find('\n'), std::string::npos);
  figure_document(list, DrawnFigure{"3", "", ""}, "k", "");
  figure_document(list, DrawnFigure{"4", "", ""}, "k", "");
  figure_document(list, DrawnFigure{"5", "", ""}, "k", "");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].title, "4");
}

}  // namespace
}  // namespace orvane::figures
