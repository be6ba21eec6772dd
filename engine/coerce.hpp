// Input coercion: reads one argument as its input's declared type. People type these values into
// text fields, so the readers accept forgiving text forms (thousands separators, the Unicode minus
// sign, "yes"/"no", several list and matrix syntaxes, edges written "A-B 4") and the same values
// as JSON structures.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/pack.hpp"
#include "engine/request.hpp"

namespace orvane {

// Reads one argument as its input's declared type (every type but number). A failure carries a
// message, or none when the argument has no list form at all (the caller words that case).
struct CoerceError {
  std::optional<std::string> message;
};
[[nodiscard]] std::expected<InputValue, CoerceError> coerce_input(const ProcedureInput& input,
                                                                  const ArgValue& arg);

// Numbers by declared type. A quantity written as a number and a unit; the default unit when none
// is written.
std::optional<std::pair<double, std::string>> split_value_unit(const ArgValue& arg,
                                                               std::string_view default_unit);
// A quantity of a kind read from its argument: the number and unit text as written and the SI
// value; or the result that refuses it (unreadable, unknown unit, unit of another dimension).
struct Quantity {
  double number = 0;
  std::string unit_text;
  double si = 0;
};
[[nodiscard]] std::expected<Quantity, SolveResult> read_quantity(const QuantityKind& kind,
                                                                 std::string_view name, const ArgValue& arg);
// The quantity kind of a number input in the pack, or null when it is read as a plain number
// (declared "number", or of a kind the pack lacks).
const QuantityKind* input_kind(const Pack& pack, const ProcedureInput& decl);
// The number reading of one input of `kind` (as input_kind finds it): a double in SI, or the result
// that refuses it. With no kind the input is a plain number (Int, Float, a JSON boolean, or a text
// such as "1 000", "1e-3" or "1/4").
[[nodiscard]] std::expected<double, SolveResult> read_number(const QuantityKind* kind, const ProcedureInput& decl,
                                                             const NamedArg& given);

// A finite number from an argument (entries of vectors and matrices, edge weights, integers written
// as non-integer text), or the message naming symbol.
[[nodiscard]] std::expected<double, std::string> arg_to_number(const ArgValue& arg, std::string_view symbol);

// The items of an argument's list form: a JSON array's elements, a JSON object's keys; nothing else
// has one. At most `most` items are taken; `total`, when given, is told how many there are.
std::optional<std::vector<ArgValue>> arg_list_items(const ArgValue& arg, size_t most = SIZE_MAX,
                                                    size_t* total = nullptr);
// Like arg_list_items, but a text is the list of its characters.
std::optional<std::vector<ArgValue>> arg_row_items(const ArgValue& arg);

// "[1, 2, 3]", "1 2 3", "1;2;3" -> entry texts. At most `most` entries are made; `total`, when
// given, is told how many the text has (counted without making the rest).
std::vector<std::string> split_vector_text(std::string_view text, size_t most = SIZE_MAX,
                                           size_t* total = nullptr);
// The rows of a bracketed matrix text whose outer brackets are already stripped.
std::vector<std::string> split_matrix_rows(std::string_view text);
// An optional sign (+, - or U+2212), an ASCII digit, then only digits, "," and "_".
bool is_integer_text(std::string_view text);

// Python-style texts of arguments, as messages quote them. A JSON number past the double range is
// written as the request wrote it ("1e400"): it has no value of its own to show.
std::string arg_text(const json::Value& v);
// Python-style text of an argument as messages quote it.
std::string arg_repr(const ArgValue& arg);
std::string arg_plain_text(const ArgValue& arg);
std::string arg_list_text(const std::vector<ArgValue>& items);

}  // namespace orvane
