// The figures of the water quality worked examples as the compute worker asks for them: how many
// and which, with and without the solved result kept from the compute request, with a budget of
// no re-solves, the same bytes for a request bounded by its count, and every document rendered;
// for every worked example, what is left when the figures' time window has passed; the widths of
// figure texts against the renderer's; and the texts of every figure of the worked examples and
// of the documented forms, inside the picture, clear of each other and a space from those on their
// row, clear of the figures' marks, and in colours that stand out on the card in both themes; and
// the user's point's label near its point with its values whole, no curve through it and no text
// under its marker.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "desktop/src/app/theme.hpp"
#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "engine/engine.hpp"
#include "engine/figures/document.hpp"
#include "engine/figures/figures.hpp"
#include "engine/figures/text_widths.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/desktop/figures_on_clock.hpp"
#include "tests/engine/figures/figure_marks.hpp"
#include "tests/engine/figures/text_boxes.hpp"

namespace orvane::desktop {
namespace {

// The Water quality capabilities, as the family index lists them.
std::vector<std::string> water_quality_keys() {
  std::vector<std::string> keys;
  for (const IndexTopic& t : family_index().at(0).topics) {
    if (t.name != "Water quality") continue;
    for (const IndexCap& c : t.caps) keys.push_back(c.key);
  }
  return keys;
}

std::string example_request(const std::string& key) {
  std::optional<InputForm> form = build_input_form(key);
  if (!form) return std::string();
  return compute_request_text(*form);
}

std::string with_member(const std::string& request, const char* name, json::Value value) {
  json::Value r = *json::parse(request);
  r.set(name, std::move(value));
  return json::write(r);
}

// An attribute whose value holds a number that is not finite.
bool non_finite_attribute(const std::string& svg) {
  static const std::regex bad(R"(="[^"]*(nan|inf)[^"]*")");
  return std::regex_search(svg, bad);
}

std::vector<Figure> steady_figures(const std::string& request) {
  return figures_on_clock(request, &frozen_clock);
}

std::vector<json::Value> figures_of(const std::string& request) {
  auto reply = json::parse(figures_json(model::MODEL(), request));
  if (!reply || !reply->is_array()) return {};
  return reply->items();
}

TEST(WorkedExampleFigures, TwoSweepsEachAndTheMethodChoices) {
  ASSERT_EQ(water_quality_keys().size(), 17u);
  for (const std::string& key : water_quality_keys()) {
    SCOPED_TRACE(key);
    std::string request = example_request(key);
    ASSERT_FALSE(request.empty());
    for (bool kept : {false, true}) {
      if (kept) solve_json(model::MODEL(), request);  // the compute request keeps its result
      std::vector<Figure> figs = steady_figures(request);
      std::vector<std::string> titles;
      for (const Figure& f : figs) titles.push_back(f.title);
      if (key == "enveng_reaeration_coefficient") {
        ASSERT_EQ(titles.size(), 3u);
        EXPECT_TRUE(titles[0].ends_with(" as mean depth varies"));
        EXPECT_NE(titles[1].find(" for each choice of "), std::string::npos);
        EXPECT_TRUE(titles[2].ends_with(" as mean stream velocity varies"));
        continue;
      }
      ASSERT_EQ(titles.size(), 2u);
      for (const std::string& t : titles) EXPECT_TRUE(t.ends_with(" varies")) << t;
      if (key == "enveng_theoretical_oxygen_demand") {
        EXPECT_TRUE(titles[0].ends_with(" as the number 6 in formula (C6H12O6) varies")) << titles[0];
        EXPECT_TRUE(titles[1].ends_with(" as the number 12 in formula (C6H12O6) varies")) << titles[1];
      }
      for (const Figure& f : figs) {
        const std::string& svg = f.svg;
        EXPECT_TRUE(svg.starts_with("<svg class=\"ovp\" viewBox=\"0 0 520 340\""));
        EXPECT_FALSE(non_finite_attribute(svg));
      }
    }
  }
}

TEST(WorkedExampleFigures, NoReSolvesGiveOneSideBySideFigure) {
  for (const std::string& key : water_quality_keys()) {
    SCOPED_TRACE(key);
    std::vector<Figure> figs =
        steady_figures(with_member(example_request(key), "budget", json::Value::integer(0)));
    ASSERT_EQ(figs.size(), 1u);
    const std::string& title = figs[0].title;
    EXPECT_TRUE(title == "The computed values side by side" || title.starts_with("The computed ") ||
                title.ends_with(", as computed"))
        << title;
  }
}

TEST(WorkedExampleFigures, ABoundedRequestGivesTheSameBytesAndRenders) {
  // Capped by its count, not by time (the clock stands still), a request draws the same bytes
  // every time, and every document renders.
  for (const char* key :
       {"enveng_reaeration_coefficient", "enveng_bod_rate_fit", "enveng_theoretical_oxygen_demand"}) {
    SCOPED_TRACE(key);
    std::string request = with_member(example_request(key), "budget", json::Value::integer(30));
    std::vector<Figure> first = steady_figures(request);
    std::vector<Figure> second = steady_figures(request);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(second[i].svg, first[i].svg);
      auto pixels = rasterise_figure(first[i].svg, false, 1.0f);
      ASSERT_TRUE(pixels);
      EXPECT_EQ(pixels->width, 520u);
    }
  }
}

TEST(WorkedExampleFigures, InputsAtTheDoubleLimitsGiveWellFormedDocuments) {
  const char* values[] = {
      "1.7976931348623157e308", "-1.7976931348623157e308", "5e-324", "2.2250738585072014e-308", "1e300", "0"};
  for (const char* key :
       {"enveng_pollutant_load", "enveng_lake_steady_state", "enveng_streeter_phelps_deficit"}) {
    json::Value request = *json::parse(example_request(key));
    json::Value& inputs = *request.find("inputs");
    for (size_t i = 0; i < inputs.members().size(); ++i) {
      for (const char* v : values) {
        json::Value changed = request;
        changed.find("inputs")->members()[i].second = json::Value::string(v);
        std::string text = json::write(changed);
        SCOPED_TRACE(text);
        for (const json::Value& f : figures_of(text)) {
          const std::string& svg = f.get("svg").text();
          EXPECT_FALSE(non_finite_attribute(svg));
          EXPECT_TRUE(svg.ends_with("</svg>"));
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvane::desktop

namespace orvane::desktop {
namespace {

// A formula written in letters only has no number to sweep: after the nitrification choices the
// answer is drawn over growing prefixes of the formula, the first of which ("C") has no hydrogen.
TEST(WorkedExampleFigures, ALetterFormulaGivesItsPrefixes) {
  json::Value request = *json::parse(example_request("enveng_theoretical_oxygen_demand"));
  json::Value inputs = json::Value::object();
  inputs.set("formula", json::Value::string("CHHHHNO"));
  inputs.set("nitrification", json::Value::string("no"));
  request.set("inputs", std::move(inputs));
  std::vector<Figure> figs = steady_figures(json::write(request));
  ASSERT_EQ(figs.size(), 2u);
  EXPECT_NE(figs[0].title.find(" for each choice of "), std::string::npos) << figs[0].title;
  EXPECT_EQ(figs[1].title, "Theoretical oxygen demand, g O2 per g compound for growing prefixes of formula");
  EXPECT_FALSE(non_finite_attribute(figs[1].svg));
  EXPECT_EQ(figs[1].svg.find('\n'), std::string::npos);
}

// What holds for any window: once the compute request has kept its solve, every worked example
// whose answer holds a number gets at least one figure even when the window has passed before the
// first re-solve (the answers side by side need none), so that what a loaded machine changes is
// which figures appear. An answer of text alone (a stability class) is shown only by sweeps, which
// need re-solves: it may get none.
TEST(WorkedExampleFigures, EveryNumberAnswerHasAFigureWhenTheWindowHasPassed) {
  size_t examples = 0, text_answers = 0;
  for (const IndexTopic& topic : family_index().at(0).topics) {
    for (const IndexCap& cap : topic.caps) {
      SCOPED_TRACE(cap.key);
      std::string request = example_request(cap.key);
      ASSERT_FALSE(request.empty());
      json::Value reply = *json::parse(solve_json(model::MODEL(), request));
      ASSERT_EQ(reply.get("outcome").text(), "SOLVED");
      bool number = false;
      for (const json::Value& v : reply.get("values").items()) number = number || v.items().at(1).is_number();
      std::vector<Figure> figs = figures_on_clock(request, &late_clock);
      ++examples;
      if (!number) {
        ++text_answers;
      } else {
        EXPECT_FALSE(figs.empty());
      }
      for (const Figure& f : figs) EXPECT_TRUE(f.svg.ends_with("</svg>")) << f.slug;
    }
  }
  EXPECT_EQ(examples, 99u);
  EXPECT_EQ(text_answers, 1u);  // the stability class
}

}  // namespace
}  // namespace orvane::desktop

// =============================================================================================
// The texts of every figure a user can meet: those of every worked example, and of every
// documented form and each of its checks, drawn as the compute worker asks for them (after the
// solve, on a clock that stands still so that only the budget's counts bound them). Each text is
// measured in the face its class is drawn in and must lie inside the picture, clear of every other
// text and at least a space from any other on its row.
//
// With ORVANE_FIGURE_TEXTS_DUMP set to a folder, every figure checked is also written there as
// NAME-N.svg, so that two builds' figures can be compared byte for byte.

namespace orvane::desktop {
namespace {

struct NamedRequest {
  std::string name;  // unique among the requests, usable as a file name
  std::string request;
};

std::string topic_of(const std::string& key) {
  auto place = capability_place(family_index().at(0), key);
  return place ? place->topic->name : std::string();
}

std::vector<std::string> topic_names() {
  std::vector<std::string> names;
  for (const IndexTopic& t : family_index().at(0).topics) names.push_back(t.name);
  return names;
}

std::vector<NamedRequest> worked_example_requests(const std::string& topic) {
  std::vector<NamedRequest> out;
  for (const IndexTopic& t : family_index().at(0).topics) {
    if (t.name != topic) continue;
    for (const IndexCap& c : t.caps) out.push_back({"example-" + c.key, example_request(c.key)});
  }
  return out;
}

std::string form_request(const json::Value& key, const json::Value& inputs) {
  json::Value r = json::Value::object();
  r.add("key", key);
  r.add("inputs", inputs);
  return json::write(r);
}

// The pack's documented forms of the topic's capabilities, each followed by its checks.
std::vector<NamedRequest> form_requests(const std::string& topic) {
  std::vector<NamedRequest> out;
  const std::vector<json::Value>& forms = model::MODEL().forms;
  for (size_t i = 0; i < forms.size(); ++i) {
    const json::Value* key = forms[i].find("key");
    const json::Value* inputs = forms[i].find("inputs");
    if (!key || !inputs || topic_of(key->text()) != topic) continue;
    std::string name = "form-" + std::to_string(i + 1) + "-" + key->text();
    out.push_back({name, form_request(*key, *inputs)});
    const json::Value* checks = forms[i].find("checks");
    if (!checks || !checks->is_array()) continue;
    for (size_t j = 0; j < checks->items().size(); ++j) {
      if (const json::Value* in = checks->items()[j].find("inputs"))
        out.push_back({name + "-check-" + std::to_string(j + 1), form_request(*key, *in)});
    }
  }
  return out;
}

struct NamedFigure {
  std::string name;  // the request's name and the figure's place, "NAME figure N"
  std::string svg;
};

// The figures of each request, drawn once for both checks of a topic.
const std::vector<NamedFigure>& drawn_figures(const std::vector<NamedRequest>& requests) {
  static std::map<std::string, std::vector<NamedFigure>> drawn;
  const std::string key = requests.empty() ? std::string() : requests.front().name;
  auto found = drawn.find(key);
  if (found != drawn.end()) return found->second;
  const char* dump = std::getenv("ORVANE_FIGURE_TEXTS_DUMP");
  std::vector<NamedFigure> out;
  for (const NamedRequest& r : requests) {
    solve_json(model::MODEL(), r.request);  // the compute request keeps its result
    std::vector<Figure> figs = steady_figures(r.request);
    for (size_t n = 0; n < figs.size(); ++n) {
      if (dump) std::ofstream(std::string(dump) + "/" + r.name + "-" + std::to_string(n + 1) + ".svg") << figs[n].svg;
      out.push_back({r.name + " figure " + std::to_string(n + 1), figs[n].svg});
    }
  }
  return drawn.emplace(key, std::move(out)).first->second;
}

// The colour of the card a figure is shown on, in a theme.
figures::Rgba paper(bool dark) {
  const ImU32 c = palette(dark).surface;
  return figures::Rgba{static_cast<double>(c & 0xff), static_cast<double>((c >> 8) & 0xff),
                       static_cast<double>((c >> 16) & 0xff), 255};
}

// A check of one figure: its faults, one line each, or nothing when it does not apply to the figure.
using FigureCheck = std::optional<std::vector<std::string>> (*)(const std::string& svg);

std::optional<std::vector<std::string>> text_check(const std::string& svg) {
  return figures::text_faults(svg);
}

// The texts against the marks, in the colours of both themes.
std::optional<std::vector<std::string>> mark_check(const std::string& svg) {
  std::vector<std::string> faults;
  for (bool dark : {false, true}) {
    for (const std::string& fault : figures::mark_faults(prepare_figure_svg(svg, dark), paper(dark)))
      faults.push_back((dark ? "(dark) " : "(light) ") + fault);
  }
  return faults;
}

// The user's point's label, in the figures that have one.
std::optional<std::vector<std::string>> label_check(const std::string& svg) {
  if (!figures::point_label(svg)) return std::nullopt;
  return figures::label_faults(svg);
}

// Draws the figures of each request, checks each, and expects no fault in at least one figure
// checked.
void expect_faultless(const std::vector<NamedRequest>& requests, FigureCheck check) {
  std::vector<std::string> faults;
  size_t figures = 0;
  for (const NamedFigure& f : drawn_figures(requests)) {
    std::optional<std::vector<std::string>> found = check(f.svg);
    if (!found) continue;
    ++figures;
    for (const std::string& fault : *found) faults.push_back(f.name + ": " + fault);
  }
  EXPECT_GT(figures, 0u);
  std::string shown;
  for (size_t i = 0; i < faults.size() && i < 40; ++i) shown += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << figures << " figures:\n" << shown;
}

// A text of a class drawn alone, starting at x or ending there.
std::string lone_text(const std::string& css_class, const std::string& text, const char* anchor, double x) {
  return "<svg class=\"ovp\" viewBox=\"0 0 520 340\" xmlns=\"http://www.w3.org/2000/svg\" "
         "font-family=\"system-ui, sans-serif\" font-size=\"12\" width=\"520\" height=\"340\"><style>" +
         std::string(figures::kFigureStylesheet) + "</style><text class=\"" + css_class + "\" x=\"" +
         std::to_string(x) + "\" y=\"170\" text-anchor=\"" + anchor + "\">" + figures::xml_escape(text) +
         "</text></svg>";
}

// The mean x of the ink, weighted by coverage, in the picture's units.
double ink_centre(const FigurePixels& p, double scale) {
  double sum = 0, weight = 0;
  for (uint32_t row = 0; row < p.height; ++row) {
    for (uint32_t col = 0; col < p.width; ++col) {
      double a = p.rgba[(static_cast<size_t>(row) * p.width + col) * 4 + 3];
      sum += a * (col + 0.5);
      weight += a;
    }
  }
  return weight > 0 ? sum / weight / scale : NAN;
}

// The renderer's own width of a text: the same ink drawn from x 10 and drawn to end at x 510 has
// moved by 500 less that width.
double drawn_width(const std::string& css_class, const std::string& text) {
  constexpr float kScale = 4.0f;
  auto from = rasterise_figure(lone_text(css_class, text, "start", 10), false, kScale);
  auto to = rasterise_figure(lone_text(css_class, text, "end", 510), false, kScale);
  if (!from || !to) return NAN;
  return 500 - (ink_centre(*to, kScale) - ink_centre(*from, kScale));
}

// The measure against the renderer: exact to a fortieth of a pixel where kerning sets no pair
// closer (the allowance for the shaper's grid, 1/1024 a glyph), and never smaller where it does.
TEST(FigureTextWidths, TheMeasureIsTheRenderersWidth) {
  struct Case {
    const char* css_class;
    const char* text;
    bool kerned_closer;  // holds a pair that kerning sets closer than its advances
  };
  const Case cases[] = {
      {"ovp-t", "0.0001", false},
      {"ovp-t", "1.4e+05", false},
      // Two blanks are drawn as one.
      {"ovp-mt", "HHV = 1.864e+07 J/kg;  HHV_kJ_per_kg = 1.864e+04", false},
      {"ovp-vt", "x = 12", false},
      {"ovp-l", "0123456789", false},
      {"ovp-l", "Ultimate BOD of the mixed river water at the outfall (kg/m^3)", true},
      {"ovp-bt", "1.426e-06", false},
      {"ovp-lt", "mu_net", false},
      {"ovp-lt", "Temperature (\u00b0C), \u00b5g/m\u00b3", true},
      {"ovp-lt", "L-A, -J, AV, To", true},
      {"ovp-lt", "-J", false},  // a pair set wider than its advances
      {"ovp-lt", "-J-J-J", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const double drawn = drawn_width(c.css_class, c.text);
    const double measured = figures::text_width(c.text, figures::class_style(c.css_class));
    EXPECT_LE(drawn, measured + 0.005);  // the centroids' own error is a few thousandths
    if (!c.kerned_closer) {
      EXPECT_NEAR(drawn, measured, 0.025);
    }
  }
}

class FigureTextPlaces : public ::testing::TestWithParam<std::string> {};

TEST_P(FigureTextPlaces, WorkedExamplesKeepTheirTextsInsideAndApart) {
  expect_faultless(worked_example_requests(GetParam()), text_check);
}

TEST_P(FigureTextPlaces, DocumentedFormsKeepTheirTextsInsideAndApart) {
  expect_faultless(form_requests(GetParam()), text_check);
}

// The paper behind a key is the card's colour in each theme, and a value label over a bar stands
// out on every bar colour laid over the card, as the grey of a label beside a bar does not in the
// light theme.
TEST(FigureMarkColours, TheKeysPaperAndALabelOverABarFollowTheTheme) {
  const std::string document = "<svg><style>" + std::string(figures::kFigureStylesheet) + "</style></svg>";
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const std::map<std::string, figures::Rgba> fills = figures::class_fills(prepare_figure_svg(document, dark));
    const figures::Rgba key_paper = fills.at("ovp-p"), card = paper(dark);
    EXPECT_EQ(std::tuple(key_paper.r, key_paper.g, key_paper.b, key_paper.a), std::tuple(card.r, card.g, card.b, 255.0));
    for (const char* bar : {"ovp-b", "ovp-b2", "ovp-b3", "ovp-b4"}) {
      SCOPED_TRACE(bar);
      const figures::Rgba on_card = figures::blend(fills.at(bar), card);
      EXPECT_GE(figures::contrast_ratio(fills.at("ovp-bo"), on_card), 3.0);
      EXPECT_GE(figures::contrast_ratio(fills.at("ovp-bo"), card), 3.0);  // where it passes the bar's side
    }
    if (!dark) {
      EXPECT_LT(figures::contrast_ratio(fills.at("ovp-bt"), figures::blend(fills.at("ovp-b"), card)), 3.0);
    }
  }
}

// Every class a figure draws its texts in has a fill of the stylesheet that stands out on the card
// in both themes: a text class without one would be drawn black, unreadable on the dark card.
TEST(FigureMarkColours, EveryTextStandsOutOnTheCardInBothThemes) {
  std::set<std::string> text_classes;
  for (const std::string& topic : topic_names()) {
    for (const auto& requests : {worked_example_requests(topic), form_requests(topic)}) {
      for (const NamedFigure& f : drawn_figures(requests)) {
        for (const figures::TextBox& t : figures::text_boxes(f.svg)) text_classes.insert(t.css_class);
      }
    }
  }
  EXPECT_GE(text_classes.size(), 6u);
  const std::string document = "<svg><style>" + std::string(figures::kFigureStylesheet) + "</style></svg>";
  for (bool dark : {false, true}) {
    const std::map<std::string, figures::Rgba> fills =
        figures::class_fills(prepare_figure_svg(document, dark));
    const figures::Rgba card = paper(dark);
    for (const std::string& c : text_classes) {
      SCOPED_TRACE(c + (dark ? " (dark)" : " (light)"));
      ASSERT_TRUE(fills.contains(c)) << "no fill";
      EXPECT_GE(figures::contrast_ratio(figures::blend(fills.at(c), card), card), 3.0);
    }
  }
}

TEST_P(FigureTextPlaces, WorkedExamplesKeepTheirTextsClearOfTheMarks) {
  expect_faultless(worked_example_requests(GetParam()), mark_check);
}

TEST_P(FigureTextPlaces, DocumentedFormsKeepTheirTextsClearOfTheMarks) {
  expect_faultless(form_requests(GetParam()), mark_check);
}

// Draws the figures of each request and checks the user's point's label; the faults, one line each.
TEST_P(FigureTextPlaces, WorkedExamplesKeepTheirPointLabelsClearOfTheCurves) {
  expect_faultless(worked_example_requests(GetParam()), label_check);
}

TEST_P(FigureTextPlaces, DocumentedFormsKeepTheirPointLabelsClearOfTheCurves) {
  expect_faultless(form_requests(GetParam()), label_check);
}

// Over every figure a user can meet, each label stands near its point: its nearest line beyond 20 px
// of the point for at most 1 in 20 of them and beyond 30 px for at most 1 in 50, as a label further
// off reads as another curve's; a plate, which hides the curves beneath it, for at most 300.
TEST(FigurePointLabels, StandNearTheirPoints) {
  size_t labels = 0, beyond_20 = 0, beyond_30 = 0, two_lines = 0, plates = 0;
  for (const std::string& topic : topic_names()) {
    for (const auto& requests : {worked_example_requests(topic), form_requests(topic)}) {
      for (const NamedFigure& f : drawn_figures(requests)) {
        const std::optional<figures::PointLabel> label = figures::point_label(f.svg);
        if (!label || label->lines.empty()) continue;
        ++labels;
        const double distance = figures::label_distance(*label);
        beyond_20 += distance > 20 ? 1 : 0;
        beyond_30 += distance > 30 ? 1 : 0;
        two_lines += label->lines.size() == 2 ? 1 : 0;
        plates += label->plate ? 1 : 0;
      }
    }
  }
  std::cout << labels << " labels: " << beyond_20 << " beyond 20 px, " << beyond_30 << " beyond 30 px, "
            << two_lines << " on two lines, " << plates << " on a plate\n";
  ASSERT_GT(labels, 0u);
  EXPECT_LE(beyond_20 * 20, labels);
  EXPECT_LE(beyond_30 * 50, labels);
  EXPECT_LE(plates, 300u);
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string s;
  for (char c : info.param) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(EachTopic, FigureTextPlaces, ::testing::ValuesIn(topic_names()), test_name);

}  // namespace
}  // namespace orvane::desktop
