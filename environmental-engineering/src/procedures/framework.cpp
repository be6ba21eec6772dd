// The procedures' language on the runtime: each operator is one runtime operation that raises its
// failure; the validators, output finishing and closures the bodies share.
#include "environmental-engineering/src/procedures/framework.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/pybuiltins.hpp"
#include "engine/pyfmt.hpp"
#include "engine/pymath.hpp"
#include "engine/pymethods.hpp"

namespace orvane::model {
namespace {

V take(PyResult r) {
  if (!r) throw Raise{std::move(r.error())};
  return V(std::move(*r));
}

bool take(PyBoolResult r) {
  if (!r) throw Raise{std::move(r.error())};
  return *r;
}

PyValue tuple_of_values(std::initializer_list<V> items) {
  std::vector<PyValue> values;
  values.reserve(items.size());
  for (const V& v : items) values.push_back(v.value());
  return tuple_value(std::move(values));
}

}  // namespace

void raise(PyError error) { throw Raise{std::move(error)}; }

V V::operator[](const V& key) const { return take(get_item(v_, key.value())); }

V V::method(const char* name, std::initializer_list<V> args) const {
  std::vector<PyValue> values;
  values.reserve(args.size());
  for (const V& a : args) values.push_back(a.value());
  return take(call_method(v_, name, values));
}

// ---------------------------------------------------------------------------------------------

V operator+(const V& a, const V& b) { return take(binary_add(a.value(), b.value())); }
V operator-(const V& a, const V& b) { return take(binary_sub(a.value(), b.value())); }
V operator*(const V& a, const V& b) { return take(binary_mul(a.value(), b.value())); }
V operator/(const V& a, const V& b) { return take(binary_div(a.value(), b.value())); }
V operator-(const V& a) { return take(unary_neg(a.value())); }
bool operator<(const V& a, const V& b) { return take(less_than(a.value(), b.value())); }
bool operator<=(const V& a, const V& b) { return take(less_equal(a.value(), b.value())); }
bool operator>(const V& a, const V& b) { return take(less_than(b.value(), a.value())); }
bool operator>=(const V& a, const V& b) { return take(less_equal(b.value(), a.value())); }
bool operator==(const V& a, const V& b) { return value_eq(a.value(), b.value()); }
bool operator!=(const V& a, const V& b) { return !value_eq(a.value(), b.value()); }
V pow(const V& base, const V& exponent) { return take(power(base.value(), exponent.value())); }
V& operator+=(V& a, const V& b) {
  a = take(inplace_add(a.value(), b.value()));
  return a;
}

// ---------------------------------------------------------------------------------------------

V math(std::string_view name, const V& x) { return take(math_call(name, x.value())); }
V exp(const V& x) { return take(math_call("exp", x.value())); }
V log(const V& x) { return take(math_call("log", x.value())); }
V log10(const V& x) { return take(math_call("log10", x.value())); }
V sqrt(const V& x) { return take(math_call("sqrt", x.value())); }
bool isfinite(const V& x) { return truthy(take(math_call("isfinite", x.value()))); }
V abs(const V& x) { return take(builtin_abs(x.value())); }
V len(const V& x) { return take(builtin_len(x.value())); }
V sum(const V& items) { return take(builtin_sum(items.value())); }
V float_(const V& x) { return take(builtin_float(x.value())); }
V int_(const V& x) { return take(builtin_int(x.value())); }

namespace {
V min_or_max(std::initializer_list<V> args, bool is_max) {
  std::vector<PyValue> values;
  for (const V& a : args) values.push_back(a.value());
  return take(min_max(values, is_max));
}
}  // namespace

V min_(std::initializer_list<V> args) { return min_or_max(args, false); }
V max_(std::initializer_list<V> args) { return min_or_max(args, true); }
V zip(const V& a, const V& b) { return take(builtin_zip(a.value(), b.value())); }
V set_(const V& items) { return take(builtin_set(items.value())); }
V slice(const V& x, const V& start, const V& stop) {
  PyIntResult from = int_arg(start.value());
  if (!from) raise(std::move(from.error()));
  PyIntResult to = int_arg(stop.value());
  if (!to) raise(std::move(to.error()));
  return take(get_slice(x.value(), *from, *to));
}
bool truthy(const V& x) { return orvane::truthy(x.value()); }
bool in(const V& item, const V& container) { return take(contains(container.value(), item.value())); }
void set_item(const V& container, const V& key, V value) {
  auto r = orvane::set_item(container.value(), key.value(), std::move(value).value());
  if (!r) raise(std::move(r.error()));
}
std::string str(const V& x) { return value_str(x.value()); }
V format(const V& x, const char* format_spec) { return take(format_value(x.value(), format_spec)); }
V call(const V& f, std::initializer_list<V> args) {
  std::vector<PyValue> values;
  for (const V& a : args) values.push_back(a.value());
  return take(call_function(f.value(), values));
}

V tuple(std::initializer_list<V> items) { return V(tuple_of_values(items)); }
V list(std::initializer_list<V> items) {
  std::vector<PyValue> values;
  for (const V& v : items) values.push_back(v.value());
  return V(list_value(std::move(values)));
}
V list(std::vector<V> items) {
  std::vector<PyValue> values;
  values.reserve(items.size());
  for (V& v : items) values.push_back(std::move(v).value());
  return V(list_value(std::move(values)));
}

bool is_number(const V& x) {
  return x.is(PyKind::Int) || x.is(PyKind::BigInt) || x.is(PyKind::Float);
}

namespace {
std::vector<PyValue> unpack_items(const V& items, std::size_t n) {
  auto got = iterable_items(items.value());
  if (!got) raise(std::move(got.error()));
  if (got->size() != n) raise(PyError::value("unpack"));
  return std::move(*got);
}
}  // namespace

std::pair<V, V> unpack2(const V& pair) {
  std::vector<PyValue> items = unpack_items(pair, 2);
  return {V(std::move(items[0])), V(std::move(items[1]))};
}

std::array<V, 3> unpack3(const V& triple) {
  std::vector<PyValue> items = unpack_items(triple, 3);
  return {V(std::move(items[0])), V(std::move(items[1])), V(std::move(items[2]))};
}

// ---------------------------------------------------------------------------------------------

Iteration iterate(const V& iterable) {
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

bool Iteration::next(V& out) {
  if (list_.is(PyKind::List)) {
    // The List is read at each step, as Python's loop does: items appended meanwhile are seen.
    const std::vector<PyValue>& items = list_of(list_.value()).items;
    if (pos_ >= items.size()) return false;
    out = V(items[pos_++]);
    return true;
  }
  if (pos_ >= items_.size()) return false;
  out = V(items_[pos_++]);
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

void require(const V& condition, std::string_view message) { require(truthy(condition), message); }

namespace {

// The per-value checks walk any iterable; the bodies pass Tuples (from braces) and Lists.
template <class Check>
void each_value(const V& values, Check&& check) {
  for (V v : iterate(values)) check(v);
}

void positive_one(std::string_view names, const V& v) {
  bool ok = is_number(v) && isfinite(v) && 0 < v;
  if (!ok) raise(PyError::value(std::string(names) + " must be a positive number"));
}

void nonnegative_one(std::string_view names, const V& v) {
  bool ok = is_number(v) && isfinite(v) && 0 <= v;
  if (!ok) raise(PyError::value(std::string(names) + " must be zero or positive"));
}

void finite_one(const V& v) { require(is_number(v) && isfinite(v), "every input must be a finite number"); }

}  // namespace

void check_positive(std::string_view names, std::initializer_list<V> values) {
  for (const V& v : values) positive_one(names, v);
}
void check_positive(std::string_view names, const V& values) {
  each_value(values, [&](const V& v) { positive_one(names, v); });
}
void check_nonnegative(std::string_view names, std::initializer_list<V> values) {
  for (const V& v : values) nonnegative_one(names, v);
}
void check_nonnegative(std::string_view names, const V& values) {
  each_value(values, [&](const V& v) { nonnegative_one(names, v); });
}
void check_finite(std::initializer_list<V> values) {
  for (const V& v : values) finite_one(v);
}
void check_finite(const V& values) { each_value(values, finite_one); }

void check_fraction(std::string_view name, const V& value, bool open_low, bool open_high) {
  check_finite({value});
  bool low = open_low ? 0 < value : 0 <= value;
  bool high = low && (open_high ? value < 1 : value <= 1);
  require(low && high, std::string(name) + " must be a fraction between 0 and 1");
}

void check_sound_level(const V& values, std::string_view names) {
  each_value(values, [&](const V& v) {
    bool ok = isfinite(v) && -V(50.0) <= v && v <= 250.0;
    if (!ok) raise(PyError::value(std::string(names) + " must be a sound level in dB between -50 and 250"));
  });
}

void check_isotherm_data(const V& Ce, const V& qe) {
  V ce_count = len(Ce);
  V qe_count = len(qe);
  require(ce_count == qe_count && 3 <= len(Ce), "give at least three points (Ce and qe of equal length)");
  auto ce_items = iterable_items(Ce.value());
  if (!ce_items) raise(std::move(ce_items.error()));
  auto qe_items = iterable_items(qe.value());
  if (!qe_items) raise(std::move(qe_items.error()));
  std::vector<PyValue> all = std::move(*ce_items);
  for (PyValue& v : *qe_items) all.push_back(std::move(v));
  for (const PyValue& item : all) {
    V v(item);
    require(isfinite(v) && 0 < v, "every concentration and loading must be positive");
  }
}

void check_streeter_phelps(const V& kd, const V& ka, const V& L0, const V& D0, const V& DOsat) {
  check_positive("kd, ka, L0 and DOsat", {kd, ka, L0, DOsat});
  check_nonnegative("the initial deficit D0", {D0});
  require(D0 <= DOsat, "the initial deficit cannot exceed the saturation concentration");
}

V check_washout(const V& Y, const V& k, const V& Ks, const V& kd, const V& SRT) {
  V yk = Y * k;
  V growth = yk - kd;
  V h = SRT * growth - 1.0;
  require(0 < h, "the SRT is below the washout limit (SRT (Y k - kd) must exceed 1)");
  V kd_srt = kd * SRT;
  V factor = 1.0 + kd_srt;
  return (Ks * factor) / h;
}

// ---------------------------------------------------------------------------------------------
// Output finishing

V finish(std::initializer_list<Output> outputs) {
  std::vector<DictEntry> entries;
  entries.reserve(outputs.size());
  for (const Output& o : outputs) entries.emplace_back(str_value(o.symbol), o.value.value());
  return finish_outputs(V(dict_value(std::move(entries))));
}

V finish_outputs(const V& outputs) {
  V items = outputs.method("items");
  std::vector<DictEntry> entries;
  for (V pair : iterate(items)) {
    auto [key, value] = unpack2(pair);
    entries.emplace_back(std::move(key).value(), clean_value(value).value());
  }
  return V(dict_value(std::move(entries)));
}

namespace {

// The float nearest to x rounded to 12 significant decimal digits: the text of format(x, ".12g")
// read back. Both conversions are correctly rounded, as the runtime's are.
double round_12_digits(double x) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 12);
  double back = x;
  if (ec == std::errc()) std::from_chars(buf, end, back);
  return back;
}

}  // namespace

V clean_value(const V& value) {
  switch (value.kind()) {
    case PyKind::Bool:
    case PyKind::Str:
    case PyKind::None:
    case PyKind::Int:
    case PyKind::BigInt:
      return value;
    case PyKind::List:
    case PyKind::Tuple: {
      std::vector<V> cleaned;
      for (V item : iterate(value)) cleaned.push_back(clean_value(item));
      return list(std::move(cleaned));
    }
    default:
      break;
  }
  if (value == 0) return V(0.0);
  if (!isfinite(value)) return value;
  PyF64Result x = value_to_f64(value.value());
  if (!x) raise(std::move(x.error()));
  return V(round_12_digits(*x));
}

// ---------------------------------------------------------------------------------------------
// Closures

namespace {

// The callable of a closure: its captured values, shared with the procedure that made it, and its
// body. The body's raise stops at this edge: a call answers a value or a PyError.
struct ClosureCall {
  std::vector<V> captured;
  ClosureBody body;

  PyResult operator()(std::span<const PyValue> args) const {
    V argument = args.empty() ? V() : V(args[0]);
    return attempt([&] { return body(captured, argument); });
  }
};

}  // namespace

V make_closure(std::initializer_list<V> captured, ClosureBody body) {
  return V(function_value(ClosureCall{std::vector<V>(captured), body}));
}

}  // namespace orvane::model
