// Regular expressions on PCRE2. Python's pattern syntax is close to PCRE2's; the translation only
// rewrites what PCRE2 reads differently ("\Z", "$", "{,n}", stray braces, "]" first in a class,
// "\v", "\u"). Every search runs under a match limit, so a pattern that would backtrack for
// ever fails with "re.error: match limit exceeded" instead of hanging the thread, and every call
// (search, findall, sub, split) under a budget of total work that ends with the same error.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/runtime/pyre.hpp"

#include <pcre2.h>

#include <algorithm>
#include <unordered_map>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"
#include "engine/runtime/py/args.hpp"
#include "engine/runtime/pybuiltins.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

// Limits of one engine call. The match limit bounds backtracking: ordinary patterns on the
// system's texts stay far below it, while exponential ones reach it in well under a second.
constexpr uint32_t kMatchLimit = 2'000'000;
// PCRE2 applies the match limit afresh at every start position of an unanchored search, so a
// pattern that backtracks a little below the limit at each of thousands of starts would run for
// minutes. The work of a whole call is therefore counted too: each step of the matcher through the
// pattern (an automatic callout before every item) costs one unit, and a call may spend a fixed
// base plus a few units per byte of its text, which no ordinary search over the longest text comes
// near; past it the call fails with the match limit's message. The engine runs about 1.5e8 units a
// second, so the base alone is spent within a tenth of a second.
constexpr uint64_t kCallWorkBase = 16'000'000;
constexpr uint64_t kCallWorkPerByte = 8;
constexpr uint32_t kDepthLimit = 100'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
// A repeated group costs JIT stack for every repetition, so a 1 MiB stack refused "(.)*" over
// some 50,000 characters; the stack's pages are only touched as it grows, so it may reach the
// interpreter's heap limit and such a group runs over a million characters.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 64 * 1024 * 1024;
// A substitution result beyond this many bytes (four per character at most) is refused.
constexpr size_t kResultBytesLimit = 4 * static_cast<size_t>(TEXT_LENGTH_LIMIT);

// ---------------------------------------------------------------------------------------------
// Per-thread engine resources: a match context with the limits, a JIT stack and match data.

std::string engine_message(int code) {
  PCRE2_UCHAR buf[256];
  int n = pcre2_get_error_message(code, buf, sizeof buf);
  if (n < 0) return "engine error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// One unit of a call's work, spent at every automatic callout; a negative answer ends the match
// with that error.
int spend_work(pcre2_callout_block*, void* data) {
  uint64_t& left = *static_cast<uint64_t*>(data);
  if (left == 0) return PCRE2_ERROR_MATCHLIMIT;
  --left;
  return 0;
}

class MatchResources {
 public:
  MatchResources() {
    context_ = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context_, kMatchLimit);
    pcre2_set_callout(context_, spend_work, &work_left_);
    pcre2_set_depth_limit(context_, kDepthLimit);
    pcre2_set_heap_limit(context_, kHeapLimitKiB);
    jit_stack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    if (jit_stack_) pcre2_jit_stack_assign(context_, nullptr, jit_stack_);
  }
  ~MatchResources() {
    if (data_) pcre2_match_data_free(data_);
    if (jit_stack_) pcre2_jit_stack_free(jit_stack_);
    pcre2_match_context_free(context_);
  }
  MatchResources(const MatchResources&) = delete;
  MatchResources& operator=(const MatchResources&) = delete;

  pcre2_match_context* context() { return context_; }
  // The work the current call may still spend, and how many calls are open on this thread (a
  // function given to sub may search again: it spends from the same budget).
  uint64_t& work_left() { return work_left_; }
  int& open_calls() { return open_calls_; }
  pcre2_match_data* data(uint32_t pairs) {
    if (pairs > pairs_) {
      if (data_) pcre2_match_data_free(data_);
      data_ = pcre2_match_data_create(pairs, nullptr);
      pairs_ = pairs;
    }
    return data_;
  }

 private:
  pcre2_match_context* context_ = nullptr;
  pcre2_jit_stack* jit_stack_ = nullptr;
  pcre2_match_data* data_ = nullptr;
  uint32_t pairs_ = 0;
  uint64_t work_left_ = kCallWorkBase;
  int open_calls_ = 0;
};

MatchResources& match_resources() {
  thread_local MatchResources resources;
  return resources;
}

// The budget of one call over `subject`, opened by the outermost call on the thread.
class CallWork {
 public:
  explicit CallWork(std::string_view subject) : res_(match_resources()) {
    if (res_.open_calls()++ == 0) res_.work_left() = kCallWorkBase + kCallWorkPerByte * subject.size();
  }
  ~CallWork() { --res_.open_calls(); }
  CallWork(const CallWork&) = delete;
  CallWork& operator=(const CallWork&) = delete;

 private:
  MatchResources& res_;
};

PyError re_error(std::string_view message) { return PyError::other("re.error: " + std::string(message)); }

// One engine call. `checked` skips PCRE2's UTF-8 validation, for a subject validated whole.
[[nodiscard]] std::expected<bool, PyError> find_at(const RegexProgram& program, std::string_view subject,
                                                   size_t start, std::vector<RegexSpan>& spans, bool anchored,
                                                   bool checked) {
  MatchResources& res = match_resources();
  const size_t width = program.capture_count() + 1;
  pcre2_match_data* data = res.data(static_cast<uint32_t>(width));
  const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
  int rc;
  if (checked && !anchored && program.jit()) {
    // The JIT's direct entry skips the option checks; the subject was validated by the first call.
    rc = pcre2_jit_match(program.code(), bytes, subject.size(), start, 0, data, res.context());
  } else {
    const uint32_t options = (anchored ? PCRE2_ANCHORED : 0) | (checked ? PCRE2_NO_UTF_CHECK : 0);
    rc = pcre2_match(program.code(), bytes, subject.size(), start, options, data, res.context());
  }
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) return std::unexpected(re_error(engine_message(rc)));
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
  spans.assign(width, RegexSpan{});
  // rc is the highest group that took part plus one; the rest stay absent.
  const size_t set = std::min(static_cast<size_t>(rc), width);
  for (size_t g = 0; g < set; ++g) {
    if (ov[2 * g] == PCRE2_UNSET) continue;
    spans[g] = RegexSpan{ov[2 * g], ov[2 * g + 1], true};
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Translation

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A counted repetition body: digits, digits "," digits, digits ",", or "," digits. Read left to
// right and given up at the first character out of place, so that a pattern of many "{" costs
// time in proportion to its length.
bool is_repetition_body(std::string_view body) {
  size_t i = 0;
  while (i < body.size() && is_ascii_digit(body[i])) ++i;
  const size_t low_digits = i;
  if (i == body.size()) return low_digits > 0;
  if (body[i] != ',') return false;
  const size_t high_start = ++i;
  while (i < body.size() && is_ascii_digit(body[i])) ++i;
  return i == body.size() && (low_digits > 0 || i > high_start);
}

// The flags set by the inline groups that open a pattern, such as "(?x)" or "(?i)(?m)": Python
// reads global flags only there, and they act on the whole pattern as the flag word does.
uint64_t leading_inline_flags(std::string_view t) {
  uint64_t flags = 0;
  size_t at = 0;
  while (t.size() - at >= 4 && t[at] == '(' && t[at + 1] == '?') {
    size_t i = at + 2;
    uint64_t group = 0;
    for (; i < t.size() && std::string_view("aiLmsux").contains(t[i]); ++i) {
      if (t[i] == 'i') group |= RE_IGNORECASE;
      if (t[i] == 'm') group |= RE_MULTILINE;
      if (t[i] == 's') group |= RE_DOTALL;
      if (t[i] == 'x') group |= RE_VERBOSE;
    }
    if (i == at + 2 || i >= t.size() || t[i] != ')') break;
    flags |= group;
    at = i + 1;
  }
  return flags;
}

std::string flag_group(uint64_t flags) {
  if (flags == 0) return {};
  std::string letters;
  if (flags & RE_IGNORECASE) letters += 'i';
  if (flags & RE_MULTILINE) letters += 'm';
  if (flags & RE_DOTALL) letters += 's';
  if (flags & RE_VERBOSE) letters += 'x';
  return "(?" + letters + ")";
}

// Builds the four programs of a compiled pattern.
[[nodiscard]] std::expected<void, PyError> compile_programs(CompiledPattern& cp,
                                                            std::string_view translated) {
  const std::string f = flag_group(cp.flags);
  const std::string t(translated);
  // In verbose mode a trailing comment would swallow a closing parenthesis of the wrappers; a
  // line break (white space there) ends the comment first.
  const bool verbose = ((cp.flags | leading_inline_flags(translated)) & RE_VERBOSE) != 0;
  const std::string close = verbose ? "\n)" : ")";
  const std::string texts[4] = {
      f + t,
      f + "\\A(?:" + t + close,
      f + "\\A(?:" + t + close + "\\z",
      f + "(?:" + t + close + "\\z",
  };
  RegexProgram* programs[4] = {&cp.search_program, &cp.match_program, &cp.fullmatch_program,
                               &cp.tail_program};
  for (int i = 0; i < 4; ++i) {
    auto program = RegexProgram::compile(texts[i]);
    if (!program) return std::unexpected(re_error(program.error()));
    *programs[i] = std::move(*program);
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// The per-thread cache

struct CacheKey {
  std::string pattern;
  uint64_t flags;
};
struct CacheKeyView {
  std::string_view pattern;
  uint64_t flags;
};
struct CacheHash {
  using is_transparent = void;
  size_t operator()(const CacheKey& k) const { return (*this)(CacheKeyView{k.pattern, k.flags}); }
  size_t operator()(const CacheKeyView& k) const {
    return std::hash<std::string_view>{}(k.pattern) ^ (k.flags * 0x9E3779B97F4A7C15ull);
  }
};
struct CacheEq {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return a.flags == b.flags && std::string_view(a.pattern) == std::string_view(b.pattern);
  }
};
using RegexCache = std::unordered_map<CacheKey, PyValue, CacheHash, CacheEq>;

// The cache keeps at most this many patterns: a thread that compiles patterns made from its inputs
// would otherwise keep every one (four programs each, with their JIT code) for as long as it runs.
// Past the limit the cache starts afresh; patterns still held elsewhere stay valid.
constexpr size_t kRegexCacheLimit = 256;

RegexCache& regex_cache() {
  thread_local RegexCache cache;
  return cache;
}

// ---------------------------------------------------------------------------------------------
// Match values

PyValue make_match(const CompiledPattern& cp, std::span<const RegexSpan> spans, const PyValue& subject) {
  auto* m = new RegexMatch;
  m->spans.assign(spans.begin(), spans.end());
  m->group_names = cp.group_names;
  m->subject = subject;
  return PyValue::adopt(PyKind::Match, m);
}

// ---------------------------------------------------------------------------------------------
// Argument helpers of the method layer

// The operations below read a Pattern and a Str; anything else is refused rather than misread.
[[nodiscard]] std::expected<void, PyError> check_operands(const PyValue& pattern, const PyValue& subject) {
  if (!pattern.is(PyKind::Pattern)) return std::unexpected(PyError::type("a compiled pattern is required"));
  if (!subject.is(PyKind::Str)) return std::unexpected(PyError::type("a str is required"));
  return {};
}

[[nodiscard]] std::expected<int64_t, PyError> optional_int(std::span<const PyValue> args, size_t i,
                                                           int64_t fallback) {
  if (args.size() <= i) return fallback;
  return int_arg(args[i]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RegexProgram

RegexProgram& RegexProgram::operator=(RegexProgram&& o) noexcept {
  if (this != &o) {
    if (code_) pcre2_code_free(code_);
    code_ = std::exchange(o.code_, nullptr);
    jit_ = std::exchange(o.jit_, false);
  }
  return *this;
}

RegexProgram::~RegexProgram() {
  if (code_) pcre2_code_free(code_);
}

[[nodiscard]] std::expected<RegexProgram, std::string> RegexProgram::compile(std::string_view text) {
  struct Context {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    Context() { pcre2_set_newline(context, PCRE2_NEWLINE_LF); }
    ~Context() { pcre2_compile_context_free(context); }
  };
  thread_local Context holder;
  pcre2_compile_context* context = holder.context;
  int code = 0;
  PCRE2_SIZE offset = 0;
  // ALT_CIRCUMFLEX: Python's multi-line "^" also matches after a line break that ends the text.
  // NEVER_BACKSLASH_C: "\C" matches one byte, which would cut a character in two and leave a match
  // off the character boundaries; Python has no such escape, so it is refused when compiled.
  // AUTO_CALLOUT: a callout before every item counts the call's work (see kCallWorkBase).
  constexpr uint32_t options =
      PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_CIRCUMFLEX | PCRE2_NEVER_BACKSLASH_C | PCRE2_AUTO_CALLOUT;
  pcre2_code* compiled =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &code, &offset, context);
  if (!compiled) return std::unexpected(engine_message(code));
  // Without JIT support the interpreter runs the same program under the same limits.
  const bool jit = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0;
  RegexProgram program;
  program.code_ = compiled;
  program.jit_ = jit;
  return program;
}

size_t RegexProgram::capture_count() const {
  uint32_t n = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

std::vector<std::pair<std::string, int64_t>> RegexProgram::group_names() const {
  uint32_t count = 0;
  uint32_t entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code_, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(code_, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code_, PCRE2_INFO_NAMETABLE, &table);
  std::vector<std::pair<std::string, int64_t>> names;
  for (uint32_t i = 0; i < count; ++i) {
    PCRE2_SPTR entry = table + static_cast<size_t>(i) * entry_size;
    const int64_t group = (static_cast<int64_t>(entry[0]) << 8) | entry[1];
    names.emplace_back(std::string(reinterpret_cast<const char*>(entry + 2)), group);
  }
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return names;
}

// ---------------------------------------------------------------------------------------------
// Translation and compilation

[[nodiscard]] std::expected<std::string, PyError> translate_pattern(std::string_view p, uint64_t flags) {
  // A leading "(?m)" makes "$" multi-line like the flag word's 8 does.
  flags |= leading_inline_flags(p);
  std::string out;
  out.reserve(p.size() + 16);
  bool in_class = false;
  // The first "}" after the latest "{" looked at: it stays the answer for every later "{" before
  // it, and once there is none there is none for any later "{" either.
  size_t next_close = 0;
  bool close_searched = false;
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '\\') {
      if (i + 1 >= p.size()) return std::unexpected(re_error("bad escape (end of pattern)"));
      const char e = p[i + 1];
      if (e == 'Z' && !in_class) {
        out += "\\z";  // Python's \Z is the very end of the text
        i += 2;
      } else if (e == 'v') {
        out += "\\x{0b}";  // Python's \v is the vertical tab, not a class
        i += 2;
      } else if ((e == 'u' || e == 'U') && i + 2 + (e == 'u' ? 4 : 8) <= p.size() &&
                 std::all_of(p.begin() + static_cast<ptrdiff_t>(i + 2),
                             p.begin() + static_cast<ptrdiff_t>(i + 2 + (e == 'u' ? 4 : 8)), is_hex_digit)) {
        const size_t n = e == 'u' ? 4 : 8;
        out += "\\x{";
        out.append(p.substr(i + 2, n));
        out += "}";
        i += 2 + n;
      } else {
        const size_t n = utf8_char_length_at(p, i + 1);
        out.append(p.substr(i, 1 + n));
        i += 1 + n;
      }
      continue;
    }
    if (in_class) {
      if (c == '[') {
        out += "\\[";
      } else {
        out += c;
        if (c == ']') in_class = false;
      }
      ++i;
      continue;
    }
    switch (c) {
      case '$':
        out += (flags & RE_MULTILINE) ? "$" : "(?:\\z|(?=\\n\\z))";
        ++i;
        break;
      case '[':
        out += '[';
        ++i;
        if (i < p.size() && p[i] == '^') {
          out += '^';
          ++i;
        }
        if (i < p.size() && p[i] == ']') {
          out += "\\]";
          ++i;
        }
        in_class = true;
        break;
      case '{': {
        if (!close_searched || (next_close != std::string_view::npos && next_close <= i)) {
          next_close = p.find('}', i + 1);
          close_searched = true;
        }
        const size_t close = next_close;
        if (close != std::string_view::npos) {
          std::string_view body = p.substr(i + 1, close - i - 1);
          if (is_repetition_body(body)) {
            out += '{';
            if (body.front() == ',') out += '0';
            out.append(body);
            out += '}';
            i = close + 1;
            break;
          }
        }
        out += "\\{";
        ++i;
        break;
      }
      case '}':
        out += "\\}";
        ++i;
        break;
      default: out += c; ++i;
    }
  }
  return out;
}

[[nodiscard]] PyResult compile_pattern(std::string_view pattern, uint64_t flags) {
  RegexCache& cache = regex_cache();
  if (auto it = cache.find(CacheKeyView{pattern, flags}); it != cache.end()) return it->second;
  if (flags & ~(RE_IGNORECASE | RE_MULTILINE | RE_DOTALL | RE_VERBOSE))
    return std::unexpected(PyError::unsupported("re flags " + std::to_string(flags)));
  TRY_ASSIGN(auto translated, translate_pattern(pattern, flags));
  auto* cp = new CompiledPattern;
  PyValue value = PyValue::adopt(PyKind::Pattern, cp);
  cp->pattern = std::string(pattern);
  cp->flags = flags;
  TRY(compile_programs(*cp, translated));
  cp->group_count = cp->search_program.capture_count();
  cp->group_names = cp->search_program.group_names();
  if (cache.size() >= kRegexCacheLimit) cache.clear();
  cache.emplace(CacheKey{std::string(pattern), flags}, value);
  return value;
}

size_t regex_cache_size() { return regex_cache().size(); }

// ---------------------------------------------------------------------------------------------
// Engine operations

[[nodiscard]] std::expected<bool, PyError> regex_find(const RegexProgram& program, std::string_view subject,
                                                      size_t start, std::vector<RegexSpan>& spans,
                                                      bool anchored) {
  CallWork work(subject);
  return find_at(program, subject, start, spans, anchored, false);
}

[[nodiscard]] std::expected<CaptureList, PyError> collect_captures(const RegexProgram& program,
                                                                   std::string_view subject) {
  CallWork work(subject);
  CaptureList list;
  list.width = program.capture_count() + 1;
  std::vector<RegexSpan> spans;
  // The engine validates only the part of a subject one search may look at; a walk that searches
  // many times validates the whole subject once here and then skips the engine's own check.
  if (!utf8_valid(subject)) return std::unexpected(re_error("the text is not valid UTF-8"));
  size_t start = 0;
  bool have_previous = false;
  size_t previous_end = 0;
  while (start <= subject.size()) {
    TRY_ASSIGN(auto found, find_at(program, subject, start, spans, false, true));
    if (!found) break;
    const RegexSpan whole = spans[0];
    const bool empty = whole.start == whole.end;
    if (!(empty && have_previous && whole.end == previous_end)) {
      list.spans.insert(list.spans.end(), spans.begin(), spans.end());
      have_previous = true;
      previous_end = whole.end;
    }
    if (!empty) {
      start = whole.end;
    } else {
      if (whole.end >= subject.size()) break;
      start = whole.end + utf8_char_length_at(subject, whole.end);
    }
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Operations of compiled patterns

[[nodiscard]] PyResult re_match(const PyValue& pattern, std::string_view mode, const PyValue& subject,
                                int64_t pos) {
  TRY(check_operands(pattern, subject));
  const CompiledPattern& cp = pattern_of(pattern);
  const std::string& text = str_of(subject);
  const size_t start = char_offset_to_byte(text, pos);
  std::vector<RegexSpan> spans;
  std::expected<bool, PyError> found;
  if (start == 0) {
    const RegexProgram& program = mode == "match"       ? cp.match_program
                                  : mode == "fullmatch" ? cp.fullmatch_program
                                                        : cp.search_program;
    found = regex_find(program, text, 0, spans);
  } else if (mode == "search") {
    found = regex_find(cp.search_program, text, start, spans);
  } else {
    // A match that must begin at `start`: anchoring there gives the same match as searching from
    // start and keeping only a match that begins there, without searching the rest.
    const RegexProgram& program = mode == "fullmatch" ? cp.tail_program : cp.search_program;
    found = regex_find(program, text, start, spans, true);
  }
  if (!found) return std::unexpected(found.error());
  if (!*found) return none_value();
  return make_match(cp, spans, subject);
}

[[nodiscard]] PyResult re_findall(const PyValue& pattern, const PyValue& subject, int64_t pos) {
  TRY(check_operands(pattern, subject));
  const CompiledPattern& cp = pattern_of(pattern);
  const std::string& text = str_of(subject);
  const size_t start = char_offset_to_byte(text, pos);
  CallWork work(text);
  CaptureList matches;
  matches.width = cp.group_count + 1;
  if (start == 0) {
    TRY_ASSIGN(auto all, collect_captures(cp.search_program, text));
    matches = std::move(all);
  } else {
    // From a later position every empty match is taken, also one ending where the previous ended.
    if (!utf8_valid(text)) return std::unexpected(re_error("the text is not valid UTF-8"));
    std::vector<RegexSpan> spans;
    size_t at = start;
    while (at <= text.size()) {
      TRY_ASSIGN(auto found, find_at(cp.search_program, text, at, spans, false, true));
      if (!found) break;
      matches.spans.insert(matches.spans.end(), spans.begin(), spans.end());
      const RegexSpan whole = spans[0];
      if (whole.end > whole.start) {
        at = whole.end;
      } else {
        at = whole.end < text.size() ? whole.end + utf8_char_length_at(text, whole.end) : text.size() + 1;
      }
    }
  }
  std::vector<PyValue> items;
  items.reserve(matches.size());
  auto group_text = [&](const RegexSpan& s) {
    return s.present ? str_value(span_text(text, s)) : str_value(std::string_view());
  };
  for (size_t i = 0; i < matches.size(); ++i) {
    auto m = matches.match(i);
    if (cp.group_count == 0) {
      items.push_back(group_text(m[0]));
    } else if (cp.group_count == 1) {
      items.push_back(group_text(m[1]));
    } else {
      std::vector<PyValue> groups;
      groups.reserve(cp.group_count);
      for (size_t g = 1; g <= cp.group_count; ++g) groups.push_back(group_text(m[g]));
      items.push_back(tuple_value(std::move(groups)));
    }
  }
  return list_value(std::move(items));
}

[[nodiscard]] PyResult re_split(const PyValue& pattern, const PyValue& subject, int64_t maxsplit) {
  TRY(check_operands(pattern, subject));
  const CompiledPattern& cp = pattern_of(pattern);
  const std::string& text = str_of(subject);
  TRY_ASSIGN(auto matches, collect_captures(cp.search_program, text));
  std::vector<PyValue> items;
  size_t previous = 0;
  size_t used = 0;
  for (size_t i = 0; i < matches.size(); ++i) {
    if (maxsplit > 0 && used >= static_cast<uint64_t>(maxsplit)) break;
    auto m = matches.match(i);
    items.push_back(str_value(std::string_view(text).substr(previous, m[0].start - previous)));
    for (size_t g = 1; g <= cp.group_count; ++g)
      items.push_back(m[g].present ? str_value(span_text(text, m[g])) : none_value());
    previous = m[0].end;
    ++used;
  }
  items.push_back(str_value(std::string_view(text).substr(previous)));
  return list_value(std::move(items));
}

namespace {

// Appends the template expanded against one match (its spans over `subject`).
[[nodiscard]] std::expected<void, PyError> expand_into(
    std::string& out, std::string_view t, std::span<const RegexSpan> spans,
    const std::vector<std::pair<std::string, int64_t>>& group_names, std::string_view subject) {
  const size_t group_count = spans.size() - 1;
  auto append_group = [&](uint64_t g) -> std::expected<void, PyError> {
    if (g > group_count) return std::unexpected(re_error("invalid group reference " + std::to_string(g)));
    const RegexSpan& s = spans[g];
    if (s.present) out.append(span_text(subject, s));
    return {};
  };
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= t.size()) {
      out += '\\';
      ++i;
      continue;
    }
    const char e = t[i + 1];
    if (is_ascii_digit(e)) {
      uint64_t g = static_cast<uint64_t>(e - '0');
      size_t next = i + 2;
      if (next < t.size() && is_ascii_digit(t[next])) {
        g = g * 10 + static_cast<uint64_t>(t[next] - '0');
        ++next;
      }
      TRY(append_group(g));
      i = next;
      continue;
    }
    switch (e) {
      case '\\':
        out += '\\';
        i += 2;
        continue;
      case 'a':
        out += '\a';
        i += 2;
        continue;
      case 'f':
        out += '\f';
        i += 2;
        continue;
      case 'n':
        out += '\n';
        i += 2;
        continue;
      case 'r':
        out += '\r';
        i += 2;
        continue;
      case 't':
        out += '\t';
        i += 2;
        continue;
      case 'v':
        out += '\v';
        i += 2;
        continue;
      default: break;
    }
    if (e == 'g') {
      const size_t gt = t.find('>', i);
      // The character after "g" stands where "<" belongs; a ">" there leaves no reference at all.
      if (gt == std::string_view::npos || gt < i + 3) return std::unexpected(re_error("missing >"));
      const std::string_view ref = t.substr(i + 3, gt - (i + 3));
      std::optional<uint64_t> number;
      {
        std::string_view digits = ref;
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        number = parse_uint64_text(digits);
      }
      if (!number) {
        for (const auto& [name, g] : group_names)
          if (name == ref) number = static_cast<uint64_t>(g);
        if (!number) return std::unexpected(re_error("unknown group name '" + std::string(ref) + "'"));
      }
      TRY(append_group(*number));
      i = gt + 1;
      continue;
    }
    if ((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z'))
      return std::unexpected(re_error(std::string("bad escape \\") + e));
    const size_t n = utf8_char_length_at(t, i + 1);
    out.append(t.substr(i, 1 + n));
    i += 1 + n;
  }
  return {};
}

}  // namespace

[[nodiscard]] std::expected<std::string, PyError> expand_template(std::string_view t, const RegexMatch& m) {
  std::string out;
  TRY(expand_into(out, t, m.spans, m.group_names, str_of(m.subject)));
  return out;
}

[[nodiscard]] PyResult re_sub(const PyValue& pattern, const PyValue& repl, const PyValue& subject,
                              int64_t count) {
  TRY(check_operands(pattern, subject));
  const CompiledPattern& cp = pattern_of(pattern);
  const std::string& text = str_of(subject);
  TRY_ASSIGN(auto matches, collect_captures(cp.search_program, text));
  size_t limit = matches.size();
  if (count < 0) limit = 0;
  if (count > 0) limit = std::min(limit, static_cast<size_t>(count));
  if (limit == 0) return str_value(std::string_view(text));
  if (!repl.is(PyKind::Str) && !repl.is(PyKind::Function))
    return std::unexpected(PyError::type("repl must be a str or a function"));
  const bool literal = repl.is(PyKind::Str) && str_of(repl).find('\\') == std::string::npos;
  std::string out;
  out.reserve(text.size());
  size_t previous = 0;
  for (size_t i = 0; i < limit; ++i) {
    auto m = matches.match(i);
    out.append(std::string_view(text).substr(previous, m[0].start - previous));
    if (repl.is(PyKind::Str)) {
      // A template without a backslash is written as it is; no match object is needed either way.
      const std::string& templ = str_of(repl);
      if (literal) {
        out += templ;
      } else {
        TRY(expand_into(out, templ, m, cp.group_names, text));
      }
    } else {
      TRY_ASSIGN(auto result, call_value(repl, make_match(cp, m, subject)));
      out += value_str(result);
    }
    previous = m[0].end;
    // A replacement that multiplies the text is refused before it exhausts memory.
    if (out.size() > kResultBytesLimit) return std::unexpected(text_too_long_error());
  }
  out.append(std::string_view(text).substr(previous));
  return str_value(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Pattern methods

namespace {

// search, match and findall: a text from an optional position; split: a text and an optional
// maxsplit. Python's endpos is not offered: refused rather than silently ignored.
[[nodiscard]] PyResult pattern_search(const PyValue& pattern, std::string_view name,
                                      std::span<const PyValue> args) {
  if (!args[0].is(PyKind::Str)) return std::unexpected(PyError::type("a str is required"));
  TRY_ASSIGN(auto n, optional_int(args, 1, 0));
  if (name == "findall") return re_findall(pattern, args[0], n);
  if (name == "split") return re_split(pattern, args[0], n);
  return re_match(pattern, name, args[0], n);
}

[[nodiscard]] PyResult pattern_sub(const PyValue& pattern, std::string_view, std::span<const PyValue> args) {
  if (!args[1].is(PyKind::Str)) return std::unexpected(PyError::type("a str is required"));
  TRY_ASSIGN(auto count, optional_int(args, 2, 0));
  return re_sub(pattern, args[0], args[1], count);
}

// A missing argument is named by the call alone: "search()", "sub()".
constexpr MethodRow kPatternMethods[] = {
    {"search", {1, 2, "{}()"}, pattern_search},  {"match", {1, 2, "{}()"}, pattern_search},
    {"findall", {1, 2, "{}()"}, pattern_search}, {"split", {1, 2, "{}()"}, pattern_search},
    {"sub", {2, 3, "{}()"}, pattern_sub},
};

}  // namespace

[[nodiscard]] PyResult pattern_method(const PyValue& pattern, std::string_view name,
                                      std::span<const PyValue> args) {
  return call_row(kPatternMethods, "re.", pattern, name, args);
}

// ---------------------------------------------------------------------------------------------
// The re module

namespace {

[[nodiscard]] PyResult pattern_from_arg(const PyValue& arg, uint64_t flags) {
  if (arg.is(PyKind::Pattern)) {
    if (flags != 0)
      return std::unexpected(PyError::value("cannot process flags argument with a compiled pattern"));
    return arg;
  }
  if (!arg.is(PyKind::Str))
    return std::unexpected(PyError::type("first argument must be string or compiled pattern"));
  return compile_pattern(str_of(arg), flags);
}

[[nodiscard]] std::expected<uint64_t, PyError> flags_arg(std::span<const PyValue> args, size_t i) {
  if (args.size() <= i) return 0;
  TRY_ASSIGN(auto n, int_arg(args[i]));
  // Negative flag words are refused like any other unknown bit.
  return static_cast<uint64_t>(n);
}

std::string escape_text(std::string_view s) {
  static constexpr std::string_view special = "()[]{}?*+-|^$\\.&~# \t\n\r\v\f";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The pattern argument of a module function, with the flags its last positional slot gives.
[[nodiscard]] PyResult module_pattern(std::span<const PyValue> args, size_t flags_slot) {
  TRY_ASSIGN(auto flags, flags_arg(args, flags_slot));
  return pattern_from_arg(args[0], flags);
}

[[nodiscard]] PyResult re_compile_call(std::string_view, std::span<const PyValue> args) {
  return module_pattern(args, 1);
}

// search, match, fullmatch and findall: (pattern, text, flags).
[[nodiscard]] PyResult re_search_call(std::string_view name, std::span<const PyValue> args) {
  TRY_ASSIGN(auto pattern, module_pattern(args, 2));
  if (!args[1].is(PyKind::Str)) return std::unexpected(PyError::type("a str is required"));
  if (name == "findall") return re_findall(pattern, args[1], 0);
  return re_match(pattern, name, args[1], 0);
}

// (pattern, text, maxsplit, flags).
[[nodiscard]] PyResult re_split_call(std::string_view, std::span<const PyValue> args) {
  TRY_ASSIGN(auto pattern, module_pattern(args, 3));
  if (!args[1].is(PyKind::Str)) return std::unexpected(PyError::type("a str is required"));
  TRY_ASSIGN(auto maxsplit, optional_int(args, 2, 0));
  return re_split(pattern, args[1], maxsplit);
}

// (pattern, repl, text, count, flags).
[[nodiscard]] PyResult re_sub_call(std::string_view, std::span<const PyValue> args) {
  TRY_ASSIGN(auto pattern, module_pattern(args, 4));
  if (!args[2].is(PyKind::Str)) return std::unexpected(PyError::type("a str is required"));
  TRY_ASSIGN(auto count, optional_int(args, 3, 0));
  return re_sub(pattern, args[1], args[2], count);
}

[[nodiscard]] PyResult re_escape_call(std::string_view, std::span<const PyValue> args) {
  if (!args[0].is(PyKind::Str)) return std::unexpected(PyError::type("a str is required"));
  return str_value(escape_text(str_of(args[0])));
}

using ModuleFn = PyResult (*)(std::string_view name, std::span<const PyValue> args);
// Python's positional arguments of each function, flags last.
constexpr NamedRow<ModuleFn> kReFunctions[] = {
    {"compile", {1, 2, kMissingAnArgument}, re_compile_call},
    {"search", {2, 3, kMissingAnArgument}, re_search_call},
    {"match", {2, 3, kMissingAnArgument}, re_search_call},
    {"fullmatch", {2, 3, kMissingAnArgument}, re_search_call},
    {"findall", {2, 3, kMissingAnArgument}, re_search_call},
    {"split", {2, 4, kMissingAnArgument}, re_split_call},
    {"sub", {3, 5, kMissingAnArgument}, re_sub_call},
    {"escape", {1, 1, kMissingAnArgument}, re_escape_call},
};

}  // namespace

[[nodiscard]] PyResult re_call(std::string_view name, std::span<const PyValue> args) {
  const auto* function = find_row(std::span<const NamedRow<ModuleFn>>(kReFunctions), name);
  if (!function) return std::unexpected(PyError::unsupported("re." + std::string(name)));
  if (auto refused = arity_error(name, function->arity, args.size()))
    return std::unexpected(std::move(*refused));
  return function->fn(name, args);
}

std::optional<std::string_view> next_str_text(std::span<const PyValue> values, size_t& cursor) {
  while (cursor < values.size()) {
    const PyValue& v = values[cursor++];
    if (v.is(PyKind::Str)) return std::string_view(str_of(v));
  }
  return std::nullopt;
}

std::string CompiledPattern::repr_text() const { return "re.compile(" + str_repr(pattern) + ")"; }

}  // namespace orvane
