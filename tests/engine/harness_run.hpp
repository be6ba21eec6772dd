// A harness of the build run as a child process on lines of input: its standard output, standard
// error and exit status, and whether that standard error holds a sanitizer's report. A report fails
// a test whatever the status: one from another thread can lose the race with the exit, and the
// process then ends with 0.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvane {

// The harnesses are built beside the test programs: tools/ next to tests/ in the build tree.
// Empty when this program's own path cannot be read.
inline std::filesystem::path built_harness(const char* name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().parent_path() / "tools" / name;
}

struct HarnessRun {
  std::string out;
  std::string err;
  int status = -1;  // as pclose gives it; -1 when the child could not be started
};

// Runs `harness arguments`, one input line per element; `arguments` is given to the shell as written.
inline HarnessRun run_harness(const std::filesystem::path& harness, const std::string& arguments,
                              const std::vector<std::string>& lines) {
  const std::string stem = (std::filesystem::temp_directory_path() /
                            (harness.filename().string() + "_" + std::to_string(::getpid())))
                               .string();
  const std::string input = stem + ".in";
  const std::string errors = stem + ".err";
  {
    std::ofstream out(input, std::ios::binary);
    for (const std::string& line : lines) out << line << "\n";
  }
  const std::string command =
      "'" + harness.string() + "' " + arguments + " < '" + input + "' 2> '" + errors + "'";
  HarnessRun run;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    run.status = ::pclose(pipe);
  }
  {
    std::ifstream err(errors, std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  std::filesystem::remove(input, ignored);
  std::filesystem::remove(errors, ignored);
  return run;
}

// AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer open their reports so.
inline bool has_sanitizer_report(std::string_view err) {
  static const std::regex report(R"((ERROR|WARNING|SUMMARY): \w*Sanitizer|: runtime error: )");
  return std::regex_search(err.begin(), err.end(), report);
}

}  // namespace orvane
