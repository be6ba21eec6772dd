// Match values: group lookup, the Match methods and the repr. Positions that callers see count
// characters; the spans hold byte offsets on character boundaries.
#include "engine/runtime/pymatch.hpp"

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/py/args.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {

std::string_view span_text(std::string_view subject, const RegexSpan& s) {
  return subject.substr(s.start, s.end - s.start);
}

std::optional<size_t> group_index(const RegexMatch& m, const PyValue& index) {
  const size_t count = m.spans.size() - 1;
  if (index.is(PyKind::Str)) {
    const std::string& name = str_of(index);
    for (const auto& [n, g] : m.group_names)
      if (n == name) return static_cast<size_t>(g);
    return std::nullopt;
  }
  if (index.is(PyKind::Int)) {
    const int64_t i = index.int_payload();
    if (i < 0 || static_cast<uint64_t>(i) > count) return std::nullopt;
    return static_cast<size_t>(i);
  }
  return std::nullopt;
}

[[nodiscard]] PyResult match_group(const RegexMatch& m, const PyValue& index) {
  auto g = group_index(m, index);
  if (!g) return std::unexpected(PyError::index());
  const RegexSpan& s = m.spans[*g];
  if (!s.present) return none_value();
  return str_value(span_text(str_of(m.subject), s));
}

namespace {

// group(), group(k) and group(k1, k2, ...): the whole match, one group, or a tuple of groups.
[[nodiscard]] PyResult match_group_method(const PyValue& match, std::string_view,
                                          std::span<const PyValue> args) {
  const RegexMatch& m = match_of(match);
  if (args.empty()) return str_value(span_text(str_of(m.subject), m.spans[0]));
  if (args.size() == 1) return match_group(m, args[0]);
  std::vector<PyValue> items;
  items.reserve(args.size());
  for (const PyValue& a : args) {
    TRY_ASSIGN(auto g, match_group(m, a));
    items.push_back(std::move(g));
  }
  return tuple_value(std::move(items));
}

// start, end and span of a group (default the whole match), in characters; -1 for a group that
// did not take part.
[[nodiscard]] PyResult match_position(const PyValue& match, std::string_view name,
                                      std::span<const PyValue> args) {
  const RegexMatch& m = match_of(match);
  const std::string& subject = str_of(m.subject);
  size_t g = 0;
  if (!args.empty()) {
    auto found = group_index(m, args[0]);
    if (!found) return std::unexpected(PyError::index());
    g = *found;
  }
  const RegexSpan& s = m.spans[g];
  const int64_t start = s.present ? byte_to_char_index(subject, s.start) : -1;
  const int64_t end = s.present ? byte_to_char_index(subject, s.end) : -1;
  if (name == "start") return int_value(start);
  if (name == "end") return int_value(end);
  return tuple_value({int_value(start), int_value(end)});
}

// groups(default=None): every group after the whole match, the default for one that did not take
// part.
[[nodiscard]] PyResult match_groups(const PyValue& match, std::string_view, std::span<const PyValue> args) {
  const RegexMatch& m = match_of(match);
  const std::string& subject = str_of(m.subject);
  const PyValue fallback = args.empty() ? none_value() : args[0];
  std::vector<PyValue> items;
  items.reserve(m.spans.size() - 1);
  for (size_t g = 1; g < m.spans.size(); ++g)
    items.push_back(m.spans[g].present ? str_value(span_text(subject, m.spans[g])) : fallback);
  return tuple_value(std::move(items));
}

constexpr MethodRow kMatchMethods[] = {
    {"group", {0, kAnyCount}, match_group_method},
    {"groups", {0, 1}, match_groups},
    {"start", {0, 1}, match_position},
    {"end", {0, 1}, match_position},
    {"span", {0, 1}, match_position},
};

}  // namespace

[[nodiscard]] PyResult match_method(const PyValue& match, std::string_view name,
                                    std::span<const PyValue> args) {
  return call_row(kMatchMethods, "Match.", match, name, args);
}

std::string RegexMatch::repr_text() const {
  const std::string& text = str_of(subject);
  const RegexSpan& s = spans[0];
  return "<re.Match object; span=(" + std::to_string(byte_to_char_index(text, s.start)) + ", " +
         std::to_string(byte_to_char_index(text, s.end)) + "), match=" + str_repr(span_text(text, s)) + ">";
}

}  // namespace orvane
