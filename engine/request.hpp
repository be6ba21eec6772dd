// The records of one computation as the engine passes them along: the arguments as the caller
// wrote them, the typed inputs handed to the model, the model's answer, and the engine's result
// that becomes the reply.
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/json.hpp"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// Arguments: one input as the caller wrote it, before it is read as its declared type.

struct ArgValue {
  enum class Kind : uint8_t { Json, Text, Int, Float };
  Kind kind = Kind::Json;
  json::Value json;        // Json: null, a boolean, a list or an object
  std::string text;        // Text
  int64_t int_value = 0;   // Int
  double float_value = 0;  // Float

  static ArgValue of_json(json::Value v);
  static ArgValue of_text(std::string t);
  static ArgValue of_int(int64_t n);
  static ArgValue of_float(double x);
};

struct NamedArg {
  std::string name;
  ArgValue value;
};

// The one conversion from a JSON value to an argument: a string is Text, a number is Int when its
// text is a plain 64-bit integer and Float otherwise (NaN when not finite), anything else Json.
ArgValue arg_from_json(const json::Value& v);

// ---------------------------------------------------------------------------------------------
// Typed inputs handed to the model.

struct Edge {
  std::string u;
  std::string v;
  std::optional<double> weight;
};

struct InputValue {
  enum class Kind : uint8_t { Number, Integer, Text, Boolean, Vector, Matrix, Edges };
  Kind kind = Kind::Number;
  double number = 0;     // Number, in SI
  int64_t integer = 0;   // Integer
  bool boolean = false;  // Boolean
  std::string text;      // Text (also a choice)
  std::vector<double> vector;
  std::vector<std::vector<double>> matrix;
  std::vector<Edge> edges;

  static InputValue of_number(double x);
  static InputValue of_integer(int64_t n);
  static InputValue of_text(std::string t);
  static InputValue of_boolean(bool b);
  static InputValue of_vector(std::vector<double> v);
  static InputValue of_matrix(std::vector<std::vector<double>> m);
  static InputValue of_edges(std::vector<Edge> e);
};

// Input symbol -> typed value; an optional input that was not given has no entry.
using InputMap = std::unordered_map<std::string, InputValue>;

// ---------------------------------------------------------------------------------------------
// The model's answer.

struct OutputItem {
  std::string symbol;
  json::Value value;  // a number keeps its exact decimal text
};

struct [[nodiscard]] NativeOutcome {
  enum class Kind : uint8_t { Solved, Invalid, NotComputed };
  Kind kind = Kind::NotComputed;
  std::vector<OutputItem> items;  // Solved: in the order the procedure produced them
  double residual = 0;            // Solved: 0 when a second run reproduced the first; NaN if it failed
  std::string message;            // Invalid: one English sentence without a closing full stop

  static NativeOutcome solved(std::vector<OutputItem> items, double residual);
  static NativeOutcome invalid(std::string message);
  static NativeOutcome not_computed();
};

// The largest residual of a Solved outcome that the engine answers SOLVED: the double nearest 1e-9.
inline constexpr double kResidualLimit = 1e-9;

// The function the model registers in the pack: (capability key, inputs) -> outcome. Called on the
// caller's thread; it keeps nothing of the map.
using NativeSolver = NativeOutcome (*)(std::string_view key, const InputMap& inputs);

// ---------------------------------------------------------------------------------------------
// The engine's result.

inline constexpr std::string_view kSolved = "SOLVED";
inline constexpr std::string_view kNeedsInput = "NEEDS_INPUT";
inline constexpr std::string_view kInvalidInput = "INVALID_INPUT";
inline constexpr std::string_view kInternalError = "INTERNAL_ERROR";
inline constexpr std::string_view kOutOfScope = "OUT_OF_SCOPE";
inline constexpr std::string_view kAmbiguous = "AMBIGUOUS";
inline constexpr std::string_view kUnrecognizedFormat = "UNRECOGNIZED_FORMAT";

struct ResultValue {
  std::string name;
  json::Value value;  // as the model produced it
  std::string unit;   // SI unit text of the declared output's kind; empty when none
};

struct UsedInput {
  std::string name;
  std::string unit;  // SI unit text of the declared input's kind; empty when none
  double value = 0;  // SI value; NaN for a text input
  std::string text;  // the text of a text input; empty for a number
};

struct [[nodiscard]] SolveResult {
  std::string outcome;
  std::string message;
  std::optional<double> value;  // SI value of the primary output
  std::optional<std::string> unit;
  std::optional<std::string> solved_for;
  std::vector<std::pair<std::string, double>> si;  // inputs read as numbers, first mention order
  std::vector<ResultValue> values;
  std::optional<std::string> target;
  std::string phrase;
  std::vector<std::string> assumptions;
  std::string name;
  std::string equation;
  std::vector<UsedInput> inputs;  // never written to JSON
};

// A deep copy (SolveResult has value semantics; this names the operation).
SolveResult clone_solve_result(const SolveResult& r);

// A solved result handed to the figures, with the work steps its solve used.
struct FiguresBase {
  SolveResult result;
  uint64_t steps = 0;
};

// What figures_json reads from its request.
struct FiguresRequest {
  std::string key;
  std::vector<NamedArg> inputs;  // at most 64
  std::optional<std::string> target;
  std::optional<uint64_t> budget;   // most solves
  std::optional<double> ms;         // time one solve took, finite and > 0
  std::optional<FiguresBase> base;  // this thread's last solved result, when it is this request's
};

}  // namespace orvane
