// The window's frame without a window: panels and their sizes, the splitter, the About window,
// the shortcuts' filtering, and the fonts and theme.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <limits>
#include <string>

#include "desktop/src/app/headless.hpp"
#include "desktop/src/app/launch.hpp"
#include "desktop/src/app/theme.hpp"
#include "desktop/src/app/update.hpp"
#include "desktop/src/app/window.hpp"

namespace orvane::desktop {
namespace {

ImVec4 colour_of(unsigned hex) {
  return ImGui::ColorConvertU32ToFloat4(IM_COL32((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, 255));
}

// A headless window with the application created in it.
struct Shell {
  explicit Shell(LaunchOptions options = {}, ImVec2 size = ImVec2(1320.0f, 860.0f)) : frames(size) {
    state = create_app(options, frames.host());
  }
  void frame(const FrameInput& input = {}) {
    frames.frame(input, [&](const Shortcuts& s) { update(*state, s); });
  }
  HeadlessFrames frames;
  std::unique_ptr<AppState> state;
};

ImGuiWindow* window_named(const char* name) { return ImGui::FindWindowByName(name); }

TEST(Shortcuts, TakenBeforeTheWidgets) {
  struct Case {
    int key, action, mods;
    bool taken;
    Shortcuts after;
  };
  const Case cases[] = {
      {GLFW_KEY_K, GLFW_PRESS, GLFW_MOD_CONTROL, true, {true, false, false}},
      {GLFW_KEY_K, GLFW_REPEAT, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT, true, {true, false, false}},
      {GLFW_KEY_K, GLFW_RELEASE, GLFW_MOD_CONTROL, true, {}},
      {GLFW_KEY_K, GLFW_PRESS, 0, false, {}},
      {GLFW_KEY_K, GLFW_PRESS, GLFW_MOD_ALT, false, {}},
      {GLFW_KEY_ENTER, GLFW_PRESS, GLFW_MOD_CONTROL, true, {false, true, false}},
      {GLFW_KEY_KP_ENTER, GLFW_PRESS, GLFW_MOD_CONTROL, true, {false, true, false}},
      // Plain Enter is noted and still reaches the focused widget.
      {GLFW_KEY_ENTER, GLFW_PRESS, 0, false, {false, false, true}},
      {GLFW_KEY_ENTER, GLFW_PRESS, GLFW_MOD_SHIFT, false, {false, false, true}},
      {GLFW_KEY_ENTER, GLFW_REPEAT, 0, false, {false, false, true}},
      {GLFW_KEY_KP_ENTER, GLFW_PRESS, 0, false, {false, false, true}},
      {GLFW_KEY_ENTER, GLFW_RELEASE, 0, false, {}},
  };
  for (const Case& c : cases) {
    Shortcuts s;
    EXPECT_EQ(take_shortcut(s, c.key, c.action, c.mods), c.taken)
        << c.key << " " << c.action << " " << c.mods;
    EXPECT_EQ(s.focus_search, c.after.focus_search) << c.key;
    EXPECT_EQ(s.compute, c.after.compute) << c.key;
    EXPECT_EQ(s.enter, c.after.enter) << c.key;
  }
}

// A focused text field keeps its focus and its text through Ctrl+K and Ctrl+Enter; plain Enter
// ends its editing, as it should.
TEST(Shortcuts, FocusedFieldNeitherSeesNorLosesThem) {
  HeadlessFrames frames;
  auto state = create_app({}, frames.host());
  char text[64] = "12.5";
  bool active = false;
  auto body = [&](const Shortcuts& s) {
    update(*state, s);
    ImGui::SetNextWindowPos(ImVec2(500, 300));
    ImGui::Begin("probe");
    if (ImGui::GetFrameCount() == 2) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##field", text, sizeof text);
    active = ImGui::IsItemActive();
    ImGui::End();
  };
  for (int i = 0; i < 4; ++i) frames.frame({}, body);
  ASSERT_TRUE(active);
  frames.frame(FrameInput::tap(GLFW_KEY_ENTER, GLFW_MOD_CONTROL), body);
  frames.frame({}, body);
  EXPECT_TRUE(active);
  EXPECT_STREQ(text, "12.5");
  // Focus by keyboard selects the whole text; End puts the caret after it.
  frames.frame(FrameInput::tap(GLFW_KEY_END), body);
  frames.frame(FrameInput::typed("7"), body);
  EXPECT_STREQ(text, "12.57");
  frames.frame(FrameInput::tap(GLFW_KEY_ENTER), body);
  frames.frame({}, body);
  EXPECT_FALSE(active);
  // Ctrl+K reaches no field as a "k": the search box takes the focus, empty.
  frames.frame(FrameInput::tap(GLFW_KEY_K, GLFW_MOD_CONTROL), body);
  EXPECT_FALSE(state->focus_search);
  frames.frame({}, body);
  EXPECT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
  EXPECT_STREQ(text, "12.57");
  EXPECT_EQ(state->search_query, "");
}

TEST(Panels, SideWidthLimits) {
  struct Case {
    float wanted, available, width;
  };
  // clang-format off
  const Case cases[] = {
      {330, 1320, 330}, {100, 1320, 250}, {250, 1320, 250}, {560, 1320, 560}, {900, 1320, 560},
      // In a window narrower than the panel, the panel takes the whole width.
      {330, 200, 200}, {330, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(side_panel_width(c.wanted, c.available), c.width) << c.wanted << " " << c.available;
}

TEST(Panels, LaidOutInTheWindow) {
  for (ImVec2 size : {ImVec2(1320, 860), ImVec2(760, 520)}) {
    Shell shell({}, size);
    shell.frame();
    shell.frame();
    ImGuiWindow* top = window_named("top");
    ImGuiWindow* nav = window_named("nav");
    ImGuiWindow* central = window_named("central");
    ASSERT_TRUE(top && nav && central);
    EXPECT_EQ(top->Pos.x, 0);
    EXPECT_EQ(top->Pos.y, 0);
    EXPECT_EQ(top->Size.x, size.x);
    // The top bar's row of 26-point widgets inside its 9-point margins.
    EXPECT_EQ(top->Size.y, 44);
    EXPECT_EQ(nav->Pos.y, 44);
    EXPECT_EQ(nav->Size.x, kSideDefault);
    EXPECT_EQ(nav->Size.y, size.y - 44);
    EXPECT_EQ(central->Pos.x, kSideDefault);
    EXPECT_EQ(central->Size.x, size.x - kSideDefault);
    EXPECT_EQ(central->Size.y, size.y - 44);
  }
}

TEST(Panels, SplitterKeepsTheSidePanelWithinItsLimits) {
  Shell shell;
  shell.frame();
  auto drag = [&](float from_x, float to_x) {
    FrameInput press;
    press.mouse = ImVec2(from_x, 400);
    shell.frame(press);
    press.mouse_down[0] = true;
    shell.frame(press);
    FrameInput move;
    move.mouse = ImVec2(to_x, 400);
    move.mouse_down[0] = true;
    shell.frame(move);
    FrameInput up;
    up.mouse = ImVec2(to_x, 400);
    shell.frame(up);
    shell.frame(up);
  };
  drag(330, 420);
  EXPECT_EQ(shell.state->panels.side_width, 420);
  EXPECT_EQ(window_named("central")->Pos.x, 420);
  drag(420, 900);
  EXPECT_EQ(shell.state->panels.side_width, kSideMax);
  drag(560, 40);
  EXPECT_EQ(shell.state->panels.side_width, kSideMin);
  // A press away from the edge does not drag.
  drag(700, 300);
  EXPECT_EQ(shell.state->panels.side_width, kSideMin);
}

TEST(About, CentredEachTimeAndClosedByItsButton) {
  Shell shell;
  for (int round = 0; round < 2; ++round) {
    shell.state->show_about = true;
    for (int i = 0; i < 20; ++i) shell.frame();
    ImGuiWindow* about = window_named("About Orvane Environmental Engineering###about");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->Active);
    EXPECT_EQ(about->Size.x, kAboutWidth);
    EXPECT_NEAR(about->Pos.x + about->Size.x / 2, 660, 1.0);
    EXPECT_NEAR(about->Pos.y + about->Size.y / 2, 430, 1.0);
    EXPECT_EQ(shell.state->panels.about_alpha, 1.0f);
    // The close button sits at the right of the title bar.
    const ImRect title = about->TitleBarRect();
    const ImVec2 close(title.Max.x - ImGui::GetStyle().FramePadding.x - about->TitleBarHeight() / 2,
                       title.GetCenter().y);
    FrameInput click;
    click.mouse = close;
    shell.frame(click);
    click.mouse_down[0] = true;
    shell.frame(click);
    click.mouse_down[0] = false;
    shell.frame(click);
    EXPECT_FALSE(shell.state->show_about);
    for (int i = 0; i < 20; ++i) shell.frame();
    EXPECT_EQ(shell.state->panels.about_alpha, 0.0f);
    EXPECT_FALSE(about->Active);
  }
}

TEST(Theme, BothLooksKeptAndSpacingSet) {
  HeadlessFrames frames;
  apply_theme(true);
  apply_theme(false);
  struct Role {
    ImGuiCol slot;
    unsigned dark, light;
  };
  // clang-format off
  const Role roles[] = {
      {ImGuiCol_WindowBg, 0x1d1c25, 0xffffff},     {ImGuiCol_FrameBg, 0x14131a, 0xfaf9fc},
      {ImGuiCol_TableRowBgAlt, 0x17161d, 0xeeecf3}, {ImGuiCol_Text, 0xe8e6ef, 0x1d1b26},
      {ImGuiCol_Button, 0x3c3c3c, 0xe6e6e6},       {ImGuiCol_ButtonHovered, 0x464646, 0xdcdcdc},
      {ImGuiCol_ButtonActive, 0x373737, 0xa5a5a5}, {ImGuiCol_Border, 0x3c3c3c, 0xbebebe},
  };
  // clang-format on
  for (const Role& r : roles) {
    const ImVec4 d = theme_style(true).Colors[r.slot], l = theme_style(false).Colors[r.slot];
    const ImVec4 want_d = colour_of(r.dark), want_l = colour_of(r.light);
    EXPECT_EQ(d.x, want_d.x) << r.slot;
    EXPECT_EQ(d.y, want_d.y) << r.slot;
    EXPECT_EQ(d.z, want_d.z) << r.slot;
    EXPECT_EQ(l.x, want_l.x) << r.slot;
    EXPECT_EQ(l.y, want_l.y) << r.slot;
    EXPECT_EQ(l.z, want_l.z) << r.slot;
    EXPECT_EQ(ImGui::GetStyle().Colors[r.slot].x, want_l.x) << r.slot;
  }
  // The selection is the accent at 45 % (dark) and 25 % (light) opacity.
  EXPECT_NEAR(theme_style(true).Colors[ImGuiCol_TextSelectedBg].w, 115.0f / 255.0f, 1e-6);
  EXPECT_NEAR(theme_style(false).Colors[ImGuiCol_TextSelectedBg].w, 64.0f / 255.0f, 1e-6);
  for (bool dark : {true, false}) {
    const ImGuiStyle& s = theme_style(dark);
    EXPECT_EQ(s.ItemSpacing.x, 8.0f);
    EXPECT_EQ(s.ItemSpacing.y, 7.0f);
    EXPECT_EQ(s.FramePadding.x, 10.0f);
    EXPECT_EQ(s.FramePadding.y, 5.0f);
    EXPECT_EQ(s.WindowRounding, 10.0f);
    EXPECT_EQ(s.PopupRounding, 6.0f);
    EXPECT_EQ(s.FrameRounding, 6.0f);
  }
  apply_theme(true);
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, colour_of(0x1d1c25).x);
}

TEST(Theme, PaletteTables) {
  const Palette& d = palette(true);
  const Palette& l = palette(false);
  const std::pair<ImU32, ImU32> rows[] = {
      {d.background, IM_COL32(0x12, 0x11, 0x17, 255)}, {l.background, IM_COL32(0xf5, 0xf4, 0xf8, 255)},
      {d.panel, IM_COL32(0x17, 0x16, 0x1d, 255)},      {l.panel, IM_COL32(0xee, 0xec, 0xf3, 255)},
      {d.accent, IM_COL32(0xff, 0x5c, 0x93, 255)},     {l.accent, IM_COL32(0xe0, 0x30, 0x6f, 255)},
      {d.muted, IM_COL32(0xa0, 0x9d, 0xac, 255)},      {l.muted, IM_COL32(0x6b, 0x68, 0x78, 255)},
      {d.success, IM_COL32(0x3d, 0xd6, 0x9b, 255)},    {l.danger, IM_COL32(0xb4, 0x3a, 0x2a, 255)},
      {d.input_fill, IM_COL32(0x14, 0x13, 0x1a, 255)}, {l.text_strong, IM_COL32(0x1d, 0x1b, 0x26, 255)},
  };
  for (const auto& [got, want] : rows) EXPECT_EQ(got, want);
}

TEST(Fonts, SizesFamiliesAndFallback) {
  HeadlessFrames frames;
  const UiFonts& f = ui_fonts();
  struct Case {
    ImFont* font;
    float em;
    FontFile first;
  };
  // clang-format off
  const Case cases[] = {
      {f.heading, 22.0f, FontFile::Bold},  {f.body, 14.5f, FontFile::Sans}, {f.button, 14.0f, FontFile::Sans},
      {f.small, 12.0f, FontFile::Sans},    {f.mono, 14.0f, FontFile::Mono}, {f.bold_label, 11.5f, FontFile::Bold},
      {f.math, kMathBakeEm, FontFile::Serif},    {f.math_it, kMathBakeEm, FontFile::SerifItalic},
      {f.math_bf, kMathBakeEm, FontFile::SerifBold},
  };
  // clang-format on
  for (const Case& c : cases) {
    ASSERT_NE(c.font, nullptr);
    EXPECT_NEAR(c.font->FontSize, font_pixels(c.first, c.em), 0.01);
  }
  EXPECT_FLOAT_EQ(font_pixels(FontFile::Sans, 100.0f), 116.40625f);
  EXPECT_FLOAT_EQ(font_pixels(FontFile::SerifBold, 100.0f), 117.48046875f);
  EXPECT_EQ(ImGui::GetIO().FontDefault, f.body);
  // The typesetter's prose is the atlas's first font: the body font.
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], f.body);
  // Every font covers the characters the screens and formulas use.
  for (ImFont* font : {f.body, f.heading, f.mono, f.math, f.math_it, f.math_bf}) {
    for (ImWchar c :
         {u'A', u'µ', u'°', u'α', u'Ω', u'σ', u'→', u'≤', u'√', u'∑', u'·', u'—', u'²', u'₂', u'℃'}) {
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    }
  }
  // The contour integral is not in DejaVu Serif: the math families take it from Sans.
  EXPECT_NE(f.math->FindGlyphNoFallback(0x222E), nullptr);
  EXPECT_NE(f.math_it->FindGlyphNoFallback(0x222E), nullptr);
  // The one-dot leader is not in Sans Mono; the monospace family takes it from Sans.
  EXPECT_NE(f.mono->FindGlyphNoFallback(0x2024), nullptr);
}

TEST(Labels, UpperCase) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"inputs", "INPUTS"}, {"Holds when", "HOLDS WHEN"}, {"µg/m³ · ß", "ΜG/M³ · SS"}, {"", ""}, {"δ-value", "Δ-VALUE"},
  };
  // clang-format on
  for (const auto& [in, out] : cases) EXPECT_EQ(upper_text(in), out) << in;
}

}  // namespace
}  // namespace orvane::desktop

namespace orvane::desktop {
namespace {

// Characters of the model's texts beyond the common blocks (the dotted m of a mass flow) are baked
// into the interface fonts.
TEST(Fonts, DescriptorCharacters) {
  HeadlessFrames plain;
  EXPECT_EQ(ui_fonts().body->FindGlyphNoFallback(0x1E41), nullptr);
  HeadlessFrames frames(ImVec2(1320, 860), false);
  auto state = create_app({}, frames.host());
  for (ImFont* font : {ui_fonts().body, ui_fonts().heading, ui_fonts().small}) {
    EXPECT_NE(font->FindGlyphNoFallback(0x1E41), nullptr);
  }
}

}  // namespace
}  // namespace orvane::desktop

namespace orvane::desktop {
namespace {

// Frames are asked for only while something moves; a still picture waits for input.
TEST(Frames, PacedByWhatMoves) {
  HeadlessFrames frames;
  auto state = create_app({}, frames.host());
  frames.frame({}, [&](const Shortcuts& s) { update(*state, s); });
  EXPECT_EQ(next_frame_in(*state), std::numeric_limits<double>::infinity());
  state->show_about = true;
  EXPECT_GT(next_frame_in(*state), 0.0);
  EXPECT_LT(next_frame_in(*state), 0.1);
  for (int i = 0; i < 30; ++i) frames.frame({}, [&](const Shortcuts& s) { update(*state, s); });
  EXPECT_EQ(next_frame_in(*state), std::numeric_limits<double>::infinity());
  frames.host().launch = [](std::function<void()>) { return true; };  // a compute that never ends
  state->host.launch = frames.host().launch;
  open_capability(*state, "environmental_engineering", "enveng_pollutant_load", true);
  EXPECT_TRUE(page_busy(*state));
  EXPECT_LT(next_frame_in(*state), 0.1);
}

}  // namespace
}  // namespace orvane::desktop

namespace orvane::desktop {
namespace {

// The warm-up's workers would compete with drawing the first frame: the window starts them once
// it shows, not the application's creation.
TEST(Frames, WarmUpStartsAfterTheFirstFrame) {
  HeadlessFrames frames;
  DeferredLauncher workers;
  frames.host().launch = workers.launcher();
  auto state = create_app({}, frames.host());
  EXPECT_EQ(workers.pending(), 0u);
  warm_up(*state);
  EXPECT_EQ(workers.pending(), 1u);
}

TEST(Icon, DecodedByContent) {
  const std::optional<Icon> icon = decode_icon(embedded_icon_png());
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->height, 256);
  EXPECT_EQ(icon->rgba.size(), 256u * 256u * 4u);
  // Transparent corners around the rounded square, opaque white in the drop.
  EXPECT_EQ(icon->rgba[3], 0);
  const std::size_t centre = (140u * 256u + 128u) * 4u;
  EXPECT_EQ(icon->rgba[centre], 255);
  EXPECT_EQ(icon->rgba[centre + 3], 255);
  // Anything that is not a PNG gives no icon, silently.
  for (std::string_view bad :
       {std::string_view(), std::string_view("not a picture"), embedded_icon_png().substr(0, 100)}) {
    EXPECT_FALSE(decode_icon(bad).has_value());
  }
  const WindowOptions window = window_options();
  EXPECT_EQ(window.title, "Orvane Environmental Engineering");
  EXPECT_EQ(window.app_id, "orvane-environmental-engineering");
  EXPECT_EQ(window.width, 1320);
  EXPECT_EQ(window.height, 860);
  EXPECT_EQ(window.min_width, 760);
  EXPECT_EQ(window.min_height, 520);
  EXPECT_TRUE(window.icon.has_value());
}

}  // namespace
}  // namespace orvane::desktop
