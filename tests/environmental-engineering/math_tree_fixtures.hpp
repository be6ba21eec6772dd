// The structure a formula tree of the model descriptor must have before the typesetter lays it
// out, checked here without the desktop library: the tags and argument shapes the typesetter's node
// check accepts, the first fault found depth first, in its words.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "engine/runtime/json.hpp"

namespace orvane::test {

// "" when the tree is well formed, else its first fault ("not a node: []", "i: text", ...).
inline std::string math_node_fault(const json::Value& node) {
  if (!node.is_array() || node.items().empty() || !node.items()[0].is_string()) {
    return "not a node: " + json::write(node);
  }
  const std::string tag = node.items()[0].text();
  const auto& a = node.items();
  const std::size_t n = a.size() - 1;
  auto unknown = [&] { return "unknown node " + tag + " with " + std::to_string(n) + " arguments"; };
  // Arguments from..to in order, null ones skipped where a node may be absent.
  auto nodes = [&](std::size_t from, std::size_t to, bool null_allowed = false) -> std::string {
    for (std::size_t i = from; i <= to; ++i) {
      if (null_allowed && a[i].is_null()) continue;
      if (std::string f = math_node_fault(a[i]); !f.empty()) return f;
    }
    return "";
  };
  if (tag == "^_") return n == 3 ? nodes(1, 3) : unknown();
  if (tag.size() != 1) return unknown();
  switch (tag[0]) {
    case 'L':
      if (n != 3) return unknown();
      return a[1].is_string() ? nodes(2, 3, true) : "L: text";
    case '^':
    case '_': return n == 2 ? nodes(1, 2) : unknown();
    case 'f': return n >= 2 ? nodes(1, 2) : unknown();
    case 'a':
      if (n != 2) return unknown();
      return a[1].is_string() ? nodes(2, 2) : "a: text";
    case 'd':
      if (n != 3) return unknown();
      return a[1].is_string() && a[2].is_string() ? nodes(3, 3) : "d: text";
    case 'g':
      if (n == 0 || !a[1].is_array()) return "g: row";
      for (const json::Value& item : a[1].items()) {
        if (std::string f = math_node_fault(item); !f.empty()) return f;
      }
      return "";
    case 'i':
    case 'k':
    case 'n':
    case 'o':
    case 'p':
    case 'r':
    case 't': return n == 0 || !a[1].is_string() ? tag + ": text" : "";
    case 'q': return n == 0 ? unknown() : nodes(1, n >= 2 ? 2 : 1);
    case 's': {
      std::optional<double> em = n == 0 || !a[1].is_number() ? std::nullopt : a[1].to_double();
      return em && std::isfinite(*em) ? "" : "s: em";
    }
    case 'm': {
      if (n < 3) return unknown();
      if (!a[1].is_array()) return "m: rows";
      for (const json::Value& row : a[1].items()) {
        if (!row.is_array()) return "m: row";
        for (const json::Value& cell : row.items()) {
          if (std::string f = math_node_fault(cell); !f.empty()) return f;
        }
      }
      return a[2].is_string() && a[3].is_string() ? "" : "m: text";
    }
    default: return unknown();
  }
}

// Calls `visit` with the tag and the whole array of every node of a well-formed tree, depth first,
// the root first; arguments that are texts, numbers or null are no nodes.
inline void for_each_math_node(
    const json::Value& node,
    const std::function<void(const std::string& tag, const json::Array& node)>& visit) {
  if (!node.is_array() || node.items().empty() || !node.items()[0].is_string()) return;
  const auto& a = node.items();
  visit(a[0].text(), a);
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (!a[i].is_array()) continue;
    if (a[0].text() == "g" || a[0].text() == "m") {  // a row of nodes, or rows of cells
      for (const json::Value& item : a[i].items()) {
        if (a[0].text() == "m" && item.is_array()) {
          for (const json::Value& cell : item.items()) for_each_math_node(cell, visit);
        } else {
          for_each_math_node(item, visit);
        }
      }
    } else {
      for_each_math_node(a[i], visit);
    }
  }
}

}  // namespace orvane::test
