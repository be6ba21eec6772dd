// Regular expressions of the runtime: Python's `re` patterns run on PCRE2 (UTF-8, Unicode
// classes, JIT where the platform has it). A Python pattern is translated once into four PCRE2
// programs (search, match, fullmatch, and fullmatch from a later start), kept per thread in a cache
// keyed by (pattern text, flags). Positions that callers see count characters; inside, matches are
// byte offsets that always lie on character boundaries.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pymatch.hpp"

struct pcre2_real_code_8;

namespace orvane {

// Python's re flag values that the runtime accepts.
inline constexpr uint64_t RE_IGNORECASE = 2;
inline constexpr uint64_t RE_MULTILINE = 8;
inline constexpr uint64_t RE_DOTALL = 16;
inline constexpr uint64_t RE_VERBOSE = 64;

// One compiled PCRE2 program (JIT-compiled when the platform supports it). Move-only.
class RegexProgram {
 public:
  RegexProgram() = default;
  RegexProgram(RegexProgram&& o) noexcept
      : code_(std::exchange(o.code_, nullptr)), jit_(std::exchange(o.jit_, false)) {}
  RegexProgram& operator=(RegexProgram&& o) noexcept;
  RegexProgram(const RegexProgram&) = delete;
  RegexProgram& operator=(const RegexProgram&) = delete;
  ~RegexProgram();

  // Compiles an engine program text; on refusal the engine's message (without "re.error: ").
  [[nodiscard]] static std::expected<RegexProgram, std::string> compile(std::string_view text);
  pcre2_real_code_8* code() const { return code_; }
  // Whether the JIT compiled this program (its fast path can then be taken).
  bool jit() const { return jit_; }
  // Capture groups, the whole match not counted.
  size_t capture_count() const;
  // (name, group number) of the named groups, in increasing group number.
  std::vector<std::pair<std::string, int64_t>> group_names() const;

 private:
  pcre2_real_code_8* code_ = nullptr;
  bool jit_ = false;
};

// Every match of one iteration, flattened: match i holds spans [i*width, (i+1)*width), where width
// is the group count plus one (group 0 first).
struct CaptureList {
  size_t width = 1;
  std::vector<RegexSpan> spans;
  size_t size() const { return spans.size() / width; }
  std::span<const RegexSpan> match(size_t i) const { return {spans.data() + i * width, width}; }
};

// The payload of a Pattern value; never changed after compile_pattern built it.
struct CompiledPattern final : PyBox {
  RegexProgram search_program;     // "{F}{T}"
  RegexProgram match_program;      // "{F}\A(?:{T})"
  RegexProgram fullmatch_program;  // "{F}\A(?:{T})\z"
  RegexProgram tail_program;       // "{F}(?:{T})\z"
  std::string pattern;             // the Python text as given
  std::vector<std::pair<std::string, int64_t>> group_names;
  uint64_t flags = 0;
  size_t group_count = 0;

  std::string repr_text() const override;  // "re.compile('a+')"
};

inline const CompiledPattern& pattern_of(const PyValue& v) {
  return *static_cast<const CompiledPattern*>(v.box());
}

// ---------------------------------------------------------------------------------------------
// Patterns and the per-thread cache

// A Pattern value for (pattern, flags), from this thread's cache or newly compiled and cached.
// Flags other than 2, 8, 16, 64 fail with Unsupported "re flags {}"; a pattern the translation or
// the engine refuses fails with Other "re.error: {}" (and is not cached).
[[nodiscard]] PyResult compile_pattern(std::string_view pattern, uint64_t flags = 0);
// How many compiled patterns this thread's cache holds (it is bounded).
size_t regex_cache_size();
// The engine text of a Python pattern (without the flag group).
[[nodiscard]] std::expected<std::string, PyError> translate_pattern(std::string_view pattern,
                                                                    uint64_t flags = 0);

// ---------------------------------------------------------------------------------------------
// Engine operations on byte offsets

// The leftmost match beginning at or after `start` (a byte offset on a character boundary), the
// whole subject visible to look-behind, "\b" and "\A". `anchored` demands that it begin at start.
// Fills `spans` (capture count + 1 entries). False when there is no match; Other "re.error: {}"
// when the engine gives up (its match limit, for a pattern that backtracks without end).
[[nodiscard]] std::expected<bool, PyError> regex_find(const RegexProgram& program, std::string_view subject,
                                                      size_t start, std::vector<RegexSpan>& spans,
                                                      bool anchored = false);
// Every match over the whole subject: after an empty match the next search starts one character
// later, and an empty match ending where the previous reported match ended is skipped.
[[nodiscard]] std::expected<CaptureList, PyError> collect_captures(const RegexProgram& program,
                                                                   std::string_view subject);

// ---------------------------------------------------------------------------------------------
// Operations of compiled patterns (positions in characters)

// mode "match", "search" or "fullmatch"; a Match value or None.
[[nodiscard]] PyResult re_match(const PyValue& pattern, std::string_view mode, const PyValue& subject,
                                int64_t pos);
[[nodiscard]] PyResult re_findall(const PyValue& pattern, const PyValue& subject, int64_t pos);
// maxsplit 0 or negative splits at every match.
[[nodiscard]] PyResult re_split(const PyValue& pattern, const PyValue& subject, int64_t maxsplit);
// Replaces the first `count` matches (every match when count is 0; none when it is negative).
// repl is a Str template or a Function called with each Match.
[[nodiscard]] PyResult re_sub(const PyValue& pattern, const PyValue& repl, const PyValue& subject,
                              int64_t count = 0);
// The template expanded against one match.
[[nodiscard]] std::expected<std::string, PyError> expand_template(std::string_view templ,
                                                                  const RegexMatch& match);

// Methods by name of a Pattern (search, match, findall, split, sub). `args` are the call's
// positional arguments.
[[nodiscard]] PyResult pattern_method(const PyValue& pattern, std::string_view name,
                                      std::span<const PyValue> args);

// The re module: re.compile, re.search, re.match, re.fullmatch, re.findall, re.split, re.sub,
// re.escape, each with Python's positional arguments; the pattern argument is a Str or a Pattern.
[[nodiscard]] PyResult re_call(std::string_view name, std::span<const PyValue> args);

// The text of the next Str in values[cursor...], skipping values of other kinds; nothing at the
// end. The cursor moves past the value returned.
std::optional<std::string_view> next_str_text(std::span<const PyValue> values, size_t& cursor);

}  // namespace orvane
