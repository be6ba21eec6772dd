// Line breaking of wrapped text: the one rule every wrapped text of the window follows, prose
// labels, captions, links, rich text, the plain equation and the condition texts alike.
//
// A line breaks at spaces only, never inside a number or a unit ("M = 0.046006 kg/mol" keeps
// "0.046006" whole): the toolkit's own word wrap also breaks after '.', ',' and ';', which cuts
// decimals in two. A word wider than the whole line is cut between characters, as a last resort;
// '\n' always ends a line. Spaces stay at the end of the line they follow and do not count toward
// its width. Widths are the sums of the font's glyph advances, as the toolkit measures a run.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace orvane::math {

// One run of text in one font at one pixel size.
struct WrapRun {
  std::string_view text;
  const ImFont* font = nullptr;
  float px = 0.0f;
};

// A part of one run placed on a line; its text holds no '\n'. Consecutive pieces of one run on
// a line are consecutive in the run's text.
struct WrapPiece {
  std::size_t run = 0;
  std::string_view text;
  float width = 0.0f;  // with its trailing spaces
};

// The pieces [first, last) of one line; a line that '\n' left empty holds one empty piece of its
// run, so that it still has a height. width leaves out the spaces that end the line.
struct WrapLine {
  std::size_t first = 0;
  std::size_t last = 0;
  float width = 0.0f;
};

struct WrappedText {
  std::vector<WrapPiece> pieces;
  std::vector<WrapLine> lines;
};

// Breaks the runs, read as one text, into lines at most wrap_width wide (a width that is not
// positive counts as 1). Runs without a font are left out. Linear in the length of the text.
WrappedText wrap_runs(std::span<const WrapRun> runs, float wrap_width);

// One font's text wrapped at wrap_width and drawn with its top-left corner at pos, one line every
// px pixels (nothing is drawn without a painter). Returns the size it takes: the widest line, and
// px for every line (at least one).
ImVec2 draw_wrapped(ImDrawList* painter, const ImFont* font, float px, ImU32 colour, std::string_view text,
                    float wrap_width, ImVec2 pos);

// The two halves of draw_wrapped, for a caller that needs the size before it draws (a link sizes
// its button first): the size of lines wrapped at px, and the lines drawn from pos.
ImVec2 wrapped_size(const WrappedText& wrapped, float px);
void draw_wrapped_lines(ImDrawList* painter, const ImFont* font, float px, ImU32 colour,
                        const WrappedText& wrapped, ImVec2 pos);

}  // namespace orvane::math
