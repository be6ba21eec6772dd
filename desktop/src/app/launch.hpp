// The command line and the creation of the application in its window.
#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "desktop/src/app/host.hpp"
#include "desktop/src/app/state.hpp"
#include "desktop/src/app/window.hpp"

namespace orvane::desktop {

// What the command line asks of a window run. Each value is the argument after the first
// occurrence of its option, whatever it looks like; absent when the option is missing or last.
struct LaunchOptions {
  std::optional<std::string> open;
  std::optional<std::string> theme;
  std::optional<std::string> ask;
};

enum class Action { Version, Help, SelfTest, Window };

struct CommandLine {
  Action action = Action::Window;
  LaunchOptions options;
};

// Reads the arguments after the program name. Options match exactly and case-sensitively; "-V" or
// "--version" wins over everything, then "-h" or "--help", then "--selftest"; anything else that
// is not one of the three options is ignored.
CommandLine read_command_line(std::span<const std::string> args);

// "dark" and "light" choose; anything else, or nothing, gives the dark theme.
bool theme_is_dark(const std::optional<std::string>& theme);

// Fonts and theme on the current ImGui context, then the state with its first page. `host` is where
// it runs (the window, or a headless driver).
std::unique_ptr<AppState> create_app(const LaunchOptions& options, Host host);

// Builds the model, the search structures and the figure stack off the interface thread, through
// the state's host; if that cannot start, the first search, question or figure builds them
// instead. The window calls it once its first frame shows, so that it does not compete with drawing.
void warm_up(AppState& state);

// The window's options: title, application id, sizes and the decoded icon.
WindowOptions window_options();

// The whole program after the arguments are read: writes to standard output and error and returns
// the exit status. Standard output is closed last, and a write to it that was lost makes the status
// a failure (standard_output.hpp). A window run does not return: it ends the process itself, with
// that status, without running static destructors under its detached workers.
int run_program(std::span<const std::string> args);

}  // namespace orvane::desktop
