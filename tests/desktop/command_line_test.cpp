// The command line: reading the arguments, and the program's exact output and exit status for
// every way through it that needs no window.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/src/app/launch.hpp"
#include "desktop/src/app_info.hpp"
#include "desktop/src/data.hpp"

extern char** environ;

namespace orvane::desktop {
namespace {

TEST(CommandLine, ActionsAndOptions) {
  using O = std::optional<std::string>;
  struct Case {
    std::vector<std::string> args;
    Action action;
    O open, theme, ask;
  };
  const Case cases[] = {
      {{}, Action::Window, {}, {}, {}},
      {{"-V"}, Action::Version, {}, {}, {}},
      {{"--selftest", "-V"}, Action::Version, {}, {}, {}},
      {{"--open", "environmental_engineering", "-V"}, Action::Version, {}, {}, {}},
      // The version check comes first.
      {{"--help", "--version"}, Action::Version, {}, {}, {}},
      {{"-h", "--selftest"}, Action::Help, {}, {}, {}},
      {{"--selftest"}, Action::SelfTest, {}, {}, {}},
      // Exact and case-sensitive: none of these is an option.
      {{"-v", "--Help", "-help", "--versions", "--SELFTEST"}, Action::Window, {}, {}, {}},
      // An option as the last argument has no value.
      {{"--open"}, Action::Window, {}, {}, {}},
      // The value is whatever follows, even another option's name.
      {{"--open", "--ask"}, Action::Window, "--ask", {}, {}},
      {{"--theme", "light", "--theme", "dark"}, Action::Window, {}, "light", {}},
      {{"stray", "--ask", "  what is BOD? ", "--open", "environmental_engineering/enveng_box_model", "--x"},
       Action::Window,
       "environmental_engineering/enveng_box_model",
       {},
       "  what is BOD? "},
      {{"--theme", "-V2"}, Action::Window, {}, "-V2", {}},
  };
  for (const Case& c : cases) {
    const CommandLine line = read_command_line(c.args);
    std::string label;
    for (const auto& a : c.args) label += "[" + a + "]";
    EXPECT_EQ(line.action, c.action) << label;
    EXPECT_EQ(line.options.open, c.open) << label;
    EXPECT_EQ(line.options.theme, c.theme) << label;
    EXPECT_EQ(line.options.ask, c.ask) << label;
  }
}

TEST(CommandLine, ThemeChoice) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, true}, {"dark", true}, {"light", false}, {"Dark", true}, {"Light", true}, {"", true},
  };
  for (const auto& [theme, dark] : cases) EXPECT_EQ(theme_is_dark(theme), dark) << theme.value_or("(none)");
}

struct ProgramRun {
  std::string out, err;
  int status = -1;
};

// Runs the program with no display at all, so a window run fails at once.
ProgramRun run_program_binary(const std::vector<std::string>& args, std::vector<std::string> extra_env = {}) {
  std::vector<std::string> env = std::move(extra_env);
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) == 0 || std::strncmp(*e, "WAYLAND_DISPLAY=", 16) == 0) continue;
    env.emplace_back(*e);
  }
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = ORVANE_APP_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> owned = args;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  EXPECT_EQ(pipe(out_pipe), 0);
  EXPECT_EQ(pipe(err_pipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramRun run;
  if (spawned != 0) return run;
  // The outputs are small: read one pipe to its end, then the other.
  auto drain = [](int fd, std::string& to) {
    std::array<char, 4096> buf;
    ssize_t n;
    while ((n = read(fd, buf.data(), buf.size())) > 0) to.append(buf.data(), static_cast<size_t>(n));
    close(fd);
  };
  drain(out_pipe[0], run.out);
  drain(err_pipe[0], run.err);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(CommandLine, ProgramOutputAndStatus) {
  const std::string version = "Orvane Environmental Engineering 1.2.0 (model environmental_engineering)\n";
  const std::string usage =
      "usage: orvane-environmental-engineering [--open <model>/<capability>] [--theme dark|light] "
      "[--ask \"question\"] | --selftest | --version\n";
  const std::string no_window =
      "Orvane could not open its window: X11: The DISPLAY environment variable is missing\n";
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  };
  const Case cases[] = {
      {{"-V"}, version, "", 0},
      {{"--version"}, version, "", 0},
      {{"--selftest", "-V"}, version, "", 0},
      {{"--open", "environmental_engineering", "-V"}, version, "", 0},
      {{"--help", "--version"}, version, "", 0},
      {{"-h"}, usage, "", 0},
      {{"--help", "--open", "x"}, usage, "", 0},
      {{"-h", "--selftest"}, usage, "", 0},
      {{}, "", no_window, 1},
      {{"-v"}, "", no_window, 1},
      {{"-help"}, "", no_window, 1},
      {{"--Version"}, "", no_window, 1},
      {{"--open", "--ask"}, "", no_window, 1},
      {{"--theme", "purple", "stray"}, "", no_window, 1},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += "[" + a + "]";
    const ProgramRun run = run_program_binary(c.args);
    EXPECT_EQ(run.out, c.out) << label;
    EXPECT_EQ(run.err, c.err) << label;
    EXPECT_EQ(run.status, c.status) << label;
  }
}

// The self-test's report on standard output, and with ORVANE_SELFTEST_VERBOSE set (empty counts)
// exactly one line on standard error.
TEST(CommandLine, SelftestRun) {
  for (bool verbose : {false, true}) {
    const ProgramRun run =
        run_program_binary({"--selftest"}, verbose ? std::vector<std::string>{"ORVANE_SELFTEST_VERBOSE="}
                                                   : std::vector<std::string>{});
    EXPECT_EQ(run.err, verbose ? "start environmental_engineering\n" : "");
    ASSERT_TRUE(
        run.out.starts_with("Orvane Environmental Engineering 1.2.0 self-test: 1 models\n"
                            "model                       caps  solved  figures  explain        ms\n"
                            "environmental_engineering     99 "))
        << run.out;
    // Its verdict does not depend on how much time the machine gives the figures.
    EXPECT_TRUE(run.out.ends_with("=> PASS\n")) << run.out;
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nSUMMARY models=1 capabilities=99 "), std::string::npos);
  }
}

TEST(CommandLine, NamesAndVersionLine) {
  EXPECT_EQ(window_title(), "Orvane Environmental Engineering");
  // An index without the model's entry gives the bare name.
  std::vector<IndexModel> other(1);
  other[0].id = "physics";
  other[0].display = "Physics";
  EXPECT_EQ(window_title_in(other), "Orvane");
  EXPECT_EQ(window_title_in({}), "Orvane");
  EXPECT_EQ(version_line(), "Orvane Environmental Engineering 1.2.0 (model environmental_engineering)\n");
}

}  // namespace
}  // namespace orvane::desktop
