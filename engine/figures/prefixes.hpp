// The prefixes figure and its helpers: which inputs are letter texts, which prefix lengths are
// solved, how a prefix is labelled, and the figure of the answer over growing prefixes of one text
// (a line) or of two texts (a grid of cells).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/figures/budget.hpp"
#include "engine/figures/types.hpp"

namespace orvane::figures {

struct LetterText {
  std::string name;
  std::string text;
};

// The request's inputs declared as text whose values hold 3 to 400 characters, each an ASCII letter,
// a space or an alphabetic character from U+00AA up, in request order, at most `most` of them.
std::vector<LetterText> letter_text_inputs(std::span<const NamedArg> args,
                                           std::span<const FigureInput> declared, size_t most);
// Ascending distinct lengths from 1 to n, at most m of them, always ending with n.
std::vector<uint64_t> prefix_lengths(uint64_t n, uint64_t m);
// Each prefix of the text at the given lengths, shortened from its start to 6 characters.
std::vector<std::string> prefix_labels(std::span<const uint64_t> lengths, std::u32string_view chars);

}  // namespace orvane::figures
