// The SVG document of one figure: the root element and its attributes, the fixed stylesheet, the
// accessible title and description, and the figure list that takes at most four figures.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/figures/figures.hpp"
#include "engine/figures/types.hpp"

namespace orvane::figures {

// The stylesheet of every figure, without white space: the colours, face and size of each class
// of the figures' markup.
extern const std::string_view kFigureStylesheet;

inline constexpr size_t kMostFigures = 4;

// "&", "<", ">" and '"' as entities, in that order; the apostrophe stays.
std::string xml_escape(std::string_view text);

// Appends the drawn figure (when there is one and the list holds fewer than 4) as a finished
// Figure: ids from the figure key and its position, "CLIPID" replaced, the inputs note appended to
// the caption.
void figure_document(std::vector<Figure>& list, std::optional<DrawnFigure> drawn, std::string_view figure_key,
                     std::string_view inputs_note);

}  // namespace orvane::figures
