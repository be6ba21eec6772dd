// The capability engine's records and entry points: the model data pack, the arguments of one
// computation, the typed inputs handed to the model, the model's answer and the engine's result.
//
// The road through the engine: request text -> JSON -> NamedArg list -> typed InputMap in SI ->
// the model's NativeSolver -> vetted SolveResult -> reply text. The roles live in their own files:
// pack (loading), units, coerce (reading inputs by declared type), engine (solve and vetting),
// explain (texts for people), lib (shared text helpers), figures, pyboundary (runtime values).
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

#include "engine/expr.hpp"
#include "engine/json.hpp"
#include "engine/units.hpp"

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
  double number = 0;       // Number, in SI
  int64_t integer = 0;     // Integer
  bool boolean = false;    // Boolean
  std::string text;        // Text (also a choice)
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

struct NativeOutcome {
  enum class Kind : uint8_t { Solved, Invalid, NotComputed };
  Kind kind = Kind::NotComputed;
  std::vector<OutputItem> items;  // Solved: in the order the procedure produced them
  double residual = 0;            // Solved: 0 when a second run reproduced the first; NaN if it failed
  std::string message;            // Invalid: one English sentence without a closing full stop

  static NativeOutcome solved(std::vector<OutputItem> items, double residual);
  static NativeOutcome invalid(std::string message);
  static NativeOutcome not_computed();
};

// The function the model registers in the pack: (capability key, inputs) -> outcome. Called on the
// caller's thread; it keeps nothing of the map.
using NativeSolver = NativeOutcome (*)(std::string_view key, const InputMap& inputs);

// ---------------------------------------------------------------------------------------------
// The model data pack.

struct QuantityKind {
  std::string name;
  std::string unit;  // SI unit text, e.g. "kg/m^3"
  Dimension dim;
  bool difference = false;  // a difference of absolute quantities: no offset is added
};

// A numeric limit of an input and its text as messages show it.
struct Bound {
  double value = 0;
  std::string text;
};

struct ProcedureInput {
  std::string symbol;
  std::string kind;  // a key of the pack's kinds, or "number"
  std::string meaning;
  std::string type;  // number, integer, boolean, choice, text, vector, matrix, edges; may be empty
  std::vector<std::string> choices;
  std::optional<Bound> min;
  std::optional<Bound> max;
  std::optional<uint64_t> min_length;
  std::optional<uint64_t> max_length;
  bool required = true;
};

struct ProcedureOutput {
  std::string symbol;
  std::string kind;
  std::string meaning;
  std::optional<ExprNode> expr;
};

struct Condition {
  std::string text;
  ExprNode diff;
  std::string op;
};

struct Equation {
  ExprNode lhs;
  ExprNode rhs;
};

struct Procedure {
  std::string key;
  std::string name;
  std::string method;
  std::string primary;  // symbol of the primary output
  std::vector<ProcedureInput> inputs;
  std::vector<ProcedureOutput> outputs;
  std::vector<Condition> conditions;
  std::vector<Equation> equations;
  std::vector<std::string> assumptions;
  std::string structured_example;
  std::string topic;
  std::vector<std::string> keywords;
  std::vector<std::string> templates;
  std::vector<std::string> questions;
  bool native = false;
};

struct SymbolDefault {
  double value = 0;
  std::string unit;
  std::optional<std::string> assumption;
  std::vector<std::string> unless;
};

struct RelationSymbol {
  std::string name;
  std::optional<SymbolDefault> default_value;
  std::string role = "plain";
  std::string sign = "any";
  std::string kind;
  std::string desc;
};

struct RelationForm {
  std::optional<ExprNode> alt;
  std::vector<ExprNode> variants;
  ExprNode form;
  std::vector<ExprNode> terms;
  std::vector<ExprNode> bounded_terms;
};

struct Relation {
  std::string key;
  std::string name;
  std::string equation;
  std::string lhs;
  std::vector<RelationSymbol> symbols;  // in the order of `order`
  // target name -> its forms, in file order (one entry per key).
  std::vector<std::pair<std::string, std::vector<RelationForm>>> forms;
  std::vector<std::string> assumptions;
  std::vector<std::string> requires_;
  std::vector<std::string> excludes;
  bool dimensions_consistent = false;
  std::vector<ExprNode> residual_terms;
  std::vector<ExprNode> residual_bounded;
  std::string family;
  std::vector<std::string> examples;

  // The forms solving for target, or nullptr.
  const std::vector<RelationForm>* forms_for(std::string_view target) const;
};

struct PhraseLabel {
  std::string kind;
  std::string role;
};

// Hash of texts that also finds a std::string key from a string_view, without a copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Pack {
  std::string model;
  std::string distribution;
  std::string version;
  std::vector<Relation> relations;
  std::vector<Procedure> procedures;
  std::vector<json::Value> forms;
  json::Value terms;
  std::unordered_map<std::string, QuantityKind, TextHash, std::equal_to<>> kinds;
  std::unordered_map<std::string, PhraseLabel, TextHash, std::equal_to<>> labels;
  NativeSolver native_solver = nullptr;  // empty after loading; the model fills it
};

// Reads the model data pack; all or nothing. The pack's native_solver is left empty.
std::expected<Pack, std::string> load_pack(std::string_view text);

// The first record whose key equals key byte for byte, or nullptr.
const Procedure* find_procedure(const std::vector<Procedure>& records, std::string_view key);
const Relation* find_procedure(const std::vector<Relation>& records, std::string_view key);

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
  std::string unit;   // SI unit text of the declared input's kind; empty when none
  double value = 0;   // SI value; NaN for a text input
  std::string text;   // the text of a text input; empty for a number
};

struct SolveResult {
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
  std::optional<uint64_t> budget;  // most solves
  std::optional<double> ms;        // time one solve took, finite and > 0
  std::optional<FiguresBase> base;  // this thread's last solved result, when it is this request's
};

// ---------------------------------------------------------------------------------------------
// Entry points.

// One computation: never fails; every problem is an outcome with a message.
SolveResult solve(const Pack& pack, std::string_view key, std::span<const NamedArg> inputs,
                  std::optional<std::string_view> target);

// Text in, text out: a JSON request {"key", "inputs", "target"} -> the JSON reply. Keeps the
// thread's last solved result for figures_json.
std::string solve_json(const Pack& pack, std::string_view request);
// The figures of a request as a JSON list of {slug, title, svg, caption}.
std::string figures_json(const Pack& pack, std::string_view request);
// The figures request of a text, with the base found in this thread's last solved result; nothing
// when the text is not JSON.
std::optional<FiguresRequest> read_figures_request(std::string_view request);
// The compact JSON text of [key, inputs, target] of a request, null where absent.
std::string request_cache_key(const json::Value& request);
// The reply text of a result: compact JSON, keys in the reply's order.
std::string solve_result_json(const SolveResult& r);

// Fills an explanation template's {in:x}, {out:x}, {val:x} and {unit:x} from a result object;
// absent when any placeholder cannot be filled.
std::optional<std::string> render_explanation(std::string_view tmpl, const json::Value& result);
// The short text a person reads for one value ("yes", 6 significant digits, "[1, 2]", "1 - 2i").
std::optional<std::string> value_display_text(const json::Value& v);

// Reads one argument as its input's declared type (every type but number). A failure carries a
// message, or none when the argument has no list form at all (the caller words that case).
struct CoerceError {
  std::optional<std::string> message;
};
std::expected<InputValue, CoerceError> coerce_input(const ProcedureInput& input, const ArgValue& arg);

// ---------------------------------------------------------------------------------------------
// Pieces of solve shared with the relation branch (engine/relation.cpp).

// Outcome and message only; everything else empty.
SolveResult outcome_result(std::string_view outcome, std::string message);
// INVALID_INPUT "{name}: {text}." keeping si and solved_for.
SolveResult invalid_input_result(const Procedure& procedure,
                                 std::vector<std::pair<std::string, double>> si,
                                 std::string_view text);
SolveResult internal_error_result();
// INVALID_INPUT "unknown capability '{key}'".
SolveResult unknown_capability(std::string_view key);
// "cannot read {}={}: give a number and a unit of {} (e.g. '3 {}')."
SolveResult cannot_read_result(const ArgValue& arg, std::string_view name, const QuantityKind& kind);
// A quantity written as a number and a unit; the default unit when none is written.
std::optional<std::pair<double, std::string>> split_value_unit(const ArgValue& arg,
                                                               std::string_view default_unit);
// A quantity of a kind read from its argument: the number and unit text as written and the SI
// value; or the result that refuses it (unreadable, unknown unit, unit of another dimension).
struct Quantity {
  double number = 0;
  std::string unit_text;
  double si = 0;
};
std::expected<Quantity, SolveResult> read_quantity(const QuantityKind& kind, std::string_view name,
                                                   const ArgValue& arg);
// The decimal exponent of a log10 magnitude as messages write it: floor(m) as a whole number,
// every digit written ("-401", "400").
std::string magnitude_exponent_text(double log10_magnitude);
// The SI unit text of a kind: empty for "number" and for a kind the pack lacks.
std::string kind_si_unit(const Pack& pack, std::string_view kind);
// Python-style text of an argument as messages quote it.
std::string arg_repr(const ArgValue& arg);

// The relation branch of solve, entered when no procedure has the key and a relation has it.
SolveResult solve_relation(const Pack& pack, std::string_view key, std::span<const NamedArg> inputs,
                           std::optional<std::string_view> target);

}  // namespace orvane
