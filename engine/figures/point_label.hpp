// The user's point on a line chart: its marker, and the label that names the point's values,
// placed near the point and clear of the curves (the rule: point_label.cpp).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/figures/boxes.hpp"

namespace orvane::figures {

// What the curves put in the plot, which the label keeps clear of: the segments of their paths and
// their dots, in picture coordinates.
struct PlotMarks {
  struct Segment {
    double x1, y1, x2, y2;
  };
  std::vector<Segment> segments;
  std::vector<std::pair<double, double>> dots;
};

// Whether the marker at `point`, drawn over the chart's texts, would cover part of a text at b.
bool under_marker(const Box& b, std::pair<double, double> point);

// The marker at `point` (picture coordinates) and its label, placed as point_label.cpp says.
void draw_user_point(std::string& body, std::pair<double, double> point, std::string_view user_label,
                     const PlotMarks& marks, std::optional<Box> band_key);

}  // namespace orvane::figures
