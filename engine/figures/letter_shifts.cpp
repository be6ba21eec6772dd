// The letter shifts figure: when a capability turns a text into a text, each letter of the input
// is paired with the letter at the same place of the answer and drawn as a bar of how far it moved
// along the alphabet, wrapping round.
#include <string>
#include <vector>

#include "engine/figures/chart.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/texts.hpp"

namespace orvane::figures {

namespace {

// The ASCII letters of a text, case kept; everything else, letters outside ASCII included, dropped.
std::string ascii_letters(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
  }
  return out;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<DrawnFigure> draw_letter_shifts(const FigureContext& ctx) {
  for (const NamedArg& arg : ctx.inputs) {
    const FigureInput* input = declared_input(ctx, arg.name);
    if (!input || input->type != InputType::Text) continue;
    std::optional<std::string> text = scalar_text(arg.value);
    if (!text) return std::nullopt;
    std::string in = ascii_letters(*text);
    if (in.size() < 2 || in.size() > 400) continue;
    for (const AnswerValue& a : ctx.answers) {
      if (!a.value.is_string()) continue;
      std::string out = ascii_letters(a.value.text());
      if (out.size() != in.size()) continue;
      std::vector<std::string> labels;
      BarSeries shifts{"", {}};
      for (size_t i = 0; i < in.size() && labels.size() < 40; ++i) {
        int shift = ((upper(out[i]) - upper(in[i])) % 26 + 26) % 26;
        labels.push_back(std::string{in[i], out[i]});
        shifts.values.emplace_back(static_cast<double>(shift));
      }
      std::string body = draw_single_series_bars(labels, shifts, std::nullopt, "Letter (in, out)",
                                                 "Shift in the alphabet", ctx.answer_summary);
      return DrawnFigure{"How far each letter of " + arg.name + " moves", std::move(body),
                         "For each letter of " + arg.name + " and the same position of " + a.name +
                             ": how many places along the alphabet (A to Z, wrapping round) it moved" +
                             (in.size() > 40 ? " (first 40 letters)" : "") + "."};
    }
  }
  return std::nullopt;
}

}  // namespace orvane::figures
