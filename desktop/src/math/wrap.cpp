// Line breaking of wrapped text, in two passes over the runs. The first cuts the text into tokens:
// a token ends where a space is followed by anything else, at the end of a run and at '\n'. The
// second packs the words (the tokens between two places where a line may break) greedily into
// lines, and cuts a word wider than a line between its characters.
#include "desktop/src/math/wrap.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <cmath>

namespace orvane::math {
namespace {

bool is_blank(unsigned int c) { return c == ' ' || c == '\t'; }

struct Token {
  WrapPiece piece;
  float ink = 0.0f;             // the width without the trailing spaces
  bool break_before = false;    // a line may break before this token
  bool newline_before = false;  // a line must break before this token
};

float scale_of(const WrapRun& run) {
  if (run.font == nullptr || !(run.font->FontSize > 0.0f) || !std::isfinite(run.px)) return 0.0f;
  return run.px / run.font->FontSize;
}

// Calls f(char, bytes, advance) for each character of text in run's font, advances as the toolkit
// adds them up when it measures a run ('\r' has none).
template <class F>
void for_each_char(const WrapRun& run, std::string_view text, F&& f) {
  const float scale = scale_of(run);
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    unsigned int c = 0;
    const int n = std::max(ImTextCharFromUtf8(&c, s, end), 1);
    const float advance = c == '\r' ? 0.0f : run.font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
    f(c, std::string_view(s, static_cast<std::size_t>(n)), advance);
    s += n;
  }
}

std::vector<Token> tokens_of(std::span<const WrapRun> runs) {
  std::vector<Token> tokens;
  bool open = false;        // the last token may still grow
  bool after_blank = true;  // the text so far ends with a space (or nothing)
  bool newline = false;     // a '\n' waits for the next token
  bool line_has_token = false;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const WrapRun& run = runs[r];
    if (run.font == nullptr) continue;
    open = false;
    const char* base = run.text.data();
    for_each_char(run, run.text, [&](unsigned int c, std::string_view bytes, float advance) {
      if (c == '\n') {
        // A line that '\n' ends without any text still takes its height.
        if (!line_has_token) tokens.push_back({{r, bytes.substr(0, 0), 0.0f}, 0.0f, false, newline});
        open = false;
        after_blank = true;
        newline = true;
        line_has_token = false;
        return;
      }
      const bool blank = is_blank(c);
      if (!open || (!blank && after_blank)) {
        tokens.push_back({{r, bytes.substr(0, 0), 0.0f}, 0.0f, after_blank, newline});
        open = true;
        newline = false;
        line_has_token = true;
      }
      Token* last = &tokens.back();
      const std::size_t begin = static_cast<std::size_t>(last->piece.text.data() - base);
      last->piece.text =
          run.text.substr(begin, static_cast<std::size_t>(bytes.data() - base) + bytes.size() - begin);
      last->piece.width += advance;
      if (!blank) last->ink = last->piece.width;
      after_blank = blank;
    });
  }
  return tokens;
}

}  // namespace

WrappedText wrap_runs(std::span<const WrapRun> runs, float wrap_width) {
  const float wrap = wrap_width > 0.0f ? wrap_width : 1.0f;
  const std::vector<Token> tokens = tokens_of(runs);
  WrappedText out;
  WrapLine line;
  float full = 0.0f;  // the line's width with its trailing spaces
  bool empty = true;
  auto close_line = [&] {
    line.last = out.pieces.size();
    out.lines.push_back(line);
    line = {out.pieces.size(), out.pieces.size(), 0.0f};
    full = 0.0f;
    empty = true;
  };
  auto put = [&](const WrapPiece& piece, float ink) {
    out.pieces.push_back(piece);
    line.width = full + ink;
    full += piece.width;
    empty = false;
  };
  std::size_t i = 0;
  while (i < tokens.size()) {
    std::size_t j = i + 1;
    while (j < tokens.size() && !tokens[j].break_before && !tokens[j].newline_before) ++j;
    if (tokens[i].newline_before) close_line();
    float word_ink = 0.0f;
    for (std::size_t k = i; k < j; ++k)
      word_ink = (k + 1 < j) ? word_ink + tokens[k].piece.width : word_ink + tokens[k].ink;
    if (!empty && full + word_ink > wrap) close_line();
    if (word_ink <= wrap) {
      for (std::size_t k = i; k < j; ++k)
        put(tokens[k].piece, k + 1 < j ? tokens[k].piece.width : tokens[k].ink);
      i = j;
      continue;
    }
    // A word wider than a whole line: as many characters on each line as fit, at least one.
    for (std::size_t k = i; k < j; ++k) {
      const WrapPiece& piece = tokens[k].piece;
      const WrapRun& run = runs[piece.run];
      std::size_t start = 0, at = 0;
      float width = 0.0f, ink = 0.0f;
      for_each_char(run, piece.text, [&](unsigned int c, std::string_view bytes, float advance) {
        const bool blank = is_blank(c);
        if (!blank && (!empty || at > start) && full + width + advance > wrap) {
          if (at > start) put({piece.run, piece.text.substr(start, at - start), width}, ink);
          close_line();
          start = at;
          width = ink = 0.0f;
        }
        width += advance;
        if (!blank) ink = width;
        at += bytes.size();
      });
      if (at > start) put({piece.run, piece.text.substr(start, at - start), width}, ink);
    }
    i = j;
  }
  if (!empty) close_line();
  return out;
}

ImVec2 wrapped_size(const WrappedText& wrapped, float px) {
  float widest = 0.0f;
  for (const WrapLine& line : wrapped.lines) widest = std::max(widest, line.width);
  return ImVec2(widest, px * static_cast<float>(std::max<std::size_t>(wrapped.lines.size(), 1)));
}

void draw_wrapped_lines(ImDrawList* painter, const ImFont* font, float px, ImU32 colour,
                        const WrappedText& wrapped, ImVec2 pos) {
  if (painter == nullptr || font == nullptr) return;
  auto text_of = [&](const WrapLine& line) {
    if (line.last == line.first) return std::string_view();
    const std::string_view first = wrapped.pieces[line.first].text;
    const std::string_view last = wrapped.pieces[line.last - 1].text;
    return std::string_view(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
  };
  if (wrapped.lines.size() == 1) {
    const std::string_view line = text_of(wrapped.lines[0]);
    if (!line.empty()) painter->AddText(font, px, pos, colour, line.data(), line.data() + line.size());
    return;
  }
  // The lines are drawn as one text with a '\n' at each break: the toolkit rounds only the first
  // line's position and steps the others by px, so that a wrapped text sits on the same pixels as
  // one the toolkit wraps itself.
  std::string lines;
  for (std::size_t k = 0; k < wrapped.lines.size(); ++k) {
    if (k > 0) lines += '\n';
    lines += text_of(wrapped.lines[k]);
  }
  if (!lines.empty()) painter->AddText(font, px, pos, colour, lines.data(), lines.data() + lines.size());
}

ImVec2 draw_wrapped(ImDrawList* painter, const ImFont* font, float px, ImU32 colour, std::string_view text,
                    float wrap_width, ImVec2 pos) {
  const WrapRun run{text, font, px};
  const WrappedText wrapped = wrap_runs({&run, 1}, wrap_width);
  draw_wrapped_lines(painter, font, px, colour, wrapped, pos);
  return wrapped_size(wrapped, px);
}

}  // namespace orvane::math
