// The inputs whose label offers "(fraction or %)" take either: a number text ending in "%" reads as
// that number over 100 and answers exactly as the fraction does; a plain number reads as before; no
// other input takes a "%".
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace orvane::test {
namespace {

struct PercentInput {
  const char* key;     // without "enveng_"
  const char* symbol;  // the input that takes a percentage
  const char* others;  // the other inputs of the worked example, a JSON object
  const char* fraction;
  const char* percent;  // the same share in percent, without the sign
};

// Every input of the model whose meaning offers "fraction or %", with its worked example.
const PercentInput kPercentInputs[] = {
    {"esp_area", "eta", R"({"w": "0.1 m/s", "Q": "200 m^3/s"})", "0.99", "99"},
    {"so2_emission", "S", R"({"m_fuel": "10 kg/s", "eta": 0.9})", "0.02", "2"},
    {"so2_emission", "eta", R"({"m_fuel": "10 kg/s", "S": 0.02})", "0.9", "90"},
    {"dulong_heating_value", "C", R"({"H": 0.064, "O": 0.376, "S": 0.004, "N": 0.008})", "0.48", "48"},
    {"landfill_life", "g",
     R"({"capacity": "2e+06 m^3", "M": "1.5844 kg/s", "rho": "600 kg/m^3", "cover": 0.25})", "0.03", "3"},
    {"sludge_thickening", "P1", R"({"V1": "0.00115741 m^3/s", "P2": 0.05})", "0.01", "1"},
    {"sludge_thickening", "P2", R"({"V1": "0.00115741 m^3/s", "P1": 0.01})", "0.05", "5"},
    {"sludge_volume", "Ps", R"({"Ms": "0.0115741 kg/s", "Ssl": 1.02})", "0.04", "4"},
    {"chlorine_dose_feed", "purity",
     R"({"Q": "0.231481 m^3/s", "demand": "0.0025 kg/m^3", "residual": "0.0005 kg/m^3"})", "0.65", "65"},
};

// The reply with the input given as value (a JSON value) beside the other inputs.
json::Value reply_with(const PercentInput& c, const json::Value& value) {
  auto inputs = json::parse(c.others);
  EXPECT_TRUE(inputs.has_value()) << c.others;
  if (!inputs) return json::Value();
  inputs->add(c.symbol, value);
  return ask(std::string("enveng_") + c.key, *inputs);
}

json::Value number(const char* text) { return *json::parse(text); }
json::Value text(const std::string& t) { return json::Value::string(t); }

TEST(PercentInputs, TheTableIsEveryInputThatOffersAPercentage) {
  std::set<std::pair<std::string, std::string>> offered, listed;
  for (const Procedure& p : model::MODEL().procedures)
    for (const ProcedureInput& in : p.inputs)
      if (in.meaning.find("fraction or %") != std::string::npos) offered.insert({p.key, in.symbol});
  for (const PercentInput& c : kPercentInputs) listed.insert({std::string("enveng_") + c.key, c.symbol});
  EXPECT_EQ(offered, listed);
}

TEST(PercentInputs, APercentageAnswersAsItsFraction) {
  for (const PercentInput& c : kPercentInputs) {
    SCOPED_TRACE(std::string(c.key) + " " + c.symbol);
    const std::string as_fraction = json::write(reply_with(c, number(c.fraction)));
    EXPECT_EQ(text_of(reply_with(c, number(c.fraction)).find("outcome")), "SOLVED") << as_fraction;
    const std::string p = c.percent;
    for (const std::string& given : {p + " %", p + "%", " " + p + " %  ", p + "\u00A0%"})
      EXPECT_EQ(json::write(reply_with(c, text(given))), as_fraction) << "'" << given << "'";
    // A plain number keeps its reading: "2" is 2, whatever the procedure says of it.
    EXPECT_EQ(json::write(reply_with(c, text(p))), json::write(reply_with(c, number(c.percent))));
  }
}

TEST(PercentInputs, ThePercentReadingIsOneDivisionByAHundred) {
  const PercentInput& s = kPercentInputs[1];
  const struct {
    const char* given;
    const char* fraction;  // the fraction that answers alike
  } cases[] = {
      {"0.5 %", "0.005"},
      {"1/4 %", "0.0025"},
      {"2e0%", "0.02"},
      {"1 000 %", "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(json::write(reply_with(s, text(c.given))), json::write(reply_with(s, number(c.fraction))));
  }
}

TEST(PercentInputs, BadTextsAndOtherInputsAreNotNumbers) {
  const struct {
    const char* key;
    const char* symbol;
    const char* others;
    const char* given;
  } cases[] = {
      // Texts that are no percentage on an input that takes one.
      {"so2_emission", "S", R"({"m_fuel": "10 kg/s", "eta": 0.9})", "%"},
      {"so2_emission", "S", R"({"m_fuel": "10 kg/s", "eta": 0.9})", " % "},
      {"so2_emission", "S", R"({"m_fuel": "10 kg/s", "eta": 0.9})", "2 %%"},
      {"so2_emission", "S", R"({"m_fuel": "10 kg/s", "eta": 0.9})", "% 2"},
      {"so2_emission", "S", R"({"m_fuel": "10 kg/s", "eta": 0.9})", "2 % 3"},
      {"so2_emission", "S", R"({"m_fuel": "10 kg/s", "eta": 0.9})", "two %"},
      {"so2_emission", "S", R"({"m_fuel": "10 kg/s", "eta": 0.9})", "2 kg %"},
      // Inputs whose meaning offers no percentage read "%" as before.
      {"dulong_heating_value", "H", R"({"C": 0.48, "O": 0.376, "S": 0.004, "N": 0.008})", "6.4 %"},
      {"sludge_volume", "Ssl", R"({"Ms": "0.0115741 kg/s", "Ps": 0.04})", "102%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + "='" + c.given + "'");
    const PercentInput input{c.key, c.symbol, c.others, "", ""};
    json::Value r = reply_with(input, text(c.given));
    EXPECT_EQ(text_of(r.find("outcome")), "INVALID_INPUT");
    EXPECT_EQ(text_of(r.find("message")), std::string(c.symbol) + "='" + c.given + "' is not a number.");
  }
}

}  // namespace
}  // namespace orvane::test
