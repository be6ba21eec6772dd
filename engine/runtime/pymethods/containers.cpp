// Methods of lists, tuples, dicts and sets. Items compare by value_eq and every search is a linear
// scan. A mutating method reads its arguments' items first and changes the receiver last, under
// write access for just that step, so a failure leaves the receiver as it was.
#include "engine/runtime/pybuiltins.hpp"
#include "engine/runtime/pymethods/internal.hpp"
#include "engine/runtime/try.hpp"

namespace orvane::methods {
namespace {

[[nodiscard]] PyResult none_result() { return none_value(); }

// Scans items[from, min(to, size)) with value_eq and returns the first matching index, or nullopt.
// A range with from >= to runs no iteration. For example, items [1, 2, 1], x = 1 and from = 1 give
// 2.
std::optional<size_t> position_of(std::span<const PyValue> items, const PyValue& x, size_t from = 0,
                                  size_t to = SIZE_MAX) {
  // Clamping here lets callers pass SIZE_MAX or an end past the items without reading out of
  // bounds.
  to = std::min(to, items.size());
  for (size_t i = from; i < to; ++i)
    if (value_eq(items[i], x)) return i;
  return std::nullopt;
}

// Copies the items while read access on flag is held and reports through ok whether access was
// granted. On refusal it returns an empty vector, which is also a valid snapshot, so callers must
// test ok before using the result. The copy outlives the guard, so later comparisons run with the
// borrow released.
std::vector<PyValue> read_items(const std::vector<PyValue>& items, BorrowFlag& flag, bool& ok) {
  ReadAccess read(flag);
  ok = read.ok();
  if (!ok) return {};
  return items;
}

// index(x[, start[, end]]) and count(x) over a snapshot of the items.
[[nodiscard]] PyResult sequence_search(std::span<const PyValue> items, std::string_view name,
                                       std::span<const PyValue> args) {
  // The arity tables require at least one argument for both index and count.
  const PyValue& x = args[0];
  // count has arity exactly 1, so it scans every item and takes no start or end.
  if (name == "count") {
    int64_t n = 0;
    for (const PyValue& item : items)
      if (value_eq(item, x)) ++n;
    return int_value(n);
  }
  // start and end come from args[1] and args[2]. For example, length 5 with start -2 gives start 3
  // and end 5.
  TRY_ASSIGN(auto range, search_range(args, 1, static_cast<int64_t>(items.size())));
  std::optional<size_t> at;
  // search_range never clamps the start from above, so a start at or past the end skips the scan.
  // After search_range both bounds are non-negative, so the casts keep their values.
  if (range.start < range.end)
    at = position_of(items, x, static_cast<size_t>(range.start), static_cast<size_t>(range.end));
  if (!at) return std::unexpected(PyError::value(value_repr(x) + " is not in list"));
  return int_value(static_cast<int64_t>(*at));
}

// The union of the receiver's items and each other's, in order, without repeats.
std::vector<PyValue> union_of(std::vector<PyValue> items, const std::vector<std::vector<PyValue>>& others) {
  for (const auto& other : others)
    for (const PyValue& y : other)
      if (!position_of(items, y)) items.push_back(y);
  return items;
}

// Keeps the first occurrence of each item in order, for example [1, 2, 1, 3] becomes [1, 2, 3].
std::vector<PyValue> without_repeats(const std::vector<PyValue>& items) {
  std::vector<PyValue> kept;
  for (const PyValue& y : items)
    if (!position_of(kept, y)) kept.push_back(y);
  return kept;
}

// ---------------------------------------------------------------------------------------------
// List

// Runs change() under write access to the list's box.
template <class Change>
[[nodiscard]] PyResult write_list(ListBox& box, Change&& change) {
  // The WriteAccess guard spans the whole of change(). If access is refused, change() is never
  // called and the list is untouched.
  WriteAccess access(box.borrow);
  if (!access.ok()) return std::unexpected(borrow_error());
  return change();
}

// append, add, discard and remove: one item.
[[nodiscard]] PyResult list_item_method(const PyValue& receiver, std::string_view name,
                                        std::span<const PyValue> args) {
  // Copying x before taking write access means the append and add branches move from this copy and
  // never from args.
  ListBox& box = list_of(receiver);
  PyValue x = args[0];
  PyValue removed;  // released after the write access ends
  return write_list(box, [&]() -> PyResult {
    if (name == "append") {
      box.items.push_back(std::move(x));
      return none_result();
    }
    // On a list, add appends only when no equal item exists, and remove and discard act on the
    // first equal item.
    auto at = position_of(box.items, x);
    if (name == "add") {
      if (!at) box.items.push_back(std::move(x));
      return none_result();
    }
    // An absent item is a ValueError for remove and a silent no-op for discard and add.
    if (!at) {
      if (name == "remove") return std::unexpected(PyError::value("list.remove(x): x not in list"));
      return none_result();
    }
    // Moving the item into removed before the erase means it is destroyed only after write_list
    // returns and the access has ended.
    removed = std::move(box.items[*at]);
    box.items.erase(box.items.begin() + static_cast<ptrdiff_t>(*at));
    return none_result();
  });
}

// extend and update: the items of an iterable.
[[nodiscard]] PyResult list_items_method(const PyValue& receiver, std::string_view name,
                                         std::span<const PyValue> args) {
  ListBox& box = list_of(receiver);
  // Taken before the list changes, so extending a list by itself doubles it.
  TRY_ASSIGN(auto items, iterable_items(args[0]));
  // update checks against the list as it grows during this call, so a repeat within the argument
  // is skipped too. For example, [1] updated with [2, 2] becomes [1, 2]. extend appends
  // everything.
  return write_list(box, [&]() -> PyResult {
    for (PyValue& y : items) {
      if (name == "update" && position_of(box.items, y)) continue;
      box.items.push_back(std::move(y));
    }
    return none_result();
  });
}

[[nodiscard]] PyResult list_insert(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args) {
  ListBox& box = list_of(receiver);
  // The index is read and checked before the item is required, so a bad index is reported first.
  TRY_ASSIGN(auto index, int_arg(args[0]));
  TRY_ASSIGN(auto x, required_arg(args, 1, name));
  return write_list(box, [&]() -> PyResult {
    const int64_t n = static_cast<int64_t>(box.items.size());
    int64_t at = index;
    // Python's insert clamping is applied. With n = 3, index -5 gives 0, index -1 gives 2 (before
    // the last item) and index 10 gives 3 (the end).
    if (at < 0) at = std::max<int64_t>(at + n, 0);
    at = std::min(at, n);
    box.items.insert(box.items.begin() + at, std::move(x));
    return none_result();
  });
}

// pop and popleft.
[[nodiscard]] PyResult list_pop(const PyValue& receiver, std::string_view name,
                                std::span<const PyValue> args) {
  ListBox& box = list_of(receiver);
  // The taken item is carried out of the lambda. TRY discards write_list's None, and the item is
  // returned after write access has ended.
  PyValue taken;
  TRY(write_list(box, [&]() -> PyResult {
    // pop and popleft on an empty list both fail with IndexError.
    if (box.items.empty()) return std::unexpected(PyError::index());
    const int64_t n = static_cast<int64_t>(box.items.size());
    // With no argument, pop takes the last item and popleft the first. popleft's arity refuses any
    // argument.
    int64_t at = name == "pop" ? n - 1 : 0;
    if (name == "pop" && !args.empty()) {
      // The index is read inside the write access, but a bad index returns before anything is
      // erased, so the list stays unchanged.
      TRY_ASSIGN(auto i, int_arg(args[0]));
      // With n = 3, index -1 gives 2. Indexes 3 or -4 fall outside 0..2 and give IndexError.
      at = i < 0 ? i + n : i;
      if (at < 0 || at >= n) return std::unexpected(PyError::index());
    }
    taken = std::move(box.items[static_cast<size_t>(at)]);
    box.items.erase(box.items.begin() + at);
    return none_result();
  }));
  return taken;
}

// index and count over a snapshot of the items.
[[nodiscard]] PyResult list_search(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args) {
  ListBox& box = list_of(receiver);
  bool ok = false;
  // The search runs on a copy, so value_eq comparisons happen with no borrow of the list held.
  std::vector<PyValue> items = read_items(box.items, box.borrow, ok);
  if (!ok) return std::unexpected(borrow_error());
  return sequence_search(items, name, args);
}

[[nodiscard]] PyResult list_copy(const PyValue& receiver, std::string_view, std::span<const PyValue>) {
  ListBox& box = list_of(receiver);
  bool ok = false;
  std::vector<PyValue> items = read_items(box.items, box.borrow, ok);
  if (!ok) return std::unexpected(borrow_error());
  // The new list is built from the snapshot, so it is independent of the receiver's storage.
  return list_value(std::move(items));
}

// reverse and clear.
[[nodiscard]] PyResult list_reorder(const PyValue& receiver, std::string_view name,
                                    std::span<const PyValue>) {
  ListBox& box = list_of(receiver);
  // clear swaps the items into old, which is destroyed after write_list returns. The items are
  // released once write access has ended.
  std::vector<PyValue> old;
  return write_list(box, [&]() -> PyResult {
    if (name == "reverse") {
      std::reverse(box.items.begin(), box.items.end());
    } else {
      old.swap(box.items);
    }
    return none_result();
  });
}

// Each row gives a name, its arity (minimum, maximum and optional missing-argument text) and a
// handler. Several names share one handler that branches on the name. Lists also answer the
// set-style add, discard and update and the deque-style popleft.
constexpr MethodRow kListMethods[] = {
    {"append", {1, 1, kMissingAnArgument}, list_item_method},
    {"extend", {1, 1, kMissingAnArgument}, list_items_method},
    // The item is needed only after the index is checked.
    {"insert", {1, 2, kMissingAnArgument}, list_insert},
    {"remove", {1, 1, kMissingAnArgument}, list_item_method},
    {"pop", {0, 1}, list_pop},
    {"popleft", {0, 0}, list_pop},
    {"index", {1, 3, kMissingAnArgument}, list_search},
    {"count", {1, 1, kMissingAnArgument}, list_search},
    {"reverse", {0, 0}, list_reorder},
    {"copy", {0, 0}, list_copy},
    {"clear", {0, 0}, list_reorder},
    {"add", {1, 1, kMissingAnArgument}, list_item_method},
    {"discard", {1, 1, kMissingAnArgument}, list_item_method},
    {"update", {1, 1, kMissingAnArgument}, list_items_method},
};

// ---------------------------------------------------------------------------------------------
// Tuple

[[nodiscard]] PyResult tuple_search(const PyValue& receiver, std::string_view name,
                                    std::span<const PyValue> args) {
  // Tuples are searched in place, with no borrow check and no snapshot.
  return sequence_search(tuple_of(receiver).items, name, args);
}

constexpr MethodRow kTupleMethods[] = {
    {"index", {1, 3, kMissingAnArgument}, tuple_search},
    {"count", {1, 1, kMissingAnArgument}, tuple_search},
};

// ---------------------------------------------------------------------------------------------
// Dict

[[nodiscard]] PyResult dict_get(const PyValue& receiver, std::string_view, std::span<const PyValue> args) {
  // Scans the entries under read access and returns the value of the first equal key. Otherwise it
  // returns the default args[1], or None if no default was given.
  DictBox& box = dict_of(receiver);
  ReadAccess read(box.borrow);
  if (!read.ok()) return std::unexpected(borrow_error());
  for (const auto& [k, v] : box.entries)
    if (value_eq(k, args[0])) return v;
  return args.size() > 1 ? args[1] : none_value();
}

// The matching entry is moved out and erased inside the inner scope. The write access therefore
// ends before the value is returned or the removed entry is destroyed. A missing key with no
// default raises KeyError naming the key's repr.
[[nodiscard]] PyResult dict_pop(const PyValue& receiver, std::string_view, std::span<const PyValue> args) {
  DictBox& box = dict_of(receiver);
  const PyValue& key = args[0];
  DictEntry removed;
  bool found = false;
  {
    WriteAccess write(box.borrow);
    if (!write.ok()) return std::unexpected(borrow_error());
    for (size_t i = 0; i < box.entries.size(); ++i) {
      if (value_eq(box.entries[i].first, key)) {
        removed = std::move(box.entries[i]);
        found = true;
        box.entries.erase(box.entries.begin() + static_cast<ptrdiff_t>(i));
        break;
      }
    }
  }
  if (found) return removed.second;
  if (args.size() > 1) return args[1];
  return std::unexpected(PyError::key(value_repr(key)));
}

// keys, values, items and copy: new containers of copies, in insertion order.
[[nodiscard]] PyResult dict_view(const PyValue& receiver, std::string_view name, std::span<const PyValue>) {
  // keys, values and items return new lists, not live views, and items yields (key, value) tuples.
  // Only these four names reach this function, so the final else branch is items.
  DictBox& box = dict_of(receiver);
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

[[nodiscard]] PyResult dict_update(const PyValue& receiver, std::string_view, std::span<const PyValue> args) {
  const PyValue& other = args[0];
  // Any argument that is not a dict is refused as Unsupported, including lists of pairs.
  if (!other.is(PyKind::Dict)) return std::unexpected(PyError::unsupported("dict.update with a non-dict"));
  // The pairs are read first, so that d.update(d) leaves d as it was.
  std::vector<DictEntry> pairs;
  {
    ReadAccess read(dict_of(other).borrow);
    if (!read.ok()) return std::unexpected(borrow_error());
    pairs = dict_of(other).entries;
  }
  // Each pair goes through set_item, so existing keys keep their place and take the new value. An
  // error stops the loop at that pair.
  for (auto& [k, v] : pairs) {
    TRY(set_item(receiver, k, std::move(v)));
  }
  return none_result();
}

[[nodiscard]] PyResult dict_clear(const PyValue& receiver, std::string_view, std::span<const PyValue>) {
  DictBox& box = dict_of(receiver);
  // old is declared before the guard, so it is destroyed after the guard. The cleared entries are
  // released once write access has ended.
  std::vector<DictEntry> old;
  WriteAccess write(box.borrow);
  if (!write.ok()) return std::unexpected(borrow_error());
  old.swap(box.entries);
  return none_result();
}

constexpr MethodRow kDictMethods[] = {
    {"get", {1, 2, kMissingAnArgument}, dict_get},
    {"pop", {1, 2, kMissingAnArgument}, dict_pop},
    {"keys", {0, 0}, dict_view},
    {"values", {0, 0}, dict_view},
    {"items", {0, 0}, dict_view},
    {"update", {1, 1, kMissingAnArgument}, dict_update},
    {"copy", {0, 0}, dict_view},
    {"clear", {0, 0}, dict_clear},
};

// ---------------------------------------------------------------------------------------------
// Set

// Every set method works on a snapshot of the receiver's items and changes the receiver, where it
// does, in one step at the end; `others` holds the items of each argument.
struct SetCall {
  // The receiver's box, used only for the final write in replace_items.
  SetBox& box;
  // The receiver's items, copied under read access before any method runs. Methods edit or consume
  // this copy freely.
  std::vector<PyValue> snapshot;
  // Each argument's items, filled only for names other than the first kSetItemMethods rows.
  std::vector<std::vector<PyValue>> others;

  // Replaces the receiver's items; the old items are released after the write.
  [[nodiscard]] PyResult replace_items(std::vector<PyValue> items) {
    // old is declared before the guard, so the old items are destroyed after the WriteAccess ends.
    // A refused write leaves the receiver unchanged.
    std::vector<PyValue> old;
    WriteAccess write(box.borrow);
    if (!write.ok()) return std::unexpected(borrow_error());
    old.swap(box.items);
    box.items = std::move(items);
    return none_result();
  }
};

using SetFn = PyResult (*)(SetCall& call, std::string_view name, std::span<const PyValue> args);
using SetRow = NamedRow<SetFn>;

// add, remove and discard: one item, not converted.
[[nodiscard]] PyResult set_item_method(SetCall& call, std::string_view name, std::span<const PyValue> args) {
  // The argument is used as it is, so add(x) appends x itself and does not iterate it.
  const PyValue& x = args[0];
  auto at = position_of(call.snapshot, x);
  if (name == "add") {
    if (at) return none_result();
    call.snapshot.push_back(x);
    return call.replace_items(std::move(call.snapshot));
  }
  if (!at) {
    // remove of an absent item raises KeyError with the item's repr. discard returns None.
    if (name == "remove") return std::unexpected(PyError::key(value_repr(x)));
    return none_result();
  }
  call.snapshot.erase(call.snapshot.begin() + static_cast<ptrdiff_t>(*at));
  return call.replace_items(std::move(call.snapshot));
}

[[nodiscard]] PyResult set_pop(SetCall& call, std::string_view, std::span<const PyValue>) {
  // Pops the first item in insertion order. An empty set gives KeyError.
  if (call.snapshot.empty()) return std::unexpected(PyError::key("'pop from an empty set'"));
  PyValue first = call.snapshot.front();
  call.snapshot.erase(call.snapshot.begin());
  TRY(call.replace_items(std::move(call.snapshot)));
  return first;
}

// The snapshot is already a private copy, so it becomes the new set without touching the receiver.
[[nodiscard]] PyResult set_copy(SetCall& call, std::string_view, std::span<const PyValue>) {
  return set_value(std::move(call.snapshot));
}

[[nodiscard]] PyResult set_clear(SetCall& call, std::string_view, std::span<const PyValue>) {
  return call.replace_items({});
}

// union and update.
[[nodiscard]] PyResult set_union(SetCall& call, std::string_view name, std::span<const PyValue>) {
  // For example, {1, 2}.union([2, 3], [3]) gives {1, 2, 3}. With no arguments, union returns a
  // copy and update rewrites the same items.
  std::vector<PyValue> items = union_of(std::move(call.snapshot), call.others);
  if (name == "union") return set_value(std::move(items));
  return call.replace_items(std::move(items));
}

// intersection, difference and their _update forms.
[[nodiscard]] PyResult set_filter(SetCall& call, std::string_view name, std::span<const PyValue>) {
  // intersection keeps x only if every other contains it, and difference only if no other does.
  // With no arguments, every item is kept. For example, {1, 2, 3}.difference([2], [3]) gives {1}.
  const bool intersect = name.starts_with("intersection");
  std::vector<PyValue> kept;
  for (PyValue& x : call.snapshot) {
    bool keep = true;
    for (const auto& other : call.others) {
      const bool found = position_of(other, x).has_value();
      if (intersect ? !found : found) {
        keep = false;
        break;
      }
    }
    if (keep) kept.push_back(std::move(x));
  }
  if (!name.ends_with("_update")) return set_value(std::move(kept));
  return call.replace_items(std::move(kept));
}

// symmetric_difference, issubset, issuperset and isdisjoint: against the one other.
[[nodiscard]] PyResult set_against(SetCall& call, std::string_view name, std::span<const PyValue>) {
  const std::vector<PyValue>& snapshot = call.snapshot;
  // These four methods have arity exactly 1, so others[0] always exists.
  const std::vector<PyValue>& o = call.others[0];
  if (name == "issubset") return bool_value(is_subset(snapshot, o));
  // issuperset is is_subset with its arguments swapped.
  if (name == "issuperset") return bool_value(is_subset(o, snapshot));
  if (name == "isdisjoint") {
    for (const PyValue& x : snapshot)
      if (position_of(o, x)) return bool_value(false);
    return bool_value(true);
  }
  // The other iterable is deduplicated first, so a repeated item appears once. The receiver's
  // unmatched items come first, then the other's. For example, {1, 2} with [2, 3, 3] gives [1, 3].
  const std::vector<PyValue> distinct = without_repeats(o);
  std::vector<PyValue> out;
  for (const PyValue& x : snapshot)
    if (!position_of(distinct, x)) out.push_back(x);
  for (const PyValue& y : distinct)
    if (!position_of(snapshot, y)) out.push_back(y);
  return set_value(std::move(out));
}

// The first three take their argument as an item; the rest take iterables.
constexpr size_t kSetItemMethods = 3;
// Row order matters: set_method treats the first kSetItemMethods rows as item methods by pointer
// position, so a row added before them would change which arguments are converted.
constexpr SetRow kSetMethods[] = {
    {"add", {1, 1, kMissingAnArgument}, set_item_method},
    {"remove", {1, 1, kMissingAnArgument}, set_item_method},
    {"discard", {1, 1, kMissingAnArgument}, set_item_method},
    {"pop", {0, 0}, set_pop},
    {"copy", {0, 0}, set_copy},
    {"clear", {0, 0}, set_clear},
    {"union", {0, kAnyCount}, set_union},
    {"update", {0, kAnyCount}, set_union},
    {"intersection", {0, kAnyCount}, set_filter},
    {"intersection_update", {0, kAnyCount}, set_filter},
    {"difference", {0, kAnyCount}, set_filter},
    {"difference_update", {0, kAnyCount}, set_filter},
    {"symmetric_difference", {1, 1, kMissingAnArgument}, set_against},
    {"issubset", {1, 1, kMissingAnArgument}, set_against},
    {"issuperset", {1, 1, kMissingAnArgument}, set_against},
    {"isdisjoint", {1, 1, kMissingAnArgument}, set_against},
};

}  // namespace

[[nodiscard]] PyResult list_method(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args) {
  return call_row(kListMethods, "method .", receiver, name, args);
}

[[nodiscard]] PyResult tuple_method(const PyValue& receiver, std::string_view name,
                                    std::span<const PyValue> args) {
  return call_row(kTupleMethods, "method .", receiver, name, args);
}

[[nodiscard]] PyResult dict_method(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args) {
  return call_row(kDictMethods, "method .", receiver, name, args);
}

[[nodiscard]] PyResult set_method(const PyValue& receiver, std::string_view name,
                                  std::span<const PyValue> args) {
  SetBox& box = set_of(receiver);
  bool readable = false;
  // The snapshot is taken once, before the name is even looked up. A receiver that is already
  // borrowed fails here for every name.
  SetCall call{box, read_items(box.items, box.borrow, readable), {}};
  if (!readable) return std::unexpected(borrow_error());
  const std::span<const SetRow> rows(kSetMethods);
  const SetRow* row = find_row(rows, name);
  // Every name but the item methods turns each argument into its items first, a name the kind
  // does not have included, so a non-iterable argument is reported before an unknown name.
  if (!row || row >= rows.data() + kSetItemMethods) {
    call.others.reserve(args.size());
    for (const PyValue& a : args) {
      TRY_ASSIGN(auto items, iterable_items(a));
      call.others.push_back(std::move(items));
    }
  }
  // The unknown-name error comes only after the conversion loop has succeeded.
  if (!row) return std::unexpected(PyError::unsupported("method set." + std::string(name)));
  // The arity is checked after conversion, so a non-iterable argument is reported even when there
  // are too many arguments.
  if (auto refused = arity_error(name, row->arity, args.size())) return std::unexpected(std::move(*refused));
  return row->fn(call, name, args);
}

}  // namespace orvane::methods
