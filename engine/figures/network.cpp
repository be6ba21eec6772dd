// The network figure: the graph of an edges input (or of an edge list the answer gives) with its
// nodes on an ellipse or at coordinates a matrix input gives, weights on the edges, the nodes the
// answer names filled, the nodes other inputs name ringed, and a value under each node when the
// answer holds one per node. Nothing is solved again.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/coerce.hpp"
#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/texts.hpp"
#include "engine/runtime/json.hpp"
#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"

namespace orvane::figures {

namespace {

constexpr size_t kMostEdges = 60;
constexpr size_t kMostNodes = 32;
constexpr size_t kMostWeighted = 30;

std::optional<InputValue> coerced(const FigureInput& f, const ArgValue& value) {
  if (!f.declaration) return std::nullopt;
  auto v = coerce_input(*f.declaration, value);
  if (!v) return std::nullopt;
  return std::move(*v);
}

std::string item_text(const json::Value& v) { return v.is_string() ? v.text() : json::write(v); }

bool names_node(const std::vector<std::string>& nodes, std::string_view name) {
  return std::find(nodes.begin(), nodes.end(), name) != nodes.end();
}

void add_once(std::vector<std::string>& list, const std::string& name) {
  if (!names_node(list, name)) list.push_back(name);
}

// A row index written as decimal digits with an optional leading "+".
std::optional<uint64_t> row_index(std::string_view name) {
  if (!name.empty() && name[0] == '+') name.remove_prefix(1);
  return parse_uint64_text(name);
}

std::vector<std::string> split_pieces(std::string_view text) {
  std::vector<std::string> out;
  std::string piece;
  auto flush = [&] {
    std::string t(trim_white_space(piece));
    if (!t.empty()) out.push_back(std::move(t));
    piece.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ';' || c == ' ') {
      flush();
    } else {
      piece += c;
    }
  }
  flush();
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

// The graph as the figure reads it, gathered step by step before anything is drawn.
struct Network {
  std::vector<Edge> edges;
  std::string graph;  // the input or answer the edges come from
  bool from_input = false;
  std::vector<std::string> nodes;  // in order of first appearance in the edges
  std::optional<std::vector<std::pair<double, double>>> coordinates;
  std::vector<std::string> filled;  // nodes the answer names
  std::optional<std::vector<std::string>> values;  // one text per node
  std::string values_name;
  std::vector<std::string> ringed;  // nodes the other inputs name
};

// The edges, from an edges input first, else from an edge list of the answer. False when the
// answer's edge list holds an item that is not a pair.
bool read_edges(const FigureContext& ctx, Network& net) {
  for (const NamedArg& arg : ctx.inputs) {
    const FigureInput* f = declared_input(ctx, arg.name);
    if (!f || f->type != InputType::Edges || !f->declaration) continue;
    auto v = coerced(*f, arg.value);
    if (!v || v->kind != InputValue::Kind::Edges) continue;
    if (!v->edges.empty()) {
      net.edges = std::move(v->edges);
      net.graph = arg.name;
      net.from_input = true;
    }
    break;
  }
  if (net.from_input) return true;
  for (const AnswerValue& a : ctx.answers) {
    if (a.name.find("edge") == std::string::npos || !a.value.is_array()) continue;
    const json::Array& items = a.value.items();
    for (size_t i = 0; i < std::min(items.size(), kMostEdges); ++i) {
      const json::Value& e = items[i];
      if (!e.is_array() || e.items().size() < 2) return false;
      net.edges.push_back(Edge{item_text(e.items()[0]), item_text(e.items()[1]), std::nullopt});
    }
    net.graph = a.name;
    break;
  }
  return true;
}

// Coordinates from the first two-column matrix whose rows every node name indexes.
std::optional<std::vector<std::pair<double, double>>> given_coordinates(const FigureContext& ctx,
                                                                        const std::vector<std::string>& nodes) {
  for (const NamedArg& arg : ctx.inputs) {
    const FigureInput* f = declared_input(ctx, arg.name);
    if (!f || f->type != InputType::Matrix || !f->declaration) continue;
    auto v = coerced(*f, arg.value);
    if (!v || v->kind != InputValue::Kind::Matrix || v->matrix.empty() || v->matrix[0].size() != 2) continue;
    std::vector<std::pair<double, double>> at;
    for (const std::string& name : nodes) {
      auto index = row_index(name);
      if (!index || *index >= v->matrix.size() || v->matrix[*index].size() < 2) break;
      at.emplace_back(v->matrix[*index][0], v->matrix[*index][1]);
    }
    if (at.size() == nodes.size()) return at;
  }
  return std::nullopt;
}

// Filled nodes and node values from the answer: a list of one number per node gives the values
// (the first such list), a shorter list of node names or a single node under a naming answer
// ("best", "nearest" ...) fills those nodes.
void read_answer_marks(const FigureContext& ctx, Network& net) {
  const std::vector<std::string>& nodes = net.nodes;
  const size_t n = nodes.size();
  for (const AnswerValue& a : ctx.answers) {
    if (a.value.is_array()) {
      const json::Array& items = a.value.items();
      if (items.empty() || items.size() > 64) continue;
      std::vector<std::optional<std::string>> texts;
      for (const json::Value& v : items) {
        if (v.is_string()) {
          texts.emplace_back(v.text());
        } else if (auto i = v.to_int64()) {
          texts.emplace_back(std::to_string(*i));
        } else {
          texts.emplace_back(std::nullopt);
        }
      }
      bool all_named =
          std::all_of(texts.begin(), texts.end(), [&](const auto& t) { return t && names_node(nodes, *t); });
      auto numbers = finite_numbers(items);
      if (items.size() == n && numbers && !net.values && !all_named) {
        net.values.emplace();
        for (double x : *numbers) net.values->push_back(format_sig(x, 3));
        net.values_name = a.name;
        continue;
      }
      if (all_named && items.size() < n) {
        for (const auto& t : texts) add_once(net.filled, *t);
      }
    } else if (a.value.is_string() || (a.value.is_number() && a.value.to_int64())) {
      std::string text = a.value.is_string() ? a.value.text() : std::to_string(*a.value.to_int64());
      bool naming = false;
      for (const char* word : {"best", "most", "node", "nearest", "farthest"})
        naming = naming || a.name.find(word) != std::string::npos;
      if (naming && names_node(nodes, text)) add_once(net.filled, text);
    }
  }
}

// Nodes the other inputs name: every piece of an input's text names a node, and not all nodes.
std::vector<std::string> ringed_nodes(const FigureContext& ctx, const Network& net) {
  std::vector<std::string> ringed;
  for (const NamedArg& arg : ctx.inputs) {
    if (arg.name == net.graph) continue;
    const FigureInput* f = declared_input(ctx, arg.name);
    if (!f) continue;
    std::string text = scalar_text(arg.value).value_or(std::string());
    std::vector<std::string> pieces;
    if (f->type == InputType::Text || f->type == InputType::Integer || f->type == InputType::Vector) {
      pieces = split_pieces(text);
    } else if (f->type == InputType::Number) {
      std::string t(trim_white_space(text));
      if (!t.empty()) pieces.push_back(std::move(t));
    } else {
      continue;
    }
    if (pieces.empty() || pieces.size() >= net.nodes.size()) continue;
    if (!std::all_of(pieces.begin(), pieces.end(),
                     [&](const std::string& p) { return names_node(net.nodes, p); }))
      continue;
    for (const std::string& p : pieces) add_once(ringed, p);
  }
  return ringed;
}

// Where each node is drawn: at its coordinates on axes of equal scale over the plot frame, or
// evenly on an ellipse around the figure's middle, the first node at the top.
std::vector<std::pair<double, double>> node_positions(const Network& net) {
  const size_t n = net.nodes.size();
  std::vector<std::pair<double, double>> pos;
  if (!net.coordinates) {
    for (size_t i = 0; i < n; ++i) {
      double t = 2 * kPi * static_cast<double>(i) / static_cast<double>(n) - kPi / 2;
      pos.emplace_back(300 + 136.25 * std::cos(t), 165 + 109 * std::sin(t));
    }
    return pos;
  }
  std::vector<double> xs, ys;
  for (const auto& [x, y] : *net.coordinates) {
    xs.push_back(x);
    ys.push_back(y);
  }
  auto [xa, ya] = equal_scale_view(xs, ys);
  const double xlo = xa.lo, xhi = xa.hi, ylo = ya.lo, yhi = ya.hi;
  for (const auto& [x, y] : *net.coordinates)
    pos.emplace_back(96 + 408 * (x - xlo) / (xhi - xlo), 278 - 234 * (y - ylo) / (yhi - ylo));
  return pos;
}

bool finite_point(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// The edges with their weights (on graphs small enough to read them), then the nodes over them.
// Whether a weight was written is returned for the caption.
bool draw_graph(std::string& body, const Network& net, const std::vector<std::pair<double, double>>& pos) {
  const std::vector<std::string>& nodes = net.nodes;
  const size_t n = nodes.size();
  // Small graphs get nodes large enough for a four-character name.
  const double radius = n <= 16 ? 13 : 9;
  bool weights_written = false;
  auto index_of = [&](const std::string& name) {
    return static_cast<size_t>(std::find(nodes.begin(), nodes.end(), name) - nodes.begin());
  };
  for (const Edge& e : net.edges) {
    auto [x1, y1] = pos[index_of(e.u)];
    auto [x2, y2] = pos[index_of(e.v)];
    if (!finite_point(x1, y1) || !finite_point(x2, y2)) continue;
    body += "<line class=\"ovp-k\" x1=\"" + fixed(x1, 1) + "\" y1=\"" + fixed(y1, 1) + "\" x2=\"" +
            fixed(x2, 1) + "\" y2=\"" + fixed(y2, 1) + "\"/>";
    if (net.edges.size() <= kMostWeighted && e.weight) {
      body += "<text class=\"ovp-vt\" x=\"" + fixed((x1 + x2) / 2 + 4, 1) + "\" y=\"" +
              fixed((y1 + y2) / 2 - 4, 1) + "\" text-anchor=\"middle\">" +
              xml_escape(format_sig(*e.weight, 4)) + "</text>";
      weights_written = true;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    auto [x, y] = pos[i];
    if (!finite_point(x, y)) continue;
    if (names_node(net.ringed, nodes[i]))
      body += "<circle class=\"ovp-k\" cx=\"" + fixed(x, 1) + "\" cy=\"" + fixed(y, 1) + "\" r=\"" +
              fixed(radius + 5, 1) + "\"/>";
    body += "<circle class=\"" + std::string(names_node(net.filled, nodes[i]) ? "ovp-d" : "ovp-d4") +
            "\" cx=\"" + fixed(x, 1) + "\" cy=\"" + fixed(y, 1) + "\" r=\"" + (n <= 16 ? "13" : "9") +
            "\"/><text class=\"ovp-bt\" x=\"" + fixed(x, 1) + "\" y=\"" + fixed(y + 4.5, 1) +
            "\" text-anchor=\"middle\">" + xml_escape(shorten_label(nodes[i], 4)) + "</text>";
    if (net.values)
      body += "<text class=\"ovp-vt\" x=\"" + fixed(x, 1) + "\" y=\"" + fixed(y + radius + 15, 1) +
              "\" text-anchor=\"middle\">" + xml_escape((*net.values)[i]) + "</text>";
  }
  return weights_written;
}

DrawnFigure network_figure(const Network& net, std::string body, bool weights_written) {
  const size_t n = net.nodes.size();
  std::string title = net.from_input ? "The network of " + net.graph + " (" + std::to_string(n) + " nodes, " +
                                           std::to_string(net.edges.size()) + " edges)"
                                     : "The computed " + net.graph + " as a graph";
  std::string caption = "The " + std::to_string(net.edges.size()) + " edges as given" +
                        (weights_written ? " (weights written on them)" : "") + ", drawn " +
                        (net.coordinates ? "at the given coordinates" : "with the nodes on a circle") + ".";
  if (!net.filled.empty()) caption += " Filled: nodes named by the answer (" + join(net.filled) + ").";
  if (!net.ringed.empty()) caption += " Ringed: nodes named in the inputs (" + join(net.ringed) + ").";
  if (net.values) caption += " Under each node: its " + net.values_name + ".";
  return DrawnFigure{std::move(title), std::move(body), std::move(caption)};
}

}  // namespace

std::optional<DrawnFigure> draw_network(const FigureContext& ctx) {
  Network net;
  if (!read_edges(ctx, net) || net.edges.empty() || net.edges.size() > kMostEdges) return std::nullopt;
  for (const Edge& e : net.edges) {
    add_once(net.nodes, e.u);
    add_once(net.nodes, e.v);
  }
  if (net.nodes.size() > kMostNodes) return std::nullopt;
  net.coordinates = given_coordinates(ctx, net.nodes);
  read_answer_marks(ctx, net);
  net.ringed = ringed_nodes(ctx, net);

  std::string body;
  marker_text(body, ctx.answer_summary);
  bool weights_written = draw_graph(body, net, node_positions(net));
  return network_figure(net, std::move(body), weights_written);
}

}  // namespace orvane::figures
