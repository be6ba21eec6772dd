// The verify wrapper and its residual. The re-check is written against the runtime like a body, so
// that under a figure's work budget its comparisons count their steps too.
#include "environmental-engineering/src/procedures/verify.hpp"

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "engine/runtime/num.hpp"
#include "engine/pyboundary.hpp"
#include "engine/runtime/pybuiltins.hpp"

namespace orvane::model {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Present with any value, the empty value included. Looked up at each use: a test (or a user) may
// set it between computations.
bool debug_enabled() { return std::getenv("OV_DEBUG") != nullptr; }

// One diagnostic line, written in one call so that lines of other threads never interleave within
// it. A failed write changes nothing.
void debug_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

bool is_sequence(const Val& v) { return v.is(PyKind::List) || v.is(PyKind::Tuple); }

Val residual_of(const Val& a, const Val& b);

// float(x), or nothing when x is not a number the comparison can use.
std::optional<Val> comparable_float(const Val& x) {
  PyResult f = builtin_float(x.value());
  if (f) return Val(std::move(*f));
  const PyError& e = f.error();
  if (e.kind == PyErrorKind::Value || e.kind == PyErrorKind::Type ||
      (e.kind == PyErrorKind::Other && e.message == "TypeError"))
    return std::nullopt;
  raise(f.error());
}

Val residual_of(const Val& a, const Val& b) {
  if (is_sequence(a) || is_sequence(b)) {
    if (!(is_sequence(a) && is_sequence(b))) return kInfinity;
    if (len(a) != len(b)) return kInfinity;
    std::vector<Val> parts;
    for (Val pair : iterate(zip(a, b))) {
      auto [x, y] = unpack2(pair);
      parts.push_back(residual_of(x, y));
    }
    Val all = list(std::move(parts)) + list({0.0});
    return max_({all});
  }
  if (a.is(PyKind::Bool) || b.is(PyKind::Bool) || a.is(PyKind::Str) || b.is(PyKind::Str))
    return a == b ? Val(0.0) : Val(kInfinity);
  std::optional<Val> fa = comparable_float(a);
  if (!fa) return kInfinity;
  std::optional<Val> fb = comparable_float(b);
  if (!fb) return kInfinity;
  Val d = abs(*fa - *fb);
  if (d == 0) return 0.0;
  Val abs_a = abs(*fa);
  Val abs_b = abs(*fb);
  if (abs_a < 1e-15 && abs_b < 1e-15) return 0.0;
  return d / max_({abs_a, abs_b});
}

// a < b on two doubles, as the runtime compares two Floats: one counted step.
bool counted_less(double a, double b) {
  if (!work_step()) [[unlikely]]
    raise(work_limit_error());
  return a < b;
}

// residual_of for two Floats, on doubles: the same counted steps in the same order (the
// subtraction, the one or two comparisons with 1e-15, max's comparison, the division), and a zero
// divisor goes to the runtime's division, which refuses it as Python does.
double float_residual(double a, double b) {
  if (!work_step()) [[unlikely]]
    raise(work_limit_error());
  const double d = std::fabs(a - b);
  if (d == 0) return 0.0;
  const double abs_a = std::fabs(a);
  const double abs_b = std::fabs(b);
  if (counted_less(abs_a, 1e-15) && counted_less(abs_b, 1e-15)) return 0.0;
  const double larger = counted_less(abs_a, abs_b) ? abs_b : abs_a;
  if (larger == 0.0) {
    PyResult q = binary_div(float_value(d), float_value(larger));
    if (!q) raise(std::move(q.error()));
    return q->float_payload();
  }
  if (!work_step()) [[unlikely]]
    raise(work_limit_error());
  return d / larger;
}

// The entry of the first run's Dict whose key is the Str `key`, or null; `hint` is where it most
// likely is (both runs write their outputs in the same order, with the same shared key Strs). Keys
// are distinct, so the first match is the only one.
const PyValue* find_str_key(const DictBox& dict, const PyValue& key_value, std::size_t hint) {
  const std::vector<DictEntry>& entries = dict.entries;
  if (hint < entries.size() && entries[hint].first.is(PyKind::Str) &&
      entries[hint].first.box() == key_value.box())
    return &entries[hint].second;
  const std::string& key = str_of(key_value);
  if (hint < entries.size() && entries[hint].first.is(PyKind::Str) && str_of(entries[hint].first) == key)
    return &entries[hint].second;
  for (const DictEntry& e : entries)
    if (e.first.is(PyKind::Str) && str_of(e.first) == key) return &e.second;
  return nullptr;
}

// The largest relative disagreement between the first run's outputs and a second run's. The second
// run is fed from the inputs as the first was, in pack order, each value converted afresh.
Val recheck(const InputMap& inputs, const Val& first, BodyFn body, std::span<const InputSlot> slots,
            bool in_place) {
  PyResult second_run = attempt([&] {
    if (slots.size() > kMaxInputs) raise(PyError::type("too many inputs"));
    ArgumentBuffer args(slots.size());
    if (auto missing = read_arguments(slots, inputs, args.values(), in_place))
      raise(PyError::key(std::string(*missing)));
    PyResult r = body(args.values());
    if (!r) raise(std::move(r.error()));
    return Val(std::move(*r));
  });
  if (!second_run) {
    // A work budget that ran out is not a disagreement: it is passed on as the check's failure.
    if (second_run.error().kind == PyErrorKind::Unsupported) raise(std::move(second_run.error()));
    return kInfinity;
  }
  Val second(std::move(*second_run));
  // Two Dicts with Str keys (every body's result): walked directly, a pair of Floats compared on
  // doubles. The walk reads both Dicts only, so it sees what items() would.
  if (second.is(PyKind::Dict) && first.is(PyKind::Dict)) {
    const DictBox& first_dict = dict_of(first.value());
    const std::vector<DictEntry>& entries = dict_of(second.value()).entries;
    bool str_keys = true;
    for (const DictEntry& e : entries) str_keys = str_keys && e.first.is(PyKind::Str);
    for (const DictEntry& e : first_dict.entries) str_keys = str_keys && e.first.is(PyKind::Str);
    if (str_keys) {
      double r = 0.0;
      bool r_is_float = true;  // r is 0.0 or a Float residual so far
      Val general;             // r once a residual was not a Float
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const PyValue* a = find_str_key(first_dict, entries[i].first, i);
        if (!a) return kInfinity;
        const PyValue& b = entries[i].second;
        if (r_is_float && a->is(PyKind::Float) && b.is(PyKind::Float)) {
          const double rr = float_residual(a->float_payload(), b.float_payload());
          if (counted_less(r, rr)) r = rr;
          continue;
        }
        Val rr = residual_of(Val(*a), Val(b));
        if (r_is_float) {
          general = Val(r);
          r_is_float = false;
        }
        general = max_({general, rr});
      }
      return r_is_float ? Val(r) : general;
    }
  }
  Val r = 0.0;
  for (Val item : iterate(second.method("items"))) {
    auto [k, v] = unpack2(item);
    if (!in(k, first)) return kInfinity;
    Val rr = residual_of(first[k], v);
    r = max_({r, rr});
  }
  return r;
}

// Whether an output holds a float that overflowed or became NaN: such a result is no answer,
// however well the two runs agree.
bool holds_non_finite(const PyValue& v, int depth = 0) {
  switch (v.kind()) {
    case PyKind::Float: return !std::isfinite(v.float_payload());
    case PyKind::Complex: return !std::isfinite(v.real()) || !std::isfinite(v.imag());
    case PyKind::List:
    case PyKind::Tuple: {
      if (depth > 32) return false;
      const std::vector<PyValue>& items = v.is(PyKind::List) ? list_of(v).items : tuple_of(v).items;
      for (const PyValue& item : items)
        if (holds_non_finite(item, depth + 1)) return true;
      return false;
    }
    default: return false;
  }
}

constexpr const char* kBeyondRange = "a number beyond the floating-point range";

// What the runtime's arithmetic refused, when a body's failure is one of arithmetic on numbers it
// cannot take or give: a division by zero, a result beyond the double range, a math function's
// argument outside its domain. The inputs passed the body's checks and still led its formula
// there (a product that underflows to zero and then divides, an exponent that overflows), so the
// failure is the question's, not the engine's. Null for any other failure.
const char* arithmetic_refusal(const PyError& e) {
  switch (e.kind) {
    case PyErrorKind::ZeroDivision: return "a division by zero";
    case PyErrorKind::Overflow: return kBeyondRange;
    case PyErrorKind::Value:
      return e == PyError::math_domain() ? "a function given a value outside its domain" : nullptr;
    default: return nullptr;
  }
}

// The engine writes it after the capability's name, as it does a body's own refusal:
// "{name}: the inputs lie outside what its formula can compute ({what happened})."
std::string outside_formula_message(std::string_view what_happened) {
  return "the inputs lie outside what its formula can compute (" + std::string(what_happened) + ")";
}

}  // namespace

std::optional<std::string_view> read_arguments(std::span<const InputSlot> slots, const InputMap& inputs,
                                               std::span<PyValue> args, bool in_place) {
  const std::span<const InputEntry> entries = inputs.entries();
  in_place = in_place && entries.size() == slots.size();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // In place, an entry not given is still looked up by name: a symbol declared twice is given
    // at its first place only.
    const InputValue* found =
        in_place && entries[i].given ? &entries[i].value : inputs.find(i, slots[i].symbol);
    if (found) {
      // A number, the common input, made here; any other kind by the runtime's conversion.
      args[i] =
          found->kind == InputValue::Kind::Number ? float_value(found->number) : value_from_input(*found);
    } else if (!slots[i].optional) {
      return slots[i].symbol;
    }
  }
  return std::nullopt;
}

[[nodiscard]] PyResult relative_residual(const PyValue& a, const PyValue& b) {
  return attempt([&] { return residual_of(Val(a), Val(b)); });
}

std::string residual_text(double residual) {
  if (std::isnan(residual)) return "NaN";
  if (std::isinf(residual)) return residual > 0 ? "inf" : "-inf";
  // Fixed notation with the shortest digits that read back exactly.
  return shortest_fixed_text(residual);
}

FirstRun run_noting_overflow(BodyFn body, std::span<PyValue> args) {
  std::feclearexcept(FE_OVERFLOW);
  PyResult r = body(args);
  return {std::move(r), std::fetestexcept(FE_OVERFLOW) != 0};
}

NativeOutcome run_verified(FirstRun first_run, const InputMap& inputs, BodyFn body, std::span<const InputSlot> slots,
                           bool in_place) {
  PyResult& first = first_run.result;
  if (!first) {
    const PyError& e = first.error();
    const char* refused = arithmetic_refusal(e);
    // A Value failure is a refusal of the inputs and writes no line. Any other failure is shown as
    // the runtime gave it, also one that is the question's: the line names the kind that refused.
    if (e.kind == PyErrorKind::Value)
      return NativeOutcome::invalid(refused ? outside_formula_message(refused) : e.message);
    if (debug_enabled()) debug_line("internal error: " + py_error_debug(e) + "\n");
    return refused ? NativeOutcome::invalid(outside_formula_message(refused)) : NativeOutcome::not_computed();
  }
  if (!first->is(PyKind::Dict)) return NativeOutcome::not_computed();

  const std::vector<DictEntry>& entries = dict_of(*first).entries;
  std::vector<OutputItem> items = output_items_room(entries.size());
  bool non_finite = false;
  for (const DictEntry& entry : entries) {
    OutputItem& item = items.emplace_back(entry.first.is(PyKind::Str) ? str_of(entry.first) : value_str(entry.first),
                                          value_to_json(entry.second));
    if (entry.second.is(PyKind::Float)) {
      // The number the text was written from (-0.0 written as 0.0), which the text reads back to.
      const double x = entry.second.float_payload() + 0.0;
      if (std::isfinite(x)) {
        item.number = x;
      } else {
        non_finite = true;
      }
    } else {
      non_finite = non_finite || holds_non_finite(entry.second);
    }
  }

  Val first_dict(*first);
  PyResult check =
      attempt([&] { return recheck(inputs, first_dict, body, slots, in_place); });
  PyF64Result r = check ? value_to_f64(*check) : PyF64Result(std::unexpected(check.error()));
  double residual;
  if (r) {
    // Two runs that agree on an overflow still answer nothing: infinity against infinity compares
    // as NaN, which the largest-difference rule would pass over, so such a result fails here.
    residual = non_finite ? kInfinity : *r;
  } else {
    if (debug_enabled()) debug_line("check error: " + py_error_debug(r.error()) + "\n");
    residual = std::numeric_limits<double>::quiet_NaN();
  }
  if (!(residual <= kResidualLimit) && debug_enabled())
    debug_line("check failed: residual " + residual_text(residual) + "\n");
  // An infinity or NaN that an overflow of the run made is the question's numbers carried past the
  // largest double, not a fault. Nothing else is: an underflow only gives zeros or tiny numbers,
  // and neither it nor an overflow the outputs came back from can make two runs disagree, so such
  // a failure is the body's. A check that could not be made (a work budget that ran out) stays a
  // failed check.
  if (r && non_finite && first_run.overflowed) return NativeOutcome::invalid(outside_formula_message(kBeyondRange));
  return NativeOutcome::solved(std::move(items), residual);
}

}  // namespace orvane::model
