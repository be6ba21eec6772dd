// Math trees: the formula of a capability as nested JSON arrays whose first element is a tag, and
// the structural check that every tree passes before it is laid out.
//
// A tree is a json::Value. Tags: "g" row, "i" identifier, "n" number, "o" operator, "p"
// punctuation, "r" roman text, "k" bold symbol, "t" prose, "s" space in em, "f" fraction, "_" "^"
// "^_" scripts, "a" accent, "d" delimiters, "q" root, "L" big operator, "m" matrix. Layout indexes
// the arguments the check guarantees, so a tree that fails it is never laid out.
#pragma once
#include <expected>
#include <string>
#include <vector>

#include "engine/runtime/json.hpp"

namespace orvane::math {

using MathNode = json::Value;

// Success, or the first failure found (depth first, arguments in order) as an English message.
[[nodiscard]] std::expected<void, std::string> check_math_node(const MathNode& node);

// ["g", nodes]: a new row holding copies of the nodes.
MathNode row_node(const std::vector<MathNode>& nodes);

// The message of a space whose size is not a finite number.
std::string space_error_text();

// Helpers shared by the layout: the argument i of a node (1 for the first after the tag), or a
// null value when the node has no such argument; and the tag, empty for a value that is not a node.
const MathNode& node_arg(const MathNode& node, size_t i);
std::string_view node_tag(const MathNode& node);
// The text of a string argument, or empty text for anything else.
std::string_view node_text(const MathNode& node, size_t i);

}  // namespace orvane::math
