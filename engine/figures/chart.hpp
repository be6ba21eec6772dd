// Chart primitives in the 520 x 340 picture: axis scales and ticks, axes with frame and titles,
// curve paths broken at gaps and poles, legends, the answer text, the line chart, the bar chart and
// the cell grid. Every primitive appends markup to a body text; no coordinate that is not finite is
// ever written (an element that would need one is left out).
#pragma once
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/figures/types.hpp"

namespace orvane::figures {

struct AxisScale {
  double lo = 0;
  double hi = 1;
  double pixel_start = 0;
  double pixel_end = 1;
  bool log = false;
  double map(double v) const;
};

struct Curve {
  std::string name;
  std::vector<std::optional<std::pair<double, double>>> points;
};

struct BandSample {
  double x = 0;
  std::optional<std::string> label;
};

struct LegendEntry {
  std::string name;
  std::string css_class;
};

struct BarSeries {
  std::string name;
  std::vector<std::optional<double>> values;
};

// Fixed-point text with `digits` (0 or more) digits after the point: num's format_fixed, under the
// short name the drawing code uses for every coordinate.
std::string fixed(double x, int digits);

std::vector<double> axis_ticks(const AxisScale& axis);
// Axes of equal scale over the given values (NaNs skipped): one unit as long across the plot as up.
std::pair<AxisScale, AxisScale> equal_scale_view(std::span<const double> xs, std::span<const double> ys);
// Texts are measured in the faces they are drawn in: tick texts on one row stand a space apart
// (every k-th kept where they would not), a tick text that would cross the picture's edge or meet a
// tick text of the other axis moves inside (or is left out, as a thinned one is), a title too wide
// for its axis is cut with dots, and the answer text goes as marker_text places it,
// its second line clear of a legend that begins at legend_left.
void draw_axes(std::string& body, const std::optional<AxisScale>& x, const std::optional<AxisScale>& y,
               std::string_view x_title, std::string_view y_title, std::string_view answer_text,
               std::optional<double> legend_left = std::nullopt);
std::string curve_path(std::span<const std::optional<std::pair<double, double>>> points, const AxisScale& x,
                       const AxisScale& y);
void draw_legend(std::string& body, std::span<const LegendEntry> entries);
// Where the legend of these entries begins on the left, or nothing when there is none to draw.
std::optional<double> legend_left(std::span<const LegendEntry> entries);
// Opens a group clipped to the plot frame (closed by the caller with "</g>"); the document gives
// CLIPID the figure's own id.
void open_plot_clip(std::string& body);
// The answer text at the top left: on one line when it fits the picture; else, when it joins two
// answers, one on each of two lines (the second clear of a legend that begins at legend_left);
// else cut with dots.
void marker_text(std::string& body, std::string_view answer_text,
                 std::optional<double> legend_left = std::nullopt);
void draw_line_chart(std::string& body, std::span<const Curve> curves, std::span<const BandSample> bands,
                     std::string_view x_title, double lo, double hi, std::string_view y_title,
                     std::optional<std::pair<double, double>> user_point, std::string_view user_label,
                     std::string_view answer_text, bool pad_x, bool log_x_allowed);

std::string elide_start(std::string_view text, size_t max);
std::string entry_ref_text(const AnswerSlot& slot);
std::vector<double> pick_evenly(std::span<const double> values, size_t count);

std::string draw_bars(std::span<const std::string> labels, std::span<const BarSeries> series,
                      std::span<const size_t> highlighted, std::string_view x_title, std::string_view y_title,
                      std::string_view answer_text);
std::string draw_single_series_bars(std::span<const std::string> labels, const BarSeries& series,
                                    std::optional<size_t> highlighted, std::string_view x_title,
                                    std::string_view y_title, std::string_view answer_text);
std::string draw_cell_grid(std::span<const std::vector<double>> rows, std::span<const std::string> row_labels,
                           std::span<const std::string> column_labels, std::string_view answer_text);
std::optional<std::vector<std::vector<double>>> number_rows(const json::Value& v);
std::string computed_title(std::string_view label);

// Stable sort by less, with an order fixed even where less is no strict weak order (a NaN among
// numbers), where std::stable_sort's is not: insertion sort up to 20 items, merge sort above.
template <typename T, typename Less>
void stable_sort_by(std::vector<T>& v, Less less) {
  if (v.size() <= 20) {
    for (size_t i = 1; i < v.size(); ++i) {
      T x = std::move(v[i]);
      size_t j = i;
      while (j > 0 && less(x, v[j - 1])) {
        v[j] = std::move(v[j - 1]);
        --j;
      }
      v[j] = std::move(x);
    }
    return;
  }
  std::vector<T> buf(v.size());
  for (size_t width = 1; width < v.size(); width *= 2) {
    for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
      size_t a = lo, b = mid, o = lo;
      while (a < mid && b < hi) buf[o++] = less(v[b], v[a]) ? std::move(v[b++]) : std::move(v[a++]);
      while (a < mid) buf[o++] = std::move(v[a++]);
      while (b < hi) buf[o++] = std::move(v[b++]);
    }
    v.swap(buf);
  }
}

// Stable ascending sort by the less-than comparison, safe with NaN.
void sort_ascending(std::vector<double>& values);

}  // namespace orvane::figures
