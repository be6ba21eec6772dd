// The question reader, warm (the reader index built before timing): answer_question over every
// documented question of the model and every check question of its forms, the solve of a
// recognised question included, reported as the average time per question; and search_index over
// a set of side-panel queries, per query.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/ask/ask.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

std::vector<std::string> every_question() {
  std::vector<std::string> out;
  for (const orvane::json::Value& form : orvane::model::MODEL().forms) {
    out.push_back(form.get("q").text());
    for (const orvane::json::Value& check : form.get("checks").items())
      if (check.get("q").is_string()) out.push_back(check.get("q").text());
  }
  return out;
}

void BM_AnswerQuestionEveryFormAndCheck(benchmark::State& state) {
  const orvane::Pack& pack = orvane::model::MODEL();
  std::vector<std::string> questions = every_question();
  (void)orvane::answer_question(pack, questions[0]);
  for (auto _ : state)
    for (const std::string& q : questions) {
      std::string r = orvane::answer_question(pack, q);
      benchmark::DoNotOptimize(r.data());
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(questions.size()));
  state.counters["questions"] = static_cast<double>(questions.size());
  state.counters["us_per_question"] =
      benchmark::Counter(static_cast<double>(questions.size()) * 1e-6,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnswerQuestionEveryFormAndCheck)->Unit(benchmark::kMillisecond);

// The reference: solve alone on the inputs of every solved documented question, as a question that
// repeats one of them hands them to the engine.
void BM_SolveEverySolvedForm(benchmark::State& state) {
  const orvane::Pack& pack = orvane::model::MODEL();
  std::vector<std::pair<std::string, std::vector<orvane::NamedArg>>> requests;
  for (const orvane::json::Value& form : pack.forms) {
    if (form.get("outcome").text() != "SOLVED") continue;
    std::vector<orvane::NamedArg> inputs;
    for (const auto& [name, value] : form.get("inputs").members())
      inputs.push_back({name, orvane::arg_from_json(value)});
    requests.emplace_back(form.get("key").text(), std::move(inputs));
  }
  for (auto _ : state)
    for (const auto& [key, inputs] : requests) {
      orvane::SolveResult r = orvane::solve(pack, key, inputs, std::nullopt);
      benchmark::DoNotOptimize(r.outcome.data());
    }
  state.counters["us_per_solve"] =
      benchmark::Counter(static_cast<double>(requests.size()) * 1e-6,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SolveEverySolvedForm)->Unit(benchmark::kMillisecond);

// The reference for the reader's own share of the first benchmark: the solves that answer_question
// runs for the same questions, alone (the request of every result that holds an answer, its inputs
// read back from the result's JSON).
void BM_SolveOfEveryAnsweredQuestion(benchmark::State& state) {
  const orvane::Pack& pack = orvane::model::MODEL();
  std::vector<std::pair<std::string, std::vector<orvane::NamedArg>>> requests;
  for (const std::string& q : every_question()) {
    auto result = orvane::json::parse(orvane::answer_question(pack, q));
    if (!result || !result->find("answer")) continue;
    const orvane::json::Value& request = result->get("request");
    std::vector<orvane::NamedArg> inputs;
    for (const auto& [name, value] : request.get("inputs").members())
      inputs.push_back({name, orvane::arg_from_json(value)});
    requests.emplace_back(request.get("key").text(), std::move(inputs));
  }
  for (auto _ : state)
    for (const auto& [key, inputs] : requests) {
      orvane::SolveResult r = orvane::solve(pack, key, inputs, std::nullopt);
      benchmark::DoNotOptimize(r.outcome.data());
    }
  state.counters["solves"] = static_cast<double>(requests.size());
  // Per question of the first benchmark, so that the two figures subtract.
  state.counters["us_per_question"] =
      benchmark::Counter(static_cast<double>(every_question().size()) * 1e-6,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SolveOfEveryAnsweredQuestion)->Unit(benchmark::kMillisecond);

void BM_SearchIndex(benchmark::State& state) {
  const orvane::Pack& pack = orvane::model::MODEL();
  const std::vector<std::string> queries{
      "oxygen sag",  "BOD",         "settling velocity", "activated sludge",
      "noise",       "plume rise ", "landfil",           "henry's law constant",
      "chlorine ct", "box model",   "enveng box model",  "dissolved oxygen deficit"};
  (void)orvane::search_index(pack, "energy", 1);
  for (auto _ : state)
    for (const std::string& q : queries) {
      std::string r = orvane::search_index(pack, q, 60);
      benchmark::DoNotOptimize(r.data());
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
  state.counters["us_per_query"] =
      benchmark::Counter(static_cast<double>(queries.size()) * 1e-6,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchIndex)->Unit(benchmark::kMillisecond);

}  // namespace
