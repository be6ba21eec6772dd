// Start-up: the command line, the window's options, and the application's creation.
#include "desktop/src/app/launch.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "desktop/src/app/standard_output.hpp"
#include "desktop/src/app/theme.hpp"
#include "desktop/src/app/update.hpp"
#include "desktop/src/app_info.hpp"
#include "desktop/src/selftest.hpp"

namespace orvane::desktop {

namespace {

bool has(std::span<const std::string> args, std::string_view a, std::string_view b) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& s) { return s == a || s == b; });
}

std::optional<std::string> value_of(std::span<const std::string> args, std::string_view option) {
  auto it = std::find(args.begin(), args.end(), option);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

// The application as the window runs it: one update per frame.
class ShellApp : public FrameApp {
 public:
  explicit ShellApp(std::unique_ptr<AppState> state) : state_(std::move(state)) {}
  void frame(const Shortcuts& shortcuts) override { update(*state_, shortcuts); }
  double next_frame_in() const override { return orvane::desktop::next_frame_in(*state_); }
  // Home without a question shows neither figures nor typeset text.
  bool frame_needs_no_uploads() const override {
    return std::holds_alternative<HomePage>(state_->page) && state_->question_text.empty();
  }
  void first_frame_shown() override { warm_up(*state_); }

 private:
  std::unique_ptr<AppState> state_;
};

// The end of a window run. Detached workers (the search warm-up, computes, figure redraws) may
// still be running when the window closes, and they read process-wide tables and caches all
// through the engine, the model, the question reader, the figures and the libraries below them.
// Returning from main would destroy those under them: the static destructors run at exit. Nothing
// is left to save once the window is gone, so the process ends here without running any; only the
// standard streams are flushed first.
[[noreturn]] void end_window_run(int status) {
  status = close_stdout(status);
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

void warm_up(AppState& state) {
  (void)state.host.launch([] {
    warm_up_search();
    warm_up_figures();
  });
}

CommandLine read_command_line(std::span<const std::string> args) {
  CommandLine line;
  if (has(args, "-V", "--version")) {
    line.action = Action::Version;
  } else if (has(args, "-h", "--help")) {
    line.action = Action::Help;
  } else if (has(args, "--selftest", "--selftest")) {
    line.action = Action::SelfTest;
  } else {
    line.action = Action::Window;
    line.options.open = value_of(args, "--open");
    line.options.theme = value_of(args, "--theme");
    line.options.ask = value_of(args, "--ask");
  }
  return line;
}

bool theme_is_dark(const std::optional<std::string>& theme) { return !(theme && *theme == "light"); }

std::unique_ptr<AppState> create_app(const LaunchOptions& options, Host host) {
  install_fonts({this_model().descriptor});
  const bool dark = theme_is_dark(options.theme);
  apply_theme(dark);
  std::unique_ptr<AppState> state = make_app_state(std::move(host), dark);
  if (options.ask) {
    state->question_text = *options.ask;
    ask_question(*state);
  } else if (options.open) {
    const std::string& open = *options.open;
    const std::size_t slash = open.find('/');
    const std::string model = open.substr(0, slash);
    const std::string capability = slash == std::string::npos ? std::string() : open.substr(slash + 1);
    if (model == kModelId) {
      if (capability.empty()) {
        state->page = ModelOverviewPage{};
      } else {
        open_capability(*state, model, capability, true);
      }
    }
  }
  return state;
}

WindowOptions window_options() {
  WindowOptions window;
  window.title = window_title();
  window.app_id = app_id();
  window.icon = decode_icon(embedded_icon_png());
  return window;
}

int run_program(std::span<const std::string> args) {
  keep_standard_descriptors();
  const CommandLine line = read_command_line(args);
  switch (line.action) {
    case Action::Version: write_stdout(version_line()); return close_stdout(0);
    case Action::Help: write_stdout(usage_text()); return close_stdout(0);
    case Action::SelfTest: return close_stdout(run_selftest());
    case Action::Window: break;
  }
  const LaunchOptions options = line.options;
  // Baking the fonts takes about as long as making the window and its GL context: both at once.
  // A first page other than Home shows formulas or the question's italic echo at once.
  const bool typesetter_now = options.open.has_value() || options.ask.has_value();
  // The window makes them on the thread that prepares its first frame, beside its own creation.
  auto ran = run_window(
      window_options(),
      [&](Host& host) -> std::unique_ptr<FrameApp> {
        return std::make_unique<ShellApp>(create_app(options, host));
      },
      [typesetter_now] { return prepare_fonts({this_model().descriptor}, typesetter_now); });
  int status = 0;
  if (!ran) {
    const std::string text = "Orvane could not open its window: " + ran.error() + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    status = 1;
  }
  end_window_run(status);
}

}  // namespace orvane::desktop
