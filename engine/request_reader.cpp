// Taking a JSON request: the entries solve_json and figures_json, text in and text out, and what
// they read from the request text. The common request is read straight into its parts by a plain
// reader; anything else goes through the JSON reader. The thread's last solved result is kept
// here for the figures of the same request.
#include "engine/engine.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/coerce.hpp"
#include "engine/figures/figures.hpp"
#include "engine/runtime/py/py.hpp"
#include "engine/request_reply.hpp"

namespace orvane {
namespace {

// The arguments of the request this thread last read, emptied but with their room kept for the
// next one.
thread_local std::vector<NamedArg> spare_args;

// The last result this thread solved through solve_json, for the figures of the same request.
// The request is kept as its text, read again and its cache key written only when figures ask:
// most computations (the self-test, a page's repeated Compute) never ask.
//
// The result refers to the texts of the pack it was solved from, which may be gone by the time
// figures ask (a test's own pack): the entry watches the pack and gives no base once it is.
struct LastSolved {
  SolveResult result;
  std::string request;
  uint64_t steps = 0;
  std::weak_ptr<const char> pack;
  const void* pack_id = nullptr;  // what pack watches: while watched, no other pack has it
};
thread_local std::optional<LastSolved> last_solved;

std::vector<NamedArg> read_request_inputs(const json::Value& request, size_t limit) {
  std::vector<NamedArg> out;
  const json::Value& inputs = request.get("inputs");
  out.reserve(std::min(limit, inputs.is_object() ? inputs.members().size() : inputs.items().size()));
  if (inputs.is_object()) {
    for (const auto& [name, value] : inputs.members()) {
      if (out.size() == limit) break;
      out.push_back(NamedArg{name, arg_from_json(value)});
    }
  } else if (inputs.is_array()) {
    for (const json::Value& item : inputs.items()) {
      if (out.size() == limit) break;
      NamedArg arg{std::string(), ArgValue::of_json(json::Value())};
      if (item.is_array()) {
        const json::Array& parts = item.items();
        if (!parts.empty() && parts[0].is_string()) arg.name = parts[0].text();
        if (parts.size() >= 2) arg.value = arg_from_json(parts[1]);
      }
      out.push_back(std::move(arg));
    }
  }
  return out;
}

// The parts of a request that solve_json uses; the key and the target are views of the request
// text, or of texts solve_json keeps beside them when the JSON reader read the request.
struct RequestParts {
  std::string_view key;
  std::optional<std::string_view> target;
  std::vector<NamedArg> inputs;
};

// Reads the common request straight into its parts: {"key": text, "inputs": {name: text or
// number, ...}} with an optional "target" text, the texts plain printable ASCII without escapes.
// Anything else (escapes, other characters, values of other kinds, other or repeated members,
// a malformed text) gives nullopt, and the JSON reader takes the request: what is read here is
// exactly what it would give.
class PlainRequestReader {
 public:
  explicit PlainRequestReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<RequestParts> read() {
    RequestParts parts;
    bool have_key = false, have_inputs = false, have_target = false;
    if (!open('{')) return std::nullopt;
    for (;;) {
      std::string_view name;
      if (!string(name) || !take(':')) return std::nullopt;
      if (name == "key" && !have_key) {
        std::string_view key;
        if (!string(key)) return std::nullopt;
        parts.key = key;  // no escapes: the text as written is the key
        have_key = true;
      } else if (name == "target" && !have_target) {
        std::string_view target;
        if (!string(target)) return std::nullopt;
        parts.target = target;
        have_target = true;
      } else if (name == "inputs" && !have_inputs) {
        if (!inputs(parts.inputs)) return std::nullopt;
        have_inputs = true;
      } else {
        return std::nullopt;
      }
      if (take(',')) continue;
      if (take('}')) break;
      return std::nullopt;
    }
    skip_space();
    if (p_ != end_ || !have_key || !have_inputs) return std::nullopt;
    return parts;
  }

 private:
  void skip_space() {
    // Most calls stand on a token already: one comparison sends them on.
    while (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ' &&
           (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
      ++p_;
  }
  bool take(char c) {
    skip_space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool open(char c) { return take(c); }
  bool string(std::string_view& out) {
    if (!take('"')) return false;
    const char* start = p_;
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first byte that is not plain printable ASCII; as signed
    // bytes, the control bytes and those past ASCII are all below 0x20.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i del = _mm_set1_epi8(0x7f);
    const __m128i space = _mm_set1_epi8(0x20);
    while (end_ - p_ >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)));
      if (const int mask = _mm_movemask_epi8(stops); mask != 0) {
        p_ += std::countr_zero(static_cast<unsigned>(mask));
        break;
      }
      p_ += 16;
    }
#endif
    while (p_ != end_ && *p_ != '"') {
      const auto u = static_cast<unsigned char>(*p_);
      if (u < 0x20 || u > 0x7e || u == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    out = std::string_view(start, static_cast<size_t>(p_ - start));
    ++p_;
    return true;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  // A JSON number: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool number(std::string_view& out) {
    skip_space();
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    out = std::string_view(start, static_cast<size_t>(p_ - start));
    return true;
  }
  bool inputs(std::vector<NamedArg>& out) {
    if (!take('{')) return false;
    out = reuse(spare_args, 8);  // most capabilities take at most eight inputs
    if (take('}')) return true;
    for (;;) {
      std::string_view name;
      if (!string(name) || !take(':')) return false;
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == '"') {
        std::string_view text;
        if (!string(text)) return false;
        out.push_back(NamedArg{std::string(name), ArgValue::of_text(std::string(text))});
      } else {
        std::string_view text;
        if (!number(text)) return false;
        out.push_back(
            NamedArg{std::string(name), arg_from_json(json::Value::number_text(std::string(text)))});
      }
      if (take(',')) continue;
      return take('}');
    }
  }

  const char* p_;
  const char* end_;
};

std::string request_key(const json::Value& request) {
  const json::Value& key = request.get("key");
  return key.is_string() ? key.text() : std::string();
}

std::optional<std::string> request_target(const json::Value& request) {
  const json::Value& target = request.get("target");
  if (target.is_string()) return target.text();
  return std::nullopt;
}

}  // namespace

std::string request_cache_key(const json::Value& request) {
  std::string out = "[";
  json::write_to(out, request.get("key"));
  out += ',';
  json::write_to(out, request.get("inputs"));
  out += ',';
  json::write_to(out, request.get("target"));
  out += ']';
  return out;
}

std::string solve_json(const Pack& pack, std::string_view request) {
  std::optional<RequestParts> parts = PlainRequestReader(request).read();
  std::string key_text;  // what the views of parts refer to when the JSON reader read the request
  std::optional<std::string> target_text;
  if (!parts) {
    auto parsed = json::parse(request);
    if (!parsed) {
      std::string out = "{\"outcome\":\"UNRECOGNIZED_FORMAT\",\"message\":";
      json::write_string(out, "not a JSON request: " + parsed.error().to_string());
      out += '}';
      return out;
    }
    key_text = request_key(*parsed);
    target_text = request_target(*parsed);
    parts = RequestParts{key_text, std::nullopt, read_request_inputs(*parsed, SIZE_MAX)};
    if (target_text) parts->target = *target_text;
  }
  uint64_t steps_before = thread_work_limit().work_steps;
  SolveResult result = solve(pack, parts->key, parts->inputs, parts->target);
  uint64_t steps = thread_work_limit().work_steps - steps_before;
  std::string reply = solve_result_json(result);
  keep_room(spare_args, parts->inputs);
  // The entry takes the result itself once the reply is written; its texts stay the pack's, which
  // the entry watches, and a figures request gets a deep copy of it.
  if (result.outcome == kSolved) {
    if (last_solved) {
      SolveResult& replaced = last_solved->result;
      keep_result_room(replaced);
      replaced = std::move(result);
      last_solved->request.assign(request);
      last_solved->steps = steps;
    } else {
      last_solved = LastSolved{std::move(result), std::string(request), steps, {}, nullptr};
    }
    if (last_solved->pack_id != pack.life.id()) {
      last_solved->pack = pack.life.watch();
      last_solved->pack_id = pack.life.id();
    }
  } else {
    last_solved.reset();
  }
  return reply;
}

std::optional<FiguresRequest> read_figures_request(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  const json::Value& request = *parsed;
  FiguresRequest out;
  // At most 64 inputs: the figures vary each given input, and a request is never that large.
  out.inputs = read_request_inputs(request, 64);
  if (const json::Value& budget = request.get("budget"); budget.is_number()) out.budget = budget.to_uint64();
  if (const json::Value& ms = request.get("ms"); ms.is_number()) {
    auto x = ms.to_double();
    if (x && std::isfinite(*x) && *x > 0) out.ms = *x;
  }
  if (last_solved && !last_solved->pack.expired()) {
    // The kept text was read as JSON when it was solved.
    auto last = json::parse(last_solved->request);
    if (last && request_cache_key(*last) == request_cache_key(request))
      out.base = FiguresBase{clone_solve_result(last_solved->result), last_solved->steps};
  }
  out.key = request_key(request);
  out.target = request_target(request);
  return out;
}

std::string figures_json(const Pack& pack, std::string_view text) {
  auto request = read_figures_request(text);
  if (!request) return "[]";
  std::optional<std::string_view> target;
  if (request->target) target = *request->target;
  std::vector<Figure> figures = draw_figures(pack, request->key, request->inputs, target, request->budget,
                                             request->ms, std::move(request->base));
  return figures_reply_json(figures);
}

}  // namespace orvane
