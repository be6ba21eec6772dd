// The CPython side of a benchmark measured in the same run: a script of tools/ that prints one line,
// "seconds_per_run [check]", each figure the median of its timed rounds on thread CPU time.
#pragma once
#include <cstdio>
#include <string>

struct CPythonFigure {
  double seconds = 0.0;  // 0 when the script did not run
  double check = 0.0;    // the script's result, for comparing the work done
};

// The whole output of python3 tools/SCRIPT ARGS run from the source tree; empty when it did not run.
inline std::string cpython_output(const char* script, const char* args) {
  std::string command = std::string("python3 '") + ORVANE_SOURCE_DIR + "/tools/" + script + "' " + args;
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    // The whole output is read before the pipe is closed, so that the script never writes into a
    // closed pipe.
    char chunk[256];
    while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
    pclose(pipe);
  }
  return output;
}

// Runs python3 tools/SCRIPT ARGS from the source tree.
inline CPythonFigure run_cpython_reference(const char* script, const char* args) {
  CPythonFigure figure;
  const std::string output = cpython_output(script, args);
  if (std::sscanf(output.c_str(), "%lf %lf", &figure.seconds, &figure.check) < 1) figure.seconds = 0.0;
  return figure;
}
