// How wide a figure text is drawn: the advance widths of the three faces the renderer holds
// (DejaVu Sans, Sans Bold and Sans Mono), tabled at build time from the very font files it embeds,
// the face and size each class of the figure stylesheet sets, and texts cut to a width.
//
// A measure is the sum of the advances plus, for each neighbouring pair that the shaper sets
// further apart than its advances (a kerning pair that pushes apart, a ligature wider than its
// parts), that excess; pairs that kerning sets closer together are not subtracted. So a measure is
// never smaller than the drawn width, and larger only by what kerning takes back (nothing in the
// monospace face, up to a few per cent of a long bold title): a text that fits by the measure fits
// as drawn.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::figures {

enum class Face : uint8_t { Sans, SansBold, SansMono };

struct CodeAdvance {
  uint32_t code;
  int32_t advance;
};

struct WiderPair {
  uint32_t first;
  uint32_t second;
  int32_t extra;
};

// One face's table, in font units: every code point of its character map with its advance, in
// code point order, and the pairs that are set wider than their advances, by first then second.
struct FaceWidths {
  const char* name;
  int32_t units_per_em;
  int32_t ascender;
  int32_t descender;
  std::span<const CodeAdvance> advances;
  std::span<const WiderPair> wider_pairs;
};

// Generated from the font files, in the order of Face.
extern const FaceWidths kFaceWidths[3];

struct TextStyle {
  Face face = Face::Sans;
  double size = 12;  // pixels of the 520 x 340 picture
};

// The face and size of a text of that class (or of no class), as the figure stylesheet sets them
// and the renderer resolves them; a font-size attribute counts only where the class sets no size,
// as a presentation attribute yields to any style rule.
TextStyle class_style(std::string_view css_class, std::optional<double> size_attribute = std::nullopt);

// The width of the text as a text element of the figure draws it: line breaks dropped, a run of
// blanks drawn as one space and none at the ends.
double text_width(std::string_view text, TextStyle style);
// How far the face's line box reaches above and below the baseline.
double text_ascent(TextStyle style);
double text_descent(TextStyle style);

// The text followed by the suffix when that is at most `width` wide; else the longest start of the
// text (trailing white space and dots removed) followed by "..." and the suffix that is; "..." and
// the suffix when nothing longer is.
std::string shorten_to_width(std::string_view text, TextStyle style, double width, std::string_view suffix = {});

}  // namespace orvane::figures
