// Input coercion by declared type, and the Python-style texts that its messages quote. Every
// failure is returned; the first one found ends the reading of that input. Messages carry no final
// full stop: the procedure runner adds it.
#include "engine/coerce.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"
#include "engine/solve_internal.hpp"
#include "engine/runtime/try.hpp"
#include "engine/units.hpp"

namespace orvane {
namespace {

using Fail = std::unexpected<CoerceError>;

Fail fail(std::string message) { return Fail(CoerceError{std::move(message)}); }
Fail no_list_form() { return Fail(CoerceError{std::nullopt}); }

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string erase_chars(std::string_view text, std::string_view chars) {
  std::string out;
  for (char c : text)
    if (chars.find(c) == std::string_view::npos) out += c;
  return out;
}

constexpr std::string_view kMinusSign = "\u2212";

// An infinity read from digits, not from the words "inf" or "infinity": a number too large for a
// double. The words are refused as no finite number; the digits as beyond the range.
bool overflowed(double x, std::string_view written) {
  return std::isinf(x) && written.find_first_of("0123456789") != std::string_view::npos;
}

// A JSON number too large for a double, which arg_from_json keeps as JSON so that a message can
// quote its digits.
bool json_overflow(const ArgValue& arg) {
  if (arg.kind != ArgValue::Kind::Json || !arg.json.is_number()) return false;
  auto x = arg.json.to_double();
  return x && std::isinf(*x);
}

// "{symbol}: {number} is beyond the floating-point range": a text quoted as written, a JSON number
// by its own digits (arg_repr writes one past the range so).
std::string beyond_range_message(std::string_view symbol, const ArgValue& arg) {
  return std::string(symbol) + ": " + arg_repr(arg) + " is beyond the floating-point range";
}

// Python's str.isspace(): White_Space and the four information separators.
bool is_py_space(char32_t c) { return is_white_space(c) || (c >= 0x1C && c <= 0x1F); }

std::optional<CoerceError> length_check(const ProcedureInput& in, uint64_t count) {
  if (in.min_length && count < *in.min_length)
    return CoerceError{in.symbol + ": needs at least " + std::to_string(*in.min_length) + " entries, got " +
                       std::to_string(count)};
  if (in.max_length && count > *in.max_length)
    return CoerceError{in.symbol + ": allows at most " + std::to_string(*in.max_length) + " entries, got " +
                       std::to_string(count)};
  return std::nullopt;
}

[[nodiscard]] std::expected<InputValue, CoerceError> coerce_text(const ProcedureInput& in,
                                                                 const ArgValue& arg) {
  if (arg.kind == ArgValue::Kind::Text) {
    if (auto err = length_check(in, utf8_length(arg.text))) return Fail(*err);
    return InputValue::of_text(arg.text);
  }
  if (arg.kind == ArgValue::Kind::Json && arg.json.is_string()) return InputValue::of_text(arg.json.text());
  return fail(in.symbol + ": expected text, got " + arg_repr(arg));
}

[[nodiscard]] std::expected<InputValue, CoerceError> coerce_choice(const ProcedureInput& in,
                                                                   const ArgValue& arg) {
  std::string given = unicode_lower(trim_white_space(arg_plain_text(arg)));
  for (const std::string& choice : in.choices)
    if (unicode_lower(choice) == given) return InputValue::of_text(choice);
  return fail(in.symbol + ": one of " + join_texts(in.choices, ", ") + "; got " + arg_repr(arg));
}

[[nodiscard]] std::expected<InputValue, CoerceError> coerce_boolean(const ProcedureInput& in,
                                                                    const ArgValue& arg) {
  if (arg.kind == ArgValue::Kind::Json && arg.json.is_bool())
    return InputValue::of_boolean(arg.json.as_bool());
  std::string word = unicode_lower(trim_white_space(arg_plain_text(arg)));
  if (word == "1" || word == "yes" || word == "true") return InputValue::of_boolean(true);
  if (word == "0" || word == "no" || word == "false") return InputValue::of_boolean(false);
  return fail(in.symbol + ": expected true or false, got " + arg_repr(arg));
}

[[nodiscard]] std::expected<InputValue, CoerceError> coerce_integer(const ProcedureInput& in,
                                                                    const ArgValue& arg) {
  auto not_exact = [&] {
    return fail(in.symbol + ": expected a whole number written exactly, got " + arg_repr(arg));
  };
  int64_t value = 0;
  if (arg.kind == ArgValue::Kind::Json && arg.json.is_bool()) {
    return fail(in.symbol + ": expected a whole number, got " + arg_text(arg.json));
  } else if (arg.kind == ArgValue::Kind::Int) {
    value = arg.int_value;
  } else if (arg.kind == ArgValue::Kind::Text && is_integer_text(arg.text)) {
    std::string digits = erase_chars(replace_all(trim_white_space(arg.text), kMinusSign, "-"), ",_");
    auto n = read_int64_text(digits);
    if (!n) return not_exact();
    value = *n;
  } else if (auto n = arg.kind == ArgValue::Kind::Json && arg.json.is_number() ? arg.json.to_int64()
                                                                               : std::nullopt) {
    value = *n;
  } else {
    auto x = arg_to_number(arg, in.symbol);
    if (!x) return fail(x.error());
    // Whole and within 2^53, where every integer is a double exactly.
    if (std::trunc(*x) != *x || std::fabs(*x) > 9007199254740992.0) return not_exact();
    value = static_cast<int64_t>(*x);
  }
  double as_double = static_cast<double>(value);
  if (in.min && as_double < in.min->value)
    return fail(in.symbol + ": must be at least " + in.min->text + ", got " + format_sig(as_double, 6));
  if (in.max && as_double > in.max->value)
    return fail(in.symbol + ": must be at most " + in.max->text + ", got " + format_sig(as_double, 6));
  return InputValue::of_integer(value);
}

[[nodiscard]] std::expected<std::vector<double>, CoerceError> read_numbers(
    const std::vector<ArgValue>& entries, std::string_view symbol) {
  std::vector<double> out;
  out.reserve(entries.size());
  for (const ArgValue& e : entries) {
    auto x = arg_to_number(e, symbol);
    if (!x) return fail(x.error());
    out.push_back(*x);
  }
  return out;
}

// The rows of a matrix or the edges of a graph given as a structure: the list form of the
// argument, each item taken apart by arg_row_items; nothing when either level has no list form.
std::optional<std::vector<std::vector<ArgValue>>> arg_rows(const ArgValue& arg) {
  auto items = arg_list_items(arg);
  if (!items) return std::nullopt;
  std::vector<std::vector<ArgValue>> rows;
  rows.reserve(items->size());
  for (const ArgValue& item : *items) {
    auto entries = arg_row_items(item);
    if (!entries) return std::nullopt;
    rows.push_back(std::move(*entries));
  }
  return rows;
}

std::vector<ArgValue> text_entries(const std::vector<std::string>& pieces) {
  std::vector<ArgValue> out;
  out.reserve(pieces.size());
  for (const std::string& p : pieces) out.push_back(ArgValue::of_text(p));
  return out;
}

// A JSON array of finite numbers shorter than `most`, the usual list input, read straight from
// the numbers' texts: each to the double arg_from_json and arg_to_number give it (an integer text
// within 64 bits through its Int, any other the nearest double). Nothing for any other argument,
// which the entries' own reading words.
std::optional<std::vector<double>> json_number_list(const ArgValue& arg, size_t most) {
  if (arg.kind != ArgValue::Kind::Json || !arg.json.is_array()) return std::nullopt;
  const json::Array& items = arg.json.items();
  if (items.size() >= most) return std::nullopt;
  std::vector<double> out;
  out.reserve(items.size());
  for (const json::Value& item : items) {
    if (!item.is_number()) return std::nullopt;
    std::optional<double> x;
    if (item.is_integer_text()) {
      if (auto n = item.to_int64()) x = static_cast<double>(*n);
    } else {
      x = read_decimal_float(item.text());
    }
    if (!x || !std::isfinite(*x)) return std::nullopt;
    out.push_back(*x);
  }
  return out;
}

[[nodiscard]] std::expected<InputValue, CoerceError> coerce_vector(const ProcedureInput& in,
                                                                   const ArgValue& arg) {
  // Entries past one more than the most allowed are counted, not read: a list of a million entries
  // is refused for its length without converting them.
  const size_t most =
      in.max_length && *in.max_length < SIZE_MAX ? static_cast<size_t>(*in.max_length) + 1 : SIZE_MAX;
  if (auto numbers = json_number_list(arg, most)) {
    if (auto err = length_check(in, numbers->size())) return Fail(*err);
    return InputValue::of_vector(std::move(*numbers));
  }
  size_t total = 0;
  std::vector<ArgValue> entries;
  if (arg.kind == ArgValue::Kind::Text) {
    entries = text_entries(split_vector_text(arg.text, most, &total));
  } else if (auto items = arg_list_items(arg, most, &total)) {
    entries = std::move(*items);
  } else {
    return no_list_form();
  }
  TRY_ASSIGN(auto numbers, read_numbers(entries, in.symbol));
  if (auto err = length_check(in, total)) return Fail(*err);
  return InputValue::of_vector(std::move(numbers));
}

[[nodiscard]] std::expected<InputValue, CoerceError> coerce_matrix(const ProcedureInput& in,
                                                                   const ArgValue& arg) {
  std::vector<std::vector<ArgValue>> rows;
  if (arg.kind == ArgValue::Kind::Text) {
    std::string_view text = trim_white_space(arg.text);
    std::vector<std::string> row_texts;
    if (text.starts_with("[[")) {
      while (!text.empty() && (text.front() == '[' || text.front() == ']')) text.remove_prefix(1);
      while (!text.empty() && (text.back() == '[' || text.back() == ']')) text.remove_suffix(1);
      row_texts = split_matrix_rows(text);
    } else {
      size_t start = 0;
      while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!trim_white_space(piece).empty()) row_texts.emplace_back(piece);
        start = end + 1;
      }
    }
    for (const std::string& row : row_texts) rows.push_back(text_entries(split_vector_text(row)));
  } else {
    auto items = arg_rows(arg);
    if (!items) return no_list_form();
    rows = std::move(*items);
  }
  std::vector<std::vector<double>> matrix;
  matrix.reserve(rows.size());
  for (const auto& row : rows) {
    TRY_ASSIGN(auto numbers, read_numbers(row, in.symbol));
    matrix.push_back(std::move(numbers));
  }
  bool rectangular = !matrix.empty() && !matrix[0].empty();
  for (const auto& row : matrix)
    if (row.size() != matrix[0].size()) rectangular = false;
  if (!rectangular) return fail(in.symbol + ": expected a rectangular matrix (rows of equal length)");
  return InputValue::of_matrix(std::move(matrix));
}

// The edge texts follow two written forms, tried in this order (in Python's re notation):
//   dash form:  \s*([^\s\-–]+)\s*[-–]\s*([^\s\-–]+)(?:\s+(W))?\s*
//   space form: \s*(\S+)\s+(\S+)(?:\s+(W))?\s*
// with the weight W = [-+−]?[\d.]+(?:[eE][-+]?\d+)?, and pieces are split at "[;,]\s*". Every
// group is a maximal run of its class, so a single left-to-right scan decides each match exactly
// as the regular expressions would. As in Python, \s is str.isspace() and \d any Unicode
// decimal digit.

bool is_dash(char32_t c) { return c == U'-' || c == 0x2013; }

// W matched in full.
bool is_weight_text(std::u32string_view w) {
  size_t i = 0;
  if (i < w.size() && (w[i] == U'-' || w[i] == U'+' || w[i] == 0x2212)) ++i;
  size_t start = i;
  while (i < w.size() && (is_decimal_digit(w[i]) || w[i] == U'.')) ++i;
  if (i == start) return false;
  if (i == w.size()) return true;
  // [\d.]+ may give back trailing characters only to the exponent, which begins with e/E.
  if (w[i] != U'e' && w[i] != U'E') return false;
  ++i;
  if (i < w.size() && (w[i] == U'-' || w[i] == U'+')) ++i;
  size_t exp_start = i;
  while (i < w.size() && is_decimal_digit(w[i])) ++i;
  return i > exp_start && i == w.size();
}

// The tail after the node names: nothing but white space, or white space, a weight and white
// space. Appends the weight text when there is one.
bool read_weight_tail(std::u32string_view tail, std::vector<ArgValue>& entries) {
  size_t i = 0;
  while (i < tail.size() && is_py_space(tail[i])) ++i;
  if (i == tail.size()) return true;
  if (i == 0) return false;  // the weight must be set off by white space
  size_t start = i;
  while (i < tail.size() && !is_py_space(tail[i])) ++i;
  std::u32string_view weight = tail.substr(start, i - start);
  while (i < tail.size() && is_py_space(tail[i])) ++i;
  if (i != tail.size() || !is_weight_text(weight)) return false;
  entries.push_back(ArgValue::of_text(utf8_encode(weight)));
  return true;
}

std::optional<std::vector<ArgValue>> read_dash_form(std::u32string_view p) {
  auto name_char = [](char32_t c) { return !is_py_space(c) && !is_dash(c); };
  size_t i = 0;
  while (i < p.size() && is_py_space(p[i])) ++i;
  size_t u0 = i;
  while (i < p.size() && name_char(p[i])) ++i;
  if (i == u0) return std::nullopt;
  size_t u1 = i;
  while (i < p.size() && is_py_space(p[i])) ++i;
  if (i == p.size() || !is_dash(p[i])) return std::nullopt;
  ++i;
  while (i < p.size() && is_py_space(p[i])) ++i;
  size_t v0 = i;
  while (i < p.size() && name_char(p[i])) ++i;
  if (i == v0) return std::nullopt;
  std::vector<ArgValue> entries{ArgValue::of_text(utf8_encode(p.substr(u0, u1 - u0))),
                                ArgValue::of_text(utf8_encode(p.substr(v0, i - v0)))};
  if (!read_weight_tail(p.substr(i), entries)) return std::nullopt;
  return entries;
}

std::optional<std::vector<ArgValue>> read_space_form(std::u32string_view p) {
  size_t i = 0;
  while (i < p.size() && is_py_space(p[i])) ++i;
  size_t u0 = i;
  while (i < p.size() && !is_py_space(p[i])) ++i;
  if (i == u0) return std::nullopt;
  size_t u1 = i;
  while (i < p.size() && is_py_space(p[i])) ++i;
  if (i == u1) return std::nullopt;
  size_t v0 = i;
  while (i < p.size() && !is_py_space(p[i])) ++i;
  if (i == v0) return std::nullopt;
  std::vector<ArgValue> entries{ArgValue::of_text(utf8_encode(p.substr(u0, u1 - u0))),
                                ArgValue::of_text(utf8_encode(p.substr(v0, i - v0)))};
  if (!read_weight_tail(p.substr(i), entries)) return std::nullopt;
  return entries;
}

// The entries of each edge written in a text, or the message for a piece that is no edge.
[[nodiscard]] std::expected<std::vector<std::vector<ArgValue>>, CoerceError> edges_from_text(
    const ProcedureInput& in, std::string_view raw) {
  std::u32string text = utf8_decode(trim_white_space(raw));
  std::vector<std::u32string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U';' || text[i] == U',') {
      pieces.emplace_back();
      while (i + 1 < text.size() && is_py_space(text[i + 1])) ++i;
    } else {
      pieces.back().push_back(text[i]);
    }
  }
  std::vector<std::vector<ArgValue>> edges;
  for (const std::u32string& piece : pieces) {
    std::string piece_text = utf8_encode(piece);
    if (trim_white_space(piece_text).empty()) continue;
    auto entries = read_dash_form(piece);
    if (!entries) entries = read_space_form(piece);
    if (!entries)
      return fail(in.symbol + ": cannot read the edge " + str_repr(trim_white_space(piece_text)) +
                  "; write 'A-B 4' or 'A B 4'");
    edges.push_back(std::move(*entries));
  }
  return edges;
}

[[nodiscard]] std::expected<InputValue, CoerceError> coerce_edges(const ProcedureInput& in,
                                                                  const ArgValue& arg) {
  std::vector<std::vector<ArgValue>> raw;
  if (arg.kind == ArgValue::Kind::Text) {
    TRY_ASSIGN(auto read, edges_from_text(in, arg.text));
    raw = std::move(read);
  } else {
    auto items = arg_rows(arg);
    if (!items) return no_list_form();
    raw = std::move(*items);
  }
  std::vector<Edge> edges;
  edges.reserve(raw.size());
  for (const auto& entries : raw) {
    if (entries.size() != 2 && entries.size() != 3)
      return fail(in.symbol + ": each edge is (u, v) or (u, v, weight); got " + arg_list_text(entries));
    Edge edge;
    edge.u = std::string(trim_white_space(arg_plain_text(entries[0])));
    edge.v = std::string(trim_white_space(arg_plain_text(entries[1])));
    if (edge.u.empty() || edge.v.empty())
      return fail(in.symbol + ": an edge needs two node names; got " + arg_list_text(entries));
    if (entries.size() == 3) {
      auto w = arg_to_number(entries[2], in.symbol);
      if (!w) return fail(w.error());
      edge.weight = *w;
    }
    edges.push_back(std::move(edge));
  }
  for (const Edge& e : edges)
    if (e.weight.has_value() != edges[0].weight.has_value())
      return fail(in.symbol + ": give a weight for every edge or for none");
  if (auto err = length_check(in, edges.size())) return Fail(*err);
  return InputValue::of_edges(std::move(edges));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts of arguments

std::string arg_text(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Null: return "None";
    case json::Kind::Bool: return v.as_bool() ? "True" : "False";
    case json::Kind::Number: {
      if (auto n = v.to_int64()) return std::to_string(*n);
      // Past the double range a number has no value to write: it is quoted as written, digits
      // and all, so that a message shows what the user sent (1e400) and not what no double holds.
      auto x = v.to_double();
      return x && std::isfinite(*x) ? float_repr(*x) : v.text();
    }
    case json::Kind::String: return str_repr(v.text());
    case json::Kind::Array: {
      std::string out = "[";
      for (size_t i = 0; i < v.items().size(); ++i) {
        if (i) out += ", ";
        out += arg_text(v.items()[i]);
      }
      return out + "]";
    }
    case json::Kind::Object: {
      std::string out = "{";
      for (size_t i = 0; i < v.members().size(); ++i) {
        if (i) out += ", ";
        out += str_repr(v.members()[i].first) + ": " + arg_text(v.members()[i].second);
      }
      return out + "}";
    }
  }
  return "None";
}

std::string arg_repr(const ArgValue& arg) {
  switch (arg.kind) {
    case ArgValue::Kind::Text: return str_repr(arg.text);
    case ArgValue::Kind::Int: return std::to_string(arg.int_value);
    case ArgValue::Kind::Float: return float_repr(arg.float_value);
    case ArgValue::Kind::Json: return arg_text(arg.json);
  }
  return "None";
}

std::string arg_plain_text(const ArgValue& arg) {
  return arg.kind == ArgValue::Kind::Text ? arg.text : arg_repr(arg);
}

std::string arg_list_text(const std::vector<ArgValue>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += arg_repr(items[i]);
  }
  return out + "]";
}

// ---------------------------------------------------------------------------------------------
// List forms and numbers

std::optional<std::vector<ArgValue>> arg_list_items(const ArgValue& arg, size_t most, size_t* total) {
  if (arg.kind != ArgValue::Kind::Json) return std::nullopt;
  std::vector<ArgValue> out;
  if (arg.json.is_array()) {
    const json::Array& items = arg.json.items();
    if (total) *total = items.size();
    out.reserve(std::min(items.size(), most));
    for (size_t i = 0; i < items.size() && i < most; ++i) out.push_back(arg_from_json(items[i]));
    return out;
  }
  if (arg.json.is_object()) {
    const json::Object& members = arg.json.members();
    if (total) *total = members.size();
    out.reserve(std::min(members.size(), most));
    for (size_t i = 0; i < members.size() && i < most; ++i)
      out.push_back(ArgValue::of_text(members[i].first));
    return out;
  }
  return std::nullopt;
}

std::optional<std::vector<ArgValue>> arg_row_items(const ArgValue& arg) {
  const std::string* text = nullptr;
  if (arg.kind == ArgValue::Kind::Text) text = &arg.text;
  if (arg.kind == ArgValue::Kind::Json && arg.json.is_string()) text = &arg.json.text();
  if (!text) return arg_list_items(arg);
  // A text row is the list of its characters, as Python's list() of a str.
  std::vector<ArgValue> out;
  std::string ch;
  for (char32_t c : utf8_decode(*text)) {
    ch.clear();
    utf8_append(ch, c);
    out.push_back(ArgValue::of_text(ch));
  }
  return out;
}

[[nodiscard]] std::expected<double, std::string> arg_to_number(const ArgValue& arg, std::string_view symbol) {
  std::string name(symbol);
  auto not_a_number = [&] { return std::unexpected(name + ": " + arg_repr(arg) + " is not a number"); };
  double x = 0;
  switch (arg.kind) {
    case ArgValue::Kind::Int: x = static_cast<double>(arg.int_value); break;
    case ArgValue::Kind::Float: x = arg.float_value; break;
    case ArgValue::Kind::Text: {
      const std::string text = erase_chars(replace_all(arg.text, kMinusSign, "-"), ",");
      auto read = parse_float_text(text);
      if (!read) return not_a_number();
      if (overflowed(*read, text)) return std::unexpected(beyond_range_message(symbol, arg));
      x = *read;
      break;
    }
    case ArgValue::Kind::Json: {
      if (arg.json.is_bool()) return std::unexpected(name + ": expected a number, got " + arg_text(arg.json));
      if (!arg.json.is_number()) return not_a_number();
      auto read = arg.json.to_double();
      if (!read) return not_a_number();
      if (std::isinf(*read)) return std::unexpected(beyond_range_message(symbol, arg));
      x = *read;
      break;
    }
  }
  if (!std::isfinite(x)) return std::unexpected(name + ": " + arg_repr(arg) + " is not a finite number");
  return x;
}

std::vector<std::string> split_vector_text(std::string_view raw, size_t most, size_t* total) {
  // Walked in place, character by character: "[" and "]" are single bytes that no multi-byte
  // character contains, so the outer brackets are found on the bytes.
  std::string_view text = trim_white_space(raw);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  std::vector<std::string> out;
  size_t count = 0;
  bool in_piece = false;
  std::string piece;
  auto end_piece = [&] {
    if (!in_piece) return;
    if (count < most) out.push_back(std::move(piece));
    piece.clear();
    ++count;
    in_piece = false;
  };
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    i += utf8_next(text, i, c);
    if (c == U',' || c == U';' || is_white_space(c)) {
      end_piece();
    } else {
      if (count < most) utf8_append(piece, c);
      in_piece = true;
    }
  }
  end_piece();
  if (total) *total = count;
  return out;
}

std::vector<std::string> split_matrix_rows(std::string_view raw) {
  std::u32string text = utf8_decode(raw);
  std::vector<std::string> rows;
  std::string current;
  auto finish = [&] {
    if (!trim_white_space(current).empty()) rows.push_back(current);
    current.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == U']') {
      size_t j = i + 1;
      while (j < text.size() && is_white_space(text[j])) ++j;
      if (j < text.size() && text[j] == U',') ++j;
      while (j < text.size() && is_white_space(text[j])) ++j;
      if (j < text.size() && text[j] == U'[') {
        finish();
        i = j + 1;
        continue;
      }
    }
    utf8_append(current, text[i]);
    ++i;
  }
  finish();
  return rows;
}

bool is_integer_text(std::string_view raw) {
  std::string_view text = trim_white_space(raw);
  if (text.starts_with(kMinusSign)) {
    text.remove_prefix(kMinusSign.size());
  } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    text.remove_prefix(1);
  }
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == ',' || c == '_')) return false;
  return true;
}

[[nodiscard]] std::expected<InputValue, CoerceError> coerce_input(const ProcedureInput& input,
                                                                  const ArgValue& arg) {
  switch (input.input_type) {
    case InputType::Text: return coerce_text(input, arg);
    case InputType::Choice: return coerce_choice(input, arg);
    case InputType::Integer: return coerce_integer(input, arg);
    case InputType::Boolean: return coerce_boolean(input, arg);
    case InputType::Vector: return coerce_vector(input, arg);
    case InputType::Matrix: return coerce_matrix(input, arg);
    case InputType::Edges: return coerce_edges(input, arg);
    case InputType::Number:
    case InputType::Unknown: break;
  }
  return fail(input.symbol + ": unknown input type " + str_repr(input.type));
}

// ---------------------------------------------------------------------------------------------
// Arguments and typed values

namespace {

// A record of a tagged kind with the one field that kind carries.
template <typename Record, typename Field>
Record tagged(typename Record::Kind kind, Field Record::*field, Field value) {
  Record r;
  r.kind = kind;
  r.*field = std::move(value);
  return r;
}

}  // namespace

// Made in place: a request's arguments are mostly texts, which an assignment would copy through
// the general replace.
ArgValue ArgValue::of_json(json::Value v) { return ArgValue{Kind::Json, std::move(v), std::string(), 0, 0}; }
ArgValue ArgValue::of_text(std::string t) { return ArgValue{Kind::Text, json::Value(), std::move(t), 0, 0}; }
ArgValue ArgValue::of_int(int64_t n) { return tagged(Kind::Int, &ArgValue::int_value, n); }
ArgValue ArgValue::of_float(double x) { return tagged(Kind::Float, &ArgValue::float_value, x); }

ArgValue arg_from_json(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::String: return ArgValue::of_text(v.text());
    case json::Kind::Number: {
      if (v.is_integer_text()) {
        if (auto n = v.to_int64()) return ArgValue::of_int(*n);
      }
      auto x = v.to_double();
      // Too large for a double: kept as written, so that its refusal can quote its digits.
      if (x && std::isinf(*x)) return ArgValue::of_json(v);
      return ArgValue::of_float(x && std::isfinite(*x) ? *x : std::nan(""));
    }
    default: return ArgValue::of_json(v);
  }
}

InputValue InputValue::of_number(double x) { return tagged(Kind::Number, &InputValue::number, x); }
InputValue InputValue::of_integer(int64_t n) { return tagged(Kind::Integer, &InputValue::integer, n); }
InputValue InputValue::of_text(std::string t) { return tagged(Kind::Text, &InputValue::text, std::move(t)); }
InputValue InputValue::of_boolean(bool b) { return tagged(Kind::Boolean, &InputValue::boolean, b); }
InputValue InputValue::of_vector(std::vector<double> v) {
  return tagged(Kind::Vector, &InputValue::vector, std::move(v));
}
InputValue InputValue::of_matrix(std::vector<std::vector<double>> m) {
  return tagged(Kind::Matrix, &InputValue::matrix, std::move(m));
}
InputValue InputValue::of_edges(std::vector<Edge> e) {
  return tagged(Kind::Edges, &InputValue::edges, std::move(e));
}

// ---------------------------------------------------------------------------------------------
// Numbers by declared type: a plain number, or a quantity of a kind with its unit, read to SI.

namespace {

// A plain number without a unit: Int, Float, a JSON boolean, or a text such as "1 000", "1e-3"
// or "1/4".
std::optional<double> plain_number(const ArgValue& arg) {
  switch (arg.kind) {
    case ArgValue::Kind::Int: return static_cast<double>(arg.int_value);
    case ArgValue::Kind::Float: return arg.float_value;
    case ArgValue::Kind::Json:
      if (arg.json.is_bool()) return arg.json.as_bool() ? 1.0 : 0.0;
      return std::nullopt;
    case ArgValue::Kind::Text: break;
  }
  std::string rest;
  for (char32_t c : utf8_decode(arg.text))
    if (!is_white_space(c)) utf8_append(rest, c);
  if (rest.empty()) return std::nullopt;
  // Letters before the "/" too: "inf/2" is no more a number than "inf".
  for (char32_t c : utf8_decode(rest)) {
    bool ascii_letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if ((ascii_letter || (c >= 0x80 && is_alphabetic(c))) && c != U'e' && c != U'E') return std::nullopt;
  }
  if (size_t slash = rest.find('/'); slash != std::string::npos) {
    auto num = read_decimal_float(std::string_view(rest).substr(0, slash));
    auto den = read_decimal_float(std::string_view(rest).substr(slash + 1));
    if (!num || !den || *den == 0) return std::nullopt;
    return *num / *den;
  }
  return read_decimal_float(rest);
}

// An input whose meaning offers "fraction or %" also takes a percentage: a number text ending in
// "%" (with or without a space) reads as that number over 100, one division of the number read, as
// the question reader reads "99%". The label shown to the user is what promises it, so the label is
// also what grants it; every other input reads "%" as it always did, as no number.
constexpr std::string_view kOffersPercent = "fraction or %";

std::optional<double> percent_number(const ProcedureInput& decl, const ArgValue& arg) {
  if (arg.kind != ArgValue::Kind::Text) return std::nullopt;
  std::string_view text = trim_white_space(arg.text);
  if (text.empty() || text.back() != '%') return std::nullopt;
  if (decl.meaning.find(kOffersPercent) == std::string::npos) return std::nullopt;
  text.remove_suffix(1);
  auto x = plain_number(ArgValue::of_text(std::string(text)));
  if (!x) return std::nullopt;
  return *x / 100;
}

// parse_unit of a unit text, remembered for the last few texts read on this thread: the figures
// solve one request hundreds of times over, and a request names the same few units again and again.
// The unit found lives in the thread's table until a later call replaces it.
const Unit* read_unit(std::string_view text) {
  struct Entry {
    std::string text;
    Unit unit;
  };
  constexpr size_t kSlots = 16;
  thread_local std::array<Entry, kSlots> recent;
  thread_local size_t used = 0;
  thread_local size_t next = 0;
  for (size_t k = 0; k < used; ++k) {
    // Compared byte by byte: unit texts are a few bytes long, shorter than a library call.
    const std::string& t = recent[k].text;
    if (t.size() != text.size()) continue;
    size_t b = 0;
    while (b < text.size() && t[b] == text[b]) ++b;
    if (b == text.size()) return &recent[k].unit;
  }
  auto unit = parse_unit(text);
  if (!unit) return nullptr;
  Entry& slot = recent[next];
  slot.text.assign(text);
  slot.unit = *unit;
  next = (next + 1) % kSlots;
  used = std::max(used, next == 0 ? kSlots : next);
  return &slot.unit;
}

// split_value_unit with the unit as a view of the argument's text (or of default_unit).
std::optional<std::pair<double, std::string_view>> split_number_unit(const ArgValue& arg,
                                                                     std::string_view default_unit) {
  switch (arg.kind) {
    case ArgValue::Kind::Int: return std::pair{static_cast<double>(arg.int_value), default_unit};
    case ArgValue::Kind::Float: return std::pair{arg.float_value, default_unit};
    case ArgValue::Kind::Json: return std::nullopt;
    case ArgValue::Kind::Text: break;
  }
  // Leading white space, then the number proper, all of it ASCII.
  std::string_view rest = arg.text;
  while (!rest.empty() && (rest[0] == ' ' || (rest[0] >= '\t' && rest[0] <= '\r'))) rest.remove_prefix(1);
  if (!rest.empty() && static_cast<unsigned char>(rest[0]) >= 0x80) {
    std::string_view trimmed = trim_white_space(rest);
    rest = rest.substr(static_cast<size_t>(trimmed.data() - rest.data()));
  }
  if (rest.empty()) return std::nullopt;
  // The digits are gathered as they are passed over, so that a short number (nearly every one) is
  // read without a second pass: see exact_decimal_value.
  const char* const begin = rest.data();
  const char* const end = begin + rest.size();
  const auto is_digit = [end](const char* q) { return q != end && static_cast<unsigned char>(*q - '0') < 10; };
  constexpr uint64_t kGatherLimit = (uint64_t{1} << 53) / 10;
  uint64_t digits = 0;
  bool gathered = true;  // digits holds them all, below 2^53 (past that it is left unused)
  const auto take_digits = [&](const char* q) {
    const char* const first = q;
    for (; is_digit(q); ++q) {
      gathered &= digits < kGatherLimit;
      digits = digits * 10 + static_cast<uint64_t>(*q - '0');
    }
    if (q - first > 1000) gathered = false;  // far out of reach; the count of digits stays small
    return q;
  };
  const char* p = begin;
  if (*p == '+' || *p == '-') ++p;
  int scale = 0;
  if (is_digit(p)) {
    p = take_digits(p);
    if (p != end && *p == '.') {
      const char* fraction = p + 1;
      p = take_digits(fraction);
      scale = gathered ? -static_cast<int>(p - fraction) : 0;
    }
  } else if (p != end && *p == '.' && is_digit(p + 1)) {
    const char* fraction = p + 1;
    p = take_digits(fraction);
    scale = gathered ? -static_cast<int>(p - fraction) : 0;
  } else {
    return std::nullopt;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    const bool negative_exponent = q != end && *q == '-';
    if (q != end && (*q == '+' || *q == '-')) ++q;
    if (is_digit(q)) {
      int exponent = 0;
      for (; is_digit(q); ++q)
        if (exponent <= 1000) exponent = exponent * 10 + (*q - '0');
      if (exponent > 1000) gathered = false;  // far out of the short road's reach
      scale += negative_exponent ? -exponent : exponent;
      p = q;
    }
  }
  const size_t i = static_cast<size_t>(p - begin);
  std::optional<double> number;
  if (gathered) number = exact_decimal_value(digits, scale);
  if (number) {
    note_decimal_digits(*number, digits, -scale);
    if (*begin == '-') number = -*number;
  } else {
    number = read_decimal_float(rest.substr(0, i));
    if (!number) return std::nullopt;
  }
  std::string_view unit = trim_white_space(rest.substr(i));
  if (unit.empty()) unit = default_unit;
  return std::pair{*number, unit};
}

// A quantity read from its argument with the unit text as a view of the argument (or of the kind's
// unit): read_quantity without a copy of the unit text.
struct QuantityView {
  double number = 0;
  std::string_view unit_text;
  double si = 0;
};

// "cannot read {}={}: give a number and a unit of {} (e.g. '3 {}')."
SolveResult cannot_read_result(const ArgValue& arg, std::string_view name, const QuantityKind& kind) {
  return outcome_result(kInvalidInput, "cannot read " + std::string(name) + "=" + arg_repr(arg) +
                                           ": give a number and a unit of " +
                                           underscores_to_spaces(kind.name) + " (e.g. '3 " + kind.unit +
                                           "').");
}

}  // namespace

std::optional<std::pair<double, std::string>> split_value_unit(const ArgValue& arg,
                                                               std::string_view default_unit) {
  auto split = split_number_unit(arg, default_unit);
  if (!split) return std::nullopt;
  return std::pair{split->first, std::string(split->second)};
}

namespace {

[[nodiscard]] std::expected<QuantityView, SolveResult> read_quantity_view(const QuantityKind& kind,
                                                                         std::string_view name,
                                                                         const ArgValue& arg) {
  auto split = split_number_unit(arg, kind.unit);
  if ((split && std::isinf(split->first)) || json_overflow(arg))
    return std::unexpected(outcome_result(kInvalidInput, beyond_range_message(name, arg) + "."));
  if (!split || std::isnan(split->first)) return std::unexpected(cannot_read_result(arg, name, kind));
  const Unit* unit = read_unit(split->second);
  if (!unit) return std::unexpected(cannot_read_result(arg, name, kind));
  if (unit->dimension != kind.dim)
    return std::unexpected(outcome_result(
        kInvalidInput, std::string(name) + " is a " + underscores_to_spaces(kind.name) +
                           ": its unit must be like " + kind.unit + ", not '" + std::string(split->second) + "'."));
  // A temperature difference given in degC is not shifted by 273.15.
  const double offset = kind.difference ? 0.0 : unit->offset;
  const double si = split->first * unit->scale + offset;
  // A number within the range whose unit takes it past the range ("1e308 km"): no body can use it.
  if (std::isinf(si))
    return std::unexpected(outcome_result(
        kInvalidInput, beyond_range_message(name, arg) + " once converted to " + kind.unit + "."));
  return QuantityView{split->first, split->second, si};
}

}  // namespace

[[nodiscard]] std::expected<Quantity, SolveResult> read_quantity(const QuantityKind& kind,
                                                                 std::string_view name, const ArgValue& arg) {
  TRY_ASSIGN(auto quantity, read_quantity_view(kind, name, arg));
  return Quantity{quantity.number, std::string(quantity.unit_text), quantity.si};
}

const QuantityKind* input_kind(const Pack& pack, const ProcedureInput& decl) {
  return decl.kind == "number" ? nullptr : find_kind(pack, decl.kind);
}

[[nodiscard]] std::expected<double, SolveResult> read_number(const QuantityKind* kind, const ProcedureInput& decl,
                                                             const NamedArg& given) {
  if (!kind) {
    auto x = plain_number(given.value);
    if (!x) x = percent_number(decl, given.value);
    // Too large for a double as written, or made so by its "/" or "%": the body would get an
    // infinity.
    if ((x && std::isinf(*x)) || json_overflow(given.value))
      return std::unexpected(
          outcome_result(kInvalidInput, beyond_range_message(given.name, given.value) + "."));
    if (!x || std::isnan(*x))
      return std::unexpected(
          outcome_result(kInvalidInput, given.name + "=" + arg_repr(given.value) + " is not a number."));
    return *x;
  }
  TRY_ASSIGN(auto quantity, read_quantity_view(*kind, given.name, given.value));
  return quantity.si;
}

}  // namespace orvane
