// A stand-in solver and clock for the figures: a small pack built in code, a solver whose answers,
// work steps and failures a test sets, and a clock the test moves.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/figures/budget.hpp"
#include "engine/figures/figures.hpp"
#include "engine/figures/types.hpp"
#include "engine/runtime/py/py.hpp"

namespace orvane::figures::fake {

inline uint64_t now_us = 1000000;
inline uint64_t clock() { return now_us; }

struct Answer {
  std::vector<std::pair<std::string, json::Value>> values;  // name, value; unit from `units`
};
// The answer to a list of inputs, or nothing for a refusal.
inline std::function<std::optional<Answer>(std::span<const NamedArg>)> answer;
inline uint64_t steps_per_solve = 3000;
inline uint64_t microseconds_per_solve = 0;
inline std::vector<std::vector<NamedArg>> calls;
inline std::vector<std::pair<std::string, std::string>> units;  // output name -> unit

inline SolveResult solve(const Pack&, std::string_view, std::span<const NamedArg> inputs,
                         std::optional<std::string_view>) {
  calls.emplace_back(inputs.begin(), inputs.end());
  now_us += microseconds_per_solve;
  SolveResult r;
  for (uint64_t i = 0; i < steps_per_solve; ++i) {
    if (!work_step()) {
      r.outcome = "INTERNAL_ERROR";
      return r;
    }
  }
  std::optional<Answer> a = answer ? answer(inputs) : std::nullopt;
  if (!a) {
    r.outcome = "INVALID_INPUT";
    return r;
  }
  r.outcome = "SOLVED";
  for (auto& [name, value] : a->values) {
    std::string unit;
    for (const auto& [n, u] : units) {
      if (n == name) unit = u;
    }
    r.values.push_back(ResultValue{name, value, unit});
  }
  return r;
}

inline void reset() {
  now_us = 1000000;
  answer = nullptr;
  steps_per_solve = 3000;
  microseconds_per_solve = 0;
  calls.clear();
  units.clear();
}

// The number a plain input's text starts with (NaN when none).
inline double number_of(std::span<const NamedArg> inputs, std::string_view name) {
  for (const NamedArg& a : inputs) {
    if (a.name != name) continue;
    if (a.value.kind == ArgValue::Kind::Text) return std::strtod(a.value.text.c_str(), nullptr);
    if (a.value.kind == ArgValue::Kind::Float) return a.value.float_value;
    if (a.value.kind == ArgValue::Kind::Int) return static_cast<double>(a.value.int_value);
  }
  return NAN;
}
inline std::string text_of(std::span<const NamedArg> inputs, std::string_view name) {
  for (const NamedArg& a : inputs) {
    if (a.name == name) return a.value.text;
  }
  return "";
}

inline ProcedureInput input(std::string symbol, std::string type, std::string kind = "length",
                            std::string meaning = "") {
  ProcedureInput in;
  in.symbol = std::move(symbol);
  in.input_type = input_type_of(type);
  in.type = std::move(type);
  in.kind = std::move(kind);
  in.meaning = std::move(meaning);
  return in;
}

inline Pack pack(std::vector<ProcedureInput> inputs, std::vector<std::pair<std::string, std::string>> outputs,
                 std::string primary) {
  Pack p;
  p.kinds.emplace("length", QuantityKind{"length", "m", {}, false});
  Procedure proc;
  proc.key = "enveng_fake";
  proc.primary = std::move(primary);
  proc.inputs = std::move(inputs);
  for (auto& [symbol, meaning] : outputs) {
    ProcedureOutput o;
    o.symbol = symbol;
    o.meaning = meaning;
    proc.outputs.push_back(std::move(o));
  }
  p.procedures.push_back(std::move(proc));
  return p;
}

inline json::Value num(double x) { return json::Value::number(x); }

// A budget of solves of the fake procedure of pack, each measured at the fake solver's 3000 steps.
inline SolveBudget budget(const Pack& pack, uint64_t solves) {
  SolveBudget b = make_budget(pack, "enveng_fake", std::nullopt, solves, std::nullopt, &solve, &clock);
  calibrate_from_base(b, 3000);
  return b;
}

// A declared text input of the figure context, with no declaration record behind it.
inline FigureInput text_input(std::string name) {
  FigureInput f;
  f.name = std::move(name);
  f.type = InputType::Text;
  return f;
}

// Declares each of declarations in ctx, which points into them: they must outlive it.
inline void declare(FigureContext& ctx, const std::vector<ProcedureInput>& declarations) {
  for (const ProcedureInput& d : declarations) {
    FigureInput f;
    f.declaration = &d;
    f.name = d.symbol;
    f.type = d.input_type;
    ctx.declared.push_back(f);
  }
}

inline std::vector<Figure> figures(const Pack& p, const std::vector<NamedArg>& inputs,
                                   std::optional<uint64_t> budget = std::nullopt,
                                   std::optional<double> ms = std::nullopt,
                                   std::optional<FiguresBase> base = std::nullopt) {
  return draw_figures_with(p, "enveng_fake", inputs, std::nullopt, budget, ms, std::move(base), &solve,
                           &clock);
}

}  // namespace orvane::figures::fake
