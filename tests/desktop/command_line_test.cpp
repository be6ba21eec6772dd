// The command line: reading the arguments, and the program's exact output and exit status for
// every way through it that needs no window.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/src/app/launch.hpp"
#include "desktop/src/app/standard_output.hpp"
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

// Where the program's standard output goes.
enum class Stdout {
  Pipe,        // a pipe read to its end
  File,        // a new file, read back after the run
  Full,        // /dev/full: every write fails with ENOSPC
  ReaderGone,  // a pipe whose reading end was closed before the program started
  Closed,      // no descriptor 1 at all
};

// Runs the program with no display at all, so a window run fails at once. With `ignore_sigpipe` the
// program starts with SIGPIPE ignored, as under a parent that ignores it.
ProgramRun run_program_binary(const std::vector<std::string>& args, std::vector<std::string> extra_env = {},
                              Stdout to = Stdout::Pipe, bool ignore_sigpipe = false) {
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
  std::string file_name = testing::TempDir() + "orvane-stdout-XXXXXX";
  int file = -1;
  if (to == Stdout::File) {
    file = mkstemp(file_name.data());
    EXPECT_GE(file, 0);
  } else if (to == Stdout::Full) {
    file = open("/dev/full", O_WRONLY);
    EXPECT_GE(file, 0);
  }
  if (to == Stdout::ReaderGone) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (to == Stdout::File || to == Stdout::Full) {
    posix_spawn_file_actions_adddup2(&actions, file, 1);
  } else if (to == Stdout::Closed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (out_pipe[0] >= 0) posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  // posix_spawn has no way to start a program with a signal ignored: the child inherits this
  // process's dispositions for the moment of the spawn.
  struct sigaction ignore = {}, kept = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (ignore_sigpipe) sigaction(SIGPIPE, &ignore, &kept);
  // Otherwise SIGPIPE is set to its default in the child, whatever the test runner's parent left.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (!ignore_sigpipe) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv.data(), envp.data());
  if (ignore_sigpipe) sigaction(SIGPIPE, &kept, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramRun run;
  // The outputs are small: read one pipe to its end, then the other.
  auto drain = [](int fd, std::string& to) {
    std::array<char, 4096> buf;
    ssize_t n;
    while ((n = read(fd, buf.data(), buf.size())) > 0) to.append(buf.data(), static_cast<size_t>(n));
    close(fd);
  };
  if (spawned == 0) {
    if (out_pipe[0] >= 0) drain(out_pipe[0], run.out);
    drain(err_pipe[0], run.err);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  if (file >= 0) {
    if (to == Stdout::File) {
      lseek(file, 0, SEEK_SET);
      drain(file, run.out);
      unlink(file_name.c_str());
    } else {
      close(file);
    }
  }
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

// Every run that prints: a write to standard output that fails ends the run with one line on
// standard error naming the failure and status 1, whatever the run would have returned; the same
// runs into a file print exactly what they print into a pipe. The self-test stops as soon as its
// first line cannot be written.
TEST(CommandLine, LostOutputIsAFailure) {
  const std::string version = "Orvane Environmental Engineering 1.2.0 (model environmental_engineering)\n";
  const std::string usage =
      "usage: orvane-environmental-engineering [--open <model>/<capability>] [--theme dark|light] "
      "[--ask \"question\"] | --selftest | --version\n";
  const std::string full = "orvane-environmental-engineering: write error: No space left on device\n";
  const std::string closed = "orvane-environmental-engineering: write error: Bad file descriptor\n";
  const std::string broken = "orvane-environmental-engineering: write error: Broken pipe\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;  // into a pipe or a file
  };
  // clang-format off
  const Case cases[] = {
      {{"--version"}, version},
      {{"-V"}, version},
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"--selftest"}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string label = c.args[0];
    for (Stdout to : {Stdout::Full, Stdout::Closed}) {
      const ProgramRun run = run_program_binary(c.args, {}, to);
      EXPECT_EQ(run.err, to == Stdout::Full ? full : closed) << label;
      EXPECT_EQ(run.status, 1) << label;
    }
    // A reader that has gone away ends the program by SIGPIPE, silently, as it ends cat or seq;
    // where SIGPIPE is ignored, the lost write is reported as any other.
    const ProgramRun gone = run_program_binary(c.args, {}, Stdout::ReaderGone);
    EXPECT_EQ(gone.err, "") << label;
    EXPECT_EQ(gone.status, 128 + SIGPIPE) << label;
    const ProgramRun ignored = run_program_binary(c.args, {}, Stdout::ReaderGone, true);
    EXPECT_EQ(ignored.err, broken) << label;
    EXPECT_EQ(ignored.status, 1) << label;
    if (c.out.empty()) continue;
    const ProgramRun file = run_program_binary(c.args, {}, Stdout::File);
    EXPECT_EQ(file.out, c.out) << label;
    EXPECT_EQ(file.err, "") << label;
    EXPECT_EQ(file.status, 0) << label;
  }
  // A window run prints nothing, so a closed standard output loses nothing.
  const ProgramRun window = run_program_binary({}, {}, Stdout::Closed);
  EXPECT_EQ(window.err,
            "Orvane could not open its window: X11: The DISPLAY environment variable is missing\n");
  EXPECT_EQ(window.status, 1);
}

// Started without some of descriptors 0, 1 and 2, the program keeps each number taken, so that a
// file it opens later (a font held in memory, here) is never mistaken for standard input, output or
// error; and a read or write on the missing ones still fails as on a closed descriptor, so that a
// lost write is still reported. Each case runs in a child process of its own.
TEST(CommandLine, StartedWithoutStandardDescriptors) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    std::string label;
    for (int fd : closed) label += std::to_string(fd) + " ";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd : closed) close(fd);
      keep_standard_descriptors();
      int fault = 0;
      const int font = memfd_create("font", 0);
      if (font <= 2) fault |= 1;
      char byte = 'x';
      for (int fd : closed) {
        errno = 0;
        const ssize_t n = fd == 0 ? read(fd, &byte, 1) : write(fd, &byte, 1);
        if (n != -1 || errno != EBADF) fault |= 2;
      }
      _exit(fault);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << label;
    EXPECT_EQ(WEXITSTATUS(status), 0) << label << "(1: a file opened into a standard number; 2: no EBADF)";
  }
}

// The self-test's report on standard output, and with ORVANE_SELFTEST_VERBOSE set (empty counts)
// exactly one line on standard error.
TEST(CommandLine, SelftestRun) {
  for (bool verbose : {false, true}) {
    // Into a pipe quietly, into a file with the verbose line: the report is the same in both.
    const ProgramRun run =
        verbose ? run_program_binary({"--selftest"}, {"ORVANE_SELFTEST_VERBOSE="}, Stdout::File)
                : run_program_binary({"--selftest"});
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
