// The points and vectors figure, drawn from the user's inputs and the base answer without solving
// again: a matrix input of two columns as dots in the plane (coloured by a label per point, with
// the line w.x + b = 0, other point sets as squares and 2-entry input vectors as stars), or else
// the 2-entry vectors of the inputs and of the answer as arrows from the origin.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/coerce.hpp"
#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/texts.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::figures {

namespace {

// One 2-entry vector to draw: its name, its two entries, and whether it came from an answer (true)
// or from an input (false), which decides where its unit is looked up and how it is coloured.
struct PlaneVector {
  std::string name;
  double x;
  double y;
  bool from_answer;
};

// A named set of plane points, drawn as squares.
struct PointSet {
  std::string name;
  std::vector<std::pair<double, double>> points;
};

// The argument coerced to its declared input type; empty when the name is not declared, the
// declaration is missing, or coercion fails.
std::optional<InputValue> coerced(const FigureContext& ctx, const NamedArg& arg) {
  const FigureInput* f = declared_input(ctx, arg.name);
  if (!f || !f->declaration) return std::nullopt;
  auto v = coerce_input(*f->declaration, arg.value);
  if (!v) return std::nullopt;
  return std::move(*v);
}

// The vector's unit is the answer's unit when it came from an answer, else the declared input's
// unit; when neither is found it stays empty and is compared as such.
bool same_unit(const FigureContext& ctx, const PlaneVector& v, std::string_view unit) {
  std::string own;
  if (v.from_answer) {
    if (const AnswerValue* a = find_answer(ctx.answers, v.name)) own = a->unit;
  } else if (const FigureInput* f = declared_input(ctx, v.name)) {
    own = f->unit;
  }
  return own == unit;
}

// Each value written to 4 significant digits, in order.
std::vector<std::string> number_labels(std::span<const double> values) {
  std::vector<std::string> out;
  for (double v : values) out.push_back(format_sig(v, 4));
  return out;
}

// False as soon as any value is NaN or infinite; used to skip marks whose picture coordinates did
// not come out finite.
bool finite_all(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Parts joined with `sep` between them, none before the first: {"a","b"} with ", " gives "a, b".
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(sep) : std::string()) + parts[i];
  return out;
}

// One label per point: from an answer list of the points' length first, else from a vector input.
struct PointColours {
  // Empty when nothing colours the points; then `labels` is empty too.
  std::optional<std::string> name;  // the answer or input that colours the points
  std::vector<std::string> labels;
};

// The first answer that is an array of exactly n numbers or strings wins: strings are kept,
// numbers are written to 4 significant digits, and 0 is used when finite_number gives nothing.
// Failing that, the first input that coerces to a vector of length n. Both branches push one label
// per point, so labels[i] exists for each point whenever a name is set.
PointColours point_colours(const FigureContext& ctx, size_t n) {
  PointColours c;
  for (const AnswerValue& a : ctx.answers) {
    if (!a.value.is_array() || a.value.items().size() != n) continue;
    bool usable = true;
    for (const json::Value& v : a.value.items()) usable = usable && (v.is_number() || v.is_string());
    if (!usable) continue;
    for (const json::Value& v : a.value.items())
      c.labels.push_back(v.is_string() ? v.text() : format_sig(finite_number(v).value_or(0.0), 4));
    c.name = a.name;
    return c;
  }
  for (const NamedArg& arg : ctx.inputs) {
    auto v = coerced(ctx, arg);
    if (!v || v->kind != InputValue::Kind::Vector || v->vector.size() != n) continue;
    c.labels = number_labels(v->vector);
    c.name = arg.name;
    return c;
  }
  return c;
}

// Other point sets, drawn as squares: those of the answer, then the other matrix inputs of two
// columns (at most 20 rows).
std::vector<PointSet> square_sets(const FigureContext& ctx, const std::string& points_name) {
  // Answers are taken with any row count, as long as every row has exactly 2 entries. The points'
  // own input is skipped, and other matrix inputs must have 1 to 20 rows of 2.
  std::vector<PointSet> squares;
  for (const AnswerValue& a : ctx.answers) {
    auto rows = number_rows(a.value);
    if (!rows || rows->empty()) continue;
    bool pairs = true;
    for (const auto& r : *rows) pairs = pairs && r.size() == 2;
    if (!pairs) continue;
    PointSet s{a.name, {}};
    for (const auto& r : *rows) s.points.emplace_back(r[0], r[1]);
    squares.push_back(std::move(s));
  }
  for (const NamedArg& arg : ctx.inputs) {
    if (arg.name == points_name) continue;
    auto v = coerced(ctx, arg);
    if (!v || v->kind != InputValue::Kind::Matrix || v->matrix.empty() || v->matrix.size() > 20) continue;
    bool pairs = true;
    for (const auto& r : v->matrix) pairs = pairs && r.size() == 2;
    if (!pairs) continue;
    PointSet s{arg.name, {}};
    for (const auto& r : v->matrix) s.points.emplace_back(r[0], r[1]);
    squares.push_back(std::move(s));
  }
  return squares;
}

// The line w.x + b = 0 of a linear classifier: w a 2-entry vector input named "w", b a number
// input named "b".
struct ClassifierLine {
  // From the first 2-entry vector input named "w".
  std::optional<std::pair<double, double>> w;
  // From the first input named "b", only when its text reads as a number; any later "b" is
  // ignored.
  std::optional<double> b;
};

// Either part may stay empty; the line is drawn only when both are set.
ClassifierLine classifier_line(const FigureContext& ctx, const std::vector<PlaneVector>& input_vectors) {
  ClassifierLine line;
  for (const PlaneVector& v : input_vectors) {
    if (v.name == "w") {
      line.w = std::pair{v.x, v.y};
      break;
    }
  }
  for (const NamedArg& arg : ctx.inputs) {
    if (arg.name != "b") continue;
    if (auto text = scalar_text(arg.value)) {
      if (auto read = read_number_unit(*text)) line.b = read->first;
    }
    break;
  }
  return line;
}

// The line across the whole view, dashed; whether it could be drawn.
bool draw_classifier_line(std::string& body, const AxisScale& xa, const AxisScale& ya, const ClassifierLine& line) {
  if (!line.w || !line.b) return false;
  auto [wx, wy] = *line.w;
  const double b = *line.b;
  double x1 = NAN, y1 = NAN, x2 = NAN, y2 = NAN;
  // With w.x + b = 0, y = -(wx x + b) / wy at the view's left and right edges; w = (1, 1), b = -2
  // over x 0..4 gives (0, 2) to (4, -2). When wy is near zero, the line is vertical at x = -b / wx
  // across the full y range. When both are near zero, the endpoints stay NaN.
  if (std::fabs(wy) > 1e-300) {
    x1 = xa.lo;
    y1 = -(wx * xa.lo + b) / wy;
    x2 = xa.hi;
    y2 = -(wx * xa.hi + b) / wy;
  } else if (std::fabs(wx) > 1e-300) {
    x1 = x2 = -b / wx;
    y1 = ya.lo;
    y2 = ya.hi;
  }
  double p1 = xa.map(x1), q1 = ya.map(y1), p2 = xa.map(x2), q2 = ya.map(y2);
  if (!finite_all({p1, q1, p2, q2})) return false;
  body += "<line class=\"ovp-c4\" stroke-dasharray=\"6 4\" x1=\"" + fixed(p1, 1) + "\" y1=\"" + fixed(q1, 1) +
          "\" x2=\"" + fixed(p2, 1) + "\" y2=\"" + fixed(q2, 1) + "\"/>";
  return true;
}

// Four dot classes; a fifth distinct label reuses the first colour through k % 4.
constexpr const char* kPointDot[] = {"ovp-d", "ovp-d2", "ovp-d3", "ovp-d4"};

// The colour labels of the points in order of first appearance.
std::vector<std::string> distinct_colour_labels(size_t points, const PointColours& colours) {
  // Loops only when the points are coloured; with no name the result is empty.
  std::vector<std::string> distinct;
  for (size_t i = 0; colours.name && i < points; ++i) {
    if (std::find(distinct.begin(), distinct.end(), colours.labels[i]) == distinct.end())
      distinct.push_back(colours.labels[i]);
  }
  return distinct;
}

// The points as dots, one colour per distinct label in `distinct` (four colours, repeating).
void draw_point_dots(std::string& body, const AxisScale& xa, const AxisScale& ya,
                     const std::vector<std::pair<double, double>>& points, const PointColours& colours,
                     const std::vector<std::string>& distinct) {
  for (size_t i = 0; i < points.size(); ++i) {
    // k is the label's index among the distinct labels, or 0 when the points are not coloured, so
    // all dots then share the first class.
    size_t k = 0;
    if (colours.name) {
      auto at = std::find(distinct.begin(), distinct.end(), colours.labels[i]);
      k = static_cast<size_t>(at - distinct.begin());
    }
    double px = xa.map(points[i].first), py = ya.map(points[i].second);
    if (!finite_all({px, py})) continue;
    body += "<circle class=\"" + std::string(kPointDot[k % 4]) + "\" cx=\"" + fixed(px, 1) + "\" cy=\"" +
            fixed(py, 1) + "\" r=\"5\"/>";
  }
}

void draw_squares(std::string& body, const AxisScale& xa, const AxisScale& ya, const std::vector<PointSet>& squares) {
  for (const PointSet& s : squares) {
    // At most 40 points per set, each a 12 px square centred on its point.
    for (size_t i = 0; i < std::min<size_t>(s.points.size(), 40); ++i) {
      double px = xa.map(s.points[i].first), py = ya.map(s.points[i].second);
      if (!finite_all({px, py})) continue;
      body += "<rect class=\"ovp-k\" x=\"" + fixed(px - 6, 1) + "\" y=\"" + fixed(py - 6, 1) +
              "\" width=\"12\" height=\"12\"/>";
    }
  }
}

// A five-pointed star drawn as one stroke, its top 9 pixels above the point.
void draw_stars(std::string& body, const AxisScale& xa, const AxisScale& ya,
                const std::vector<const PlaneVector*>& stars) {
  for (const PlaneVector* s : stars) {
    double x = xa.map(s->x), y = ya.map(s->y);
    if (!finite_all({x, y})) continue;
    // The stroke goes from the top (x, y-9) to the lower right, the upper left, the upper right,
    // the lower left, and back to the top.
    body += "<path class=\"ovp-m\" d=\"M" + fixed(x, 1) + "," + fixed(y - 9, 1) + " L" + fixed(x + 8, 1) + "," +
            fixed(y + 6, 1) + " L" + fixed(x - 8, 1) + "," + fixed(y - 3, 1) + " L" + fixed(x + 8, 1) + "," +
            fixed(y - 3, 1) + " L" + fixed(x - 8, 1) + "," + fixed(y + 6, 1) + " Z\"/>";
  }
}

std::optional<DrawnFigure> points_figure(const FigureContext& ctx, const std::string& points_name,
                                         const std::vector<std::pair<double, double>>& points,
                                         const std::vector<PlaneVector>& input_vectors) {
  const size_t n = points.size();
  const PointColours colours = point_colours(ctx, n);
  const std::vector<PointSet> squares = square_sets(ctx, points_name);
  const ClassifierLine line = classifier_line(ctx, input_vectors);
  // These are pointers into `input_vectors`, which must outlive this call's drawing.
  std::vector<const PlaneVector*> stars;  // the 2-entry vector inputs but w
  for (const PlaneVector& v : input_vectors) {
    if (v.name != "w") stars.push_back(&v);
  }

  // The view is fitted to the points, squares and stars only; the classifier line is not part of
  // it and is then clipped to the view's x or y range.
  std::vector<double> xs, ys;
  for (const auto& [x, y] : points) {
    xs.push_back(x);
    ys.push_back(y);
  }
  for (const PointSet& s : squares) {
    for (const auto& [x, y] : s.points) {
      xs.push_back(x);
      ys.push_back(y);
    }
  }
  for (const PlaneVector* s : stars) {
    xs.push_back(s->x);
    ys.push_back(s->y);
  }
  auto [xa, ya] = equal_scale_view(xs, ys);

  std::vector<LegendEntry> legend;
  const std::vector<std::string> distinct = distinct_colour_labels(points.size(), colours);
  // The legend is shown only for four or fewer labels, since more would repeat colours and could
  // not be told apart.
  if (colours.name && distinct.size() <= 4) {
    for (size_t k = 0; k < distinct.size(); ++k) legend.push_back({*colours.name + " " + distinct[k], kPointDot[k]});
  }
  std::string body;
  draw_axes(body, xa, ya, "First column", "Second column", ctx.answer_summary, legend_left(legend));
  // Everything up to the "</g>" is drawn inside the plot clip. The line goes first so that the
  // dots, squares and stars sit on top of it, and the legend is drawn outside the clip.
  open_plot_clip(body);
  const bool line_drawn = draw_classifier_line(body, xa, ya, line);
  draw_point_dots(body, xa, ya, points, colours, distinct);
  draw_squares(body, xa, ya, squares);
  draw_stars(body, xa, ya, stars);
  body += "</g>";
  draw_legend(body, legend);
  std::string caption = "The " + std::to_string(n) + " rows of " + points_name +
                        " as points (first column across, second up)" +
                        (colours.name ? ", coloured by " + *colours.name : std::string()) + ".";
  for (const PointSet& s : squares)
    caption += " Squares: " + s.name + " (" + std::to_string(s.points.size()) + " points).";
  for (const PlaneVector* s : stars)
    caption += " Star: " + s->name + " = (" + format_sig(s->x, 4) + ", " + format_sig(s->y, 4) + ").";
  if (line_drawn) caption += " Line: where w.x + b = 0.";
  return DrawnFigure{"The points of " + points_name + " in the plane", std::move(body), std::move(caption)};
}

std::optional<DrawnFigure> vectors_figure(const FigureContext& ctx, std::vector<PlaneVector> vectors) {
  std::optional<std::string> reference;
  for (const AnswerValue& a : ctx.answers) {
    if (!a.value.is_array()) continue;
    const json::Array& items = a.value.items();
    // An answer counts as a vector when it is an array of 1 to 400 items that finite_numbers reads
    // as exactly two numbers. The first such answer's unit becomes the reference.
    if (items.empty() || items.size() > 400) continue;
    auto numbers = finite_numbers(items);
    if (!numbers || numbers->size() != 2) continue;
    if (!reference) reference = a.unit;
    vectors.push_back({a.name, (*numbers)[0], (*numbers)[1], true});
  }
  // Once an answer vector exists, any vector whose unit differs from the reference is dropped,
  // input vectors included.
  if (reference) {
    std::vector<PlaneVector> kept;
    for (PlaneVector& v : vectors) {
      if (same_unit(ctx, v, *reference)) kept.push_back(std::move(v));
    }
    vectors = std::move(kept);
  }
  std::vector<std::string> zero;
  std::vector<PlaneVector> drawn;
  // Zero vectors have no direction to draw; they are named in the caption instead.
  for (PlaneVector& v : vectors) {
    if (v.x == 0 && v.y == 0) {
      zero.push_back(v.name);
    } else {
      drawn.push_back(std::move(v));
    }
  }
  bool any_answer = false;
  for (const PlaneVector& v : drawn) any_answer = any_answer || v.from_answer;
  // No figure unless at least two nonzero vectors remain and at least one of them is an answer.
  // Past five, only the first five are kept, with inputs ahead of answers.
  if (drawn.size() < 2 || !any_answer) return std::nullopt;
  if (drawn.size() > 5) drawn.resize(5);

  // The origin is included in the view so every arrow's start lies inside it.
  std::vector<double> xs = {0}, ys = {0};
  for (const PlaneVector& v : drawn) {
    xs.push_back(v.x);
    ys.push_back(v.y);
  }
  auto [xa, ya] = equal_scale_view(xs, ys);
  std::string body;
  draw_axes(body, xa, ya, "First entry", "Second entry", ctx.answer_summary);
  static constexpr const char* kLine[] = {"ovp-c", "ovp-c2", "ovp-c3"};
  static constexpr const char* kDot[] = {"ovp-d", "ovp-d2", "ovp-d3"};
  const double ox = xa.map(0), oy = ya.map(0);
  std::vector<std::string> listed;
  for (size_t i = 0; i < drawn.size(); ++i) {
    const PlaneVector& v = drawn[i];
    std::string text = v.name + " (" + format_sig(v.x, 4) + ", " + format_sig(v.y, 4) + ")";
    // Added to the caption before the finiteness check, so a vector is named there even when its
    // arrow is skipped.
    listed.push_back(v.name + " = (" + format_sig(v.x, 4) + ", " + format_sig(v.y, 4) + ")");
    double px = xa.map(v.x), py = ya.map(v.y);
    if (!finite_all({ox, oy, px, py})) continue;
    // Answers cycle through three colours by their position among the drawn vectors, while every
    // input shares the fourth class; the name sits 7 px right of and above the tip.
    std::string line_class = v.from_answer ? kLine[i % 3] : "ovp-c4";
    std::string dot_class = v.from_answer ? kDot[i % 3] : "ovp-d4";
    body += "<line class=\"" + line_class + "\" x1=\"" + fixed(ox, 1) + "\" y1=\"" + fixed(oy, 1) +
            "\" x2=\"" + fixed(px, 1) + "\" y2=\"" + fixed(py, 1) + "\"/><circle class=\"" + dot_class +
            "\" cx=\"" + fixed(px, 1) + "\" cy=\"" + fixed(py, 1) +
            "\" r=\"4.5\"/><text class=\"ovp-bt\" x=\"" + fixed(px + 7, 1) + "\" y=\"" + fixed(py - 7, 1) +
            "\">" + xml_escape(text) + "</text>";
  }
  std::string caption = "Each vector drawn from the origin: " + join(listed, ", ") + " (answers drawn bold).";
  if (!zero.empty()) caption += " Zero (not drawn): " + join(zero, ", ") + ".";
  return DrawnFigure{"The vectors in the plane", std::move(body), std::move(caption)};
}

}  // namespace

std::optional<DrawnFigure> draw_points(const FigureContext& ctx) {
  std::optional<std::string> points_name;
  std::vector<std::pair<double, double>> points;
  std::vector<PlaneVector> input_vectors;
  // Only inputs with declarations are looked at. Any declared edge input ends the search with no
  // figure.
  if (!ctx.inputs.empty() && !ctx.declared.empty()) {
    for (const NamedArg& arg : ctx.inputs) {
      const FigureInput* f = declared_input(ctx, arg.name);
      // Networks draw capabilities that take edges.
      if (f && f->type == InputType::Edges) return std::nullopt;
      auto v = coerced(ctx, arg);
      if (!v) continue;
      // The first matrix with 3 to 400 rows whose first row has 2 entries becomes the points; a
      // later row with one entry gets y = 0.
      if (v->kind == InputValue::Kind::Matrix && !points_name && v->matrix.size() >= 3 &&
          v->matrix.size() <= 400 && v->matrix[0].size() == 2) {
        points_name = arg.name;
        for (const auto& r : v->matrix) points.emplace_back(r.at(0), r.size() > 1 ? r[1] : 0.0);
      } else if (v->kind == InputValue::Kind::Vector && v->vector.size() == 2) {
        input_vectors.push_back({arg.name, v->vector[0], v->vector[1], false});
      }
    }
  }
  // With a point matrix, the point figure is drawn; otherwise the vector arrows, which may yield
  // no figure at all.
  if (points_name) return points_figure(ctx, *points_name, points, input_vectors);
  return vectors_figure(ctx, std::move(input_vectors));
}

}  // namespace orvane::figures
