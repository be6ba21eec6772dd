// The math-tree check. Each rule reads one node; node arguments are checked depth first, in
// argument order, and the first failure is the answer.
#include "desktop/src/math/node.hpp"
#include "engine/runtime/try.hpp"

#include <cmath>

namespace orvane::math {
namespace {

// node_arg hands back this value by reference for a missing argument; at namespace scope it
// outlives every caller.
const MathNode kNull;

std::string unknown(std::string_view tag, size_t n) {
  return "unknown node " + std::string(tag) + " with " + std::to_string(n) + " arguments";
}

[[nodiscard]] std::expected<void, std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}

// Declared ahead because check_optional and check_at call each other.
[[nodiscard]] std::expected<void, std::string> check_at(const MathNode& node);

// A node argument that may be null (limits of a big operator).
[[nodiscard]] std::expected<void, std::string> check_optional(const MathNode& node) {
  if (node.is_null()) return {};
  return check_at(node);
}

[[nodiscard]] std::expected<void, std::string> check_at(const MathNode& node) {
  // A node is a non-empty array whose first element is a string. Anything else fails, with the
  // value written out as JSON in the message.
  if (!node.is_array() || node.items().empty() || !node.items()[0].is_string()) {
    return fail("not a node: " + json::write(node));
  }
  const json::Array& a = node.items();
  const std::string& tag = a[0].text();
  // n counts the arguments after the tag, so ["f", x, y] has n = 2. text_at(i) holds only for an
  // argument that exists and is a string.
  const size_t n = a.size() - 1;
  auto text_at = [&](size_t i) { return i <= n && a[i].is_string(); };

  // "^_" is the one tag longer than a character, so it is matched before the switch. It takes
  // exactly three arguments, each a full node; null is not allowed here.
  if (tag == "^_") {
    if (n != 3) return fail(unknown(tag, n));
    for (size_t i = 1; i <= 3; ++i) {
      TRY(check_at(a[i]));
    }
    return {};
  }
  // Any other tag must be one character; this also keeps an empty tag from reaching tag[0].
  if (tag.size() != 1) return fail(unknown(tag, n));

  switch (tag[0]) {
    case 'L':
      if (n != 3) return fail(unknown(tag, n));
      if (!text_at(1)) return fail("L: text");
      TRY(check_optional(a[2]));
      return check_optional(a[3]);
    case '^':
    case '_':
      if (n != 2) return fail(unknown(tag, n));
      TRY(check_at(a[1]));
      return check_at(a[2]);
    // 'f' accepts more than two arguments, but only the first two are checked.
    case 'f':
      if (n < 2) return fail(unknown(tag, n));
      TRY(check_at(a[1]));
      return check_at(a[2]);
    case 'a':
      if (n != 2) return fail(unknown(tag, n));
      if (!text_at(1)) return fail("a: text");
      return check_at(a[2]);
    case 'd':
      if (n != 3) return fail(unknown(tag, n));
      if (!text_at(1) || !text_at(2)) return fail("d: text");
      return check_at(a[3]);
    case 'g':
      // 'g' needs an array as its first argument. Each child is checked, an empty row passes, and
      // later arguments are not read.
      if (n == 0 || !a[1].is_array()) return fail("g: row");
      for (const MathNode& child : a[1].items()) {
        TRY(check_at(child));
      }
      return {};
    case 'i':
    case 'k':
    case 'n':
    case 'o':
    case 'p':
    case 'r':
    case 't':
      // These tags need a string first argument; with no argument, text_at(1) fails. Any further
      // arguments are ignored.
      if (!text_at(1)) return fail(tag + ": text");
      return {};
    case 'q':
      // The first argument is required and checked. The second is checked only when present, and
      // any beyond it are not read.
      if (n == 0) return fail(unknown(tag, n));
      TRY(check_at(a[1]));
      if (n >= 2) return check_at(a[2]);
      return {};
    case 's': {
      // A missing argument, a value with no numeric reading, NaN and infinity all fail with the
      // same message.
      std::optional<double> v = n >= 1 ? a[1].to_double() : std::nullopt;
      if (!v || !std::isfinite(*v)) return fail(space_error_text());
      return {};
    }
    case 'm':
      // Cells are checked before the two text arguments, so a bad cell is reported first, in
      // argument order. Rows may differ in length; nothing here compares them.
      if (n < 3) return fail(unknown(tag, n));
      if (!a[1].is_array()) return fail("m: rows");
      for (const MathNode& row : a[1].items()) {
        if (!row.is_array()) return fail("m: row");
        for (const MathNode& cell : row.items()) {
          TRY(check_at(cell));
        }
      }
      if (!a[2].is_string() || !a[3].is_string()) return fail("m: text");
      return {};
    default: return fail(unknown(tag, n));
  }
}

}  // namespace

[[nodiscard]] std::expected<void, std::string> check_math_node(const MathNode& node) {
  return check_at(node);
}

MathNode row_node(const std::vector<MathNode>& nodes) {
  return MathNode::array({MathNode::string("g"), MathNode::array(json::Array(nodes.begin(), nodes.end()))});
}

std::string space_error_text() { return "s: em"; }

const MathNode& node_arg(const MathNode& node, size_t i) {
  // Index 0 returns the tag itself. A value that is not an array, or an index past the end, gives
  // kNull.
  if (!node.is_array() || i >= node.items().size()) return kNull;
  return node.items()[i];
}

std::string_view node_tag(const MathNode& node) {
  if (!node.is_array() || node.items().empty() || !node.items()[0].is_string()) return {};
  return node.items()[0].text();
}

std::string_view node_text(const MathNode& node, size_t i) {
  const MathNode& v = node_arg(node, i);
  // A missing argument reads as kNull, so it also gives empty text.
  return v.is_string() ? std::string_view(v.text()) : std::string_view();
}

}  // namespace orvane::math
