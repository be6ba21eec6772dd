// The application state in headless frames: start-up pages, the four transitions, the generation
// rule that decides which worker result reaches the page, and the window-wide shortcuts.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "desktop/src/app/headless.hpp"
#include "desktop/src/app/launch.hpp"
#include "desktop/src/app/state.hpp"
#include "desktop/src/app/update.hpp"

namespace orvane::desktop {
namespace {

constexpr const char* kModel = "environmental_engineering";
constexpr const char* kLoad = "enveng_pollutant_load";  // rows Q (m^3/s) and C (kg/m^3)
constexpr const char* kEsp = "enveng_esp_area";         // rows w, Q and eta (no unit hint)

LaunchOptions opts(std::optional<std::string> open, std::optional<std::string> theme = {},
                   std::optional<std::string> ask = {}) {
  LaunchOptions o;
  o.open = std::move(open);
  o.theme = std::move(theme);
  o.ask = std::move(ask);
  return o;
}

// A headless window whose workers run only when the test says so.
struct Shell {
  explicit Shell(LaunchOptions options = {}) {
    frames.host().launch = workers.launcher();
    state = create_app(options, frames.host());
    warm_up(*state);  // as the window does once its first frame shows
    workers.run_one(workers.pending() - 1);  // the warm-up thread, started last
  }
  void frame(const FrameInput& input = {}) {
    frames.frame(input, [&](const Shortcuts& s) {
      update(*state, s);
      if (field) {
        ImGui::SetNextWindowPos(ImVec2(700, 300));
        ImGui::Begin("probe");
        if (focus_field) ImGui::SetKeyboardFocusHere();
        focus_field = false;
        ImGui::InputText("##field", text, sizeof text);
        field_active = ImGui::IsItemActive();
        ImGui::End();
      }
    });
  }
  CapabilityPage* page() { return capability_page(*state); }

  HeadlessFrames frames;
  DeferredLauncher workers;
  std::unique_ptr<AppState> state;
  // An extra text field, for the shortcuts' focus rules.
  bool field = false;
  bool focus_field = false;
  bool field_active = false;
  char text[32] = "5";
};

TEST(StartUp, FirstPage) {
  struct Case {
    LaunchOptions options;
    const char* page;  // "home", "overview" or a capability key
    bool computing;
  };
  const Case cases[] = {
      {{}, "home", false},
      {opts("environmental_engineering"), "overview", false},
      {opts("environmental_engineering/"), "overview", false},
      {opts(std::string("environmental_engineering/") + kLoad), kLoad, true},
      {opts("environmental_engineering/enveng_no_such_thing"), "home", false},
      {opts(std::string("water/") + kLoad), "home", false},
      {opts("Environmental_Engineering"), "home", false},
      {opts("--ask"), "home", false},
      {opts(""), "home", false},
      // The question wins over --open; this one is not read, so the page stays Home.
      {opts("environmental_engineering", {}, "zzz qqq"), "home", false},
      {opts({}, {}, "   "), "home", false},
  };
  for (const Case& c : cases) {
    Shell shell(c.options);
    const std::string label = c.options.open.value_or("-") + " | " + c.options.ask.value_or("-");
    const Page& page = shell.state->page;
    if (std::string(c.page) == "home") {
      EXPECT_TRUE(std::holds_alternative<HomePage>(page)) << label;
    } else if (std::string(c.page) == "overview") {
      EXPECT_TRUE(std::holds_alternative<ModelOverviewPage>(page)) << label;
    } else {
      ASSERT_NE(shell.page(), nullptr) << label;
      EXPECT_EQ(shell.page()->capability, c.page) << label;
      EXPECT_EQ(shell.page()->title, "Pollutant mass load of a flow") << label;
      EXPECT_EQ(shell.page()->topic, "Water quality") << label;
      EXPECT_EQ(shell.page()->form.rows.size(), 2u) << label;
    }
    EXPECT_EQ(page_busy(*shell.state), c.computing) << label;
    EXPECT_EQ(shell.workers.pending(), c.computing ? 1u : 0u) << label;
    EXPECT_EQ(shell.state->question_text, c.options.ask.value_or("")) << label;
  }
}

TEST(StartUp, StartValues) {
  Shell shell;
  const AppState& s = *shell.state;
  EXPECT_EQ(s.generation, 0u);
  EXPECT_TRUE(s.dark);
  EXPECT_FALSE(s.focus_search || s.show_about || s.scroll_to_top);
  EXPECT_FALSE(s.question_reading || s.question_notice || s.question_note || s.asked_capability ||
               s.reveal_request);
  EXPECT_EQ(s.search_cursor, 0u);
  EXPECT_TRUE(s.search_query.empty() && s.question_text.empty());
  Shell light(opts({}, "light"));
  EXPECT_FALSE(light.state->dark);
  // An unread question leaves its notice.
  Shell asked(opts({}, {}, "zzz qqq"));
  EXPECT_TRUE(asked.state->question_notice.has_value());
}

TEST(Transitions, OpenCapability) {
  Shell shell;
  open_capability(*shell.state, "other_model", kLoad, true);
  open_capability(*shell.state, kModel, "enveng_not_a_capability", true);
  EXPECT_TRUE(std::holds_alternative<HomePage>(shell.state->page));
  EXPECT_EQ(shell.state->generation, 0u);

  shell.state->asked_capability = CapabilityRef{kModel, "x"};
  open_capability(*shell.state, kModel, kLoad, false);
  ASSERT_NE(shell.page(), nullptr);
  EXPECT_FALSE(shell.page()->busy);
  EXPECT_FALSE(shell.page()->answer.has_value());
  EXPECT_NE(shell.page()->descriptor, nullptr);
  EXPECT_EQ(shell.page()->form.rows[0].value, "0.5");
  EXPECT_EQ(shell.state->reveal_request, (CapabilityRef{kModel, kLoad}));
  EXPECT_FALSE(shell.state->asked_capability.has_value());
  EXPECT_TRUE(shell.state->scroll_to_top);
  EXPECT_EQ(shell.workers.pending(), 0u);
}

TEST(Generations, OnlyTheNewestComputeReachesThePage) {
  Shell shell;
  open_capability(*shell.state, kModel, kLoad, true);
  shell.frame();
  // Enter in two successive frames, with nothing focused: two more computes.
  shell.frame(FrameInput::tap(GLFW_KEY_ENTER));
  shell.frame(FrameInput::tap(GLFW_KEY_ENTER, GLFW_MOD_SHIFT));
  ASSERT_EQ(shell.workers.pending(), 3u);
  shell.workers.run_one(2);  // the newest ends first
  shell.workers.run_one(0);  // an older one ends later and is dropped
  shell.frame();
  ASSERT_TRUE(shell.page()->answer.has_value());
  EXPECT_TRUE(shell.page()->answer->solved);
  EXPECT_FALSE(shell.page()->busy);
  const std::string shown = *shell.page()->compute_request;

  // The newest result arriving after an older one: busy until it comes, and then it wins. Pending:
  // the compute dropped above, the re-raster the figures shown asked for at their cards' width,
  // and the two new computes.
  shell.frame(FrameInput::tap(GLFW_KEY_ENTER));
  shell.page()->form.rows[0].value = "2";
  shell.frame(FrameInput::tap(GLFW_KEY_KP_ENTER));
  ASSERT_EQ(shell.workers.pending(), 4u);
  shell.workers.run_one(0);
  shell.workers.run_one(0);
  shell.workers.run_one(0);
  shell.frame();
  EXPECT_TRUE(shell.page()->busy);
  EXPECT_EQ(*shell.page()->compute_request, shown);
  shell.workers.run_one(0);
  shell.frame();
  EXPECT_FALSE(shell.page()->busy);
  EXPECT_NE(shell.page()->compute_request->find("\"2 m^3/s\""), std::string::npos)
      << *shell.page()->compute_request;
}

TEST(Generations, ResultsForPagesNoLongerShownAreDropped) {
  // Arriving on Home: dropped; a page opened afterwards shows nothing until it computes.
  Shell shell;
  open_capability(*shell.state, kModel, kLoad, true);
  shell.state->page = HomePage{};
  shell.workers.run_all();
  shell.frame();
  open_capability(*shell.state, kModel, kLoad, false);
  shell.frame();
  EXPECT_FALSE(shell.page()->answer.has_value());

  // Arriving on a page opened after the compute started, without a compute of its own.
  Shell later;
  open_capability(*later.state, kModel, kLoad, true);
  open_capability(*later.state, kModel, "enveng_bod_exerted", false);
  later.workers.run_all();
  later.frame();
  EXPECT_FALSE(later.page()->answer.has_value());
  EXPECT_FALSE(later.page()->busy);
}

TEST(Generations, MessagesOfOneFrameAppliedInArrivalOrder) {
  Shell shell;
  open_capability(*shell.state, kModel, kLoad, false);
  const std::uint64_t g = shell.state->generation;
  auto figure = [](std::string slug, bool with_image) {
    FigureImage f;
    f.slug = std::move(slug);
    if (with_image) {
      auto pixels = std::make_shared<FigurePixels>();
      pixels->width = 2;
      pixels->height = 1;
      pixels->rgba.assign(8, 255);
      f.image = pixels;
    }
    return f;
  };
  Computed first;
  first.answer.outcome = "first";
  first.request = "r1";
  first.generation = g;
  Computed second;
  second.answer.outcome = "second";
  second.request = "r2";
  second.generation = g;
  second.dark = false;
  second.figures = {figure("a", true), figure("b", false), figure("a", true)};
  Computed stale;
  stale.answer.outcome = "stale";
  stale.generation = g - 1;
  shell.page()->busy = true;
  shell.state->result_sender.send(first);
  shell.state->result_sender.send(second);
  shell.state->result_sender.send(stale);
  shell.frame();
  const CapabilityPage& page = *shell.page();
  EXPECT_EQ(page.answer->outcome, "second");
  EXPECT_EQ(*page.compute_request, "r2");
  EXPECT_FALSE(page.busy);
  EXPECT_FALSE(page.figures_dark);
  ASSERT_EQ(page.figure_textures.size(), 3u);
  EXPECT_NE(page.figure_textures[0].texture, nullptr);
  EXPECT_EQ(page.figure_textures[1].texture, nullptr);  // no image, no texture
  EXPECT_NE(page.figure_textures[2].texture, nullptr);
  const auto& uploads = shell.frames.textures().uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].name, "fig-a");
  EXPECT_EQ(uploads[1].name, "fig-a");

  // The re-raster the page awaits swaps the textures only; a stale one changes nothing.
  shell.page()->redraw_in_flight = 7;
  Redrawn redrawn;
  redrawn.generation = g;
  redrawn.dark = true;
  redrawn.figures = {figure("c", true)};
  redrawn.width = shell.state->figure_width;
  redrawn.serial = 7;
  Redrawn old = redrawn;
  old.generation = g - 1;
  old.dark = false;
  shell.state->result_sender.send(redrawn);
  shell.state->result_sender.send(old);
  shell.frame();
  EXPECT_EQ(shell.page()->answer->outcome, "second");
  EXPECT_EQ(*shell.page()->compute_request, "r2");
  EXPECT_TRUE(shell.page()->figures_dark);
  ASSERT_EQ(shell.page()->figure_textures.size(), 1u);
  EXPECT_EQ(shell.page()->figure_textures[0].figure.slug, "c");
  // The replaced textures were freed.
  EXPECT_EQ(shell.frames.textures().live(), 1u);
}

// A re-raster's result is shown only when it is the one the page awaits, of the current generation,
// in the current theme and at the width the cards want; once the awaited one has arrived, shown or
// not, the page awaits it no more, and a re-raster of what is wanted now starts in that frame.
TEST(Generations, AReRasterIsShownOnlyWhenAwaitedAndStillWanted) {
  struct Case {
    const char* label;
    bool awaited;
    bool current_generation;
    bool current_theme;
    std::uint32_t width;  // wanted: 425
    bool shown;
  };
  const Case cases[] = {
      {"awaited, current and wanted", true, true, true, 425, true},
      {"not the one awaited (superseded, or of figures since replaced)", false, true, true, 425, false},
      {"a compute started since", true, false, true, 425, false},
      {"the other theme", true, true, false, 425, false},
      {"a width no longer wanted", true, true, true, 330, false},
  };
  for (const Case& c : cases) {
    Shell shell;
    open_capability(*shell.state, kModel, kLoad, false);
    CapabilityPage& page = *shell.page();
    FigureImage old;
    old.slug = "old";
    page.figure_textures = load_figure_textures(shell.state->host.textures, {old});
    page.figures_width = 330;
    page.redraw_in_flight = 4;
    shell.state->figure_width = 425;
    Redrawn redrawn;
    redrawn.figures = {FigureImage{}};
    redrawn.figures[0].slug = "new";
    redrawn.generation = shell.state->generation - (c.current_generation ? 0 : 1);
    redrawn.dark = c.current_theme ? shell.state->dark : !shell.state->dark;
    redrawn.width = c.width;
    redrawn.serial = c.awaited ? 4 : 3;
    shell.state->result_sender.send(redrawn);
    shell.frame();
    EXPECT_EQ(page.figure_textures[0].figure.slug, c.shown ? "new" : "old") << c.label;
    EXPECT_EQ(page.figures_width, c.shown ? 425u : 330u) << c.label;
    // Dropped when awaited: the re-raster wanted now is started in the same frame.
    const bool again = c.awaited && !c.shown;
    EXPECT_EQ(shell.workers.pending(), again ? 1u : 0u) << c.label;
    if (again || !c.awaited) {
      ASSERT_TRUE(page.redraw_in_flight.has_value()) << c.label;
      EXPECT_EQ(*page.redraw_in_flight == 4, !c.awaited) << c.label;
    } else {
      EXPECT_FALSE(page.redraw_in_flight.has_value()) << c.label;
    }
  }
}

TEST(Transitions, WorkerThatCannotStartLeavesNoBusyPage) {
  Shell shell;
  shell.workers.refuse(true);
  open_capability(*shell.state, kModel, kLoad, true);
  ASSERT_NE(shell.page(), nullptr);
  EXPECT_FALSE(shell.page()->busy);
  ASSERT_TRUE(shell.page()->answer.has_value());
  EXPECT_EQ(shell.page()->answer->outcome, "INTERNAL_ERROR");
  EXPECT_EQ(shell.page()->answer->message, kNoWorkerMessage);
  EXPECT_FALSE(shell.page()->answer->solved);
}

TEST(Shortcuts, WhereTheyAct) {
  struct Case {
    const char* page;  // "home", "overview" or "capability"
    bool field_focused;
    FrameInput input;
    bool computes;
    bool focus_search;
  };
  const Case cases[] = {
      {"home", false, FrameInput::tap(GLFW_KEY_ENTER, GLFW_MOD_CONTROL), false, false},
      {"home", false, FrameInput::tap(GLFW_KEY_ENTER), false, false},
      {"overview", false, FrameInput::tap(GLFW_KEY_ENTER), false, false},
      {"capability", false, FrameInput::tap(GLFW_KEY_ENTER), true, false},
      {"capability", false, FrameInput::tap(GLFW_KEY_ENTER, GLFW_MOD_SHIFT), true, false},
      {"capability", false, FrameInput::tap(GLFW_KEY_ENTER, GLFW_MOD_CONTROL), true, false},
      // A focused field handles its own Enter; Ctrl+Enter works whatever has the focus.
      {"capability", true, FrameInput::tap(GLFW_KEY_ENTER), false, false},
      {"capability", true, FrameInput::tap(GLFW_KEY_ENTER, GLFW_MOD_CONTROL), true, false},
      {"capability", true, FrameInput::tap(GLFW_KEY_K, GLFW_MOD_CONTROL), false, true},
      {"home", false, FrameInput::tap(GLFW_KEY_K, GLFW_MOD_CONTROL), false, true},
      {"capability", false, FrameInput::tap(GLFW_KEY_K), false, false},
  };
  for (const Case& c : cases) {
    Shell shell;
    const std::string page = c.page;
    if (page == "overview") shell.state->page = ModelOverviewPage{};
    if (page == "capability") open_capability(*shell.state, kModel, kLoad, false);
    shell.field = true;
    shell.focus_field = c.field_focused;
    for (int i = 0; i < 3; ++i) shell.frame();
    ASSERT_EQ(shell.field_active, c.field_focused) << page;
    const std::uint64_t before = shell.state->generation;
    shell.frame(c.input);
    const bool computed = shell.state->generation != before;
    EXPECT_EQ(computed, c.computes) << page << " focused " << c.field_focused << " key "
                                    << c.input.keys[0].key;
    // The side panel takes the request in the frame it is made.
    EXPECT_FALSE(shell.state->focus_search) << page;
    if (computed) {
      EXPECT_TRUE(shell.page()->busy);
      EXPECT_EQ(shell.workers.pending(), 1u);
    }
    // The field kept its focus and its text, except that plain Enter ends editing.
    shell.frame();
    const bool plain_enter = c.input.keys[0].key == GLFW_KEY_ENTER && c.input.keys[0].mods == 0;
    if (c.field_focused) {
      EXPECT_EQ(shell.field_active, !plain_enter && !c.focus_search) << page;
    }
    // Ctrl+K gives the search box the focus.
    const bool searching = ImGui::GetCurrentContext()->ActiveId != 0 && !shell.field_active;
    EXPECT_EQ(searching, c.focus_search) << page;
    EXPECT_STREQ(shell.text, "5");
  }
}

// Readings of a question, as the reader would give them.
AskRead reading(const char* key, std::vector<ReadInput> inputs, bool answered,
                std::vector<std::string> needs = {}) {
  AskRead r;
  r.hit.key = key;
  r.hit.model_id = kModel;
  r.inputs = std::move(inputs);
  r.answered = answered;
  r.needs = std::move(needs);
  r.outcome = answered ? "SOLVED" : "NEEDS_INPUT";
  return r;
}

TEST(Transitions, OpenFromQuestion) {
  struct Case {
    const char* label;
    AskRead read;
    const char* open;                 // the key chosen
    std::vector<std::string> values;  // the rows' values afterwards
    std::vector<std::string> units;   // and their units
    bool computes;
    std::optional<std::string> note;
  };
  // clang-format off
  const Case cases[] = {
      {"read and answered", reading(kLoad, {{"Q", "2", "m^3/s"}, {"C", "40", "mg/L"}}, true), kLoad,
       {"2", "40"}, {"m^3/s", "mg/L"}, true, {}},
      {"read, a value missing, with needs", reading(kLoad, {{"Q", "2", ""}}, false, {"the concentration C"}), kLoad,
       {"2", ""}, {"", "kg/m^3"}, false, "the concentration C"},
      {"read, a value missing, no needs", reading(kLoad, {{"C", "3", "g/L"}}, false), kLoad, {"", "3"},
       {"m^3/s", "g/L"}, false, "Q"},
      {"read, all values but not answered", reading(kLoad, {{"Q", "2", ""}, {"C", "3", ""}}, false), kLoad,
       {"2", "3"}, {"", ""}, false, {}},
      {"an alternative sharing no input", reading(kLoad, {{"x", "1", "m"}}, true), "enveng_bod_exerted",
       {"0.25", "2.66204e-06", "432000"}, {"kg/m^3", "1/s", "s"}, true, {}},
      {"an alternative sharing an input", reading(kLoad, {{"Q", "9", "m^3/s"}, {"w", "0.1", "m/s"}}, true), kEsp,
       {"0.1", "9", ""}, {"m/s", "m^3/s", ""}, false, "eta"},
      {"a row without unit hint keeps its unit", reading(kLoad, {{"w", "0.1", "m/s"}, {"Q", "9", ""}, {"eta", "0.9", "%"}}, true),
       kEsp, {"0.1", "9", "0.9"}, {"m/s", "", ""}, true, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Shell shell;
    shell.state->question_reading = c.read;
    shell.state->question_note = "old note";
    open_from_question(*shell.state, kModel, c.open);
    ASSERT_NE(shell.page(), nullptr) << c.label;
    EXPECT_EQ(shell.page()->capability, c.open) << c.label;
    EXPECT_EQ(shell.state->asked_capability, (CapabilityRef{kModel, c.open})) << c.label;
    const auto& rows = shell.page()->form.rows;
    ASSERT_EQ(rows.size(), c.values.size()) << c.label;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].value, c.values[i]) << c.label << " row " << rows[i].symbol;
      EXPECT_EQ(rows[i].unit, c.units[i]) << c.label << " row " << rows[i].symbol;
    }
    EXPECT_EQ(shell.page()->busy, c.computes) << c.label;
    if (!c.computes) {
      EXPECT_EQ(shell.state->question_note, c.note) << c.label;
    }
  }
  // Without a held reading, a link opens the capability and computes its worked example.
  Shell shell;
  open_from_question(*shell.state, kModel, kLoad);
  EXPECT_TRUE(shell.page()->busy);
  EXPECT_FALSE(shell.state->asked_capability.has_value());
}

TEST(Transitions, AskQuestion) {
  Shell shell;
  shell.state->host.ask = [](std::string_view q) -> AskResult {
    if (q == "load of 2 m^3/s at 30 mg/L")
      return reading(kLoad, {{"Q", "2", "m^3/s"}, {"C", "30", "mg/L"}}, true);
    return AskNotRead{"Not read: " + std::string(q), {}};
  };
  // Only the trimmed text is read; an empty one is not read at all.
  shell.state->question_text = "  \t ";
  ask_question(*shell.state);
  EXPECT_FALSE(shell.state->question_notice.has_value());
  shell.state->question_text = "  what?  ";
  ask_question(*shell.state);
  ASSERT_TRUE(shell.state->question_notice.has_value());
  EXPECT_EQ(shell.state->question_notice->first, "Not read: what?");
  EXPECT_TRUE(std::holds_alternative<HomePage>(shell.state->page));
  shell.state->question_text = "load of 2 m^3/s at 30 mg/L\n";
  ask_question(*shell.state);
  EXPECT_FALSE(shell.state->question_notice.has_value());
  ASSERT_TRUE(shell.state->question_reading.has_value());
  ASSERT_NE(shell.page(), nullptr);
  EXPECT_EQ(shell.page()->form.rows[1].unit, "mg/L");
  EXPECT_TRUE(shell.page()->busy);
  shell.workers.run_all();
  shell.frame();
  ASSERT_TRUE(shell.page()->answer.has_value());
  EXPECT_TRUE(shell.page()->answer->solved);
  // A later question that is not read keeps the page and drops the reading.
  shell.state->question_text = "nonsense";
  ask_question(*shell.state);
  EXPECT_FALSE(shell.state->question_reading.has_value());
  EXPECT_NE(shell.page(), nullptr);
}

}  // namespace
}  // namespace orvane::desktop
