// The model static and the dispatcher: key selection, reading the inputs in pack order, and the
// body's result through the verify wrapper.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/runtime/json.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/embedded.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "environmental-engineering/src/procedures/framework.hpp"
#include "tests/environmental-engineering/fixtures/input_slots.hpp"

namespace orvane::model {
namespace {

std::string describe(const NativeOutcome& o) {
  switch (o.kind) {
    case NativeOutcome::Kind::Invalid: return "Invalid: " + o.message;
    case NativeOutcome::Kind::NotComputed: return "NotComputed";
    case NativeOutcome::Kind::Solved:
      return "Solved " + std::to_string(o.items.size()) + " residual " + std::to_string(o.residual);
  }
  return "?";
}

// The generated rows are the pack's procedures, in the pack's order, each found by its own key.
TEST(Dispatcher, RowsAreThePackProceduresInKeyOrder) {
  std::span<const DispatchRow> rows = dispatch_rows();
  ASSERT_EQ(rows.size(), MODEL().procedures.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].key, MODEL().procedures[i].key);
    EXPECT_EQ(dispatch_row_index(rows[i].key), static_cast<int>(i)) << rows[i].key;
    if (i > 0) {
      EXPECT_LT(rows[i - 1].key, rows[i].key);
    }
  }
}

TEST(Dispatcher, OtherTextsAreNoKeys) {
  InputMap inputs;
  inputs["Q"] = InputValue::of_number(1.0);
  inputs["C"] = InputValue::of_number(1.0);
  for (const char* key : {"ENVENG_POLLUTANT_LOAD", "enveng_pollutant_load ", " enveng_pollutant_load",
                          "enveng_", "enveng_pollutant", "phys_kinetic_energy", ""}) {
    EXPECT_EQ(dispatch_row_index(key), -1) << key;
    EXPECT_EQ(describe(solve_native(key, inputs)), "NotComputed") << key;
  }
}

TEST(Dispatcher, KeysWithoutABodyAnswerNotComputed) {
  for (const DispatchRow& row : dispatch_rows()) {
    if (!has_body(row.key)) {
      EXPECT_EQ(describe(solve_native(row.key, {})), "NotComputed") << row.key;
    }
  }
}

// A fake body that records its arguments and answers their reprs.
thread_local std::vector<std::string> seen;
thread_local int calls = 0;

PyResult recording_body(std::span<PyValue> args) {
  ++calls;
  seen.clear();
  std::vector<DictEntry> out;
  for (size_t i = 0; i < args.size(); ++i) {
    seen.push_back(value_repr(args[i]));
    out.emplace_back(str_value("arg" + std::to_string(i)), str_value(value_repr(args[i])));
  }
  return dict_value(std::move(out));
}

TEST(Dispatcher, InputsInPackOrder) {
  InputMap inputs;
  inputs["P"] = InputValue::of_number(50.0);
  inputs["mu"] = InputValue::of_number(0.001);
  inputs["V"] = InputValue::of_number(10.0);
  inputs["stray"] = InputValue::of_text("never passed");
  // clang-format off
  struct Case {
    const char* what;
    const char* input_list;
    const char* outcome;
    std::vector<std::string> args;
    int calls;
  } cases[] = {
      {"an absent optional input is None", "P mu V t?", "Solved 4 residual 0.000000",
       {"50.0", "0.001", "10.0", "None"}, 2},
      {"pack order, not map order", "V P mu", "Solved 3 residual 0.000000", {"10.0", "50.0", "0.001"}, 2},
      {"a missing required input: no call", "P T mu", "NotComputed", {}, 0},
      {"a missing first input", "x P", "NotComputed", {}, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    calls = 0;
    seen.clear();
    EXPECT_EQ(describe(dispatch(slots_of(c.input_list), recording_body, inputs)), c.outcome) << c.what;
    EXPECT_EQ(seen, c.args) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
  }
}

// The engine's map holds an entry per declared input in the declaration's order, some not given;
// a body's arguments are read at their places, and by name where the entry at a place is another
// input's (a map in another order, or a symbol declared twice).
TEST(Dispatcher, InputsReadAtTheirPlacesOrByName) {
  const auto declared = [](std::initializer_list<std::pair<const char*, std::optional<double>>> entries) {
    InputMap m;
    for (const auto& [symbol, value] : entries) {
      m.declare(symbol);
      if (value) m.set_number(m.entries().size() - 1, *value);
    }
    return m;
  };
  // clang-format off
  struct Case {
    const char* what;
    InputMap inputs;
    const char* input_list;
    const char* outcome;
    std::vector<std::string> args;
  } cases[] = {
      {"every place given", declared({{"P", 1.0}, {"mu", 2.0}, {"V", 3.0}}), "P mu V",
       "Solved 3 residual 0.000000", {"1.0", "2.0", "3.0"}},
      {"an optional place not given", declared({{"P", 1.0}, {"t", std::nullopt}, {"V", 3.0}}), "P t? V",
       "Solved 3 residual 0.000000", {"1.0", "None", "3.0"}},
      {"a required place not given", declared({{"P", 1.0}, {"t", std::nullopt}, {"V", 3.0}}), "P t V",
       "NotComputed", {}},
      {"a symbol declared twice, given at its first place", declared({{"x", 5.0}, {"x", std::nullopt}}),
       "x x", "Solved 2 residual 0.000000", {"5.0", "5.0"}},
  };
  // clang-format on
  // Read by place as the entries follow the slots, and compared symbol by symbol.
  for (bool in_place : {true, false}) {
    for (const Case& c : cases) {
      seen.clear();
      EXPECT_EQ(describe(dispatch(slots_of(c.input_list), recording_body, c.inputs, in_place)), c.outcome)
          << c.what << (in_place ? " (in place)" : "");
      EXPECT_EQ(seen, c.args) << c.what;
    }
  }
  // Entries that do not follow the slots are found by name.
  const struct {
    const char* what;
    InputMap inputs;
    const char* input_list;
    const char* outcome;
    std::vector<std::string> args;
  } elsewhere[] = {
      {"declared in another order",
       declared({{"V", 3.0}, {"P", 1.0}, {"mu", 2.0}}),
       "P mu V",
       "Solved 3 residual 0.000000",
       {"1.0", "2.0", "3.0"}},
      {"fewer entries than inputs",
       declared({{"P", 1.0}}),
       "P V?",
       "Solved 2 residual 0.000000",
       {"1.0", "None"}},
  };
  for (const auto& c : elsewhere) {
    seen.clear();
    EXPECT_EQ(describe(dispatch(slots_of(c.input_list), recording_body, c.inputs)), c.outcome) << c.what;
    EXPECT_EQ(seen, c.args) << c.what;
  }
}

// The model reads a map that follows its own pack's declaration by place: the same outcome as a map
// of the same inputs listed in another order, which it reads by name.
TEST(Dispatcher, OwnDeclarationReadByPlace) {
  const std::string key = "enveng_streeter_phelps_deficit";
  const Procedure* proc = nullptr;
  for (const Procedure& p : MODEL().procedures)
    if (p.key == key) proc = &p;
  ASSERT_NE(proc, nullptr);
  const std::vector<std::pair<std::string_view, double>> si = {{"DOsat", 9.1e-3},    {"t", 172800.0},
                                                               {"D0", 1e-3},         {"L0", 1e-2},
                                                               {"ka", 0.46 / 86400}, {"kd", 0.23 / 86400}};
  InputMap following;
  for (const ProcedureInput& in : proc->inputs) following.declare(in.symbol);
  following.set_declaration(proc);
  InputMap listed;
  for (const auto& [symbol, x] : si) {
    listed.insert_or_assign(symbol, InputValue::of_number(x));
    for (std::size_t i = 0; i < proc->inputs.size(); ++i)
      if (proc->inputs[i].symbol == symbol) following.set_number(i, x);
  }
  const NativeOutcome a = solve_native(key, following);
  const NativeOutcome b = solve_native(key, listed);
  ASSERT_EQ(a.kind, NativeOutcome::Kind::Solved) << a.message;
  ASSERT_EQ(b.kind, NativeOutcome::Kind::Solved) << b.message;
  ASSERT_EQ(a.items.size(), b.items.size());
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    EXPECT_EQ(a.items[i].symbol, b.items[i].symbol);
    EXPECT_EQ(a.items[i].value.text(), b.items[i].value.text()) << a.items[i].symbol;
  }
  EXPECT_EQ(a.residual, 0.0);
}

// The map's own reading: a symbol's value is its first given entry; giving by name fills the
// symbol's first entry (declared or not) and adds one only for a new symbol.
TEST(Dispatcher, InputMapBySymbol) {
  InputMap m;
  m.declare("a");
  m.declare("b");
  m.declare("a");
  EXPECT_EQ(m.find("a"), nullptr);
  EXPECT_FALSE(m.given_at(0));
  EXPECT_TRUE(m.emplace("a", InputValue::of_number(1.0)));
  EXPECT_FALSE(m.emplace("a", InputValue::of_number(2.0)));  // kept: given already
  ASSERT_NE(m.find("a"), nullptr);
  EXPECT_EQ(m.find("a")->number, 1.0);
  EXPECT_TRUE(m.given_at(0));
  EXPECT_FALSE(m.given_at(2));
  EXPECT_EQ(m.find(2, "a"), m.find("a"));  // the second declaration reads the first's value
  m.insert_or_assign("a", InputValue::of_text("x"));
  EXPECT_EQ(m.find("a")->text, "x");
  m.insert_or_assign("c", InputValue::of_integer(4));
  EXPECT_EQ(m.entries().size(), 4u);
  EXPECT_EQ(m.find(3, "c")->integer, 4);
  EXPECT_EQ(m.find(0, "c")->integer, 4);  // another input's place: found by name
  EXPECT_EQ(m.find("b"), nullptr);
  m["b"].number = 7.0;
  EXPECT_EQ(m.find(1, "b")->number, 7.0);
  EXPECT_EQ(m.given_count(), 3u);
  const InputMap listed = {{"q", InputValue::of_number(1.0)}, {"q", InputValue::of_number(2.0)}};
  EXPECT_EQ(listed.entries().size(), 1u);
  EXPECT_EQ(listed.find("q")->number, 1.0);
}

TEST(Dispatcher, TypedInputsBecomeRuntimeValues) {
  InputMap inputs;
  inputs["n"] = InputValue::of_integer(3);
  inputs["cls"] = InputValue::of_text("d");
  inputs["L"] = InputValue::of_vector({70.0, 80.5});
  calls = 0;
  EXPECT_EQ(describe(dispatch(slots_of("n cls L"), recording_body, inputs)), "Solved 3 residual 0.000000");
  EXPECT_EQ(seen, (std::vector<std::string>{"3", "'d'", "[70.0, 80.5]"}));
}

// A body that changes its list input in place: the second run starts from inputs made anew.
Val append_and_count(Val levels) {
  levels.method("append", {1.0});
  return finish({{"n", len(levels)}});
}

Val reject(Val x) {
  require(x < 0, "x must be negative");
  return finish({{"x", x}});
}

TEST(Dispatcher, BodiesThroughTheWrapper) {
  InputMap inputs;
  inputs["L"] = InputValue::of_vector({1.0, 2.0});
  inputs["x"] = InputValue::of_number(2.0);
  NativeOutcome o = dispatch(slots_of("L"), bind_body<&append_and_count>("k").run, inputs);
  EXPECT_EQ(describe(o), "Solved 1 residual 0.000000");
  EXPECT_EQ(describe(dispatch(slots_of("x"), bind_body<&reject>("k").run, inputs)),
            "Invalid: x must be negative");
}

TEST(Model, BuiltOnceForAllThreads) {
  const Pack* seen_by[4] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen_by[i] = &MODEL(); });
  for (std::thread& t : threads) t.join();
  for (const Pack* p : seen_by) EXPECT_EQ(p, seen_by[0]);
  force_model();
  EXPECT_EQ(&MODEL(), seen_by[0]);
  EXPECT_EQ(model_builds(), 1);
  EXPECT_EQ(MODEL().native_solver, &solve_native);
  EXPECT_EQ(MODEL().model, "environmental_engineering");
  EXPECT_EQ(MODEL().distribution, "environmental-engineering-orvane");
  EXPECT_EQ(MODEL().version, "1.0.0");
}

// The first use of the model, from several threads released at the same moment, in a process where
// nothing has used it yet (the other tests of this program build it early): it is loaded once and
// every thread sees the same pack.
TEST(Model, FirstUseFromManyThreadsAtOnce) {
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a copy of this one
  EXPECT_EXIT(
      {
        if (model_builds() != 0) std::_Exit(2);
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        const Pack* seen_by[kThreads] = {};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
          threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            if (i % 2 == 0) force_model();
            seen_by[i] = &MODEL();
          });
        }
        for (std::thread& t : threads) t.join();
        for (const Pack* p : seen_by)
          if (p != seen_by[0]) std::_Exit(3);
        std::_Exit(model_builds() == 1 ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// A pack from text answered by the model's solver, in a process where nothing has used the model
// yet: the model is built before the pack is handed back, so that no request (a figures request
// with its time budget above all) pays for it; the pack answers as the model does, and a text that
// is no pack is refused with the reader's reason.
TEST(Model, APackWithTheModelSolverIsReadyBeforeItsFirstRequest) {
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a copy of this one
  EXPECT_EXIT(
      {
        if (model_builds() != 0) std::_Exit(2);
        auto pack = pack_with_model_solver(model_pack_text());
        if (!pack) std::_Exit(3);
        if (model_builds() != 1) std::_Exit(4);
        const std::string request =
            R"({"key": "enveng_pollutant_load", "inputs": {"Q": "0.5 m^3/s", "C": "30 mg/L"}})";
        if (solve_json(*pack, request) != solve_json(MODEL(), request)) std::_Exit(5);
        std::_Exit(model_builds() == 1 ? 0 : 6);
      },
      testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  auto refused = pack_with_model_solver("[1, 2]");
  ASSERT_FALSE(refused.has_value());
  EXPECT_FALSE(refused.error().empty());
}

// A flow and a concentration whose product overflows: both runs agree on infinity, and the reply is
// INVALID_INPUT naming the range of doubles as what the inputs went past. A product just inside the
// range is SOLVED.
TEST(Model, AnOverflowingBodyIsRefusedAsBeyondTheRange) {
  auto reply_of = [](const std::string& inputs) {
    std::string reply = solve_json(MODEL(), R"({"key": "enveng_pollutant_load", "inputs": )" + inputs + "}");
    auto parsed = json::parse(reply);
    EXPECT_TRUE(parsed.has_value()) << reply;
    return parsed ? *parsed : json::Value();
  };
  json::Value overflow = reply_of(R"({"Q": "1e200 m^3/s", "C": "1e200 kg/m^3"})");
  ASSERT_TRUE(overflow.find("outcome") && overflow.find("message"));
  EXPECT_EQ(overflow.find("outcome")->text(), "INVALID_INPUT");
  EXPECT_EQ(overflow.find("message")->text(),
            "Pollutant mass load of a flow: the inputs lie outside what its formula can compute (a number "
            "beyond the floating-point range).");
  json::Value ordinary = reply_of(R"({"Q": "1e100 m^3/s", "C": "1e100 kg/m^3"})");
  ASSERT_TRUE(ordinary.find("outcome"));
  EXPECT_EQ(ordinary.find("outcome")->text(), "SOLVED");
}

}  // namespace
}  // namespace orvane::model
