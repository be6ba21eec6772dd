// Solving one capability: find it, read each given input by its declared type (numbers with
// their units, converted to SI), ask for what is missing, check the conditions, hand the typed
// inputs to the model's native solver, and vet what comes back. Reading the JSON request is
// engine/request_reader.cpp's, writing the reply engine/reply_writer.cpp's.
//
// The order of the checks is part of the answer: a wrong input is reported before missing ones,
// and missing ones before conditions.
#include "engine/engine.hpp"
#include "engine/solve_internal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>

#include "engine/coerce.hpp"
#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"
#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pyfmt.hpp"
#include "engine/request_reply.hpp"

namespace orvane {
namespace {

constexpr std::string_view kInternalErrorMessage =
    "Internal error: this is a defect in the engine, not a property of your question. Please "
    "report it with the question.";
constexpr std::string_view kFailedChecksMessage =
    "I computed a value but it did not pass the checks, so I am not showing it.";

using SiList = std::vector<std::pair<std::string, double>>;

// The lists of the result that solve_json last replaced, emptied but with their room kept: the
// next result on this thread fills them instead of allocating its own, as the old ones would
// otherwise be freed just before.
struct SpareLists {
  SiList si;
  std::vector<ResultValue> values;
  std::vector<UsedInput> inputs;
  std::vector<OutputItem> items;  // of the outcome result_rows last read
};
thread_local SpareLists spare_lists;

// The working state of one run_procedure call.
struct ReadInputs {
  InputMap inputs;
  Bindings bindings;  // filled only for a capability with conditions or output expressions
  std::vector<std::pair<std::string, std::string>> texts;  // in first-mention order
  // The inputs read as numbers, in first-mention order, in one list (one allocation for all three).
  struct Number {
    std::string name;
    double value = 0;  // SI
    // null for a plain number; so that the inputs as used name their SI units without looking
    // them up again
    const QuantityKind* kind = nullptr;
  };
  std::vector<Number> numbers;
};

// The working state of the thread's run_procedure, emptied but with its room kept for the next
// request: its lists would otherwise be made and freed on every request. A solve nested in another
// would find the spare taken and make its own.
thread_local ReadInputs spare_read_inputs;

struct ReadInputsRoom {
  ReadInputs read;
  ReadInputsRoom() : read(std::move(spare_read_inputs)) { clear(); }
  ~ReadInputsRoom() {
    clear();
    spare_read_inputs = std::move(read);
  }
  ReadInputsRoom(const ReadInputsRoom&) = delete;
  ReadInputsRoom& operator=(const ReadInputsRoom&) = delete;

 private:
  void clear() {
    read.inputs.clear();
    read.bindings.clear();
    read.texts.clear();
    read.numbers.clear();
  }
};

// Where the capability this thread solved last sits in the pack's procedures (the figures solve one
// capability hundreds of times over, a page its own again and again). It is used only while it
// still holds: the same pack alive (watched, so that a pack made later at the same address is
// another) and the procedure at that place still of the key. The kinds of the inputs are looked up
// on every request: a pack's kinds may change between solves, and a kept pointer into them would not
// know.
struct CapabilityRoad {
  const void* pack_id = nullptr;
  std::weak_ptr<const char> pack;
  size_t place = SIZE_MAX;  // in pack.procedures
};
thread_local CapabilityRoad road;

bool road_has_pack(const Pack& pack) { return road.pack_id == pack.life.id() && !road.pack.expired(); }

// The procedure of key as find_pack_procedure finds it.
const Procedure* find_procedure_on_road(const Pack& pack, std::string_view key) {
  const std::vector<Procedure>& procedures = pack.procedures;
  if (road.place < procedures.size() && procedures[road.place].key == key && road_has_pack(pack))
    return &procedures[road.place];
  const Procedure* proc = find_pack_procedure(pack, key);
  if (!proc) return nullptr;
  if (!road_has_pack(pack)) {
    road.pack = pack.life.watch();
    road.pack_id = pack.life.id();
  }
  road.place = static_cast<size_t>(proc - procedures.data());
  return proc;
}

// The SI unit text of a declared output, as a result refers to it.
ResultText output_unit(const Pack& pack, const Procedure& proc, const ProcedureOutput& out) {
  if (out.si_unit) return ResultText::of_pack(*out.si_unit, proc.plain_texts);
  return kind_si_unit(pack, out.kind);
}

// The declared output named symbol, or nullptr; the items of an outcome mostly come in the
// declaration's order, so the place of the item is tried first.
const ProcedureOutput* declared_output(const Procedure& proc, std::string_view symbol, size_t place) {
  if (place < proc.outputs.size() && proc.outputs[place].symbol == symbol) return &proc.outputs[place];
  for (const ProcedureOutput& out : proc.outputs)
    if (out.symbol == symbol) return &out;
  return nullptr;
}

std::vector<ResultValue> result_rows(const Pack& pack, const Procedure& proc, std::vector<OutputItem> items) {
  std::vector<ResultValue> rows = reuse(spare_lists.values, items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    OutputItem& item = items[i];
    const ProcedureOutput* out = declared_output(proc, item.symbol, i);
    rows.push_back(
        ResultValue{std::move(item.symbol), std::move(item.value), out ? output_unit(pack, proc, *out) : ResultText()});
  }
  keep_room(spare_lists.items, items);
  return rows;
}

// The primary output's value read from the first row of that name, when it is a finite number.
std::optional<double> primary_number(const Procedure& proc, const std::vector<ResultValue>& rows) {
  std::optional<double> candidate;
  for (const ResultValue& row : rows) {
    if (row.name != proc.primary) continue;
    if (row.value.is_number()) {
      // A number text of the decimal form (every text the model writes) reads as to_double reads
      // it, without building a cleaned copy first; anything else goes through to_double.
      auto x = read_decimal_float(row.value.text());
      if (!x) x = row.value.to_double();
      if (x && std::isfinite(*x)) candidate = *x;
    }
    break;
  }
  return candidate;
}

// The result of the rows the procedure answered with; `candidate` is the primary output's value, when
// it is a finite number.
SolveResult check_results(const Procedure& proc, std::vector<ResultValue> rows, SiList si,
                          const ReadInputs& read, double residual, const Pack& pack,
                          std::optional<double> candidate) {
  const ProcedureOutput* primary = nullptr;
  for (const ProcedureOutput& out : proc.outputs) {
    if (out.symbol == proc.primary) {
      primary = &out;
      break;
    }
  }
  SolveResult r;
  if (residual <= kResidualLimit) {
    r.outcome = kSolved;
    r.value = candidate;
    r.values = std::move(rows);
  } else {
    r.outcome = kInternalError;
    r.message = kFailedChecksMessage;
  }
  // The capability's texts are the pack's: the result refers to them.
  const bool plain = proc.plain_texts;
  r.unit = primary ? output_unit(pack, proc, *primary) : ResultText(kind_si_unit(pack, std::string_view()));
  r.solved_for = ResultText::of_pack(proc.primary, plain);
  r.target = ResultText::of_pack(proc.primary, plain);
  r.si = std::move(si);
  if (!proc.outputs.empty()) r.phrase = ResultText::of_pack(proc.outputs.front().meaning, plain);
  r.assumptions = ResultTextList::of_pack(proc.assumptions, plain);
  r.name = ResultText::of_pack(proc.name, plain);
  r.equation = ResultText::of_pack(proc.method, plain);
  r.inputs = reuse(spare_lists.inputs, read.numbers.size() + read.texts.size());
  for (const ReadInputs::Number& number : read.numbers)
    r.inputs.emplace_back(number.name, number.kind ? ResultText::of_pack(number.kind->unit, false) : ResultText(),
                          number.value, std::string());
  for (const auto& [name, text] : read.texts) r.inputs.emplace_back(name, ResultText(), std::nan(""), text);
  return r;
}

// A complex value taken as real when its imaginary part is negligible; NaN otherwise.
double real_part(const std::expected<ComplexValue, std::string>& z) {
  if (!z) return std::nan("");
  if (std::fabs(z->im) <= std::fmax(std::fabs(z->re), 1.0) * 1e-12) return z->re;
  return std::nan("");
}

bool condition_holds(const Condition& c, const Bindings& bindings) {
  double v = real_part(eval_complex(c.diff, bindings));
  switch (c.op) {
    case ConditionOp::Greater: return v > 0;
    case ConditionOp::Less: return v < 0;
    case ConditionOp::GreaterEqual: return v >= 0;
    case ConditionOp::LessEqual: return v <= 0;
    case ConditionOp::NotEqual: return std::fabs(v) > 1e-12;
    case ConditionOp::Unknown: break;
  }
  return false;
}

// A procedure described by expressions alone: evaluate each output, then measure how well the
// outputs satisfy the procedure's equations.
SolveResult run_expressions(const Pack& pack, const Procedure& proc, const ReadInputs& read, SiList si) {
  std::vector<ResultValue> rows;
  for (const ProcedureOutput& out : proc.outputs) {
    if (!out.expr) return internal_error_result();
    auto z = eval_complex(*out.expr, read.bindings);
    if (!z || !std::isfinite(z->re) || !std::isfinite(z->im)) return internal_error_result();
    if (std::fabs(z->im) > std::fmax(std::fabs(z->re), 1.0) * 1e-12)
      return invalid_input_result(proc, std::move(si), out.symbol + " has no real value for these inputs");
    if (z->re == 0 || std::fpclassify(z->re) == FP_SUBNORMAL) {
      auto m = magnitude_log10(*out.expr, read.bindings);
      if (m && std::isfinite(*m) && *m < -307) {
        return invalid_input_result(
            proc, std::move(si),
            "with these inputs, " + out.symbol + " comes out at about 1e" + magnitude_exponent_text(*m) +
                ", smaller than the smallest number this program can represent (about 1e-308): "
                "it is effectively zero");
      }
    }
    rows.push_back(ResultValue{out.symbol, json::Value::number(z->re + 0.0), output_unit(pack, proc, out)});
  }
  Bindings with_outputs = read.bindings;
  for (const ResultValue& row : rows) {
    auto x = row.value.to_double();
    with_outputs[row.name] = x && std::isfinite(*x) ? *x : std::nan("");
  }
  double residual = 0.0;
  for (const Equation& eq : proc.equations) {
    auto lhs = eval_complex(eq.lhs, with_outputs);
    auto rhs = eval_complex(eq.rhs, with_outputs);
    double term = std::numeric_limits<double>::infinity();
    if (lhs && rhs) {
      double diff = std::hypot(lhs->re - rhs->re, lhs->im - rhs->im);
      term = diff / std::fmax(std::hypot(lhs->re, lhs->im) + std::hypot(rhs->re, rhs->im), 1.0);
    }
    if (std::isnan(term)) continue;
    residual = std::fmax(residual, term);
  }
  std::optional<double> candidate = primary_number(proc, rows);
  return check_results(proc, std::move(rows), std::move(si), read, residual, pack, candidate);
}

// The declared input named `name`, or nullptr.
const ProcedureInput* declared_input(const Procedure& proc, std::string_view name) {
  for (const ProcedureInput& in : proc.inputs)
    if (in.symbol == name) return &in;
  return nullptr;
}

SolveResult not_an_input_result(const Procedure& proc, const std::string& name) {
  std::vector<std::string> takes;
  for (const ProcedureInput& in : proc.inputs) takes.push_back(in.symbol + " (" + in.meaning + ")");
  return outcome_result(kInvalidInput,
                        "'" + name + "' is not an input of " + proc.key + ". It takes: " + join_texts(takes, ", ") + ".");
}

// Reads a number input at its declared place. A name given twice keeps its first place and its
// last value; the name's declared place tells whether it was given before (a name has one place:
// its first declaration's).
std::optional<SolveResult> read_number_input(const Pack& pack, const Procedure& proc, const ProcedureInput& decl,
                                             const NamedArg& arg, ReadInputs& read) {
  const auto place = static_cast<size_t>(&decl - proc.inputs.data());
  const QuantityKind* kind = input_kind(pack, decl);
  auto x = read_number(kind, decl, arg);
  if (!x) return std::move(x.error());
  auto seen = read.numbers.end();
  if (read.inputs.given_at(place))
    seen = std::find_if(read.numbers.begin(), read.numbers.end(),
                        [&](const ReadInputs::Number& n) { return n.name == arg.name; });
  if (seen == read.numbers.end()) {
    read.numbers.push_back(ReadInputs::Number{arg.name, *x, kind});
  } else {
    seen->value = *x;
  }
  read.inputs.set_number(place, *x);
  return std::nullopt;
}

// Reads an input of any other declared type (a text, a choice, a list...) at its declared place.
std::optional<SolveResult> read_typed_input(const Procedure& proc, const ProcedureInput& decl, const NamedArg& arg,
                                            ReadInputs& read) {
  if (decl.type != "choice" && !proc.native)
    return outcome_result(kInvalidInput, arg.name + ": a " + decl.type + " input is not supported by this build.");
  auto value = coerce_input(decl, arg.value);
  if (!value) {
    if (value.error().message) return outcome_result(kInvalidInput, *value.error().message + ".");
    return outcome_result(kInvalidInput, arg.name + ": expected a " + decl.type + ", got " + arg_repr(arg.value) + ".");
  }
  if (value->kind == InputValue::Kind::Text) {
    bool replaced = false;
    for (auto& entry : read.texts) {
      if (entry.first == arg.name) {
        entry.second = value->text;
        replaced = true;
      }
    }
    if (!replaced) read.texts.emplace_back(arg.name, value->text);
  }
  read.inputs.set(static_cast<size_t>(&decl - proc.inputs.data()), std::move(*value));
  return std::nullopt;
}

// Reads each given input by its declared type, in the order given; the first that cannot be read
// is the answer.
std::optional<SolveResult> read_given_inputs(const Pack& pack, const Procedure& proc,
                                             std::span<const NamedArg> given, ReadInputs& read) {
  // One entry per declared input, in the order of the declaration, so that the model reads each at
  // its place.
  read.inputs.reserve(proc.inputs.size());
  for (const ProcedureInput& in : proc.inputs) read.inputs.declare(in.symbol);
  read.inputs.set_declaration(&proc);
  read.numbers.reserve(given.size());
  for (const NamedArg& arg : given) {
    const ProcedureInput* decl = declared_input(proc, arg.name);
    if (!decl) return not_an_input_result(proc, arg.name);
    auto refused = decl->input_type == InputType::Number ? read_number_input(pack, proc, *decl, arg, read)
                                                         : read_typed_input(proc, *decl, arg, read);
    if (refused) return refused;
  }
  return std::nullopt;
}

// NEEDS_INPUT naming every required input not given, or nothing when all are.
std::optional<SolveResult> missing_inputs_result(const Procedure& proc, const ReadInputs& read) {
  std::vector<std::string> missing, meanings;
  for (size_t i = 0; i < proc.inputs.size(); ++i) {
    const ProcedureInput& in = proc.inputs[i];
    // A symbol declared twice is given under its first place.
    if (in.required && !read.inputs.given_at(i) && !read.inputs.contains(in.symbol)) {
      missing.push_back(in.symbol);
      meanings.push_back(in.meaning);
    }
  }
  if (missing.empty()) return std::nullopt;
  return outcome_result(kNeedsInput, proc.key + " needs " + join_texts(missing, ", ") + " (" +
                                         join_texts(meanings, "; ") + "). Example: " + proc.structured_example + ".");
}

// The SI values of the numbers read, in first-mention order.
SiList si_values(const ReadInputs& read) {
  SiList si = reuse(spare_lists.si, read.numbers.size());
  for (const ReadInputs::Number& number : read.numbers) si.emplace_back(number.name, number.value);
  return si;
}

// The first input of kind "integer" given a number that is not whole; nullptr when there is none.
const ProcedureInput* fractional_integer_input(const Procedure& proc, const ReadInputs& read) {
  for (const ProcedureInput& in : proc.inputs) {
    if (in.kind != "integer") continue;
    auto it = std::find_if(read.numbers.begin(), read.numbers.end(),
                           [&](const ReadInputs::Number& n) { return n.name == in.symbol; });
    if (it == read.numbers.end()) continue;
    double x = it->value;
    if (std::isnan(x) || x != std::trunc(x)) return &in;
  }
  return nullptr;
}

// The first condition that does not hold for the numbers read; nullptr when all hold. The
// expressions of conditions and outputs read the numbers by name; most capabilities have neither,
// and their inputs stay in the lists.
const Condition* failed_condition(const Procedure& proc, ReadInputs& read) {
  if (!proc.conditions.empty() || !proc.native) {
    read.bindings.reserve(read.numbers.size());
    for (const ReadInputs::Number& number : read.numbers) read.bindings.emplace(number.name, number.value);
  }
  for (const Condition& c : proc.conditions)
    if (!condition_holds(c, read.bindings)) return &c;
  return nullptr;
}

// Hands the typed inputs to the model's native solver and vets what it answers.
SolveResult run_native(const Pack& pack, const Procedure& proc, const ReadInputs& read, SiList si) {
  if (!pack.native_solver) return internal_error_result();
  NativeOutcome outcome = pack.native_solver(proc.key, read.inputs);
  switch (outcome.kind) {
    case NativeOutcome::Kind::Invalid: return invalid_input_result(proc, std::move(si), outcome.message);
    case NativeOutcome::Kind::NotComputed: return internal_error_result();
    case NativeOutcome::Kind::Solved: break;
  }
  // The primary's number as the model gave it with the first item of that name, so that the row's
  // text is not read again; otherwise read from the rows.
  std::optional<double> given;
  bool known = false;
  for (const OutputItem& item : outcome.items) {
    if (item.symbol != proc.primary) continue;
    known = item.number.has_value() && item.value.is_number();
    if (known) given = item.number;
    break;
  }
  auto rows = result_rows(pack, proc, std::move(outcome.items));
  std::optional<double> candidate = known ? given : primary_number(proc, rows);
  return check_results(proc, std::move(rows), std::move(si), read, outcome.residual, pack, candidate);
}

// The checks in the order their answers take precedence: a wrong input, then missing ones, then
// inputs that must be whole, then conditions; then the procedure itself.
SolveResult run_procedure(const Pack& pack, const Procedure& proc, std::span<const NamedArg> given) {
  ReadInputsRoom room;
  ReadInputs& read = room.read;
  if (auto refused = read_given_inputs(pack, proc, given, read)) return std::move(*refused);
  if (auto missing = missing_inputs_result(proc, read)) return std::move(*missing);
  SiList si = si_values(read);
  if (const ProcedureInput* in = fractional_integer_input(proc, read))
    return invalid_input_result(proc, std::move(si), in->symbol + " must be a whole number");
  if (const Condition* c = failed_condition(proc, read))
    return invalid_input_result(proc, std::move(si), "the condition " + c->text + " does not hold for these inputs");
  if (!proc.native) return run_expressions(pack, proc, read, std::move(si));
  return run_native(pack, proc, read, std::move(si));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Results

SolveResult outcome_result(std::string_view outcome, std::string message) {
  SolveResult r;
  r.outcome = outcome;
  r.message = std::move(message);
  return r;
}

SolveResult invalid_input_result(const Procedure& procedure, SiList si, std::string_view text) {
  SolveResult r = outcome_result(kInvalidInput, procedure.name + ": " + std::string(text) + ".");
  r.si = std::move(si);
  r.solved_for = procedure.primary;
  return r;
}

SolveResult unknown_capability(std::string_view key) {
  return outcome_result(kInvalidInput, "unknown capability '" + std::string(key) + "'");
}

SolveResult internal_error_result() {
  return outcome_result(kInternalError, std::string(kInternalErrorMessage));
}

std::string magnitude_exponent_text(double log10_magnitude) {
  return fixed_text(0, false, std::floor(log10_magnitude));
}

namespace {

ResultText owned(const ResultText& text) { return ResultText(text.str()); }
std::optional<ResultText> owned(const std::optional<ResultText>& text) {
  if (!text) return std::nullopt;
  return owned(*text);
}

}  // namespace

SolveResult clone_solve_result(const SolveResult& r) {
  SolveResult copy = r;
  copy.unit = owned(r.unit);
  copy.solved_for = owned(r.solved_for);
  for (ResultValue& row : copy.values) row.unit = owned(row.unit);
  copy.target = owned(r.target);
  copy.phrase = owned(r.phrase);
  copy.assumptions = ResultTextList(r.assumptions.items());
  copy.name = owned(r.name);
  copy.equation = owned(r.equation);
  for (UsedInput& input : copy.inputs) input.unit = owned(input.unit);
  return copy;
}

std::ostream& operator<<(std::ostream& out, const ResultText& text) { return out << text.str(); }

std::ostream& operator<<(std::ostream& out, const ResultTextList& list) {
  out << '[';
  for (size_t i = 0; i < list.size(); ++i) out << (i ? ", " : "") << '"' << list[i] << '"';
  return out << ']';
}

// ---------------------------------------------------------------------------------------------
// solve

SolveResult solve(const Pack& pack, std::string_view key, std::span<const NamedArg> inputs,
                  std::optional<std::string_view> target) {
  if (const Procedure* proc = find_procedure_on_road(pack, key)) return run_procedure(pack, *proc, inputs);
  if (find_pack_relation(pack, key)) return solve_relation(pack, key, inputs, target);
  return unknown_capability(key);
}

NativeOutcome NativeOutcome::solved(std::vector<OutputItem> items, double residual) {
  NativeOutcome o;
  o.kind = Kind::Solved;
  o.items = std::move(items);
  o.residual = residual;
  return o;
}

NativeOutcome NativeOutcome::invalid(std::string message) {
  NativeOutcome o;
  o.kind = Kind::Invalid;
  o.message = std::move(message);
  return o;
}

NativeOutcome NativeOutcome::not_computed() { return NativeOutcome{}; }

std::vector<OutputItem> output_items_room(std::size_t n) { return reuse(spare_lists.items, n); }

void keep_result_room(SolveResult& done) {
  keep_room(spare_lists.si, done.si);
  keep_room(spare_lists.values, done.values);
  keep_room(spare_lists.inputs, done.inputs);
}

}  // namespace orvane
