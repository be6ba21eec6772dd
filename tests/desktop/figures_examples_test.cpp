// The figures of the water quality worked examples as the compute worker asks for them: how many
// and which, with and without the solved result kept from the compute request, with a budget of
// no re-solves, the same bytes for a request bounded by its count, and every document rendered;
// and for every worked example, what is left when the figures' time window has passed.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "engine/engine.hpp"
#include "engine/figures/figures.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/desktop/figures_on_clock.hpp"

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
