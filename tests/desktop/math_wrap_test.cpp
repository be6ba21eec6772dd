// The one line-breaking rule of wrapped text, on the monospace face, where every character
// advances the same width and lines can be worked out by counting columns.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

#include "desktop/src/app/theme.hpp"
#include "desktop/src/math/wrap.hpp"

namespace orvane::math {
namespace {

class WrapOnMonospace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prepared_ = new desktop::PreparedFonts(desktop::prepare_fonts({})); }
  static void TearDownTestSuite() { delete prepared_; }
  static const ImFont* mono() { return prepared_->fonts.mono; }
  // The width of one column at the font's own size.
  static float column() { return mono()->GetCharAdvance('0'); }

  // The texts of the lines of runs wrapped at a width of `columns` characters.
  static std::vector<std::string> lines(const std::vector<std::string>& texts, float columns) {
    std::vector<WrapRun> runs;
    for (const std::string& t : texts) runs.push_back({t, mono(), mono()->FontSize});
    const WrappedText wrapped = wrap_runs(runs, columns * column());
    std::vector<std::string> out;
    for (const WrapLine& line : wrapped.lines) {
      std::string text;
      for (size_t i = line.first; i < line.last; ++i) text += wrapped.pieces[i].text;
      out.push_back(text);
    }
    return out;
  }

  static desktop::PreparedFonts* prepared_;
};
desktop::PreparedFonts* WrapOnMonospace::prepared_ = nullptr;

using Lines = std::vector<std::string>;

TEST_F(WrapOnMonospace, BreaksAtSpacesOnly) {
  struct Case {
    std::vector<std::string> runs;
    float columns;
    Lines lines;
  };
  // clang-format off
  const Case cases[] = {
      // A number and a unit stay whole, where a break after '.' or '/' would fit more on the line.
      {{"M = 0.046006 kg/mol"}, 9, {"M = ", "0.046006 ", "kg/mol"}},
      {{"M = 0.046006 kg/mol"}, 14, {"M = 0.046006 ", "kg/mol"}},
      {{"1.2e-07, 1.4e-07; 1.6e-07"}, 12, {"1.2e-07, ", "1.4e-07; ", "1.6e-07"}},
      // Spaces end the line they follow and do not count toward its width.
      {{"abcd efgh"}, 4, {"abcd ", "efgh"}},
      {{"ab   cd"}, 4, {"ab   ", "cd"}},
      {{"  ab cd"}, 4, {"  ab ", "cd"}},
      // A word wider than the line is cut where it must, after whatever shares its line is moved on.
      {{"abcdefghij"}, 4, {"abcd", "efgh", "ij"}},
      {{"ab cdefghijk"}, 4, {"ab ", "cdef", "ghij", "k"}},
      {{"abcdefghij"}, 0, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
      // '\n' ends a line; a line it leaves empty is kept, a final one adds nothing.
      {{"a\n\nb"}, 10, {"a", "", "b"}},
      {{"a\n"}, 10, {"a"}},
      {{"\na"}, 10, {"", "a"}},
      {{"ab cd\nef"}, 4, {"ab ", "cd", "ef"}},
      {{""}, 10, {}},
      // Runs read as one text: where two runs meet without a space is no place to break.
      {{"ab", "cd ef"}, 3, {"abc", "d ", "ef"}},
      {{"abc", "defgh"}, 3, {"abc", "def", "gh"}},
      {{"x", " = ", "12.5", " kg"}, 8, {"x = 12.5 ", "kg"}},
      {{"M = 0.04", "6006 kg/mol"}, 9, {"M = ", "0.046006 ", "kg/mol"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& r : c.runs) what += "[" + r + "]";
    EXPECT_EQ(lines(c.runs, c.columns), c.lines) << what << " at " << c.columns << " columns";
  }
}

TEST_F(WrapOnMonospace, WidthsLeaveOutTheSpacesThatEndALine) {
  const std::string text = "ab cd  efghij";
  const WrapRun run{text, mono(), mono()->FontSize};
  const WrappedText wrapped = wrap_runs({&run, 1}, 5 * column());
  ASSERT_EQ(wrapped.lines.size(), 3u);
  EXPECT_FLOAT_EQ(wrapped.lines[0].width, 5 * column());  // "ab cd"
  EXPECT_FLOAT_EQ(wrapped.lines[1].width, 5 * column());  // "efghi", cut
  EXPECT_FLOAT_EQ(wrapped.lines[2].width, 1 * column());  // "j"
  // Pieces carry their trailing spaces, and their widths add up as the font measures the run.
  float sum = 0.0f;
  for (const WrapPiece& piece : wrapped.pieces) sum += piece.width;
  EXPECT_FLOAT_EQ(sum, mono()->CalcTextSizeA(mono()->FontSize, FLT_MAX, 0.0f, text.c_str()).x);
}

TEST_F(WrapOnMonospace, DrawnSizeCountsEveryLine) {
  const float px = mono()->FontSize;
  const ImVec2 size = draw_wrapped(nullptr, mono(), px, 0, "M = 0.046006 kg/mol", 9 * column(), ImVec2());
  EXPECT_FLOAT_EQ(size.x, 8 * column());
  EXPECT_FLOAT_EQ(size.y, 3 * px);
  // Empty text still takes one line; a run without a font takes nothing.
  EXPECT_FLOAT_EQ(draw_wrapped(nullptr, mono(), px, 0, "", 9 * column(), ImVec2()).y, px);
  const WrapRun none{"abc", nullptr, px};
  EXPECT_TRUE(wrap_runs({&none, 1}, 100).lines.empty());
}

// Where no break depends on punctuation, a text wrapped by this rule lands on the very pixels the
// toolkit's own wrap gives it: the toolkit rounds the first line's position only, and steps the
// next lines by a fractional line height.
TEST_F(WrapOnMonospace, LinesSitWhereTheToolkitsOwnWrapPutsThem) {
  ImDrawListSharedData shared;
  auto vertices = [&](auto draw) {
    ImDrawList list(&shared);
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(0, 0), ImVec2(4000, 4000));
    list.PushTextureID(mono()->ContainerAtlas->TexID);
    draw(list);
    std::vector<std::pair<float, float>> at;
    for (const ImDrawVert& v : list.VtxBuffer) at.emplace_back(v.pos.x, v.pos.y);
    return at;
  };
  const char* text = "alpha beta gamma delta epsilon zeta eta theta";
  const float px = 13.3f;
  const float width = 11.5f * column() * (px / mono()->FontSize);
  const ImVec2 pos(10.25f, 20.6f);
  const auto ours = vertices([&](ImDrawList& l) { draw_wrapped(&l, mono(), px, 0xffffffff, text, width, pos); });
  const auto toolkit = vertices([&](ImDrawList& l) { l.AddText(mono(), px, pos, 0xffffffff, text, nullptr, width); });
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(ours, toolkit);
}

}  // namespace
}  // namespace orvane::math
