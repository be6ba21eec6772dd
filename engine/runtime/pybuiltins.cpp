// Builtins and subscripts. Positions in texts count characters; the containers are searched
// linearly with value_eq, which suits the short collections of the procedures.
#include "engine/runtime/pybuiltins.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"
#include "engine/runtime/pymatch.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

// Integer texts with more digits than this are refused by int_of_text, the same count its error
// message quotes.
constexpr size_t kIntDigitLimit = 4300;

// A double that is a whole number, as an exact integer value.
PyValue integral_double_value(double t) {
  // Below 9.2e18 in magnitude the value fits 64 bits.
  if (std::fabs(t) < 9.2e18) return int_value(static_cast<int64_t>(t));
  // Larger magnitudes are built through mpz_class, which holds the whole value exactly; for
  // example 1e20 cannot take the int64_t path above.
  return int_from_big(mpz_class(t));
}

// Truncates toward zero, so -2.7 gives -2. A NaN fails with a ValueError and either infinity with
// an overflow error before any conversion is tried.
[[nodiscard]] PyResult int_of_double(double x) {
  if (std::isnan(x)) return std::unexpected(PyError::value("cannot convert float NaN to integer"));
  if (std::isinf(x)) return std::unexpected(PyError::overflow());
  return integral_double_value(std::trunc(x));
}

// Reads a base-10 literal. Surrounding white space and one sign are dropped, and single
// underscores may sit between digits; the message quotes the untrimmed text. For example " -1_000
// " yields -1000, while "1__0", "_1" and "1_" are invalid.
[[nodiscard]] PyResult int_of_text(const std::string& given) {
  std::string_view s = trim_white_space(given);
  auto invalid = [&] {
    return std::unexpected(PyError::value("invalid literal for int() with base 10: " + str_repr(given)));
  };
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Since the last character is known not to be '_', an underscore is never last, so the s[i + 1]
  // lookahead below stays inside s.
  if (s.empty() || s.front() == '_' || s.back() == '_') return invalid();
  std::string digits;
  digits.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_') {
      if (s[i + 1] == '_') return invalid();
      continue;
    }
    if (c < '0' || c > '9') return invalid();
    digits.push_back(c);
  }
  // The limit counts digits after the underscores are removed, so separators never push a text
  // over it.
  if (digits.size() > kIntDigitLimit)
    return std::unexpected(PyError::value(
        "Exceeds the limit (4300 digits) for integer string conversion: value has " +
        std::to_string(digits.size()) + " digits; use sys.set_int_max_str_digits() to increase the limit"));
  // Eighteen decimal digits stay below 10^18, which fits int64_t, so this loop cannot overflow;
  // nineteen or more go through mpz_class and limit_int_bits.
  if (digits.size() <= 18) {
    int64_t n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return int_value(negative ? -n : n);
  }
  mpz_class n(digits, 10);
  if (negative) n = -n;
  return limit_int_bits(std::move(n));
}

// A normalised index into a sequence of `length` items, or the index failure.
[[nodiscard]] std::expected<size_t, PyError> sequence_index(const PyValue& k, size_t length) {
  TRY_ASSIGN(auto i, int_arg(k));
  int64_t index = i;
  // Negative indices count from the end: with length 3, -1 becomes 2, while -4 becomes -1 and then
  // fails the range check with an IndexError.
  if (index < 0) index += static_cast<int64_t>(length);
  if (index < 0 || static_cast<uint64_t>(index) >= length) return std::unexpected(PyError::index());
  return static_cast<size_t>(index);
}

// Bool counts as an exact integer, as it does in Python arithmetic.
bool is_exact_int(const PyValue& v) {
  return v.is(PyKind::Bool) || v.is(PyKind::Int) || v.is(PyKind::BigInt);
}
// These are the kinds whose values builtin_sum's float phase converts with value_to_f64.
bool is_real_number(const PyValue& v) { return is_exact_int(v) || v.is(PyKind::Float) || v.is(PyKind::Mpf); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Functions

PyValue function_value(PyCallableFn fn) {
  // The raw box is passed straight to PyValue::adopt; nothing else keeps the pointer.
  auto* box = new PyCallable;
  box->fn = std::move(fn);
  return PyValue::adopt(PyKind::Function, box);
}

[[nodiscard]] PyResult call_function(const PyValue& f, std::span<const PyValue> args) {
  if (!f.is(PyKind::Function)) return std::unexpected(PyError::type("object is not callable"));
  // Hold a share of the callable for the call: the closure may drop the last other reference.
  PyValue keep = f;
  // The reference points into keep's box, so it stays valid for the whole call even if fn releases
  // f.
  const PyCallableFn& fn = static_cast<PyCallable*>(keep.box())->fn;
  // A Function holding an empty std::function is reported as not callable rather than being
  // invoked.
  if (!fn) return std::unexpected(PyError::type("object is not callable"));
  return fn(args);
}

[[nodiscard]] PyResult call_value(const PyValue& f, const PyValue& argument) {
  // The one argument is viewed as a span of a single element, so no vector is built.
  return call_function(f, std::span<const PyValue>(&argument, 1));
}

// ---------------------------------------------------------------------------------------------
// Conversions

[[nodiscard]] PyResult builtin_int(const PyValue& x) {
  // Bool gives 0 or 1, and Int and BigInt come back unchanged. Float, Mpf and non-numeric Expr
  // values are truncated through a double, and exact rationals are truncated exactly.
  switch (x.kind()) {
    case PyKind::Bool: return int_value(x.bool_payload() ? 1 : 0);
    case PyKind::Int:
    case PyKind::BigInt: return x;
    case PyKind::Float: return int_of_double(x.float_payload());
    case PyKind::Fraction: {
      const mpq_class& q = fraction_of(x);
      mpz_class t;
      // mpz_tdiv_q rounds toward zero, as int() does: -7/2 gives -3, not the floor -4.
      mpz_tdiv_q(t.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
      return int_from_big(std::move(t));
    }
    case PyKind::Str: return int_of_text(str_of(x));
    case PyKind::Expr: {
      const SymExpr& e = expr_of(x);
      // A numeric expression holds an exact rational, so it is truncated exactly like a Fraction;
      // any other expression must convert to a double first.
      if (e.kind == SymKind::Number) {
        mpz_class t;
        mpz_tdiv_q(t.get_mpz_t(), e.number().get_num_mpz_t(), e.number().get_den_mpz_t());
        return int_from_big(std::move(t));
      }
      TRY_ASSIGN(auto d, value_to_f64(x));
      return int_of_double(d);
    }
    case PyKind::Mpf: {
      TRY_ASSIGN(auto d, value_to_f64(x));
      return int_of_double(d);
    }
    default: return std::unexpected(unsupported_operand("int"));
  }
}

[[nodiscard]] PyResult builtin_float(const PyValue& x) {
  // Strings are parsed with parse_float_text, and a failure gives Python's message quoting the
  // text; other non-Float kinds convert through value_to_f64.
  if (x.is(PyKind::Str)) {
    auto d = parse_float_text(str_of(x));
    if (!d)
      return std::unexpected(PyError::value("could not convert string to float: " + str_repr(str_of(x))));
    return float_value(*d);
  }
  if (x.is(PyKind::Float)) return x;
  TRY_ASSIGN(auto d, value_to_f64(x));
  return float_value(d);
}

[[nodiscard]] PyResult builtin_abs(const PyValue& x) {
  switch (x.kind()) {
    case PyKind::Bool: return int_value(x.bool_payload() ? 1 : 0);
    case PyKind::Int: {
      const int64_t n = x.int_payload();
      // Negating INT64_MIN overflows int64_t, so its magnitude is built as a BigInt instead.
      if (n == std::numeric_limits<int64_t>::min()) return int_from_big(-mpz_class(n));
      return int_value(n < 0 ? -n : n);
    }
    case PyKind::BigInt: return int_from_big(abs(bigint_of(x)));
    case PyKind::Float: return float_value(std::fabs(x.float_payload()));
    case PyKind::Complex: {
      const double re = x.real();
      const double im = x.imag();
      // An infinite part wins over a NaN in the other; hypot scales so nothing overflows early.
      if (std::isinf(re) || std::isinf(im)) return float_value(std::numeric_limits<double>::infinity());
      if (std::isnan(re) || std::isnan(im)) return float_value(std::numeric_limits<double>::quiet_NaN());
      const double r = std::hypot(re, im);
      // hypot of two finite parts can still exceed the double range; that case is reported as an
      // overflow error.
      if (std::isinf(r)) return std::unexpected(PyError::overflow());
      return float_value(r);
    }
    case PyKind::Fraction: return fraction_value(abs(fraction_of(x)));
    case PyKind::Mpf: {
      TRY_ASSIGN(auto d, value_to_f64(x));
      return float_value(std::fabs(d));
    }
    default: return std::unexpected(unsupported_operand("abs"));
  }
}

[[nodiscard]] PyResult builtin_len(const PyValue& x) {
  switch (x.kind()) {
    // A string's length is its count of UTF-8 characters, not bytes.
    case PyKind::Str: return int_value(static_cast<int64_t>(utf8_char_count(str_of(x))));
    case PyKind::List: return int_value(static_cast<int64_t>(list_of(x).items.size()));
    case PyKind::Tuple: return int_value(static_cast<int64_t>(tuple_of(x).items.size()));
    case PyKind::Dict: return int_value(static_cast<int64_t>(dict_of(x).entries.size()));
    case PyKind::Set: return int_value(static_cast<int64_t>(set_of(x).items.size()));
    default: return std::unexpected(PyError::type("object has no len()"));
  }
}

// ---------------------------------------------------------------------------------------------
// Sequences

[[nodiscard]] PyResult builtin_sum(const PyValue& iterable, const PyValue* start) {
  // The items are collected into a vector first, and the accumulator starts at int 0 when no start
  // is given.
  TRY_ASSIGN(auto items, iterable_items(iterable));
  PyValue acc = start ? *start : int_value(0);
  size_t i = 0;
  const size_t n = items.size();
  // Exact phase: integers stay exact however large. Only an Int or BigInt accumulator takes it: a
  // Bool start sends the numbers to the float phase.
  while (i < n && (acc.is(PyKind::Int) || acc.is(PyKind::BigInt)) && is_exact_int(items[i])) {
    TRY_ASSIGN(auto r, binary_add(acc, items[i]));
    acc = std::move(r);
    ++i;
  }
  // If every item was an exact integer, or there were none, the exact total returns here; an empty
  // iterable gives start itself.
  if (i == n) return acc;
  // The float phase is used only when the accumulator and every remaining item are real numbers. A
  // single other kind sends all the rest through binary_add.
  bool all_numbers = is_real_number(acc);
  for (size_t j = i; all_numbers && j < n; ++j) all_numbers = is_real_number(items[j]);
  if (all_numbers) {
    // Neumaier's compensated sum, as Python's sum treats floats.
    TRY_ASSIGN(auto first, value_to_f64(acc));
    // Example: sum([1, 2, 0.5]) adds 1 and 2 exactly to 3, then starts the compensated sum at 3.0
    // and adds 0.5, giving 3.5.
    CompensatedSum total(first);
    for (; i < n; ++i) {
      TRY_ASSIGN(auto xi, value_to_f64(items[i]));
      total.add(xi);
    }
    return float_value(total.result());
  }
  // Generic phase: items such as lists or strings are combined by binary_add in order, and its
  // first failure ends the sum.
  for (; i < n; ++i) {
    TRY_ASSIGN(auto r, binary_add(acc, items[i]));
    acc = std::move(r);
  }
  return acc;
}

[[nodiscard]] PyResult builtin_zip(const PyValue& a, const PyValue& b) {
  TRY_ASSIGN(auto left, iterable_items(a));
  TRY_ASSIGN(auto right, iterable_items(b));
  // Pairing stops at the shorter input: zip([1, 2, 3], "ab") gives [(1, 'a'), (2, 'b')], a List of
  // Tuples.
  const size_t n = std::min(left.size(), right.size());
  std::vector<PyValue> out;
  out.reserve(n);
  // left and right are local vectors, so their elements can be moved into the tuples.
  for (size_t i = 0; i < n; ++i) out.push_back(tuple_value({std::move(left[i]), std::move(right[i])}));
  return list_value(std::move(out));
}

[[nodiscard]] PyResult builtin_enumerate(const PyValue& x) {
  TRY_ASSIGN(auto items, iterable_items(x));
  std::vector<PyValue> out;
  out.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    out.push_back(tuple_value({int_value(static_cast<int64_t>(i)), std::move(items[i])}));
  return list_value(std::move(out));
}

[[nodiscard]] PyResult min_max(std::span<const PyValue> args, bool is_max) {
  std::vector<PyValue> owned;
  std::span<const PyValue> candidates = args;
  // A single argument is iterated. Its items are held in owned so that the candidates span stays
  // valid until the return.
  if (args.size() == 1) {
    TRY_ASSIGN(auto items, iterable_items(args[0]));
    owned = std::move(items);
    candidates = owned;
  }
  if (candidates.empty()) return std::unexpected(PyError::value("min() arg is an empty sequence"));
  size_t best = 0;
  for (size_t i = 1; i < candidates.size(); ++i) {
    // The comparison is strict, so an equal candidate never replaces the current best. A less_than
    // failure, such as incomparable kinds, ends the search.
    TRY_ASSIGN(auto better, is_max ? less_than(candidates[best], candidates[i])
                                   : less_than(candidates[i], candidates[best]));
    if (better) best = i;
  }
  return candidates[best];
}

[[nodiscard]] PyResult builtin_set(const PyValue& x) {
  // Each item is checked against those kept so far with value_eq, so the first of equal items
  // survives and the order of first appearance holds. The cost grows quadratically with the item
  // count.
  TRY_ASSIGN(auto items, iterable_items(x));
  std::vector<PyValue> kept;
  kept.reserve(items.size());
  for (PyValue& item : items) {
    bool seen = false;
    for (const PyValue& k : kept) {
      if (value_eq(k, item)) {
        seen = true;
        break;
      }
    }
    if (!seen) kept.push_back(std::move(item));
  }
  return set_value(std::move(kept));
}

// ---------------------------------------------------------------------------------------------
// Iteration

PyIter PyIter::list_cursor(PyValue list) {
  PyIter it;
  it.list_ = std::move(list);
  // The cursor keeps a share of the list itself and reads it afresh at every step.
  it.cursor_ = true;
  return it;
}

PyIter PyIter::snapshot(std::vector<PyValue> items) {
  PyIter it;
  it.items_ = std::move(items);
  return it;
}

std::optional<PyValue> PyIter::next() {
  if (cursor_) {
    // The position advances on every call, including calls that find the end.
    const size_t i = next_++;
    ListBox& box = list_of(list_);
    ReadAccess read(box.borrow);
    // A list whose borrow refuses reading ends the loop as if it were exhausted.
    if (!read.ok() || i >= box.items.size()) return std::nullopt;
    return box.items[i];
  }
  if (next_ >= items_.size()) return std::nullopt;
  // Each snapshot item is handed out once, so it is moved out rather than copied.
  return std::move(items_[next_++]);
}

[[nodiscard]] std::expected<PyIter, PyError> builtin_iter(const PyValue& x) {
  // Lists get a live cursor. Every other iterable is copied by iterable_items into a snapshot, and
  // that function's errors propagate.
  if (x.is(PyKind::List)) return PyIter::list_cursor(x);
  TRY_ASSIGN(auto items, iterable_items(x));
  return PyIter::snapshot(std::move(items));
}

std::optional<PyValue> iter_next(PyIter& it) { return it.next(); }

// ---------------------------------------------------------------------------------------------
// Subscripts

[[nodiscard]] PyResult get_item(const PyValue& x, const PyValue& k) {
  switch (x.kind()) {
    case PyKind::Str: {
      const std::string& s = str_of(x);
      TRY_ASSIGN(auto i, sequence_index(k, utf8_char_count(s)));
      // The character index becomes a byte offset, and the result is that one character's bytes,
      // so a multi-byte character comes back whole.
      const size_t at = char_offset_to_byte(s, static_cast<int64_t>(i));
      return str_value(std::string_view(s).substr(at, utf8_char_length_at(s, at)));
    }
    case PyKind::List: {
      ListBox& box = list_of(x);
      ReadAccess read(box.borrow);
      // The read access is held until the item has been copied out.
      if (!read.ok()) return std::unexpected(borrow_error());
      TRY_ASSIGN(auto i, sequence_index(k, box.items.size()));
      return box.items[i];
    }
    case PyKind::Tuple: {
      const TupleBox& box = tuple_of(x);
      TRY_ASSIGN(auto i, sequence_index(k, box.items.size()));
      return box.items[i];
    }
    case PyKind::Dict: {
      DictBox& box = dict_of(x);
      ReadAccess read(box.borrow);
      if (!read.ok()) return std::unexpected(borrow_error());
      // Keys are found by a linear value_eq scan, and the first equal key wins.
      for (const auto& [key, value] : box.entries)
        if (value_eq(key, k)) return value;
      // A missing key fails with a KeyError carrying the key's repr.
      return std::unexpected(PyError::key(value_repr(k)));
    }
    // Match values pass the subscript unchanged to match_group.
    case PyKind::Match: return match_group(match_of(x), k);
    default: return std::unexpected(PyError::type("object is not subscriptable"));
  }
}

[[nodiscard]] std::expected<void, PyError> set_item(const PyValue& x, const PyValue& k, PyValue v) {
  if (x.is(PyKind::List)) {
    ListBox& box = list_of(x);
    // The index is resolved, and a bad index is returned, before write access is taken, so x stays
    // untouched on that failure.
    TRY_ASSIGN(auto i, sequence_index(k, box.items.size()));
    PyValue old;
    {
      WriteAccess write(box.borrow);
      if (!write.ok()) return std::unexpected(borrow_error());
      // The previous item is moved into old instead of being destroyed inside the write access.
      old = std::exchange(box.items[i], std::move(v));
    }
    return {};  // the old item is released after the write access ends
  }
  if (x.is(PyKind::Dict)) {
    DictBox& box = dict_of(x);
    PyValue old;
    {
      WriteAccess write(box.borrow);
      if (!write.ok()) return std::unexpected(borrow_error());
      // An existing equal key has its value replaced in place, so the entry keeps its position.
      for (auto& entry : box.entries) {
        if (value_eq(entry.first, k)) {
          old = std::exchange(entry.second, std::move(v));
          // write lives in the inner block and is destroyed before old, so here too the old value
          // is released after write access ends.
          return {};
        }
      }
      // A new key is appended, so entries keep insertion order.
      box.entries.emplace_back(k, std::move(v));
    }
    return {};
  }
  return std::unexpected(PyError::type("object does not support item assignment"));
}

[[nodiscard]] PyResult get_slice(const PyValue& x, int64_t start, int64_t stop) {
  // A bound first counts from the end when negative, then is clamped to [0, n]. With n = 5: -2
  // gives 3, -10 gives 0 and 99 gives 5.
  auto clamp_to = [](int64_t b, int64_t n) {
    if (b < 0) b += n;
    return std::clamp<int64_t>(b, 0, n);
  };
  if (x.is(PyKind::Str)) {
    const std::string& s = str_of(x);
    const int64_t n = static_cast<int64_t>(utf8_char_count(s));
    const int64_t lo = clamp_to(start, n);
    const int64_t hi = clamp_to(stop, n);
    // An empty or reversed range gives the empty string.
    if (lo >= hi) return str_value(std::string_view());
    // The bounds count characters and become byte offsets here, so a multi-byte character is never
    // split.
    const size_t a = char_offset_to_byte(s, lo);
    const size_t b = char_offset_to_byte(s, hi);
    return str_value(std::string_view(s).substr(a, b - a));
  }
  // Other kinds are sliced from a copy of their items; a Tuple gives a Tuple and every other kind
  // a List.
  TRY_ASSIGN(auto items, iterable_items(x));
  const int64_t n = static_cast<int64_t>(items.size());
  const int64_t lo = clamp_to(start, n);
  const int64_t hi = clamp_to(stop, n);
  std::vector<PyValue> part;
  if (lo < hi) {
    part.assign(std::make_move_iterator(items.begin() + lo), std::make_move_iterator(items.begin() + hi));
  }
  if (x.is(PyKind::Tuple)) return tuple_value(std::move(part));
  return list_value(std::move(part));
}

}  // namespace orvane
