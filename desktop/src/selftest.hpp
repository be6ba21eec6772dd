// The self-test of --selftest: every worked example, figure, question and formula of the model,
// with a PASS or FAIL report on standard output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "desktop/src/math/model.hpp"
#include "desktop/src/search.hpp"

namespace orvane::desktop {

// Prints the report; returns 0 for PASS and 1 for FAIL. When its first line cannot be written,
// returns 1 at once without running the checks; the caller closes standard output, which says why.
int run_selftest();

// What one model's checks found.
struct ModelReport {
  std::vector<std::string> not_answered;
  std::vector<std::string> crashed;
  std::vector<std::string> figures_not_drawn;
  double slowest_ms = 0.0;
  std::string slowest;
  uint64_t capabilities = 0;
  uint64_t solved = 0;
  uint64_t figures = 0;
  uint64_t capabilities_with_figures = 0;
  uint64_t explained = 0;
  double total_ms = 0.0;
};

// The end of one capability's check.
struct [[nodiscard]] ItemOutcome {
  enum class Kind { Missing, Crashed, Done } kind;
  Answer answer;                     // Done
  std::vector<FigureImage> figures;  // Done, empty unless solved
  static ItemOutcome missing();
  static ItemOutcome crashed();
  static ItemOutcome done(Answer answer, std::vector<FigureImage> figures);
};
// Counts one outcome into a report under its label ("{model}/{key}").
void add_outcome(ModelReport& report, const std::string& label, const ItemOutcome& outcome);

struct AskTally {
  uint64_t example_questions = 0;
  uint64_t read_as_own_capability = 0;
  uint64_t own_in_top6 = 0;
};

// The three kinds of check; the program's are the engine's, tests give their own.
struct SelftestChecks {
  std::function<ItemOutcome(const ModelEntry& model, const std::string& key)> capability;
  std::function<AskResult(std::string_view question)> question;
  std::function<void(std::string_view model_id, const ModelDescriptor& descriptor, math::FormulaTally& tally)>
      formulas;
};
SelftestChecks engine_checks();

struct SelftestResult {
  std::vector<std::pair<std::size_t, ModelReport>> reports;  // by model position
  AskTally ask;
  math::FormulaTally math;
  std::vector<std::string> phase_crashed;  // "{model}/{key} (question)" and "(formula)"
  unsigned threads = 0;
};

// Runs the checks: capabilities on `threads` worker threads (64 MiB stacks), then questions and
// formulas on the calling thread. With verbose, each worker says "start {model}" on standard error.
SelftestResult run_checks(const SelftestChecks& checks, unsigned threads, bool verbose);
// Lines 2 onwards of the report, SUMMARY last.
std::vector<std::string> report_lines(const SelftestResult& result, double seconds);
bool report_passes(const std::vector<std::string>& lines);

// min(parallelism, 8), or 2 when it is not known (0 or less).
unsigned selftest_threads(long parallelism);
// The processors this process may run on, as nproc counts them, through selftest_threads.
unsigned available_parallelism();

}  // namespace orvane::desktop
