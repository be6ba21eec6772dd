// Match values: one match of a regular expression, held with the text it was found in, and its
// groups read by number or name. Kept apart from the patterns so that the builtins (m[k]) and the
// method families reach a match without the regular-expression engine.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/py/py.hpp"

namespace orvane {

// The byte span of one group of one match; absent when the group did not take part.
struct RegexSpan {
  size_t start = 0;
  size_t end = 0;
  bool present = false;
};

// The payload of a Match value: one match, with the subject text it was found in.
struct RegexMatch final : PyBox {
  std::vector<RegexSpan> spans;  // groups 0..group_count; group 0 always present
  std::vector<std::pair<std::string, int64_t>> group_names;
  PyValue subject;  // the Str that was searched (shared)

  std::string repr_text() const override;  // "<re.Match object; span=(0, 2), match='aa'>"
};

inline const RegexMatch& match_of(const PyValue& v) { return *static_cast<const RegexMatch*>(v.box()); }

// The bytes of one present span of the subject.
std::string_view span_text(std::string_view subject, const RegexSpan& s);
// The group number an index value names (an Int in range, or a group's name), or nothing.
std::optional<size_t> group_index(const RegexMatch& m, const PyValue& index);
// m[k] and m.group(k): the group's text, None when it did not take part; Index for a bad index.
[[nodiscard]] PyResult match_group(const RegexMatch& match, const PyValue& index);
// Methods by name of a Match (group, groups, start, end, span).
[[nodiscard]] PyResult match_method(const PyValue& match, std::string_view name,
                                    std::span<const PyValue> args);

}  // namespace orvane
