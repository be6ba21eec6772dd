// The first figure of a fresh process against a later one. Each run starts this program again, so
// that nothing of the figure stack is loaded or built yet, and the child does what the window does
// at start and on Compute: the warm-up thread (the same calls the window's start launches) runs to
// its end; then a compute worker thread solves a worked example, asks for its figures and
// rasterises the first figure at scale 2.0 twice; then a second worker thread (the next Compute)
// rasterises it once more. A "cold" child skips the warm-up: the cost the warm-up takes off the
// user's first Compute. Runs alternate between warm and cold children; medians are printed, as
// wall time and as the drawing thread's own processor time (which a busy machine disturbs less).
// Goal: the first figure after the warm-up at most 2x a later one.
//
// Usage: bench_first_figure [runs]
// This program has its own main (the benchmark library's is not linked in for it).
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "desktop/src/search.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"

extern char** environ;

namespace {

using namespace orvane::desktop;
using Clock = std::chrono::steady_clock;

constexpr const char* kCapability = "enveng_streeter_phelps_deficit";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(2);
}

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Cost {
  double wall = 0, cpu = 0;
};

Cost one_figure(const std::string& svg) {
  const Clock::time_point start = Clock::now();
  const double cpu_start = thread_cpu_ms();
  auto px = rasterise_figure(svg, false, 2.0f);
  Cost cost{std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
            thread_cpu_ms() - cpu_start};
  if (!px || px->width != 1040 || px->height != 680) fail("the figure did not rasterise at 1040 x 680");
  share_figure_pixels(std::move(*px));  // released at once, as a page does when the next answer comes
  return cost;
}

// The first figure of the worked example, solved and drawn by the engine on the calling thread.
std::string worked_example_figure() {
  const ModelEntry& model = builtin_models()[0];
  std::optional<InputForm> form = build_input_form(kCapability);
  if (!form) fail("no input form for the worked example");
  ComputeRun run = run_compute(model, *form);
  auto reply = orvane::json::parse(orvane::figures_json(model.model(), run.request));
  if (!reply || !reply->is_array() || reply->items().empty()) fail("the worked example has no figures");
  const orvane::json::Value& svg = reply->items()[0].get("svg");
  if (!svg.is_string()) fail("the figure has no SVG");
  return svg.text();
}

// One fresh process: prints the wall and processor milliseconds of the three figures.
int child(bool warm) {
  if (warm) {
    std::thread([] {
      warm_up_search();
      warm_up_figures();
    }).join();
  }
  Cost first, second, next_thread;
  std::string svg;
  std::thread([&] {
    svg = worked_example_figure();
    first = one_figure(svg);
    second = one_figure(svg);
  }).join();
  std::thread([&] { next_thread = one_figure(svg); }).join();
  std::printf("%.3f %.3f %.3f %.3f %.3f %.3f\n", first.wall, second.wall, next_thread.wall, first.cpu,
              second.cpu, next_thread.cpu);
  return 0;
}

struct Run {
  Cost first, second, next_thread;
};

Run run_child(bool warm) {
  int out[2];
  if (pipe(out) != 0) fail("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  char child_flag[] = "--child";
  char warm_word[] = "warm";
  char cold_word[] = "cold";
  char* argv[] = {self, child_flag, warm ? warm_word : cold_word, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) fail("the child did not start");
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n = 0;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Run r;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf", &r.first.wall, &r.second.wall, &r.next_thread.wall,
                  &r.first.cpu, &r.second.cpu, &r.next_thread.cpu) != 6) {
    fail("a child run failed");
  }
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Column {
  std::vector<double> wall, cpu;
  void add(const Cost& c) {
    wall.push_back(c.wall);
    cpu.push_back(c.cpu);
  }
  void print(const char* label) const {
    std::printf("%-40s %8.2f ms wall %8.2f ms processor\n", label, median(wall), median(cpu));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return child(std::strcmp(argv[2], "warm") == 0);
  const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 9;
  Column first, second, next_thread, cold_first, cold_second;
  for (int i = 0; i < runs; ++i) {
    const Run warm = run_child(true);
    const Run cold = run_child(false);
    first.add(warm.first);
    second.add(warm.second);
    next_thread.add(warm.next_thread);
    cold_first.add(cold.first);
    cold_second.add(cold.second);
  }
  std::printf("%s, first figure at scale 2.0: %d warm and %d cold fresh processes, interleaved; medians\n",
              kCapability, runs, runs);
  first.print("first figure after the warm-up:");
  second.print("second figure, same thread:");
  next_thread.print("first figure of the next thread:");
  cold_first.print("first figure without the warm-up:");
  cold_second.print("second figure without the warm-up:");
  std::printf("first / later: %.2fx wall, %.2fx processor (goal: at most 2x)\n",
              median(first.wall) / median(second.wall), median(first.cpu) / median(second.cpu));
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  return 0;
}
