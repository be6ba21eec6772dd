// The screens in headless frames: the layout arithmetic they fix, the texts they compose, and the
// keyboard and mouse flows of the side panel, the capability page and the answer card.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "desktop/src/app/headless.hpp"
#include "desktop/src/app/launch.hpp"
#include "desktop/src/app/update.hpp"
#include "desktop/src/compute.hpp"
#include "desktop/src/screens/widgets.hpp"
#include "desktop/src/screens/screens.hpp"

namespace orvane::desktop {
namespace {

using namespace screens;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr const char* kDeficit = "enveng_streeter_phelps_deficit";

struct Shell {
  explicit Shell(LaunchOptions options = {}, ImVec2 size = ImVec2(1320.0f, 860.0f)) : frames(size) {
    state = create_app(options, frames.host());
    frame();
  }
  void frame(const FrameInput& input = {}) {
    frames.frame(input, [&](const Shortcuts& s) { update(*state, s); });
  }
  void frames_n(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void tap(int key, int mods = 0) { frame(FrameInput::tap(key, mods)); }
  void type(const std::string& text) { frame(FrameInput::typed(text)); }
  const Answer* answer() {
    const CapabilityPage* page = capability_page(*state);
    return page != nullptr && page->answer ? &*page->answer : nullptr;
  }
  HeadlessFrames frames;
  std::unique_ptr<AppState> state;
};

TEST(ScreenLayout, ContentColumn) {
  struct Case {
    float available, width, margin;
  };
  for (const Case& c : {Case{1400, 1180, 110}, Case{1000, 986, 7}, Case{2000, 1180, 410}, Case{10, -4, 7}}) {
    const ColumnLayout column = content_column(c.available);
    EXPECT_FLOAT_EQ(column.width, c.width) << c.available;
    EXPECT_FLOAT_EQ(column.margin, c.margin) << c.available;
  }
}

TEST(ScreenLayout, ColumnCounts) {
  struct Case {
    float available;
    int topics, inputs, figures;
  };
  // clang-format off
  const Case cases[] = {
      {1200, 3, 3, 2}, {1000, 2, 3, 2}, {950, 2, 2, 2}, {900, 2, 2, 2}, {899, 2, 2, 1}, {720, 2, 2, 1},
      {700, 1, 2, 1},  {359, 1, 1, 1},  {329, 1, 1, 1}, {0, 1, 1, 1},    {-50, 1, 1, 1}, {kNaN, 1, 1, 1},
      {1e30f, 3, 3, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(topic_columns(c.available), c.topics) << c.available;
    EXPECT_EQ(input_columns(c.available), c.inputs) << c.available;
    EXPECT_EQ(figure_columns(c.available), c.figures) << c.available;
  }
}

// A figure is shown by its picture's own size (its pixels over the scale they were drawn at), not by
// the pixels it happens to have: 1040 x 680 at scale 2 and 425 x 278 at 425 / 520 are both shown as
// the 520 x 340 picture.
TEST(ScreenLayout, FigureImageSizes) {
  struct Case {
    float available, w, h, shown_w, shown_h;
  };
  const float small = figure_scale_for_width(425);
  // clang-format off
  const Case cases[] = {
      {600, 520, 340, 600, 392.3077f},
      {1000, 520, 340, 832, 544},
      {832, 520, 340, 832, 544},
      {1000, 1040 / 2.0f, 680 / 2.0f, 832, 544},
      {1000, 425 / small, 278 / small, 832, 544.2259f},  // the height read back holds the rounding up
      {0, 520, 340, 0, 0},
      {-5, 520, 340, 0, 0},
      {500, 0, 340, 0, 0},  // an empty picture shows nothing rather than dividing by zero
  };
  // clang-format on
  for (const Case& c : cases) {
    const ImVec2 size = figure_image_size(c.available, c.w, c.h);
    EXPECT_NEAR(size.x, c.shown_w, 1e-3) << c.available << " " << c.w;
    EXPECT_NEAR(size.y, c.shown_h, 1e-3) << c.available << " " << c.w;
  }
}

// Whole device pixels across a shown width, and positions on whole device pixels.
TEST(ScreenLayout, FigurePixelWidthsAndPixelPositions) {
  struct Case {
    float points, scale;
    std::uint32_t pixels;
  };
  const Case cases[] = {
      {425, 1, 425}, {425, 2, 850},    {425, 1.25f, 531}, {425.5f, 1, 425},  // never a pixel more
      {832, 1, 832}, {330, 1.5f, 495}, {0.5f, 1, 0},      {0, 2, 0},
      {-3, 1, 0},    {kNaN, 1, 0},     {425, kNaN, 0},    {3000, 2, 4096},  // the largest drawn
  };
  for (const Case& c : cases)
    EXPECT_EQ(figure_pixel_width(c.points, c.scale), c.pixels) << c.points << " " << c.scale;
  const std::tuple<float, float, float> snaps[] = {
      {373.25f, 1, 373}, {373.5f, 1, 374}, {372.9f, 1.25f, 372.8f}, {100.3f, 2, 100.5f}, {7.2f, 0, 7.2f},
  };
  for (const auto& [points, scale, snapped] : snaps)
    EXPECT_FLOAT_EQ(snap_to_pixel(points, scale), snapped) << points;
}

// Glyphs per line of what `draw` puts into a window whose content is `columns` monospace
// characters wide: each visible glyph is one quad, and lines stand one font size apart.
std::vector<int> glyphs_per_line(float columns, const std::function<void()>& draw) {
  HeadlessFrames frames(ImVec2(800.0f, 400.0f));
  std::vector<int> counts;
  frames.frame({}, [&](const Shortcuts&) {
    const ImFont* mono = ui_fonts().mono;
    const float padding = ImGui::GetStyle().WindowPadding.x;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(columns * mono->GetCharAdvance('0') + 2.0f * padding, 400.0f));
    ImGui::Begin("wrap", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int first = list->VtxBuffer.Size;
    const float top = ImGui::GetCursorScreenPos().y;
    draw();
    for (int v = first; v + 3 < list->VtxBuffer.Size; v += 4) {
      const auto line = static_cast<size_t>((list->VtxBuffer[v].pos.y - top) / mono->FontSize);
      if (counts.size() <= line) counts.resize(line + 1, 0);
      ++counts[line];
    }
    ImGui::End();
  });
  return counts;
}

// Captions, labels and rich text break at spaces only: "0.046006" is never cut after its point,
// though "M = 0." would fit on the first line.
TEST(ScreenLayout, WrappedTextKeepsNumbersWhole) {
  const std::vector<int> expected = {2, 8, 6};  // "M =", "0.046006", "kg/mol"
  EXPECT_EQ(glyphs_per_line(9, [] { label(ui_fonts().mono, kMonospaceEm, 0, "M = 0.046006 kg/mol"); }),
            expected);
  EXPECT_EQ(glyphs_per_line(9,
                            [] {
                              ImFont* mono = ui_fonts().mono;
                              rich_text({{"M = 0.04", mono, kMonospaceEm, IM_COL32_WHITE},
                                         {"6006 kg/mol", mono, kMonospaceEm, IM_COL32_WHITE}},
                                        ImGui::GetContentRegionAvail().x);
                            }),
            expected);
  EXPECT_EQ(glyphs_per_line(9, [] { link("unit", "M = 0.046006 kg/mol", IM_COL32_WHITE, ui_fonts().mono); }),
            expected);
}

TEST(ScreenTexts, TimesNumbersHeadingsAndCuts) {
  // clang-format off
  const std::pair<double, const char*> times[] = {
      {0.5, "0.50 ms"}, {0.004, "0.00 ms"}, {42.3, "42.3 ms"}, {99.96, "100.0 ms"},
      {100, "100 ms"},  {250, "250 ms"},    {1234.6, "1235 ms"},
  };
  // clang-format on
  for (const auto& [ms, text] : times) EXPECT_EQ(time_text(ms), text) << ms;
  EXPECT_EQ(computed_in_text(0.5), "Computed in 0.50 ms on this computer.");

  const std::pair<std::uint64_t, const char*> numbers[] = {
      {0, "0"}, {99, "99"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"},
  };
  for (const auto& [n, text] : numbers) EXPECT_EQ(group_thousands(n), text) << n;

  const std::pair<const char*, const char*> headings[] = {
      {"SOLVED", "Answer"},
      {"AMBIGUOUS", "More than one reading"},
      {"NO_SOLUTION", "No admissible answer"},
      {"OUT_OF_SCOPE", "Outside this model"},
      {"INVALID_INPUT", "An input cannot be used"},
      {"MISSING_INPUT", "A value is missing"},
      {"UNRECOGNIZED_FORMAT", "Not understood"},
      {"NEEDS_INPUT", "Not computed"},
      {"solved", "Not computed"},
      {"SOLVED ", "Not computed"},
      {"", "Not computed"},
  };
  for (const auto& [outcome, heading] : headings) EXPECT_EQ(outcome_heading(outcome), heading) << outcome;

  EXPECT_EQ(cut_display(std::string(1500, '7'), 1500), std::string(1500, '7'));
  EXPECT_EQ(cut_display(std::string(1501, '7'), 1500), std::string(1500, '7') + " …");
  // Characters are counted, not bytes: "µ" is two bytes.
  std::string micro;
  for (int i = 0; i < 1501; ++i) micro += "µ";
  EXPECT_EQ(cut_display(micro, 1500), micro.substr(0, 3000) + " …");

  EXPECT_EQ(copy_text({"rho", "", "1.2", "1.2041", "kg/m^3"}), "1.2041 kg/m^3");
  EXPECT_EQ(copy_text({"n", "", "3", "3", ""}), "3");

  EXPECT_EQ(fill("{} · {}", "a", 7), "a · 7");
  EXPECT_EQ(fill("{} and {}", "only"), "only and {}");
  // Each premultiplied channel scaled, rounded and clamped.
  EXPECT_EQ(faded(IM_COL32(100, 200, 255, 255), 0.22f), IM_COL32(22, 44, 56, 56));
  EXPECT_EQ(faded(IM_COL32(100, 200, 255, 255), 0.10f), IM_COL32(10, 20, 26, 26));
  // Back to the straight alpha Dear ImGui blends with.
  EXPECT_EQ(straight_alpha(IM_COL32(22, 44, 56, 56)), IM_COL32(100, 200, 255, 56));
  EXPECT_EQ(straight_alpha(IM_COL32(200, 0, 10, 100)), IM_COL32(255, 0, 26, 100));
  EXPECT_EQ(straight_alpha(IM_COL32(40, 40, 40, 0)), 0u);
  EXPECT_EQ(straight_alpha(IM_COL32(1, 2, 3, 255)), IM_COL32(1, 2, 3, 255));
}

TEST(ScreenTexts, AboutCounts) {
  IndexModel one{"m", "M",   "F",
                 "S", "2.0", {{"A", {{"a", "A", "formula"}, {"b", "B", "formula"}}}, {"B", {}}}};
  EXPECT_EQ(about_count_text({one}), "2 capabilities in 2 topics (model version 2.0).");
  IndexModel big = one;
  big.topics[0].caps.resize(1200);
  EXPECT_EQ(about_count_text({big}), "1,200 capabilities in 2 topics (model version 2.0).");
  EXPECT_EQ(about_count_text({one, big}), "2 models, 1,202 capabilities.");
  EXPECT_EQ(about_count_text(family_index()), "99 capabilities in 7 topics (model version 1.0.0).");
}

TEST(ScreenTexts, TargetAndWorkedExample) {
  InputForm form;
  form.rows = {{"c", "concentration", "kg/m^3", InputType::Number, {}, "9", "g/L", "1", "kg/m^3", true},
               {"k", "rate", "1/s", InputType::Number, {}, "", "", "2", "1/s", false}};
  form.target = "c";
  form.example_target = "k";
  EXPECT_EQ(target_text(form), "c — concentration");
  form.target = "z";
  EXPECT_EQ(target_text(form), "z");
  form.target.reset();
  EXPECT_EQ(target_text(form), "");
  restore_example(form);
  EXPECT_EQ(form.rows[0].value, "1");
  EXPECT_EQ(form.rows[0].unit, "kg/m^3");
  EXPECT_EQ(form.rows[1].value, "2");
  EXPECT_EQ(form.target, std::optional<std::string>("k"));
  form.example_target.reset();
  restore_example(form);
  EXPECT_FALSE(form.target.has_value());
}

TEST(ScreenTexts, QuestionEcho) {
  auto repeated = [](std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  struct Case {
    const char* why;
    std::string question;
    std::string echo;
  };
  const Case cases[] = {
      {"trimmed", "  How loud?\n", "Your question: How loud?"},
      {"200 characters stay whole", std::string(200, 'q'), "Your question: " + std::string(200, 'q')},
      {"a pasted page is cut", std::string(1000, 'q'), "Your question: " + std::string(200, 'q') + " \u2026"},
      // "µ" is two bytes: the cut falls between characters, never inside one.
      {"characters, not bytes", repeated("\u00b5", 201), "Your question: " + repeated("\u00b5", 200) + " \u2026"},
      {"blank", "   ", "Your question: "},
      // The same white space as the Ask button and the reader: no-break space, form feed, tab.
      {"white space of any kind", "\u00a0\fHow loud?\v\u3000", "Your question: How loud?"},
      {"blank of any kind", "\u00a0\f\t\u2003", "Your question: "},
  };
  for (const Case& c : cases) EXPECT_EQ(question_echo_text(c.question), c.echo) << c.why;
}

// A link that wraps is underlined, while hovered, line by line: each segment lies under its own
// line's text and is no wider than it.
TEST(ScreenLayout, WrappedLinkUnderlinesEachLine) {
  HeadlessFrames frames(ImVec2(760.0f, 520.0f));
  const char* text = "Temperature dependence of Henry's constant (van 't Hoff)";
  const ImU32 colour = IM_COL32(10, 200, 30, 255);
  const ImU32 clear = colour & ~IM_COL32_A_MASK;
  ImVec2 pos;
  float px = 0.0f;
  std::vector<ImDrawVert> drawn;
  auto draw = [&](ImVec2 mouse) {
    FrameInput input;
    input.mouse = mouse;
    frames.frame(input, [&](const Shortcuts&) {
      ImGui::SetNextWindowPos(ImVec2(100.0f, 100.0f));
      ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
      ImGui::Begin("links", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
      const int first = ImGui::GetWindowDrawList()->VtxBuffer.Size;
      pos = ImGui::GetCursorScreenPos();
      px = font_pixels(FontFile::Sans, kBodyEm);
      link("henry", text, colour);
      const ImDrawList* list = ImGui::GetWindowDrawList();
      drawn.assign(list->VtxBuffer.Data + first, list->VtxBuffer.Data + list->VtxBuffer.Size);
      ImGui::End();
    });
  };
  draw(ImVec2(5.0f, 5.0f));
  draw(ImVec2(5.0f, 5.0f));
  const std::vector<ImDrawVert> plain = drawn;
  draw(ImVec2(pos.x + 10.0f, pos.y + px * 0.5f));
  draw(ImVec2(pos.x + 10.0f, pos.y + px * 0.5f));
  ASSERT_GT(drawn.size(), plain.size()) << "the hovered link draws no underline";
  // The glyphs' horizontal extent on each line, and the underline's segments by line.
  std::vector<std::pair<float, float>> glyphs, segments;
  auto widen = [&](std::vector<std::pair<float, float>>& spans, std::size_t line, float x) {
    if (spans.size() <= line) spans.resize(line + 1, {FLT_MAX, -FLT_MAX});
    spans[line] = {std::min(spans[line].first, x), std::max(spans[line].second, x)};
  };
  // Each glyph is a quad of four vertices, counted to the line its middle lies on.
  ASSERT_EQ(plain.size() % 4, 0u);
  for (std::size_t q = 0; q < plain.size(); q += 4) {
    const float middle = 0.5f * (plain[q].pos.y + plain[q + 2].pos.y);
    for (std::size_t k = q; k < q + 4; ++k)
      widen(glyphs, static_cast<std::size_t>((middle - pos.y) / px), plain[k].pos.x);
  }
  ASSERT_EQ(glyphs.size(), 2u) << "the text no longer wraps in two lines";
  // An underline vertex is counted to the line whose lower edge it lies within half a line of.
  std::vector<std::pair<float, float>> heights;
  for (std::size_t i = plain.size(); i < drawn.size(); ++i) {
    const ImDrawVert& v = drawn[i];
    ASSERT_TRUE(v.col == colour || v.col == clear);
    const float from_middle = v.pos.y - pos.y - 0.5f * px;
    ASSERT_GE(from_middle, 0.0f);
    const auto line = static_cast<std::size_t>(from_middle / px);
    widen(segments, line, v.pos.x);
    if (heights.size() <= line) heights.resize(line + 1, {FLT_MAX, -FLT_MAX});
    heights[line] = {std::min(heights[line].first, v.pos.y), std::max(heights[line].second, v.pos.y)};
  }
  for (std::size_t k = 0; k < heights.size(); ++k) {
    // Thin, and near the line's lower edge, below its letters' baseline.
    const float middle = 0.5f * (heights[k].first + heights[k].second);
    EXPECT_LT(heights[k].second - heights[k].first, 4.0f) << k;
    EXPECT_NEAR(middle, pos.y + px * static_cast<float>(k + 1), 0.25f * px) << k;
  }
  ASSERT_EQ(segments.size(), glyphs.size());
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    SCOPED_TRACE("line " + std::to_string(k));
    EXPECT_NEAR(segments[k].first, glyphs[k].first, 2.0f);
    EXPECT_LE(segments[k].second, glyphs[k].second + 2.0f);
    EXPECT_GE(segments[k].second, glyphs[k].second - 4.0f);
  }
}

// The hint's example is a question this model answers as written: a user who types it gets an
// answer, not a page that asks for inputs the question never mentions.
TEST(TopBar, TheHintsQuestionIsAnsweredAsWritten) {
  EXPECT_NE(question_hint().find(kHintQuestion), std::string::npos);
  const AskResult r = read_question(kHintQuestion);
  ASSERT_TRUE(std::holds_alternative<AskRead>(r));
  const AskRead& reading = std::get<AskRead>(r);
  EXPECT_EQ(reading.outcome, "SOLVED") << reading.message;
  EXPECT_TRUE(reading.answered);
}

// At the smallest window the whole hint shows inside the question box.
TEST(TopBar, TheHintFitsTheBoxAtTheSmallestWindow) {
  Shell shell(LaunchOptions{}, ImVec2(760, 520));
  float row = 0.0f;
  float brand = 0.0f;
  float hint = 0.0f;
  shell.frames.frame({}, [&](const Shortcuts& keys) {
    update(*shell.state, keys);
    ImGuiWindow* top = ImGui::FindWindowByName("top");
    ASSERT_NE(top, nullptr);
    row = top->ContentRegionRect.GetWidth();
    brand = ui_fonts().heading->CalcTextSizeA(font_pixels(FontFile::Bold, 19.0f), FLT_MAX, 0.0f, "Orvane").x;
    hint = ImGui::CalcTextSize(question_hint().c_str()).x;
  });
  const float inner_margins = 2.0f * 8.0f;
  EXPECT_LE(hint + inner_margins, question_box_width(row - brand - 10.0f)) << row;
}

// A question read onto a capability that it leaves an input short of: the reading card, which says
// what the question was read as and what it lacks, is in sight once the page shows, though the
// field left empty takes the focus further down.
TEST(TopBar, TheReadingCardIsInSightAfterAQuestion) {
  const char* questions[] = {
      "What is the hardness as CaCO3 of water with 40 mg/L calcium?",
      "A stream has a deficit of 2 mg/L. What is the deficit after 3 days?",
      "Add sound levels: L = [85, 85]",
  };
  for (ImVec2 size : {ImVec2(760, 520), ImVec2(1320, 860)}) {
    for (const char* question : questions) {
      SCOPED_TRACE(std::string(question) + " at " + std::to_string(static_cast<int>(size.x)));
      Shell shell(LaunchOptions{}, size);
      // Asked as a user does: a click into the box, the question typed, Enter.
      FrameInput press;
      press.mouse = ImVec2(300.0f, 22.0f);
      press.mouse_down[0] = true;
      shell.frame(press);
      FrameInput release;
      release.mouse = press.mouse;
      shell.frame(release);
      shell.type(question);
      shell.tap(GLFW_KEY_ENTER);
      shell.frames_n(4);
      ASSERT_TRUE(shell.state->question_reading.has_value());
      ASSERT_NE(capability_page(*shell.state), nullptr);
      ImGuiWindow* page = nullptr;
      for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::strstr(window->Name, "##page-scroll") != nullptr) page = window;
      ASSERT_NE(page, nullptr);
      // The reading card is the page's first card: the first run of the card fill (with the
      // fill's clear fringe) in the page's drawing.
      const ImU32 fill = palette(shell.state->dark).surface;
      std::optional<std::pair<float, float>> card;
      for (const ImDrawVert& v : page->DrawList->VtxBuffer) {
        const bool card_vertex = v.col == fill || v.col == (fill & ~IM_COL32_A_MASK);
        if (!card_vertex) {
          if (card) break;
          continue;
        }
        if (!card) card = std::pair<float, float>(v.pos.y, v.pos.y);
        card->first = std::min(card->first, v.pos.y);
        card->second = std::max(card->second, v.pos.y);
      }
      ASSERT_TRUE(card.has_value());
      EXPECT_GE(card->first, page->InnerClipRect.Min.y - 1.0f);
      EXPECT_LE(card->second, page->InnerClipRect.Max.y + 1.0f);
    }
  }
}

TEST(TopBar, AnOverLongQuestionShowsTheReadersMessage) {
  Shell shell;
  shell.state->question_text = std::string(120000, 'a');
  ask_question(*shell.state);
  shell.frame();
  ASSERT_TRUE(shell.state->question_notice);
  EXPECT_EQ(shell.state->question_notice->first, "The question is longer than 2000 characters.");
}

// Ctrl+K, typing, arrows (one step a frame, bounded), Enter opening the highlighted hit, Escape
// emptying the box and giving the tree back with the open page's topic revealed.
TEST(SidePanel, SearchKeys) {
  Shell shell;
  shell.tap(GLFW_KEY_K, GLFW_MOD_CONTROL);
  shell.frame();
  EXPECT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
  shell.type("plume");
  shell.frame();
  EXPECT_EQ(shell.state->search_query, "plume");
  const std::vector<CapabilityHit> hits = search_capabilities("plume", 60);
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(shell.state->search_cursor, 0u);
  shell.tap(GLFW_KEY_UP);
  EXPECT_EQ(shell.state->search_cursor, 0u);
  shell.frame();
  // Two presses in one frame move one row.
  FrameInput twice;
  // clang-format off
  twice.keys = {{GLFW_KEY_DOWN, GLFW_PRESS, 0}, {GLFW_KEY_DOWN, GLFW_RELEASE, 0},
                {GLFW_KEY_DOWN, GLFW_PRESS, 0}, {GLFW_KEY_DOWN, GLFW_RELEASE, 0}};
  // clang-format on
  shell.frame(twice);
  EXPECT_EQ(shell.state->search_cursor, 1u);
  shell.frame();
  // A key pressed again in the very next frame reads as held: a frame apart, each tap is a press.
  for (std::size_t i = 0; i < hits.size() + 3; ++i) {
    shell.tap(GLFW_KEY_DOWN);
    shell.frame();
  }
  EXPECT_EQ(shell.state->search_cursor, hits.size() - 1);
  shell.tap(GLFW_KEY_UP);
  shell.frame();
  EXPECT_EQ(shell.state->search_cursor, hits.size() - 2);
  // Typing puts the highlight back on the first row; Enter opens it and computes it at once.
  shell.type("s");
  EXPECT_EQ(shell.state->search_cursor, 0u);
  const std::vector<CapabilityHit> now = search_capabilities("plumes", 60);
  ASSERT_FALSE(now.empty());
  shell.tap(GLFW_KEY_ENTER);
  shell.frame();
  const CapabilityPage* page = capability_page(*shell.state);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->capability, now[0].key);
  ASSERT_NE(shell.answer(), nullptr);
  EXPECT_TRUE(shell.answer()->solved) << shell.answer()->message;
  EXPECT_EQ(shell.state->search_query, "plumes");
  // The tree waits with its reveal while results show; Escape empties the box and reveals.
  EXPECT_TRUE(shell.state->reveal_request.has_value());
  shell.tap(GLFW_KEY_K, GLFW_MOD_CONTROL);
  shell.frame();
  shell.tap(GLFW_KEY_ESCAPE);
  EXPECT_EQ(shell.state->search_query, "");
  shell.frame();
  EXPECT_FALSE(shell.state->reveal_request.has_value());
}

// The WCAG 2 contrast of two opaque sRGB colours, from their relative luminances.
double luminance(ImU32 colour) {
  double sum = 0.0;
  const std::pair<int, double> channels[] = {
      {IM_COL32_R_SHIFT, 0.2126}, {IM_COL32_G_SHIFT, 0.7152}, {IM_COL32_B_SHIFT, 0.0722}};
  for (const auto& [shift, weight] : channels) {
    const double c = static_cast<double>((colour >> shift) & 0xFFu) / 255.0;
    sum += weight * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}
double contrast(ImU32 a, ImU32 b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// A straight-alpha colour over an opaque one, as the renderer blends them.
ImU32 over(ImU32 top, ImU32 bottom) {
  const double alpha = static_cast<double>(top >> IM_COL32_A_SHIFT) / 255.0;
  ImU32 out = IM_COL32(0, 0, 0, 255);
  for (int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT}) {
    const double t = (top >> shift) & 0xFFu, b = (bottom >> shift) & 0xFFu;
    out |= static_cast<ImU32>(std::lround(t * alpha + b * (1.0 - alpha))) << shift;
  }
  return out;
}

// The highlighted result is found at a glance in both themes: its marks stand out from the panel
// and from the row's own fill at 3:1, its texts read on the fill at 4.5:1, and the fill is the
// accent at 22 % (dark) or 10 % (light) over the panel.
TEST(SidePanel, HighlightedResultStandsOut) {
  for (bool dark : {true, false}) {
    const Palette& colours = palette(dark);
    const ResultRowLook look = result_row_look(colours, dark, true);
    const ImU32 row = over(look.fill, colours.panel);
    SCOPED_TRACE(dark ? "dark" : "light");
    EXPECT_GE(contrast(look.marker, colours.panel), 3.0);
    EXPECT_GE(contrast(look.outline, colours.panel), 3.0);
    EXPECT_GE(contrast(look.marker, row), 3.0);
    EXPECT_GE(contrast(look.title, row), 4.5);
    EXPECT_GE(contrast(look.detail, row), 4.5);
    const double share = dark ? 0.22 : 0.10;
    for (int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT}) {
      const double accent = (colours.accent >> shift) & 0xFFu, panel = (colours.panel >> shift) & 0xFFu;
      EXPECT_NEAR(static_cast<double>((row >> shift) & 0xFFu), accent * share + panel * (1.0 - share), 1.0);
    }
    // The other rows: texts on the bare panel, nothing drawn behind them.
    const ResultRowLook plain = result_row_look(colours, dark, false);
    EXPECT_EQ(plain.fill, 0u);
    EXPECT_EQ(plain.outline, 0u);
    EXPECT_EQ(plain.marker, 0u);
    EXPECT_GE(contrast(plain.title, colours.panel), 4.5);
    EXPECT_GE(contrast(plain.detail, colours.panel), 4.5);
  }
}

// The accent's marks are drawn around the highlighted row only, and follow it down the list.
TEST(SidePanel, OnlyTheHighlightedRowIsMarked) {
  for (bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Shell shell;
    if (shell.state->dark != dark) switch_theme(*shell.state);
    shell.tap(GLFW_KEY_K, GLFW_MOD_CONTROL);
    shell.frame();
    shell.type("plume rise");
    shell.frame();
    ASSERT_GE(search_capabilities("plume rise", 60).size(), 3u);
    // The vertical extent of what the search list draws in the accent.
    auto marked = [&]() -> std::optional<std::pair<float, float>> {
      const ImDrawData* data = ImGui::GetDrawData();
      std::optional<std::pair<float, float>> span;
      for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        if (list->_OwnerName == nullptr || std::strstr(list->_OwnerName, "##search-list") == nullptr)
          continue;
        for (const ImDrawVert& v : list->VtxBuffer) {
          if (v.col != palette(dark).accent) continue;
          if (!span) span = std::pair<float, float>(v.pos.y, v.pos.y);
          span->first = std::min(span->first, v.pos.y);
          span->second = std::max(span->second, v.pos.y);
        }
      }
      return span;
    };
    std::optional<std::pair<float, float>> before = marked();
    ASSERT_TRUE(before.has_value());
    for (int step = 1; step <= 2; ++step) {
      shell.tap(GLFW_KEY_DOWN);
      shell.frame();
      ASSERT_EQ(shell.state->search_cursor, static_cast<std::size_t>(step));
      const std::optional<std::pair<float, float>> now = marked();
      ASSERT_TRUE(now.has_value());
      // One row tall (a title and its details; two title lines at most), just below the last one.
      const float height = now->second - now->first;
      EXPECT_GT(height, 30.0f);
      EXPECT_LT(height, 80.0f);
      EXPECT_GE(now->first, before->second - 1.0f);
      EXPECT_LT(now->first, before->second + 20.0f);
      before = now;
    }
  }
}

// The search list as the last frame drew it: its visible band, the bottom of the search box above
// it, whether anything drawn in it is cut by the band's top edge (a row half under the search box),
// and the vertical extent of what it drew in `mark`.
struct ListDrawn {
  float field_bottom = -FLT_MAX;
  float top = 0.0f, bottom = 0.0f;
  bool cut_at_top = false;
  std::optional<std::pair<float, float>> marked;
};
ListDrawn list_drawn(ImU32 mark) {
  ListDrawn out;
  const ImU32 field = ImGui::GetColorU32(ImGuiCol_FrameBg);
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (std::strcmp(window->Name, "nav") == 0) {
      for (const ImDrawVert& v : window->DrawList->VtxBuffer)
        if (v.col == field) out.field_bottom = std::max(out.field_bottom, v.pos.y);
    }
    if (std::strstr(window->Name, "##search-list") == nullptr) continue;
    const ImDrawList* list = window->DrawList;
    out.top = window->InnerClipRect.Min.y;
    out.bottom = window->InnerClipRect.Max.y;
    // Texts above the band are still sent to be clipped: a triangle is cut when it reaches over the
    // top edge from inside the band.
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
        float low = FLT_MAX, high = -FLT_MAX;
        for (unsigned int k = 0; k < 3; ++k) {
          const float y = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])].pos.y;
          low = std::min(low, y);
          high = std::max(high, y);
        }
        if (low < out.top - 1.0f && high > out.top + 1.0f) out.cut_at_top = true;
      }
    }
    for (const ImDrawVert& v : list->VtxBuffer) {
      if (v.col != mark) continue;
      if (!out.marked) out.marked = std::pair<float, float>(v.pos.y, v.pos.y);
      out.marked->first = std::min(out.marked->first, v.pos.y);
      out.marked->second = std::max(out.marked->second, v.pos.y);
    }
  }
  return out;
}

// The marked row lies wholly in the list's visible band, and nothing of any row is cut by the
// band's top edge, just under the search box.
void expect_marked_row_in_view(const ListDrawn& list) {
  ASSERT_GT(list.field_bottom, 0.0f);
  EXPECT_GE(list.top, list.field_bottom);
  ASSERT_TRUE(list.marked.has_value()) << "no row is marked";
  EXPECT_GE(list.marked->first, list.top - 1.0f);
  EXPECT_LE(list.marked->second, list.bottom + 1.0f);
  EXPECT_FALSE(list.cut_at_top) << "a row is cut at the list's top edge";
}

// The list's own scrolling puts its top edge on a row's top, nearest the scroll wanted, keeping the
// row asked for wholly in view; the space after the rows lets the last scroll rest on a row too.
TEST(SidePanel, ScrollRestsOnARowTop) {
  const std::vector<float> tops = {0, 20, 40, 60, 80, 100, 120};  // rows 20 tall, ending at 140
  EXPECT_FLOAT_EQ(list_end_space(tops, 140, 50), 10);  // the last scroll is 100, not 90
  EXPECT_FLOAT_EQ(list_end_space(tops, 150, 50), 0);   // 100 is a row's top already
  EXPECT_FLOAT_EQ(list_end_space(tops, 140, 200), 0);  // everything shows
  struct Case {
    const char* what;
    std::vector<float> tops;
    float wanted, most, keep_top, keep_bottom, scroll;
  };
  // clang-format off
  const Case cases[] = {
      {"centred on 60..80",                tops, 45, 100, 60, 80, 40},
      {"the last row, beyond the end",     tops, 105, 100, 120, 140, 100},
      {"the first row",                    tops, -15, 100, 0, 20, 0},
      {"moved down as little as will do",  tops, 50, 100, 80, 100, 60},
      {"moved up as little as will do",    tops, 40, 100, 40, 60, 40},
      {"a row taller than the view",       {0, 20, 90}, 30, 100, 20, 90, 20},
      {"everything shows",                 tops, -40, -60, 60, 80, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(row_scroll(c.tops, c.wanted, 50, c.most, c.keep_top, c.keep_bottom), c.scroll) << c.what;
  }
}

// Wherever the open capability's row lies (the first topic, the middle, the last row of the last
// topic), the tree opens its topic and brings it wholly into view, at the smallest window too, and
// leaves no row cut under the search box.
TEST(SidePanel, OpenRowScrolledWhollyIntoView) {
  const char* keys[] = {"enveng_water_hardness", "enveng_gaussian_plume_concentration", "enveng_do_saturation",
                        "enveng_box_model", "enveng_occupational_noise_dose", kDeficit};
  for (ImVec2 size : {ImVec2(760, 520), ImVec2(1320, 860)}) {
    for (const char* key : keys) {
      SCOPED_TRACE(std::string(key) + " at " + std::to_string(static_cast<int>(size.x)));
      LaunchOptions options;
      options.open = std::string("environmental_engineering/") + key;
      Shell shell(options, size);
      shell.frames_n(4);
      ASSERT_NE(capability_page(*shell.state), nullptr);
      expect_marked_row_in_view(list_drawn(ImGui::GetColorU32(ImGuiCol_Header)));
    }
  }
}

// The row of a capability opened in the large window stays wholly in view as the window shrinks to
// the smallest size (a window manager fitting a small screen) and grows back, and as the panel is
// dragged narrower and wider, which rewraps the titles above it; no row is left cut at the top.
TEST(SidePanel, OpenRowKeptInViewAsThePanelChangesSize) {
  struct Step {
    ImVec2 window;
    float panel;
  };
  const Step steps[] = {{{760, 520}, 330}, {{1320, 860}, 330}, {{760, 520}, 330},
                        {{760, 520}, 250}, {{760, 520}, 560}, {{1000, 600}, 400}};
  for (const char* key : {"enveng_water_hardness", "enveng_do_saturation", kDeficit}) {
    SCOPED_TRACE(key);
    LaunchOptions options;
    options.open = std::string("environmental_engineering/") + key;
    Shell shell(options, ImVec2(1320, 860));
    shell.frames_n(4);
    for (const Step& step : steps) {
      SCOPED_TRACE(std::to_string(static_cast<int>(step.window.x)) + "x" +
                   std::to_string(static_cast<int>(step.window.y)) + ", panel " +
                   std::to_string(static_cast<int>(step.panel)));
      shell.frames.resize(step.window);
      shell.state->panels.side_width = step.panel;
      shell.frames_n(4);
      expect_marked_row_in_view(list_drawn(ImGui::GetColorU32(ImGuiCol_Header)));
    }
  }
}

// The side panel's scrolling list.
ImGuiWindow* search_list() {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (std::strstr(window->Name, "##search-list") != nullptr) return window;
  return nullptr;
}

// Once the user has scrolled the list (with the wheel, also while the open row is still settling,
// or by dragging its scroll bar), the list stays where they put it as the window shrinks, though
// the open row then lies below its end.
TEST(SidePanel, UsersScrollKeptAsThePanelChangesSize) {
  struct Case {
    const char* what;
    int frames_before;
    bool scroll_bar;
  };
  for (const Case& c : {Case{"the wheel while the row settles", 1, false}, Case{"the wheel", 4, false},
                        Case{"the scroll bar", 4, true}}) {
    SCOPED_TRACE(c.what);
    LaunchOptions options;
    options.open = "environmental_engineering/enveng_water_hardness";
    Shell shell(options, ImVec2(1320, 860));
    shell.frames_n(c.frames_before);
    ImGuiWindow* list = search_list();
    ASSERT_NE(list, nullptr);
    const float opened = list->Scroll.y;
    if (c.scroll_bar) {
      // Pressed near the top of the bar's track, dragged a little further up, and let go.
      const ImRect bar = ImGui::GetWindowScrollbarRect(list, ImGuiAxis_Y);
      FrameInput input;
      input.mouse = ImVec2(bar.GetCenter().x, bar.Min.y + 40.0f);
      shell.frame(input);
      input.mouse_down[0] = true;
      shell.frame(input);
      input.mouse = ImVec2(bar.GetCenter().x, bar.Min.y + 20.0f);
      shell.frame(input);
      input.mouse_down[0] = false;
      shell.frame(input);
    } else {
      FrameInput input;
      input.mouse = list->InnerRect.GetCenter();
      input.wheel = 2.0f;
      shell.frame(input);
    }
    shell.frames_n(4);
    const float scrolled = list->Scroll.y;
    EXPECT_LT(scrolled, opened - 50.0f);
    shell.frames.resize(ImVec2(760, 520));
    shell.frames_n(4);
    EXPECT_EQ(list->Scroll.y, scrolled);
    EXPECT_FALSE(list_drawn(ImGui::GetColorU32(ImGuiCol_Header)).marked.has_value());
  }
}

// Arrows down the search results keep the highlighted row wholly in view, the list's top edge on a
// row's top.
TEST(SidePanel, HighlightedResultScrolledWhollyIntoView) {
  Shell shell(LaunchOptions{}, ImVec2(760, 520));
  shell.tap(GLFW_KEY_K, GLFW_MOD_CONTROL);
  shell.frame();
  shell.type("water");
  shell.frame();
  const std::size_t count = search_capabilities("water", 60).size();
  ASSERT_GE(count, 12u);
  for (std::size_t step = 1; step < count; ++step) {
    shell.tap(GLFW_KEY_DOWN);
    shell.frames_n(2);
    SCOPED_TRACE(step);
    ASSERT_EQ(shell.state->search_cursor, step);
    expect_marked_row_in_view(list_drawn(palette(shell.state->dark).accent));
  }
}

TEST(SidePanel, NoMatchAndEnterDoesNothing) {
  Shell shell;
  shell.tap(GLFW_KEY_K, GLFW_MOD_CONTROL);
  shell.frame();
  shell.type("zzqqxx");
  shell.frame();
  EXPECT_TRUE(search_capabilities("zzqqxx", 60).empty());
  shell.tap(GLFW_KEY_ENTER);
  shell.frame();
  EXPECT_TRUE(std::holds_alternative<HomePage>(shell.state->page));
}

// The capability page: computes at once, an unreadable value then Enter in its field gives the
// invalid-input answer, Reset restores the worked example and computes it, Ctrl+Enter computes.
TEST(CapabilityPage, EnterResetAndCtrlEnter) {
  Shell shell;
  open_capability(*shell.state, "environmental_engineering", kDeficit, true);
  shell.frames_n(2);
  ASSERT_NE(shell.answer(), nullptr);
  EXPECT_TRUE(shell.answer()->solved) << shell.answer()->message;
  const InputForm example = capability_page(*shell.state)->form;
  const std::string symbol = example.rows.front().symbol;
  shell.state->question_note = symbol;  // gives the row's field the focus
  shell.frames_n(2);
  EXPECT_FALSE(shell.state->question_note.has_value());
  EXPECT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
  // Focus given by the page selects the field's text, so typing replaces it.
  shell.type("#!");
  shell.tap(GLFW_KEY_ENTER);
  shell.frames_n(2);
  ASSERT_NE(shell.answer(), nullptr);
  EXPECT_EQ(shell.answer()->outcome, "INVALID_INPUT");
  EXPECT_EQ(outcome_heading(shell.answer()->outcome), "An input cannot be used");
  EXPECT_EQ(capability_page(*shell.state)->form.rows.front().value, "#!");

  // Restoring the worked example computes it again.
  CapabilityPage* page = capability_page(*shell.state);
  const std::uint64_t before = shell.state->generation;
  restore_example(page->form);
  start_compute(*shell.state);
  shell.frames_n(2);
  EXPECT_GT(shell.state->generation, before);
  ASSERT_NE(shell.answer(), nullptr);
  EXPECT_TRUE(shell.answer()->solved);
  for (std::size_t i = 0; i < example.rows.size(); ++i) {
    EXPECT_EQ(page->form.rows[i].value, example.rows[i].value);
    EXPECT_EQ(page->form.rows[i].unit, example.rows[i].unit);
  }
  const std::uint64_t generation = shell.state->generation;
  shell.tap(GLFW_KEY_ENTER, GLFW_MOD_CONTROL);
  EXPECT_EQ(shell.state->generation, generation + 1);
}

// The window of the central column's scroll area.
ImGuiWindow* page_scroll() {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (window->ParentWindow != nullptr && std::string_view(window->ParentWindow->Name) == "central")
      return window;
  }
  return nullptr;
}

// Moves the pointer down a vertical line until the item of `id` is hovered; its position.
std::optional<ImVec2> find_item(Shell& shell, float x, ImGuiID id) {
  for (float y = 0.0f; y < 860.0f; y += 4.0f) {
    FrameInput move;
    move.mouse = ImVec2(x, y);
    shell.frame(move);
    if (ImGui::GetCurrentContext()->HoveredId == id) return ImVec2(x, y);
  }
  return std::nullopt;
}

void click(Shell& shell, ImVec2 at) {
  FrameInput input;
  input.mouse = at;
  input.mouse_down[0] = true;
  shell.frame(input);
  input.mouse_down[0] = false;
  shell.frame(input);
}

TEST(CapabilityPage, ResetButtonAndCopyToClipboard) {
  Shell shell;
  open_capability(*shell.state, "environmental_engineering", kDeficit, true);
  shell.frames_n(2);
  ASSERT_NE(shell.answer(), nullptr);
  ASSERT_TRUE(shell.answer()->solved);
  const ValueRow first = shell.answer()->values.front();
  ImGuiWindow* scroll = page_scroll();
  ASSERT_NE(scroll, nullptr);
  const float width = scroll->ContentRegionRect.GetWidth();
  const ColumnLayout column = content_column(width);
  const float left = scroll->ContentRegionRect.Min.x + column.margin;
  const float right = left + column.width;

  // Copy: at the right end of the first value line, inside the card and the value box.
  const int zero = 0;
  const ImGuiID copy = ImHashStr("Copy", 0, ImHashData(&zero, sizeof zero, scroll->ID));
  // The answer card may sit below the fold: scroll the column down first.
  FrameInput wheel;
  wheel.mouse = ImVec2(left + 50.0f, 400.0f);
  wheel.wheel = -4.0f;
  shell.frame(wheel);
  shell.frame();
  const std::optional<ImVec2> at = find_item(shell, right - 16.0f - 12.0f - 12.0f, copy);
  ASSERT_TRUE(at.has_value());
  click(shell, *at);
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), copy_text(first));
  EXPECT_NE(copy_text(first).find(first.plain), std::string::npos);

  // Reset after an edit: every value back and a compute in the same frame.
  CapabilityPage* page = capability_page(*shell.state);
  const InputForm example = page->form;
  for (InputRow& row : page->form.rows) row.value = "1e999";
  page->form.rows.front().unit = "furlong";
  const ImGuiID reset = ImHashStr("Reset", 0, scroll->ID);
  shell.frame();
  FrameInput up;
  up.mouse = ImVec2(left + 50.0f, 400.0f);
  up.wheel = 40.0f;
  shell.frame(up);
  shell.frame();
  std::optional<ImVec2> reset_at;
  // Reset follows the 110 points of Compute in the card's actions row.
  reset_at = find_item(shell, left + 16.0f + 110.0f + ImGui::GetStyle().ItemSpacing.x + 40.0f, reset);
  ASSERT_TRUE(reset_at.has_value());
  const std::uint64_t before = shell.state->generation;
  click(shell, *reset_at);
  EXPECT_GT(shell.state->generation, before);
  for (std::size_t i = 0; i < example.rows.size(); ++i) {
    EXPECT_EQ(page->form.rows[i].value, example.rows[i].example_value);
    EXPECT_EQ(page->form.rows[i].unit, example.rows[i].example_unit);
  }
  shell.frame();
  ASSERT_NE(shell.answer(), nullptr);
  EXPECT_TRUE(shell.answer()->solved);
}

// Every page draws at both sizes in both themes without leaving a card or a box open.
TEST(Screens, EveryPageDrawsAtBothSizes) {
  for (ImVec2 size : {ImVec2(1320, 860), ImVec2(760, 520)}) {
    for (bool dark : {true, false}) {
      LaunchOptions options;
      Shell shell(options, size);
      if (shell.state->dark != dark) switch_theme(*shell.state);
      shell.frame();
      EXPECT_GT(shell.frames.vertices(), 1000);
      shell.state->page = ModelOverviewPage{};
      shell.frame();
      shell.state->question_notice = std::pair<std::string, std::vector<CapabilityHit>>{
          "not a question this model reads", search_capabilities("plume", 6)};
      shell.frame();
      open_capability(*shell.state, "environmental_engineering", kDeficit, true);
      shell.frames_n(2);
      EXPECT_TRUE(shell.answer() != nullptr && shell.answer()->solved);
      shell.state->show_about = true;
      shell.frames_n(3);
      EXPECT_EQ(ImGui::GetCurrentContext()->CurrentWindowStack.Size, 0);
    }
  }
}

}  // namespace
}  // namespace orvane::desktop
