// Solving one capability: find it, read each given input by its declared type (numbers with
// their units, converted to SI), ask for what is missing, check the conditions, hand the typed
// inputs to the model's native solver, and vet what comes back. Then the JSON request and reply
// around it, with the thread's last solved result kept for the figures of the same request.
//
// The order of the checks is part of the answer: a wrong input is reported before missing ones,
// and missing ones before conditions.
#include "engine/engine.hpp"
#include "engine/solve_internal.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/coerce.hpp"
#include "engine/figures/figures.hpp"
#include "engine/lib.hpp"
#include "engine/num.hpp"
#include "engine/numparse.hpp"
#include "engine/py.hpp"
#include "engine/pyfmt.hpp"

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
// otherwise be freed just before. The same for the arguments of the request it last read.
struct SpareLists {
  SiList si;
  std::vector<ResultValue> values;
  std::vector<UsedInput> inputs;
  std::vector<NamedArg> args;
};
thread_local SpareLists spare_lists;

// An empty list with room for n: the spare one when there is one.
template <typename List>
List reuse(List& spare, size_t n) {
  List list = std::move(spare);  // leaves the spare empty
  list.clear();
  list.reserve(n);
  return list;
}

// Keeps the room of a list that is done with.
template <typename List>
void keep_room(List& spare, List& done) {
  done.clear();
  if (done.capacity() > spare.capacity()) spare = std::move(done);
}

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
  return rows;
}

SolveResult check_results(const Procedure& proc, std::vector<ResultValue> rows, SiList si,
                          const ReadInputs& read, double residual, const Pack& pack) {
  const ProcedureOutput* primary = nullptr;
  for (const ProcedureOutput& out : proc.outputs) {
    if (out.symbol == proc.primary) {
      primary = &out;
      break;
    }
  }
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
  return check_results(proc, std::move(rows), std::move(si), read, residual, pack);
}

SolveResult run_procedure(const Pack& pack, const Procedure& proc, std::span<const NamedArg> given) {
  ReadInputs read;
  // One entry per declared input, in the order of the declaration, so that the model reads each at
  // its place.
  read.inputs.reserve(proc.inputs.size());
  for (const ProcedureInput& in : proc.inputs) read.inputs.declare(in.symbol);
  read.inputs.set_declaration(&proc);
  read.numbers.reserve(given.size());
  for (const NamedArg& arg : given) {
    const ProcedureInput* decl = nullptr;
    for (const ProcedureInput& in : proc.inputs) {
      if (in.symbol == arg.name) {
        decl = &in;
        break;
      }
    }
    if (!decl) {
      std::vector<std::string> takes;
      for (const ProcedureInput& in : proc.inputs) takes.push_back(in.symbol + " (" + in.meaning + ")");
      return outcome_result(kInvalidInput, "'" + arg.name + "' is not an input of " + proc.key +
                                               ". It takes: " + join_texts(takes, ", ") + ".");
    }
    if (decl->input_type == InputType::Number) {
      const QuantityKind* kind = nullptr;
      auto x = read_number(pack, *decl, arg, kind);
      if (!x) return std::move(x.error());
      // A name given twice keeps its first place and its last value. The name's declared place
      // tells whether it was given before (a name has one place: its first declaration's).
      const auto place = static_cast<size_t>(decl - proc.inputs.data());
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
      continue;
    }
    if (decl->type != "choice" && !proc.native)
      return outcome_result(kInvalidInput,
                            arg.name + ": a " + decl->type + " input is not supported by this build.");
    auto value = coerce_input(*decl, arg.value);
    if (!value) {
      if (value.error().message) return outcome_result(kInvalidInput, *value.error().message + ".");
      return outcome_result(kInvalidInput,
                            arg.name + ": expected a " + decl->type + ", got " + arg_repr(arg.value) + ".");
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
    read.inputs.set(static_cast<size_t>(decl - proc.inputs.data()), std::move(*value));
  }

  std::vector<std::string> missing, meanings;
  for (size_t i = 0; i < proc.inputs.size(); ++i) {
    const ProcedureInput& in = proc.inputs[i];
    // A symbol declared twice is given under its first place.
    if (in.required && !read.inputs.given_at(i) && !read.inputs.contains(in.symbol)) {
      missing.push_back(in.symbol);
      meanings.push_back(in.meaning);
    }
  }
  if (!missing.empty())
    return outcome_result(kNeedsInput, proc.key + " needs " + join_texts(missing, ", ") + " (" +
                                           join_texts(meanings, "; ") +
                                           "). Example: " + proc.structured_example + ".");

  SiList si = reuse(spare_lists.si, read.numbers.size());
  for (const ReadInputs::Number& number : read.numbers) si.emplace_back(number.name, number.value);

  for (const ProcedureInput& in : proc.inputs) {
    if (in.kind != "integer") continue;
    auto it = std::find_if(read.numbers.begin(), read.numbers.end(),
                           [&](const ReadInputs::Number& n) { return n.name == in.symbol; });
    if (it == read.numbers.end()) continue;
    double x = it->value;
    if (std::isnan(x) || x != std::trunc(x))
      return invalid_input_result(proc, std::move(si), in.symbol + " must be a whole number");
  }

  // The expressions of conditions and outputs read the numbers by name; most capabilities have
  // neither, and their inputs stay in the lists above.
  if (!proc.conditions.empty() || !proc.native) {
    read.bindings.reserve(read.numbers.size());
    for (const ReadInputs::Number& number : read.numbers) read.bindings.emplace(number.name, number.value);
  }
  for (const Condition& c : proc.conditions)
    if (!condition_holds(c, read.bindings))
      return invalid_input_result(proc, std::move(si),
                                  "the condition " + c.text + " does not hold for these inputs");

  if (!proc.native) return run_expressions(pack, proc, read, std::move(si));

  if (!pack.native_solver) return internal_error_result();
  NativeOutcome outcome = pack.native_solver(proc.key, read.inputs);
  switch (outcome.kind) {
    case NativeOutcome::Kind::Invalid: return invalid_input_result(proc, std::move(si), outcome.message);
    case NativeOutcome::Kind::NotComputed: return internal_error_result();
    case NativeOutcome::Kind::Solved: break;
  }
  auto rows = result_rows(pack, proc, std::move(outcome.items));
  return check_results(proc, std::move(rows), std::move(si), read, outcome.residual, pack);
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
  if (const Procedure* proc = find_pack_procedure(pack, key)) return run_procedure(pack, *proc, inputs);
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

// ---------------------------------------------------------------------------------------------
// The JSON request and reply

namespace {

// The last result this thread solved through solve_json, for the figures of the same request.
// The request is kept as its text, read again and its cache key written only when figures ask:
// most computations (the self-test, a page's repeated Compute) never ask.
//
// The result refers to the texts of the pack it was solved from, which may be gone by the time
// figures ask (a test's own pack): the entry watches the pack and gives no base once it is.
struct LastSolved {
  SolveResult result;
  std::string request;
  uint64_t steps = 0;
  std::weak_ptr<const char> pack;
  const void* pack_id = nullptr;  // what pack watches: while watched, no other pack has it
};
thread_local std::optional<LastSolved> last_solved;

std::vector<NamedArg> read_request_inputs(const json::Value& request, size_t limit) {
  std::vector<NamedArg> out;
  const json::Value& inputs = request.get("inputs");
  out.reserve(std::min(limit, inputs.is_object() ? inputs.members().size() : inputs.items().size()));
  if (inputs.is_object()) {
    for (const auto& [name, value] : inputs.members()) {
      if (out.size() == limit) break;
      out.push_back(NamedArg{name, arg_from_json(value)});
    }
  } else if (inputs.is_array()) {
    for (const json::Value& item : inputs.items()) {
      if (out.size() == limit) break;
      NamedArg arg{std::string(), ArgValue::of_json(json::Value())};
      if (item.is_array()) {
        const json::Array& parts = item.items();
        if (!parts.empty() && parts[0].is_string()) arg.name = parts[0].text();
        if (parts.size() >= 2) arg.value = arg_from_json(parts[1]);
      }
      out.push_back(std::move(arg));
    }
  }
  return out;
}

// The parts of a request that solve_json uses; the key and the target are views of the request
// text, or of texts solve_json keeps beside them when the JSON reader read the request.
struct RequestParts {
  std::string_view key;
  std::optional<std::string_view> target;
  std::vector<NamedArg> inputs;
};

// Reads the common request straight into its parts: {"key": text, "inputs": {name: text or
// number, ...}} with an optional "target" text, the texts plain printable ASCII without escapes.
// Anything else (escapes, other characters, values of other kinds, other or repeated members,
// a malformed text) gives nullopt, and the JSON reader takes the request: what is read here is
// exactly what it would give.
class PlainRequestReader {
 public:
  explicit PlainRequestReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<RequestParts> read() {
    RequestParts parts;
    bool have_key = false, have_inputs = false, have_target = false;
    if (!open('{')) return std::nullopt;
    for (;;) {
      std::string_view name;
      if (!string(name) || !take(':')) return std::nullopt;
      if (name == "key" && !have_key) {
        std::string_view key;
        if (!string(key)) return std::nullopt;
        parts.key = key;  // no escapes: the text as written is the key
        have_key = true;
      } else if (name == "target" && !have_target) {
        std::string_view target;
        if (!string(target)) return std::nullopt;
        parts.target = target;
        have_target = true;
      } else if (name == "inputs" && !have_inputs) {
        if (!inputs(parts.inputs)) return std::nullopt;
        have_inputs = true;
      } else {
        return std::nullopt;
      }
      if (take(',')) continue;
      if (take('}')) break;
      return std::nullopt;
    }
    skip_space();
    if (p_ != end_ || !have_key || !have_inputs) return std::nullopt;
    return parts;
  }

 private:
  void skip_space() {
    // Most calls stand on a token already: one comparison sends them on.
    while (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ' &&
           (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
      ++p_;
  }
  bool take(char c) {
    skip_space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool open(char c) { return take(c); }
  bool string(std::string_view& out) {
    if (!take('"')) return false;
    const char* start = p_;
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first byte that is not plain printable ASCII; as signed
    // bytes, the control bytes and those past ASCII are all below 0x20.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i del = _mm_set1_epi8(0x7f);
    const __m128i space = _mm_set1_epi8(0x20);
    while (end_ - p_ >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)));
      if (const int mask = _mm_movemask_epi8(stops); mask != 0) {
        p_ += std::countr_zero(static_cast<unsigned>(mask));
        break;
      }
      p_ += 16;
    }
#endif
    while (p_ != end_ && *p_ != '"') {
      const auto u = static_cast<unsigned char>(*p_);
      if (u < 0x20 || u > 0x7e || u == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    out = std::string_view(start, static_cast<size_t>(p_ - start));
    ++p_;
    return true;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  // A JSON number: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool number(std::string_view& out) {
    skip_space();
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    out = std::string_view(start, static_cast<size_t>(p_ - start));
    return true;
  }
  bool inputs(std::vector<NamedArg>& out) {
    if (!take('{')) return false;
    out = reuse(spare_lists.args, 8);  // most capabilities take at most eight inputs
    if (take('}')) return true;
    for (;;) {
      std::string_view name;
      if (!string(name) || !take(':')) return false;
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == '"') {
        std::string_view text;
        if (!string(text)) return false;
        out.push_back(NamedArg{std::string(name), ArgValue::of_text(std::string(text))});
      } else {
        std::string_view text;
        if (!number(text)) return false;
        out.push_back(
            NamedArg{std::string(name), arg_from_json(json::Value::number_text(std::string(text)))});
      }
      if (take(',')) continue;
      return take('}');
    }
  }

  const char* p_;
  const char* end_;
};

std::string request_key(const json::Value& request) {
  const json::Value& key = request.get("key");
  return key.is_string() ? key.text() : std::string();
}

std::optional<std::string> request_target(const json::Value& request) {
  const json::Value& target = request.get("target");
  if (target.is_string()) return target.text();
  return std::nullopt;
}

// Writes a list, each item by write_item.
template <typename Items, typename WriteItem>
void write_list(std::string& out, const Items& items, WriteItem write_item) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    write_item(items[i]);
  }
  out += ']';
}

// The reply laid out in one buffer that grows ahead of each part, so that each part is one copy:
// a reply has some thirty texts and a dozen numbers, most of them short.
class ReplyWriter {
 public:
  ReplyWriter() {
    // Room that every part is written into before anything reads it: no need to fill it first.
    buf_.resize_and_overwrite(1024, [](char*, size_t n) { return n; });
    p_ = buf_.data();
    end_ = p_ + buf_.size();
  }

  // Inlined, so that the copy of a literal (the keys with their punctuation) is a few moves.
  [[gnu::always_inline]] void raw(std::string_view s) {
    char* p = room(s.size());
    std::memcpy(p, s.data(), s.size());
    p_ = p + s.size();
  }
  [[gnu::always_inline]] void ch(char c) {
    *room(1) = c;
    ++p_;
  }
  // A JSON string; a text with nothing to escape (nearly all) is copied whole.
  void text(std::string_view s) {
    if (plain(s)) {
      quoted(s);
      return;
    }
    std::string escaped;
    json::write_string(escaped, s);
    raw(escaped);
  }
  // The same for a std::string: a short one is looked at and copied sixteen bytes at once.
  void text(const std::string& s) {
#if defined(__SSE2__)
    if (fits_sixteen(s)) {
      const __m128i v = load_sixteen(s);
      const __m128i stops =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                       _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));  // the control bytes
      if ((static_cast<unsigned>(_mm_movemask_epi8(stops)) & ((1u << s.size()) - 1)) == 0) {
        quoted_sixteen(v, s.size());
        return;
      }
    }
#endif
    text(std::string_view(s));
  }
  // A text of a result: one the pack found plain when it loaded is copied without looking.
  void result_text(const ResultText& t) {
    if (!t.plain()) {
      text(t.str());
#if defined(__SSE2__)
    } else if (fits_sixteen(t.str())) {
      quoted_sixteen(load_sixteen(t.str()), t.size());
#endif
    } else {
      quoted(t.str());
    }
  }
  // A text that needs no escape, between quotes.
  void quoted(std::string_view s) {
    char* p = room(s.size() + 2);
    p[0] = '"';
    std::memcpy(p + 1, s.data(), s.size());
    p[s.size() + 1] = '"';
    p_ = p + s.size() + 2;
  }
  // A double as the reply writes it: null when not finite.
  void number(double x) {
    if (!std::isfinite(x)) {
      raw("null");
      return;
    }
    p_ = float_repr_to(room(kFloatReprMax), x);
  }
  void value(const json::Value& v) {
    if (v.is_number()) {
      raw(v.text());
      return;
    }
    std::string t;
    json::write_to(t, v);
    raw(t);
  }
  // A list, each item by write_item.
  template <typename Items, typename WriteItem>
  void list(const Items& items, WriteItem write_item) {
    ch('[');
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) ch(',');
      write_item(items[i]);
    }
    ch(']');
  }
  std::string take() {
    buf_.resize(static_cast<size_t>(p_ - buf_.data()));
    return std::move(buf_);
  }

 private:
#if defined(__SSE2__)
  // A std::string always has room for sixteen bytes at data(): a short one keeps its text in a
  // buffer of that size, a longer one has a capacity past it. So a short text is read and written
  // sixteen bytes at a time, the bytes past its end ignored, without a call to copy it.
  static bool fits_sixteen(const std::string& s) { return s.size() < 16 && s.capacity() >= 15; }
  static __m128i load_sixteen(const std::string& s) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data()));
  }
  // The first n bytes of v between quotes.
  void quoted_sixteen(__m128i v, size_t n) {
    char* p = room(18);
    p[0] = '"';
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 1), v);
    p[n + 1] = '"';
    p_ = p + n + 2;
  }
#endif
  // Whether a text holds nothing that a JSON string escapes. The symbols and codes of a reply are
  // a few bytes, which a plain loop looks at sooner than the bulk scan is called.
  static bool plain(std::string_view s) {
    if (s.size() > 16) return json::plain_prefix(s) == s.size();
    for (char c : s) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == '"' || u == '\\') return false;
    }
    return true;
  }
  // The check is inlined into every part; growing, which a reply rarely needs, is not.
  [[gnu::always_inline]] char* room(size_t k) {
    if (static_cast<size_t>(end_ - p_) < k) grow(k);
    return p_;
  }
  [[gnu::noinline]] void grow(size_t k) {
    const auto n = static_cast<size_t>(p_ - buf_.data());
    buf_.resize(std::max(buf_.size() * 2, n + k));
    p_ = buf_.data() + n;
    end_ = buf_.data() + buf_.size();
  }
  std::string buf_;
  char* p_;    // where the next part goes
  char* end_;  // the end of the buffer's room
};

}  // namespace

std::string solve_result_json(const SolveResult& r) {
  ReplyWriter w;
  w.raw(R"({"outcome":)");
  w.text(r.outcome);
  w.raw(R"(,"message":)");
  w.text(r.message);
  w.raw(R"(,"value":)");
  w.number(r.value.value_or(std::nan("")));
  w.raw(R"(,"unit":)");
  if (r.unit) {
    w.result_text(*r.unit);
  } else {
    w.raw("null");
  }
  if (r.solved_for) {
    w.raw(R"(,"solved_for":)");
    w.result_text(*r.solved_for);
  }
  if (!r.si.empty()) {
    w.raw(R"(,"si":)");
    w.list(r.si, [&](const std::pair<std::string, double>& pair) {
      w.ch('[');
      w.text(pair.first);
      w.ch(',');
      w.number(pair.second);
      w.ch(']');
    });
  }
  if (!r.values.empty()) {
    w.raw(R"(,"values":)");
    w.list(r.values, [&](const ResultValue& row) {
      w.ch('[');
      w.text(row.name);
      w.ch(',');
      w.value(row.value);
      w.ch(',');
      w.result_text(row.unit);
      w.ch(']');
    });
  }
  if (r.target) {
    w.raw(R"(,"target":)");
    w.result_text(*r.target);
  }
  if (!r.phrase.empty()) {
    w.raw(R"(,"phrase":)");
    w.result_text(r.phrase);
  }
  if (!r.assumptions.empty()) {
    w.raw(R"(,"assumptions":)");
    const bool plain = r.assumptions.plain();
    w.list(r.assumptions, [&](const std::string& a) {
      if (plain) {
        w.quoted(a);
      } else {
        w.text(a);
      }
    });
  }
  if (!r.name.empty()) {
    w.raw(R"(,"name":)");
    w.result_text(r.name);
  }
  if (!r.equation.empty()) {
    w.raw(R"(,"equation":)");
    w.result_text(r.equation);
  }
  w.ch('}');
  return w.take();
}

std::string request_cache_key(const json::Value& request) {
  std::string out = "[";
  json::write_to(out, request.get("key"));
  out += ',';
  json::write_to(out, request.get("inputs"));
  out += ',';
  json::write_to(out, request.get("target"));
  out += ']';
  return out;
}

std::string solve_json(const Pack& pack, std::string_view request) {
  std::optional<RequestParts> parts = PlainRequestReader(request).read();
  std::string key_text;  // what the views of parts refer to when the JSON reader read the request
  std::optional<std::string> target_text;
  if (!parts) {
    auto parsed = json::parse(request);
    if (!parsed) {
      std::string out = "{\"outcome\":\"UNRECOGNIZED_FORMAT\",\"message\":";
      json::write_string(out, "not a JSON request: " + parsed.error().to_string());
      out += '}';
      return out;
    }
    key_text = request_key(*parsed);
    target_text = request_target(*parsed);
    parts = RequestParts{key_text, std::nullopt, read_request_inputs(*parsed, SIZE_MAX)};
    if (target_text) parts->target = *target_text;
  }
  uint64_t steps_before = thread_work_limit().work_steps;
  SolveResult result = solve(pack, parts->key, parts->inputs, parts->target);
  uint64_t steps = thread_work_limit().work_steps - steps_before;
  std::string reply = solve_result_json(result);
  keep_room(spare_lists.args, parts->inputs);
  // The entry takes the result itself once the reply is written; its texts stay the pack's, which
  // the entry watches, and a figures request gets a deep copy of it.
  if (result.outcome == kSolved) {
    if (last_solved) {
      SolveResult& replaced = last_solved->result;
      keep_room(spare_lists.si, replaced.si);
      keep_room(spare_lists.values, replaced.values);
      keep_room(spare_lists.inputs, replaced.inputs);
      replaced = std::move(result);
      last_solved->request.assign(request);
      last_solved->steps = steps;
    } else {
      last_solved = LastSolved{std::move(result), std::string(request), steps, {}, nullptr};
    }
    if (last_solved->pack_id != pack.life.id()) {
      last_solved->pack = pack.life.watch();
      last_solved->pack_id = pack.life.id();
    }
  } else {
    last_solved.reset();
  }
  return reply;
}

std::optional<FiguresRequest> read_figures_request(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  const json::Value& request = *parsed;
  FiguresRequest out;
  // At most 64 inputs: the figures vary each given input, and a request is never that large.
  out.inputs = read_request_inputs(request, 64);
  if (const json::Value& budget = request.get("budget"); budget.is_number()) out.budget = budget.to_uint64();
  if (const json::Value& ms = request.get("ms"); ms.is_number()) {
    auto x = ms.to_double();
    if (x && std::isfinite(*x) && *x > 0) out.ms = *x;
  }
  if (last_solved && !last_solved->pack.expired()) {
    // The kept text was read as JSON when it was solved.
    auto last = json::parse(last_solved->request);
    if (last && request_cache_key(*last) == request_cache_key(request))
      out.base = FiguresBase{clone_solve_result(last_solved->result), last_solved->steps};
  }
  out.key = request_key(request);
  out.target = request_target(request);
  return out;
}

std::string figures_json(const Pack& pack, std::string_view text) {
  auto request = read_figures_request(text);
  if (!request) return "[]";
  std::optional<std::string_view> target;
  if (request->target) target = *request->target;
  std::vector<Figure> figures = draw_figures(pack, request->key, request->inputs, target, request->budget,
                                             request->ms, std::move(request->base));
  std::string out;
  write_list(out, figures, [&out](const Figure& f) {
    out += "{\"slug\":";
    json::write_string(out, f.slug);
    out += ",\"title\":";
    json::write_string(out, f.title);
    out += ",\"svg\":";
    json::write_string(out, f.svg);
    out += ",\"caption\":";
    json::write_string(out, f.caption);
    out += '}';
  });
  return out;
}

}  // namespace orvane
