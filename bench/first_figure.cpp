// The first figure of a fresh process against a later one. Each run starts this program again, so
// that nothing of the figure stack is loaded or built yet, and the child does what the window does
// at start and on Compute: the warm-up thread (the same calls the window's start launches) runs to
// its end, then a compute worker thread rasterises a figure at scale 2.0 twice, and a second worker
// thread (the next Compute) once. A "cold" child skips the warm-up: the cost the warm-up moves off
// the user's first Compute. Runs alternate between warm and cold children; medians are printed.
// Goal: the first figure after the warm-up at most 2x a later one.
//
// Usage: bench_first_figure [runs]
// This program has its own main (the benchmark library's is not linked in for it).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure_document.hpp"
#include "desktop/src/compute.hpp"
#include "desktop/src/search.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_of_one_figure(const std::string& svg) {
  const Clock::time_point start = Clock::now();
  auto px = orvane::desktop::rasterise_figure(svg, false, 2.0f);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!px || px->width != 1040 || px->height != 680) {
    std::fputs("the figure did not rasterise at 1040 x 680\n", stderr);
    std::exit(2);
  }
  return ms;
}

// One fresh process: prints "first second next_thread" in milliseconds.
int child(bool warm) {
  const std::string svg = orvane::bench::figure_svg();
  if (warm) {
    std::thread warm_up([] {
      orvane::desktop::warm_up_search();
      orvane::desktop::warm_up_figures();
    });
    warm_up.join();
  }
  double first = 0, second = 0, next_thread = 0;
  std::thread compute([&] {
    first = ms_of_one_figure(svg);
    second = ms_of_one_figure(svg);
  });
  compute.join();
  std::thread next([&] { next_thread = ms_of_one_figure(svg); });
  next.join();
  std::printf("%.3f %.3f %.3f\n", first, second, next_thread);
  return 0;
}

struct Times {
  double first, second, next_thread;
};

Times run_child(const char* self, bool warm) {
  int out[2];
  if (pipe(out) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char child_flag[] = "--child";
  char mode[8];
  std::strcpy(mode, warm ? "warm" : "cold");
  char* argv[] = {const_cast<char*>(self), child_flag, mode, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) std::exit(2);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n = 0;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Times t{};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%lf %lf %lf", &t.first, &t.second, &t.next_thread) != 3) {
    std::fputs("a child run failed\n", stderr);
    std::exit(2);
  }
  return t;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return child(std::strcmp(argv[2], "warm") == 0);
  const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 9;
  std::vector<double> warm_first, warm_second, warm_next, cold_first;
  for (int i = 0; i < runs; ++i) {
    const Times warm = run_child("/proc/self/exe", true);
    const Times cold = run_child("/proc/self/exe", false);
    warm_first.push_back(warm.first);
    warm_second.push_back(warm.second);
    warm_next.push_back(warm.next_thread);
    cold_first.push_back(cold.first);
  }
  const double first = median(warm_first), later = median(warm_second);
  std::printf("fresh processes: %d warm and %d cold, interleaved; medians\n", runs, runs);
  std::printf("first figure after the warm-up:       %8.2f ms\n", first);
  std::printf("second figure, same thread:           %8.2f ms\n", later);
  std::printf("first figure of the next thread:      %8.2f ms\n", median(warm_next));
  std::printf("first figure without the warm-up:     %8.2f ms\n", median(cold_first));
  std::printf("first / later: %.2fx (goal: at most 2x)\n", first / later);
  return 0;
}
