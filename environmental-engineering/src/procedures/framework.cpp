// The procedures' language on the runtime: each operator is one runtime operation that raises its
// failure; the validators, output finishing and closures the bodies share.
#include "environmental-engineering/src/procedures/framework.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "engine/runtime/num.hpp"
#include "engine/runtime/pybuiltins.hpp"
#include "engine/runtime/pyfmt.hpp"
#include "engine/runtime/pymath.hpp"
#include "engine/runtime/pymethods/pymethods.hpp"

namespace orvane::model {
namespace {

Val take(PyResult r) {
  if (!r) throw Raise{std::move(r.error())};
  return Val(std::move(*r));
}

bool take(PyBoolResult r) {
  if (!r) throw Raise{std::move(r.error())};
  return *r;
}

PyValue tuple_of_values(std::initializer_list<Val> items) {
  std::vector<PyValue> values;
  values.reserve(items.size());
  for (const Val& v : items) values.push_back(v.value());
  return tuple_value(std::move(values));
}

}  // namespace

void raise(PyError error) { throw Raise{std::move(error)}; }

Val Val::operator[](const Val& key) const { return take(get_item(v_, key.value())); }

Val Val::method(const char* name, std::initializer_list<Val> args) const {
  std::vector<PyValue> values;
  values.reserve(args.size());
  for (const Val& a : args) values.push_back(a.value());
  return take(call_method(v_, name, values));
}

// ---------------------------------------------------------------------------------------------

namespace detail {

void raise_work_limit() { throw Raise{work_limit_error()}; }
void StepCounter::refuse() {
  thread_work_limit().work_limit_hit = true;
  raise_work_limit();
}
void raise_overflow() { throw Raise{PyError::overflow()}; }
void raise_domain() { throw Raise{PyError::math_domain()}; }

// An Int meets a Float through its double (the runtime's float path does the same), and a true
// division of two Ints is the division of their doubles: these pairs are common in the bodies (the
// Int literals of `0 < x`, `Val(i) / N`) and need none of the runtime's other handlers.
namespace {
bool is_int_or_float(const Val& v) { return v.is(PyKind::Int) || v.is(PyKind::Float); }
double double_of(const Val& v) {
  return v.is(PyKind::Float) ? v.value().float_payload() : static_cast<double>(v.value().int_payload());
}
// Both operands an Int or a Float, at least one a Float.
bool float_pair(const Val& a, const Val& b) {
  return is_int_or_float(a) && is_int_or_float(b) && (a.is(PyKind::Float) || b.is(PyKind::Float));
}
}  // namespace

Val add_general(Val a, Val b) {
  if (float_pair(a, b)) {
    count_step();
    return Val(double_of(a) + double_of(b));
  }
  return take(binary_add(a.value(), b.value()));
}
Val sub_general(Val a, Val b) {
  if (float_pair(a, b)) {
    count_step();
    return Val(double_of(a) - double_of(b));
  }
  return take(binary_sub(a.value(), b.value()));
}
Val mul_general(Val a, Val b) {
  if (float_pair(a, b)) {
    count_step();
    return Val(double_of(a) * double_of(b));
  }
  return take(binary_mul(a.value(), b.value()));
}
Val div_general(Val a, Val b) {
  // A zero divisor is left to the runtime, which counts the step and fails.
  if (is_int_or_float(a) && is_int_or_float(b) && double_of(b) != 0.0) {
    count_step();
    return Val(double_of(a) / double_of(b));
  }
  return take(binary_div(a.value(), b.value()));
}
Val neg_general(Val a) { return take(unary_neg(a.value())); }
bool less_than_general(Val a, Val b) {
  if (float_pair(a, b)) {
    count_step();
    return double_of(a) < double_of(b);
  }
  return take(less_than(a.value(), b.value()));
}
bool less_equal_general(Val a, Val b) {
  if (float_pair(a, b)) {
    count_step();
    return double_of(a) <= double_of(b);
  }
  return take(less_equal(a.value(), b.value()));
}
Val math_general(std::string_view name, Val x) { return take(math_call(name, x.value())); }
bool isfinite_general(Val x) { return truthy(math_general("isfinite", x)); }

}  // namespace detail

Val detail::pow_general(const Val& base, const Val& exponent) {
  return take(power(base.value(), exponent.value()));
}
Val& operator+=(Val& a, const Val& b) {
  a = take(inplace_add(a.value(), b.value()));
  return a;
}

// ---------------------------------------------------------------------------------------------

Val math(std::string_view name, const Val& x) { return take(math_call(name, x.value())); }
Val detail::log10_general(const Val& x) { return take(math_call("log10", x.value())); }
Val abs(const Val& x) { return take(builtin_abs(x.value())); }
Val len(const Val& x) { return take(builtin_len(x.value())); }
Val sum(const Val& items) {
  // Floats alone skip the exact integer phase and are added in place, as builtin_sum's float phase
  // adds them from its Int start 0; an empty list sums to that Int, so it takes the general path.
  FloatItems floats(items);
  if (floats.ok() && floats.size() != 0) return Val(float_sum(floats));
  return take(builtin_sum(items.value()));
}
Val float_(const Val& x) { return take(builtin_float(x.value())); }
Val int_(const Val& x) { return take(builtin_int(x.value())); }

namespace {
Val min_or_max(std::initializer_list<Val> args, bool is_max) {
  std::vector<PyValue> values;
  for (const Val& a : args) values.push_back(a.value());
  return take(min_max(values, is_max));
}
}  // namespace

Val min_(std::initializer_list<Val> args) { return min_or_max(args, false); }
Val max_(std::initializer_list<Val> args) { return min_or_max(args, true); }
Val zip(const Val& a, const Val& b) { return take(builtin_zip(a.value(), b.value())); }
Val set_(const Val& items) { return take(builtin_set(items.value())); }
Val slice(const Val& x, const Val& start, const Val& stop) {
  PyIntResult from = int_arg(start.value());
  if (!from) raise(std::move(from.error()));
  PyIntResult to = int_arg(stop.value());
  if (!to) raise(std::move(to.error()));
  return take(get_slice(x.value(), *from, *to));
}
bool truthy(const Val& x) { return orvane::truthy(x.value()); }
bool in(const Val& item, const Val& container) { return take(contains(container.value(), item.value())); }
void set_item(const Val& container, const Val& key, Val value) {
  auto r = orvane::set_item(container.value(), key.value(), std::move(value).value());
  if (!r) raise(std::move(r.error()));
}
std::string str(const Val& x) { return value_str(x.value()); }
Val format(const Val& x, const char* format_spec) { return take(format_value(x.value(), format_spec)); }
Val call(const Val& f, std::initializer_list<Val> args) {
  // A few arguments (bisect's one) are passed from the stack.
  constexpr std::size_t kFew = 4;
  if (args.size() <= kFew) {
    std::array<PyValue, kFew> few;
    std::size_t n = 0;
    for (const Val& a : args) few[n++] = a.value();
    return take(call_function(f.value(), std::span<const PyValue>(few.data(), n)));
  }
  std::vector<PyValue> values;
  for (const Val& a : args) values.push_back(a.value());
  return take(call_function(f.value(), values));
}

Val tuple(std::initializer_list<Val> items) { return Val(tuple_of_values(items)); }
Val list(std::initializer_list<Val> items) {
  std::vector<PyValue> values;
  for (const Val& v : items) values.push_back(v.value());
  return Val(list_value(std::move(values)));
}
Val list(std::vector<Val> items) {
  std::vector<PyValue> values;
  values.reserve(items.size());
  for (Val& v : items) values.push_back(std::move(v).value());
  return Val(list_value(std::move(values)));
}

bool is_number(const Val& x) { return x.is(PyKind::Int) || x.is(PyKind::BigInt) || x.is(PyKind::Float); }

namespace {
std::vector<PyValue> unpack_items(const Val& items, std::size_t n) {
  auto got = iterable_items(items.value());
  if (!got) raise(std::move(got.error()));
  if (got->size() != n) raise(PyError::value("unpack"));
  return std::move(*got);
}

// The n items of a Tuple, read in place: the pairs of zip, enumerate and items(), the coefficient
// rows and the fit's answer are Tuples, and need no copy of their list.
const std::vector<PyValue>& tuple_items(const Val& tuple, std::size_t n) {
  const std::vector<PyValue>& items = tuple_of(tuple.value()).items;
  if (items.size() != n) raise(PyError::value("unpack"));
  return items;
}
}  // namespace

namespace {
// The items of a List or Tuple in place; nullptr for any other kind.
const std::vector<PyValue>* sequence_items(const Val& v) {
  if (v.is(PyKind::List)) return &list_of(v.value()).items;
  if (v.is(PyKind::Tuple)) return &tuple_of(v.value()).items;
  return nullptr;
}
}  // namespace

FloatItems::FloatItems(const Val& v) {
  const std::vector<PyValue>* items = sequence_items(v);
  if (items == nullptr) return;
  for (const PyValue& item : *items)
    if (!item.is(PyKind::Float)) return;
  items_ = items;
}

double float_sum(const FloatItems& xs) {
  CompensatedSum total(0.0);
  for (std::size_t i = 0; i < xs.size(); ++i) total.add(xs[i]);
  return total.result();
}

PairWalk pairs(const Val& a, const Val& b) {
  PairWalk w;
  if (const std::vector<PyValue>* items = sequence_items(a)) {
    w.a_value_ = a;
    w.a_ = items;
  } else {
    auto got = iterable_items(a.value());
    if (!got) raise(std::move(got.error()));
    w.a_items_ = std::move(*got);
  }
  if (const std::vector<PyValue>* items = sequence_items(b)) {
    w.b_value_ = b;
    w.b_ = items;
  } else {
    auto got = iterable_items(b.value());
    if (!got) raise(std::move(got.error()));
    w.b_items_ = std::move(*got);
  }
  w.n_ = std::min(w.a_->size(), w.b_->size());
  return w;
}

std::pair<Val, Val> unpack2(const Val& pair) {
  if (pair.is(PyKind::Tuple)) {
    const std::vector<PyValue>& items = tuple_items(pair, 2);
    return {Val(items[0]), Val(items[1])};
  }
  std::vector<PyValue> items = unpack_items(pair, 2);
  return {Val(std::move(items[0])), Val(std::move(items[1]))};
}

std::array<Val, 3> unpack3(const Val& triple) {
  if (triple.is(PyKind::Tuple)) {
    const std::vector<PyValue>& items = tuple_items(triple, 3);
    return {Val(items[0]), Val(items[1]), Val(items[2])};
  }
  std::vector<PyValue> items = unpack_items(triple, 3);
  return {Val(std::move(items[0])), Val(std::move(items[1])), Val(std::move(items[2]))};
}

// ---------------------------------------------------------------------------------------------

Iteration iterate(const Val& iterable) {
  Iteration it;
  if (iterable.is(PyKind::List)) {
    it.list_ = iterable;
  } else {
    auto items = iterable_items(iterable.value());
    if (!items) raise(std::move(items.error()));
    it.items_ = std::move(*items);
  }
  return it;
}

bool Iteration::next(Val& out) {
  if (list_.is(PyKind::List)) {
    // The List is read at each step, as Python's loop does: items appended meanwhile are seen.
    const std::vector<PyValue>& items = list_of(list_.value()).items;
    if (pos_ >= items.size()) return false;
    out = Val(items[pos_++]);
    return true;
  }
  if (pos_ >= items_.size()) return false;
  out = Val(items_[pos_++]);
  return true;
}

Iteration::iterator Iteration::begin() {
  iterator it;
  if (next(it.current_)) it.owner_ = this;
  return it;
}

Iteration::iterator& Iteration::iterator::operator++() {
  if (!owner_->next(current_)) owner_ = nullptr;
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Validators

void require(bool condition, std::string_view message) {
  if (!condition) raise(PyError::value(std::string(message)));
}

void require(const Val& condition, std::string_view message) { require(truthy(condition), message); }

namespace {

// The per-value checks walk any iterable; the bodies pass Tuples (from braces) and Lists.
template <class Check>
void each_value(const Val& values, Check&& check) {
  for (Val v : iterate(values)) check(v);
}

// The refusals out of line, so that the checks themselves are small enough to inline.
[[noreturn, gnu::noinline, gnu::cold]] void refuse_positive(std::string_view names) {
  raise(PyError::value(std::string(names) + " must be a positive number"));
}
[[noreturn, gnu::noinline, gnu::cold]] void refuse_nonnegative(std::string_view names) {
  raise(PyError::value(std::string(names) + " must be zero or positive"));
}

[[gnu::noinline]] void positive_general(std::string_view names, const Val& v) {
  bool ok = is_number(v) && isfinite(v) && 0 < v;
  if (!ok) refuse_positive(names);
}
[[gnu::noinline]] void nonnegative_general(std::string_view names, const Val& v) {
  bool ok = is_number(v) && isfinite(v) && 0 <= v;
  if (!ok) refuse_nonnegative(names);
}

// A Float, the common value, checked on its double: a number, finite, and then the comparison with
// the Int 0 (one counted step, as the operator's Int-and-Float path counts). Anything else takes
// the general path.
[[gnu::always_inline]] inline void positive_one(std::string_view names, const Val& v) {
  if (!v.is(PyKind::Float)) [[unlikely]]
    return positive_general(names, v);
  const double x = v.value().float_payload();
  if (!std::isfinite(x)) [[unlikely]]
    refuse_positive(names);
  detail::count_step();
  if (!(0.0 < x)) [[unlikely]]
    refuse_positive(names);
}

[[gnu::always_inline]] inline void nonnegative_one(std::string_view names, const Val& v) {
  if (!v.is(PyKind::Float)) [[unlikely]]
    return nonnegative_general(names, v);
  const double x = v.value().float_payload();
  if (!std::isfinite(x)) [[unlikely]]
    refuse_nonnegative(names);
  detail::count_step();
  if (!(0.0 <= x)) [[unlikely]]
    refuse_nonnegative(names);
}

void finite_one(const Val& v) { require(is_number(v) && isfinite(v), "every input must be a finite number"); }

}  // namespace

void check_positive(std::string_view names, std::initializer_list<Val> values) {
  for (const Val& v : values) positive_one(names, v);
}
void check_positive(std::string_view names, const Val& values) {
  each_value(values, [&](const Val& v) { positive_one(names, v); });
}
void check_nonnegative(std::string_view names, std::initializer_list<Val> values) {
  for (const Val& v : values) nonnegative_one(names, v);
}
void check_nonnegative(std::string_view names, const Val& values) {
  each_value(values, [&](const Val& v) { nonnegative_one(names, v); });
}
void check_finite(std::initializer_list<Val> values) {
  for (const Val& v : values) finite_one(v);
}
void check_finite(const Val& values) { each_value(values, finite_one); }

void check_fraction(std::string_view name, const Val& value, bool open_low, bool open_high) {
  check_finite({value});
  bool low = open_low ? 0 < value : 0 <= value;
  bool high = low && (open_high ? value < 1 : value <= 1);
  require(low && high, std::string(name) + " must be a fraction between 0 and 1");
}

// ---------------------------------------------------------------------------------------------
// Output finishing

namespace {
// The key Strs of this thread, in a small table on the literal's address.
struct KeySlot {
  const char* text = nullptr;
  PyValue key;
};
constexpr std::size_t kKeySlots = 256;
thread_local std::array<KeySlot, kKeySlots> key_table;

[[gnu::noinline]] const PyValue& box_key(KeySlot& slot, const char* text) {
  slot.key = str_value(text);
  slot.text = text;
  return slot.key;
}

const PyValue& shared_key(OutputKey key) {
  const char* text = key.text();
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  KeySlot& slot = key_table[(address ^ (address >> 8)) % kKeySlots];
  if (slot.text == text) [[likely]]
    return slot.key;
  return box_key(slot, text);
}
}  // namespace

PyValue output_key(OutputKey key) { return shared_key(key); }

Val finish(std::initializer_list<Output> outputs) {
  std::vector<DictEntry> entries;
  entries.reserve(outputs.size());
  for (const Output& o : outputs) entries.emplace_back(shared_key(o.symbol), clean_value(o.value).value());
  return Val(dict_value(std::move(entries)));
}

Val finish_outputs(const Val& outputs) {
  std::vector<DictEntry> entries;
  if (outputs.is(PyKind::Dict)) {
    const std::vector<DictEntry>& given = dict_of(outputs.value()).entries;
    entries.reserve(given.size());
    for (const DictEntry& e : given) entries.emplace_back(e.first, clean_value(Val(e.second)).value());
    return Val(dict_value(std::move(entries)));
  }
  Val items = outputs.method("items");
  for (Val pair : iterate(items)) {
    auto [key, value] = unpack2(pair);
    entries.emplace_back(std::move(key).value(), clean_value(value).value());
  }
  return Val(dict_value(std::move(entries)));
}

Val clean_value(const Val& value) {
  if (value.is(PyKind::Float)) {
    const double x = value.value().float_payload();
    if (x == 0.0) return Val(0.0);
    if (!std::isfinite(x)) return value;
    return Val(round_significant(x, 12));
  }
  switch (value.kind()) {
    case PyKind::Bool:
    case PyKind::Str:
    case PyKind::None:
    case PyKind::Int:
    case PyKind::BigInt: return value;
    case PyKind::List:
    case PyKind::Tuple: {
      std::vector<Val> cleaned;
      for (Val item : iterate(value)) cleaned.push_back(clean_value(item));
      return list(std::move(cleaned));
    }
    default: break;
  }
  if (value == 0) return Val(0.0);
  if (!isfinite(value)) return value;
  PyF64Result x = value_to_f64(value.value());
  if (!x) raise(std::move(x.error()));
  return Val(round_significant(*x, 12));
}

// ---------------------------------------------------------------------------------------------
// Closures

namespace {

// The callable of a closure: its captured values, shared with the procedure that made it, and its
// body. The body's raise stops at this edge: a call answers a value or a PyError.
struct ClosureCall {
  std::vector<Val> captured;
  ClosureBody body;

  PyResult operator()(std::span<const PyValue> args) const {
    Val argument = args.empty() ? Val() : Val(args[0]);
    return attempt([&] { return body(captured, argument); });
  }
};

}  // namespace

Val make_closure(std::initializer_list<Val> captured, ClosureBody body) {
  return Val(function_value(ClosureCall{std::vector<Val>(captured), body}));
}

const std::vector<Val>* closure_captured(const Val& f, ClosureBody body) {
  if (!f.is(PyKind::Function)) return nullptr;
  const auto* call = static_cast<const PyCallable*>(f.value().box())->fn.target<ClosureCall>();
  if (call == nullptr || call->body != body) return nullptr;
  return &call->captured;
}

}  // namespace orvane::model
