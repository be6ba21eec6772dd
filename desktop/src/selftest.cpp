// The self-test: worker threads compute every worked example of the model with its figures, then
// the calling thread reads every worked-example question and typesets every formula; the report
// goes to standard output.
//
// Every check is guarded: an exception inside a capability's check, a question's reading or a
// formula's typesetting is recorded under "crashed" with its label and the run goes on (and fails).
#include "desktop/src/selftest.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "desktop/src/app/headless.hpp"
#include "desktop/src/app/standard_output.hpp"
#include "desktop/src/app/theme.hpp"
#include "desktop/src/app_info.hpp"
#include "desktop/src/compute.hpp"
#include "desktop/src/math/fonts.hpp"
#include "desktop/src/search.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::desktop {

namespace {

using Clock = std::chrono::steady_clock;

// Returns the time since start in milliseconds as a double; a negative difference is clamped to 0.
double ms_since(Clock::time_point start) {
  const auto elapsed = Clock::now() - start;
  if (elapsed.count() < 0) return 0.0;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

// Rethrows the stored exception only to read it: a std::exception gives its what() text, and
// anything else gives a fixed phrase, so every crash label comes with some text.
std::string text_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of unknown kind";
  }
}

// What one worker thread shares with the others.
struct WorkerShared {
  // Each fetch_add hands out the next model position, so each model is checked by exactly one
  // worker; a worker that draws a position past the end stops.
  std::atomic<uint64_t> next_model{0};
  bool verbose = false;
  const SelftestChecks* checks = nullptr;
  std::mutex results_lock;
  // Filled in completion order under results_lock; run_checks sorts it by model position after the
  // joins.
  std::vector<std::pair<std::size_t, ModelReport>> results;
};

// An abnormal end inside a worker: said on standard error only when verbose (the silent hook
// otherwise); after the workers, always.
void report_abnormal_end(bool say, const std::string& label, const std::string& what) {
  // With say false nothing is written; the label still reaches the report through the crashed
  // outcome.
  if (!say) return;
  const std::string line = "abnormal end in " + label + ": " + what + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Claims models one at a time until none are left; the checks themselves run without any lock
// held.
void selftest_worker(WorkerShared& shared) {
  const auto models = builtin_models();
  for (;;) {
    // fetch_add returns the value before the increment: with 3 models and 2 workers the draws are
    // 0, 1 and 2, and the next two draws (3 and 4) end both workers.
    const uint64_t i = shared.next_model.fetch_add(1);
    if (i >= models.size()) return;
    const ModelEntry& entry = models[i];
    if (shared.verbose) {
      const std::string line = std::string("start ") + entry.id + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    const Clock::time_point model_start = Clock::now();
    ModelReport report;
    // A model with no index entry still gets a report, with zero capabilities and a total time of
    // 0.
    if (const IndexModel* index = index_entry(family_index(), entry.id)) {
      for (const IndexTopic& topic : index->topics) {
        for (const IndexCap& cap : topic.caps) {
          report.capabilities += 1;
          const std::string label = std::string(entry.id) + "/" + cap.key;
          const Clock::time_point t0 = Clock::now();
          // Starts as crashed so that only a normal return from the check replaces it.
          ItemOutcome outcome = ItemOutcome::crashed();
          try {
            outcome = shared.checks->capability(entry, cap.key);
          } catch (...) {
            report_abnormal_end(shared.verbose, label, text_of(std::current_exception()));
            outcome = ItemOutcome::crashed();
          }
          const double elapsed = ms_since(t0);
          // Keeps the slowest capability of this model, by label; report_lines later picks the
          // slowest across all models.
          if (elapsed > report.slowest_ms) {
            report.slowest_ms = elapsed;
            report.slowest = label;
          }
          add_outcome(report, label, outcome);
        }
      }
      report.total_ms = ms_since(model_start);
    }
    // The lock covers only the append, so workers wait on each other only for as long as the push
    // takes.
    std::lock_guard<std::mutex> hold(shared.results_lock);
    shared.results.emplace_back(static_cast<std::size_t>(i), std::move(report));
  }
}

// Adapts selftest_worker to the void* entry signature that pthread_create expects.
void* worker_body(void* arg) {
  selftest_worker(*static_cast<WorkerShared*>(arg));
  return nullptr;
}

void print(const std::string& line) { write_stdout(line + "\n"); }

// A report line from a printf format of texts and whole numbers; a fractional number is written by
// num's format_fixed first and passed as a text.
std::string printf_text(const char* format, auto... values) {
  // snprintf with a null buffer only returns the length it would write; a negative return, which
  // means a format error, leaves an empty string.
  const int n = std::snprintf(nullptr, 0, format, values...);
  std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
  // The size + 1 lets snprintf put its terminating null into the string's own terminator slot, so
  // the text fills the string exactly.
  std::snprintf(out.data(), out.size() + 1, format, values...);
  return out;
}

using u64 = unsigned long long;

}  // namespace

// The three factories set kind, and only done fills answer and figures; missing and crashed leave
// them empty.
ItemOutcome ItemOutcome::missing() { return ItemOutcome{Kind::Missing, {}, {}}; }
ItemOutcome ItemOutcome::crashed() { return ItemOutcome{Kind::Crashed, {}, {}}; }
ItemOutcome ItemOutcome::done(Answer answer, std::vector<FigureImage> figures) {
  return ItemOutcome{Kind::Done, std::move(answer), std::move(figures)};
}

// Missing and Crashed add a labelled line and return; only Done reaches the counts below.
void add_outcome(ModelReport& report, const std::string& label, const ItemOutcome& outcome) {
  switch (outcome.kind) {
    case ItemOutcome::Kind::Missing:
      report.not_answered.push_back(label + ": not in the model's data");
      return;
    case ItemOutcome::Kind::Crashed: report.crashed.push_back(label); return;
    case ItemOutcome::Kind::Done: break;
  }
  // A solved answer counts as explained only when it has an explanation, so explained is never
  // greater than solved; an unsolved one is listed with its outcome and message.
  if (outcome.answer.solved) {
    report.solved += 1;
    if (outcome.answer.explanation) report.explained += 1;
  } else {
    report.not_answered.push_back(label + ": " + outcome.answer.outcome + " " + outcome.answer.message);
  }
  // capabilities_with_figures rises once per capability, while figures rises once per figure: two
  // figures add 1 and 2.
  if (!outcome.figures.empty()) report.capabilities_with_figures += 1;
  for (const FigureImage& figure : outcome.figures) {
    report.figures += 1;
    // A figure with no image is listed as "{model}/{key}#{slug}", which fails the run.
    if (!figure.image) report.figures_not_drawn.push_back(label + "#" + figure.slug);
  }
}

SelftestChecks engine_checks() {
  SelftestChecks checks;
  checks.capability = [](const ModelEntry& model, const std::string& key) {
    // A key with no input form counts as missing, not as unanswered.
    std::optional<InputForm> form = build_input_form(key);
    if (!form) return ItemOutcome::missing();
    ComputeRun run = run_compute(model, *form);
    std::vector<FigureImage> figures;
    // Same thread, right after the compute: the figures reuse its solve.
    if (run.answer.solved) figures = run_figures(model.model, run.request, false, 1.0f);
    return ItemOutcome::done(std::move(run.answer), std::move(figures));
  };
  // Questions go through the process-wide reader and its search cache.
  checks.question = [](std::string_view question) { return read_question(question); };
  // The typesetter measures with the application's own fonts, on a context without a window made
  // once for the whole phase, inside a frame with no input.
  auto frames = std::make_shared<std::unique_ptr<HeadlessFrames>>();
  checks.formulas = [frames](std::string_view model_id, const ModelDescriptor& descriptor,
                             math::FormulaTally& tally) {
    // Only the calling thread calls formulas, after the workers have been joined, so this lazy
    // creation is never raced.
    if (!*frames) *frames = std::make_unique<HeadlessFrames>(ImVec2(1320.0f, 860.0f), true);
    (*frames)->frame({}, [&](const Shortcuts&) {
      const math::AtlasFonts fonts(*ImGui::GetIO().Fonts);
      math::tally_formulas(model_id, descriptor, fonts, tally);
    });
  };
  return checks;
}

// Examples: 16 gives 8, 4 gives 4, and 0 or -1 gives 2.
unsigned selftest_threads(long parallelism) {
  if (parallelism <= 0) return 2;
  return static_cast<unsigned>(std::min<long>(parallelism, 8));
}

unsigned available_parallelism() {
  // The processors this process may run on, as nproc counts them.
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the affinity cannot be read, two threads are used.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return selftest_threads(0);
  // CPU_COUNT counts the processors set in the mask.
  return selftest_threads(CPU_COUNT(&set));
}

SelftestResult run_checks(const SelftestChecks& checks, unsigned threads, bool verbose) {
  WorkerShared shared;
  shared.verbose = verbose;
  shared.checks = &checks;
  std::vector<pthread_t> started;
  for (unsigned t = 0; t < threads; ++t) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 64 << 20 bytes is a 64 MiB stack for each worker.
    pthread_attr_setstacksize(&attr, std::size_t{64} << 20);
    pthread_t thread;
    // Every worker gets the address of this stack-frame WorkerShared; the joins below keep it
    // alive until all of them have returned.
    const int rc = pthread_create(&thread, &attr, worker_body, &shared);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
      const std::string line = std::string("a self-test thread starts: ") + std::strerror(rc) + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      // The workers already started are still checking: exit's static destructors would free the
      // tables they read, so the process ends without running them.
      std::fflush(nullptr);
      std::_Exit(1);
    }
    started.push_back(thread);
  }
  // All workers must finish before shared.results is read.
  for (pthread_t thread : started) pthread_join(thread, nullptr);

  SelftestResult result;
  result.threads = threads;
  result.reports = std::move(shared.results);
  // Model positions are unique, so the sort puts the reports back in built-in order, whatever
  // order the workers finished in.
  std::stable_sort(result.reports.begin(), result.reports.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  // For each built-in model, the index entries with its id are taken, and the descriptor is looked
  // up by the entry's position in builtin_models.
  for (const ModelEntry& entry : builtin_models()) {
    for (const IndexModel& index : family_index()) {
      if (index.id != entry.id) continue;
      const ModelDescriptor& descriptor =
          model_descriptor(static_cast<std::size_t>(&entry - builtin_models().data()));
      // Questions.
      for (const auto& [key, cap] : descriptor.caps) {
        // A capability with no example question is skipped and not counted.
        if (cap.question.empty()) continue;
        result.ask.example_questions += 1;
        try {
          // Only an AskRead can count; an AskNotRead counts in neither tally.
          const AskResult asked = checks.question(cap.question);
          if (const auto* read = std::get_if<AskRead>(&asked)) {
            // A reading of the model's own capability counts in both tallies, so own_in_top6 is
            // never less than read_as_own_capability.
            if (entry.id == std::string_view(read->hit.model_id) && read->hit.key == key) {
              result.ask.read_as_own_capability += 1;
              result.ask.own_in_top6 += 1;
            } else {
              // Otherwise a match among the alternatives counts once, at the first match found.
              for (const CapabilityHit& alt : read->alternatives) {
                if (entry.id == std::string_view(alt.model_id) && alt.key == key) {
                  result.ask.own_in_top6 += 1;
                  break;
                }
              }
            }
          }
        } catch (...) {
          // Crashes in this phase are always written to standard error, whatever verbose is.
          const std::string label = std::string(entry.id) + "/" + key + " (question)";
          report_abnormal_end(true, label, text_of(std::current_exception()));
          result.phase_crashed.push_back(label);
        }
      }
      // Formulas, one capability at a time so that an abnormal end names its capability.
      for (const auto& [key, cap] : descriptor.caps) {
        // A copy with only this capability, so that a crash while typesetting names exactly one
        // key.
        ModelDescriptor one;
        one.id = descriptor.id;
        one.caps.emplace(key, cap);
        try {
          // Each call adds to the same tally in result.math.
          checks.formulas(entry.id, one, result.math);
        } catch (...) {
          const std::string label = std::string(entry.id) + "/" + key + " (formula)";
          report_abnormal_end(true, label, text_of(std::current_exception()));
          result.phase_crashed.push_back(label);
        }
      }
    }
  }
  return result;
}

std::vector<std::string> report_lines(const SelftestResult& result, double seconds) {
  std::vector<std::string> lines;
  ModelReport total;
  std::vector<std::string> rows;
  // Makes one table row per model and adds up the totals across the models.
  for (const auto& [index, report] : result.reports) {
    rows.push_back(printf_text("%-26s %5llu %7llu %8llu %8llu %9s", builtin_models()[index].id,
                               static_cast<u64>(report.capabilities), static_cast<u64>(report.solved),
                               static_cast<u64>(report.figures), static_cast<u64>(report.explained),
                               format_fixed(report.total_ms, 0).c_str()));
    total.capabilities += report.capabilities;
    total.solved += report.solved;
    total.figures += report.figures;
    total.capabilities_with_figures += report.capabilities_with_figures;
    total.explained += report.explained;
    total.not_answered.insert(total.not_answered.end(), report.not_answered.begin(),
                              report.not_answered.end());
    total.crashed.insert(total.crashed.end(), report.crashed.begin(), report.crashed.end());
    total.figures_not_drawn.insert(total.figures_not_drawn.end(), report.figures_not_drawn.begin(),
                                   report.figures_not_drawn.end());
    if (report.slowest_ms > total.slowest_ms) {
      total.slowest_ms = report.slowest_ms;
      total.slowest = report.slowest;
    }
  }
  // Question and formula crashes join the capability crashes, so they are listed under "crashed:"
  // and fail the run.
  total.crashed.insert(total.crashed.end(), result.phase_crashed.begin(), result.phase_crashed.end());

  lines.push_back(
      printf_text("%-26s %5s %7s %8s %8s %9s", "model", "caps", "solved", "figures", "explain", "ms"));
  lines.insert(lines.end(), rows.begin(), rows.end());
  // At most 40 unanswered lines are listed, but the SUMMARY counts all of them.
  for (std::size_t i = 0; i < total.not_answered.size() && i < 40; ++i) {
    lines.push_back("  not answered: " + total.not_answered[i]);
  }
  // Crashes are listed in full, with no cap.
  for (const std::string& label : total.crashed) lines.push_back("  crashed: " + label);
  for (std::size_t i = 0; i < total.figures_not_drawn.size() && i < 40; ++i) {
    lines.push_back("  figure not drawn: " + total.figures_not_drawn[i]);
  }
  const AskTally& ask = result.ask;
  // The max with 1 prevents a division by zero: with 0 questions both percentages read 0.0; with
  // 50 questions and 45 read as their own capability, the first reads 90.0.
  const double asked = static_cast<double>(std::max<uint64_t>(ask.example_questions, 1));
  lines.push_back(
      printf_text("ASK example_questions=%llu read_as_own_capability=%llu (%s%%) own_in_top6=%llu (%s%%)",
                  static_cast<u64>(ask.example_questions), static_cast<u64>(ask.read_as_own_capability),
                  format_fixed(100.0 * static_cast<double>(ask.read_as_own_capability) / asked, 1).c_str(),
                  static_cast<u64>(ask.own_in_top6),
                  format_fixed(100.0 * static_cast<double>(ask.own_in_top6) / asked, 1).c_str()));
  // At most 20 typesetting failures are listed.
  for (std::size_t i = 0; i < result.math.failures.size() && i < 20; ++i) {
    lines.push_back("  formula not typeset: " + result.math.failures[i]);
  }
  lines.push_back(math::math_report_line(result.math));
  // The ask tallies do not affect the verdict; any capability not solved (missing, crashed or
  // unsolved), any crash, any undrawn figure or any formula failure makes it FAIL.
  const bool pass = total.solved == total.capabilities && total.crashed.empty() &&
                    total.figures_not_drawn.empty() && result.math.failures.empty();
  // The last line ends in "=> PASS" or "=> FAIL", which is what report_passes reads.
  lines.push_back(printf_text(
      "SUMMARY models=%llu capabilities=%llu solved=%llu not_answered=%llu crashed=%llu figures=%llu "
      "(capabilities with figures %llu) figures_not_drawn=%llu explained=%llu slowest=%sms (%s) total=%ss "
      "threads=%u => %s",
      static_cast<u64>(builtin_models().size()), static_cast<u64>(total.capabilities),
      static_cast<u64>(total.solved), static_cast<u64>(total.not_answered.size()),
      static_cast<u64>(total.crashed.size()), static_cast<u64>(total.figures),
      static_cast<u64>(total.capabilities_with_figures), static_cast<u64>(total.figures_not_drawn.size()),
      static_cast<u64>(total.explained), format_fixed(total.slowest_ms, 0).c_str(), total.slowest.c_str(),
      format_fixed(seconds, 1).c_str(), result.threads, pass ? "PASS" : "FAIL"));
  return lines;
}

// Decides from the text alone: an empty list or a last line with any other ending fails.
bool report_passes(const std::vector<std::string>& lines) {
  return !lines.empty() && lines.back().ends_with("=> PASS");
}

int run_selftest() {
  const Clock::time_point start = Clock::now();
  print(printf_text("%s 1.2.0 self-test: %llu models", window_title().c_str(),
                    static_cast<u64>(builtin_models().size())));
  flush_stdout();
  // A report that cannot be written is not worth the checks: the caller's close says why.
  if (stdout_failed()) return 1;
  // Any value of the variable, even an empty one, turns verbose on.
  const bool verbose = std::getenv("ORVANE_SELFTEST_VERBOSE") != nullptr;
  const SelftestResult result = run_checks(engine_checks(), available_parallelism(), verbose);
  // The elapsed seconds include writing the header line.
  const std::vector<std::string> lines = report_lines(result, ms_since(start) / 1000.0);
  for (const std::string& line : lines) print(line);
  flush_stdout();
  // The exit code comes from the same last line that was printed.
  return report_passes(lines) ? 0 : 1;
}

}  // namespace orvane::desktop
