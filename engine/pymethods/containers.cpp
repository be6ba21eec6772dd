// Methods of lists, tuples, dicts and sets. Items compare by value_eq and every search is a linear
// scan. A mutating method reads its arguments' items first and changes the receiver last, under
// write access for just that step, so a failure leaves the receiver as it was.
#include "engine/pybuiltins.hpp"
#include "engine/pymethods/internal.hpp"

namespace orvane::methods {
namespace {

PyResult none_result() { return none_value(); }

// Only [from, min(to, size)) is scanned, so a from at or past the end finds nothing; the index
// returned counts from the start of items, not from from.
std::optional<size_t> position_of(std::span<const PyValue> items, const PyValue& x, size_t from = 0,
                                  size_t to = SIZE_MAX) {
  to = std::min(to, items.size());
  for (size_t i = from; i < to; ++i)
    if (value_eq(items[i], x)) return i;
  return std::nullopt;
}

// ok tells whether read access was granted; on a refusal an empty vector comes back, which the
// caller must tell apart from an empty receiver through ok.
std::vector<PyValue> read_items(const std::vector<PyValue>& items, BorrowFlag& flag, bool& ok) {
  ReadAccess read(flag);
  ok = read.ok();
  if (!ok) return {};
  return items;
}

// index(x[, start[, end]]) and count(x) over a snapshot of the items.
PyResult sequence_search(std::span<const PyValue> items, std::string_view name, std::span<const PyValue> args) {
  // count takes only x; index takes x with an optional start and end, which search_range turns
  // into positions within the length.
  auto x = required_arg(args, 0, name);
  if (!x) return x;
  if (name == "count") {
    if (auto ok = at_most(args, 1, name); !ok) return std::unexpected(ok.error());
    int64_t n = 0;
    for (const PyValue& item : items)
      if (value_eq(item, *x)) ++n;
    return int_value(n);
  }
  if (auto ok = at_most(args, 3, name); !ok) return std::unexpected(ok.error());
  auto range = search_range(args, 1, static_cast<int64_t>(items.size()));
  if (!range) return std::unexpected(range.error());
  std::optional<size_t> at;
  // An empty or reversed range searches nothing and ends in the same ValueError as a miss.
  if (range->start < range->end)
    at = position_of(items, *x, static_cast<size_t>(range->start), static_cast<size_t>(range->end));
  if (!at) return std::unexpected(PyError::value(value_repr(*x) + " is not in list"));
  return int_value(static_cast<int64_t>(*at));
}

// The union of the receiver's items and each other's, in order, without repeats.
std::vector<PyValue> union_of(std::vector<PyValue> items, const std::vector<std::vector<PyValue>>& others) {
  // Each candidate is checked against all items kept so far, those just added included, so repeats
  // within one other collapse, while repeats already in the receiver stay: [1, 2] with [2, 3, 3]
  // gives [1, 2, 3].
  for (const auto& other : others)
    for (const PyValue& y : other)
      if (!position_of(items, y)) items.push_back(y);
  return items;
}

// Keeps the first of each group of equal items, in order: [2, 1, 2] becomes [2, 1].
std::vector<PyValue> without_repeats(const std::vector<PyValue>& items) {
  std::vector<PyValue> kept;
  for (const PyValue& y : items)
    if (!position_of(kept, y)) kept.push_back(y);
  return kept;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// List

PyResult list_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  ListBox& box = list_of(receiver);
  // Runs one change under write access; if the list is already being read or written, access is
  // refused, the borrow error is returned and nothing changes.
  auto write = [&](auto&& change) -> PyResult {
    WriteAccess access(box.borrow);
    if (!access.ok()) return std::unexpected(borrow_error());
    return change();
  };
  // Lists also answer set-like names: add appends only when no equal item is present, while
  // discard and remove take out the first equal item, and remove alone fails on a miss.
  if (name == "append" || name == "add" || name == "discard" || name == "remove") {
    auto x = required_arg(args, 0, name);
    if (!x) return x;
    if (auto ok = at_most(args, 1, name); !ok) return std::unexpected(ok.error());
    PyValue removed;  // released after the write access ends
    return write([&]() -> PyResult {
      if (name == "append") {
        box.items.push_back(std::move(*x));
        return none_result();
      }
      auto at = position_of(box.items, *x);
      if (name == "add") {
        if (!at) box.items.push_back(std::move(*x));
        return none_result();
      }
      if (!at) {
        if (name == "remove") return std::unexpected(PyError::value("list.remove(x): x not in list"));
        return none_result();
      }
      removed = std::move(box.items[*at]);
      box.items.erase(box.items.begin() + static_cast<ptrdiff_t>(*at));
      return none_result();
    });
  }
  // update is extend that skips any item already in the list, one added earlier in the same call
  // included.
  if (name == "extend" || name == "update") {
    auto x = required_arg(args, 0, name);
    if (!x) return x;
    if (auto ok = at_most(args, 1, name); !ok) return std::unexpected(ok.error());
    // Taken before the list changes, so extending a list by itself doubles it.
    auto items = iterable_items(*x);
    if (!items) return std::unexpected(items.error());
    return write([&]() -> PyResult {
      for (PyValue& y : *items) {
        if (name == "update" && position_of(box.items, y)) continue;
        box.items.push_back(std::move(y));
      }
      return none_result();
    });
  }
  // The index is read before x, so a bad index is reported first; it is clamped, so with n = 3
  // insert(-5, x) puts x at 0 and insert(10, x) puts it at 3.
  if (name == "insert") {
    auto i = required_arg(args, 0, name);
    if (!i) return i;
    auto index = int_arg(*i);
    if (!index) return std::unexpected(index.error());
    auto x = required_arg(args, 1, name);
    if (!x) return x;
    if (auto ok = at_most(args, 2, name); !ok) return std::unexpected(ok.error());
    return write([&]() -> PyResult {
      const int64_t n = static_cast<int64_t>(box.items.size());
      int64_t at = *index;
      if (at < 0) at = std::max<int64_t>(at + n, 0);
      at = std::min(at, n);
      box.items.insert(box.items.begin() + at, std::move(*x));
      return none_result();
    });
  }
  // The item is moved into taken inside the write and returned after access ends; with n = 4,
  // pop(-1) takes position 3, and pop(-5) maps to -1 and fails with IndexError.
  if (name == "pop" || name == "popleft") {
    if (auto ok = at_most(args, name == "pop" ? 1 : 0, name); !ok) return std::unexpected(ok.error());
    PyValue taken;
    auto result = write([&]() -> PyResult {
      if (box.items.empty()) return std::unexpected(PyError::index());
      const int64_t n = static_cast<int64_t>(box.items.size());
      int64_t at = name == "pop" ? n - 1 : 0;
      if (name == "pop" && !args.empty()) {
        auto i = int_arg(args[0]);
        if (!i) return std::unexpected(i.error());
        at = *i < 0 ? *i + n : *i;
        if (at < 0 || at >= n) return std::unexpected(PyError::index());
      }
      taken = std::move(box.items[static_cast<size_t>(at)]);
      box.items.erase(box.items.begin() + at);
      return none_result();
    });
    if (!result) return result;
    return taken;
  }
  if (name == "index" || name == "count") {
    bool ok = false;
    std::vector<PyValue> items = read_items(box.items, box.borrow, ok);
    if (!ok) return std::unexpected(borrow_error());
    return sequence_search(items, name, args);
  }
  if (name == "reverse" || name == "copy" || name == "clear") {
    if (auto ok = at_most(args, 0, name); !ok) return std::unexpected(ok.error());
    // copy builds a new list from the snapshot taken under read access.
    if (name == "copy") {
      bool ok = false;
      std::vector<PyValue> items = read_items(box.items, box.borrow, ok);
      if (!ok) return std::unexpected(borrow_error());
      return list_value(std::move(items));
    }
    // clear swaps the items into old, so they are destroyed at return, after the write access
    // inside the lambda has ended.
    std::vector<PyValue> old;
    return write([&]() -> PyResult {
      if (name == "reverse") {
        std::reverse(box.items.begin(), box.items.end());
      } else {
        old.swap(box.items);
      }
      return none_result();
    });
  }
  return std::unexpected(PyError::unsupported("method ." + std::string(name)));
}

// ---------------------------------------------------------------------------------------------
// Tuple

PyResult tuple_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  // Tuples read their items without a borrow check and answer only index and count.
  if (name == "index" || name == "count") return sequence_search(tuple_of(receiver).items, name, args);
  return std::unexpected(PyError::unsupported("method ." + std::string(name)));
}

// ---------------------------------------------------------------------------------------------
// Dict

PyResult dict_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  DictBox& box = dict_of(receiver);
  // Both take a key and an optional default; get returns the value of the first entry whose key is
  // equal, else the default, else None.
  if (name == "get" || name == "pop") {
    auto key = required_arg(args, 0, name);
    if (!key) return key;
    if (auto ok = at_most(args, 2, name); !ok) return std::unexpected(ok.error());
    if (name == "get") {
      ReadAccess read(box.borrow);
      if (!read.ok()) return std::unexpected(borrow_error());
      for (const auto& [k, v] : box.entries)
        if (value_eq(k, *key)) return v;
      return args.size() > 1 ? args[1] : none_value();
    }
    // The matching entry is moved out inside the block, and its value is returned only after the
    // write access closes; a miss with no default is a KeyError holding the key's repr.
    DictEntry removed;
    bool found = false;
    {
      WriteAccess write(box.borrow);
      if (!write.ok()) return std::unexpected(borrow_error());
      for (size_t i = 0; i < box.entries.size(); ++i) {
        if (value_eq(box.entries[i].first, *key)) {
          removed = std::move(box.entries[i]);
          found = true;
          box.entries.erase(box.entries.begin() + static_cast<ptrdiff_t>(i));
          break;
        }
      }
    }
    if (found) return removed.second;
    if (args.size() > 1) return args[1];
    return std::unexpected(PyError::key(value_repr(*key)));
  }
  // keys, values and items return new lists, not views, with items as (key, value) tuples; copy
  // builds a new dict from the entries.
  if (name == "keys" || name == "values" || name == "items" || name == "copy") {
    if (auto ok = at_most(args, 0, name); !ok) return std::unexpected(ok.error());
    ReadAccess read(box.borrow);
    if (!read.ok()) return std::unexpected(borrow_error());
    if (name == "copy") return dict_value(box.entries);
    std::vector<PyValue> out;
    out.reserve(box.entries.size());
    for (const auto& [k, v] : box.entries) {
      if (name == "keys") {
        out.push_back(k);
      } else if (name == "values") {
        out.push_back(v);
      } else {
        out.push_back(tuple_value({k, v}));
      }
    }
    return list_value(std::move(out));
  }
  if (name == "update") {
    auto other = required_arg(args, 0, name);
    if (!other) return other;
    if (auto ok = at_most(args, 1, name); !ok) return std::unexpected(ok.error());
    if (!other->is(PyKind::Dict)) return std::unexpected(PyError::unsupported("dict.update with a non-dict"));
    // The pairs are read first, so that d.update(d) leaves d as it was.
    std::vector<DictEntry> pairs;
    {
      ReadAccess read(dict_of(*other).borrow);
      if (!read.ok()) return std::unexpected(borrow_error());
      pairs = dict_of(*other).entries;
    }
    // Pairs are stored one at a time through set_item, and those stored before a failing pair stay
    // in the receiver.
    for (auto& [k, v] : pairs) {
      auto stored = set_item(receiver, k, std::move(v));
      if (!stored) return std::unexpected(stored.error());
    }
    return none_result();
  }
  if (name == "clear") {
    if (auto ok = at_most(args, 0, name); !ok) return std::unexpected(ok.error());
    std::vector<DictEntry> old;
    WriteAccess write(box.borrow);
    if (!write.ok()) return std::unexpected(borrow_error());
    old.swap(box.entries);
    return none_result();
  }
  return std::unexpected(PyError::unsupported("method ." + std::string(name)));
}

// ---------------------------------------------------------------------------------------------
// Set

PyResult set_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  // Each set method starts from a copy of the items made under read access and writes a result
  // back in one replace_items, so a failure before that point leaves the set unchanged.
  SetBox& box = set_of(receiver);
  bool readable = false;
  std::vector<PyValue> snapshot = read_items(box.items, box.borrow, readable);
  if (!readable) return std::unexpected(borrow_error());
  // Replaces the receiver's items in one step; the old items are released after the write.
  auto replace_items = [&](std::vector<PyValue> items) -> PyResult {
    std::vector<PyValue> old;
    WriteAccess write(box.borrow);
    if (!write.ok()) return std::unexpected(borrow_error());
    old.swap(box.items);
    box.items = std::move(items);
    return none_result();
  };

  // Membership is tested against the snapshot: add stores only a new item, remove fails with a
  // KeyError holding the item's repr, and discard ignores a miss.
  if (name == "add" || name == "remove" || name == "discard") {
    auto x = required_arg(args, 0, name);
    if (!x) return x;
    if (auto ok = at_most(args, 1, name); !ok) return std::unexpected(ok.error());
    auto at = position_of(snapshot, *x);
    if (name == "add") {
      if (at) return none_result();
      snapshot.push_back(std::move(*x));
      return replace_items(std::move(snapshot));
    }
    if (!at) {
      if (name == "remove") return std::unexpected(PyError::key(value_repr(*x)));
      return none_result();
    }
    snapshot.erase(snapshot.begin() + static_cast<ptrdiff_t>(*at));
    return replace_items(std::move(snapshot));
  }

  // Every other name turns each argument into its items first, whatever the name.
  std::vector<std::vector<PyValue>> others;
  others.reserve(args.size());
  // An argument that is not iterable fails the call here, before any per-name count check, even
  // for pop, copy or clear.
  for (const PyValue& a : args) {
    auto items = iterable_items(a);
    if (!items) return std::unexpected(items.error());
    others.push_back(std::move(*items));
  }
  // For the operations on one other set: no argument gives the missing-argument error and more
  // than one the too-many error, so issubset(a, b) reports "(2 given)".
  auto first_other = [&]() -> std::expected<const std::vector<PyValue>*, PyError> {
    if (others.empty()) return std::unexpected(PyError::type(std::string(name) + "() missing an argument"));
    if (others.size() > 1) return std::unexpected(too_many_arguments(name, 1, others.size()));
    return &others[0];
  };

  if (name == "pop" || name == "copy" || name == "clear") {
    if (auto ok = at_most(args, 0, name); !ok) return std::unexpected(ok.error());
    if (name == "copy") return set_value(std::move(snapshot));
    if (name == "clear") return replace_items({});
    // pop takes the first item in stored order and writes the rest back before returning it.
    if (snapshot.empty()) return std::unexpected(PyError::key("'pop from an empty set'"));
    PyValue first = snapshot.front();
    snapshot.erase(snapshot.begin());
    auto done = replace_items(std::move(snapshot));
    if (!done) return done;
    return first;
  }
  // Any number of arguments is accepted; union() with none gives a copy of the set.
  if (name == "union" || name == "update") {
    std::vector<PyValue> items = union_of(std::move(snapshot), others);
    if (name == "union") return set_value(std::move(items));
    return replace_items(std::move(items));
  }
  if (name == "intersection" || name == "intersection_update" || name == "difference" ||
      name == "difference_update") {
    // An item is kept when it is in every other (intersection) or in none (difference), so with no
    // arguments every item is kept; {1, 2, 3}.difference([2], [3]) gives {1}.
    const bool intersect = name.starts_with("intersection");
    std::vector<PyValue> kept;
    for (PyValue& x : snapshot) {
      bool keep = true;
      for (const auto& other : others) {
        const bool found = position_of(other, x).has_value();
        if (intersect ? !found : found) {
          keep = false;
          break;
        }
      }
      if (keep) kept.push_back(std::move(x));
    }
    if (!name.ends_with("_update")) return set_value(std::move(kept));
    return replace_items(std::move(kept));
  }
  if (name == "symmetric_difference" || name == "issubset" || name == "issuperset" || name == "isdisjoint") {
    auto other = first_other();
    if (!other) return std::unexpected(other.error());
    const std::vector<PyValue>& o = **other;
    if (name == "issubset") return bool_value(is_subset(snapshot, o));
    if (name == "issuperset") return bool_value(is_subset(o, snapshot));
    if (name == "isdisjoint") {
      for (const PyValue& x : snapshot)
        if (position_of(o, x)) return bool_value(false);
      return bool_value(true);
    }
    // Receiver items missing from the other come first, then the other's distinct items missing
    // from the receiver: [1, 2] with [2, 3, 3] gives [1, 3].
    const std::vector<PyValue> distinct = without_repeats(o);
    std::vector<PyValue> out;
    for (const PyValue& x : snapshot)
      if (!position_of(distinct, x)) out.push_back(x);
    for (const PyValue& y : distinct)
      if (!position_of(snapshot, y)) out.push_back(y);
    return set_value(std::move(out));
  }
  // Unknown names fail with Unsupported, naming the method as set.name.
  return std::unexpected(PyError::unsupported("method set." + std::string(name)));
}

}  // namespace orvane::methods
