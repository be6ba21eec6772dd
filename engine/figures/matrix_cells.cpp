// The matrix cells figure: a table answer drawn as a grid of cells shaded by size and sign, read
// straight from the answer values without re-solving.
#include <string>
#include <vector>

#include "engine/figures/chart.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/texts.hpp"

namespace orvane::figures {

std::optional<DrawnFigure> draw_matrix_cells(const FigureContext& ctx) {
  for (const AnswerValue& a : ctx.answers) {
    // Edge lists are drawn as networks, not as tables.
    if (a.name.find("edge") != std::string::npos) continue;
    auto rows = number_rows(a.value);
    if (!rows || rows->empty()) continue;
    const size_t r = rows->size();
    const size_t c = (*rows)[0].size();
    if (r * c <= 1) continue;
    std::vector<std::string> row_labels, column_labels;
    for (size_t i = 1; i <= r; ++i) row_labels.push_back(std::to_string(i));
    for (size_t j = 1; j <= c; ++j) column_labels.push_back(std::to_string(j));
    std::string body = draw_cell_grid(*rows, row_labels, column_labels, ctx.answer_summary);
    std::string title = computed_title(shorten_label(a.label.empty() ? a.name : a.label, 60)) + " (" +
                        std::to_string(r) + " x " + std::to_string(c) + ")";
    return DrawnFigure{
        std::move(title), std::move(body),
        "Each cell is one entry of " + a.name + " for your inputs (row by row; shade by size and sign)."};
  }
  return std::nullopt;
}

}  // namespace orvane::figures
