// JSON reader and writer. The reader is iterative (an explicit stack of open containers), so the
// nesting limit, not the thread's stack, bounds how deep a text may go; it keeps number text as
// written and checks UTF-8 inside strings. A quick first pass counts the values of each container,
// so that the second builds every list at its final size and reads values where they stay. The
// writer is compact and escapes only what JSON needs.
#include "engine/runtime/json.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"

namespace orvane::json {

namespace {

// The end of the JSON number grammar starting at p, or nullptr when p does not start a number:
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
const char* scan_number(const char* p, const char* end) {
  auto digit = [&](const char* q) { return q != end && *q >= '0' && *q <= '9'; };
  if (p != end && *p == '-') ++p;
  if (!digit(p)) return nullptr;
  if (*p == '0') {
    ++p;
  } else {
    while (digit(p)) ++p;
  }
  if (p != end && *p == '.') {
    ++p;
    if (!digit(p)) return nullptr;
    while (digit(p)) ++p;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (!digit(p)) return nullptr;
    while (digit(p)) ++p;
  }
  return p;
}

bool valid_number_text(std::string_view text) {
  const char* end = text.data() + text.size();
  return !text.empty() && scan_number(text.data(), end) == end;
}

// The first byte at or after p that a string cannot take as it is: '"', '\\', a control byte, and
// when kStopAtNonAscii a byte of a multi-byte UTF-8 sequence too (end when there is none).
//
// Sixteen bytes are tested at once with SSE2 (part of every x86-64 processor); elsewhere eight at
// once in a 64-bit word on a little-endian machine, a byte at a time on a big-endian one. In the
// word test, in each term below a byte's high bit is set exactly when that byte is one of the stops
// (a borrow can only run upward from a byte already marked, and a byte >= 0x80 can mark itself
// only in the terms whose stops include it), so the lowest marked byte is the first stop.
template <bool kStopAtNonAscii>
const char* skip_plain(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
    if constexpr (kStopAtNonAscii) {
      // As signed bytes, both the control bytes and the bytes >= 0x80 are below 0x20.
      stops = _mm_or_si128(stops, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
    } else {
      // Unsigned v <= 0x1F exactly when min(v, 0x1F) is v.
      const __m128i limit = _mm_set1_epi8(0x1F);
      stops = _mm_or_si128(stops, _mm_cmpeq_epi8(_mm_min_epu8(v, limit), v));
    }
    if (const int mask = _mm_movemask_epi8(stops); mask != 0)
      return p + std::countr_zero(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      uint64_t marked = (w - kOnes * 0x20) | ((w ^ (kOnes * '"')) - kOnes) | ((w ^ (kOnes * '\\')) - kOnes);
      // Without the non-ASCII stops, a byte >= 0x80 must not mark itself: ~w clears its bit.
      marked = kStopAtNonAscii ? (marked | w) & kHigh : marked & ~w & kHigh;
      if (marked != 0) return p + (std::countr_zero(marked) >> 3);
      p += 8;
    }
  }
  while (p != end) {
    auto u = static_cast<unsigned char>(*p);
    if (u < 0x20 || u == '"' || u == '\\' || (kStopAtNonAscii && u >= 0x80)) break;
    ++p;
  }
  return p;
}

const Value kNullValue;
const Array kNoItems;
const Object kNoMembers;

}  // namespace

// ---- Value ----

// Inline: the reader starts every node it makes here.
[[gnu::always_inline]] inline void Value::hold_empty() noexcept {
  if (kind_ == Kind::Array)
    new (&items_) Array();
  else if (kind_ == Kind::Object)
    new (&members_) Object();
  else
    new (&text_) std::string();
}

Value::Value(Kind kind) noexcept : kind_(kind) { hold_empty(); }

void Value::destroy() noexcept {
  if (kind_ == Kind::Array || kind_ == Kind::Object)
    destroy_list();
  else
    text_.~basic_string();
}

void Value::destroy_list() noexcept {
  if (kind_ == Kind::Array)
    items_.~Array();
  else
    members_.~Object();
}

void Value::become(Kind kind) noexcept {
  destroy();
  kind_ = kind;
  hold_empty();
}

Value::Value(const Value& other) : kind_(other.kind_), bool_(other.bool_), offset_(other.offset_) {
  if (kind_ == Kind::Array)
    new (&items_) Array(other.items_);
  else if (kind_ == Kind::Object)
    new (&members_) Object(other.members_);
  else
    new (&text_) std::string(other.text_);
}

Value::Value(Value&& other) noexcept : kind_(other.kind_), bool_(other.bool_), offset_(other.offset_) {
  if (kind_ == Kind::Array)
    new (&items_) Array(std::move(other.items_));
  else if (kind_ == Kind::Object)
    new (&members_) Object(std::move(other.members_));
  else
    new (&text_) std::string(std::move(other.text_));
}

Value& Value::operator=(const Value& other) {
  if (this != &other) *this = Value(other);
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this == &other) return *this;
  if (kind_ != Kind::Array && kind_ != Kind::Object) {
    // A text holds no values, so other cannot live inside this one.
    destroy();
    new (this) Value(std::move(other));
    return *this;
  }
  // other may live inside this value (v = std::move(v.items()[0])): take it out before this
  // value's list is torn down.
  Value taken(std::move(other));
  destroy();
  kind_ = taken.kind_;
  bool_ = taken.bool_;
  offset_ = taken.offset_;
  if (kind_ == Kind::Array)
    new (&items_) Array(std::move(taken.items_));
  else if (kind_ == Kind::Object)
    new (&members_) Object(std::move(taken.members_));
  else
    new (&text_) std::string(std::move(taken.text_));
  return *this;
}

const std::string& Value::text() const {
  static const std::string kNoText;
  return kind_ == Kind::Array || kind_ == Kind::Object ? kNoText : text_;
}

Value Value::boolean(bool b) {
  Value v(Kind::Bool);
  v.bool_ = b;
  return v;
}

Value Value::number_text(std::string text) {
  // An invalid text would make the writer produce something that is not JSON; null is the honest
  // stand-in.
  if (!valid_number_text(text)) return Value();
  Value v(Kind::Number);
  v.text_ = std::move(text);
  return v;
}

Value Value::number(double x) {
  Value v;  // one value returned on every path, so that it is made where the caller keeps it
  if (!std::isfinite(x)) return v;
  char buf[kFloatReprMax];
  std::string text(buf, float_repr_to(buf, x));
  // Moved in place (neither step throws): an assignment would go through the general replace.
  v.kind_ = Kind::Number;
  v.text_.~basic_string();
  new (&v.text_) std::string(std::move(text));
  return v;
}

Value Value::integer(int64_t n) {
  Value v(Kind::Number);
  v.text_ = std::to_string(n);
  return v;
}

Value Value::string(std::string text) {
  Value v(Kind::String);
  v.text_ = std::move(text);
  return v;
}

Value Value::array(Array items) {
  Value v(Kind::Array);
  v.items_ = std::move(items);
  return v;
}

Value Value::object(Object members) {
  Value v(Kind::Object);
  v.members_ = std::move(members);
  return v;
}

std::optional<double> Value::to_double() const {
  if (kind_ != Kind::Number) return std::nullopt;
  // Every JSON number text is one of Python's float texts, and reads as the same double: the
  // nearest one, an infinity past the range, a zero of the text's sign below it.
  return parse_float_text(text_);
}

bool Value::is_integer_text() const {
  return kind_ == Kind::Number && text_.find_first_of(".eE") == std::string::npos;
}

std::optional<int64_t> Value::to_int64() const {
  if (!is_integer_text()) return std::nullopt;
  return read_int64_text(text_);
}

std::optional<uint64_t> Value::to_uint64() const {
  if (!is_integer_text() || text_[0] == '-') return std::nullopt;
  return parse_uint64_text(text_);
}

const Array& Value::items() const { return kind_ == Kind::Array ? items_ : kNoItems; }
Array& Value::items() {
  if (kind_ == Kind::Array) return items_;
  thread_local Array dropped;
  dropped.clear();
  return dropped;
}
const Object& Value::members() const { return kind_ == Kind::Object ? members_ : kNoMembers; }
Object& Value::members() {
  if (kind_ == Kind::Object) return members_;
  thread_local Object dropped;
  dropped.clear();
  return dropped;
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  for (const Member& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

Value* Value::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Value*>(this)->find(key));
}

const Value& Value::get(std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : kNullValue;
}

// A null becomes an empty container on its first append, so that a result can be built up from a
// default Value; appending to a value of another kind changes nothing.
void Value::push_back(Value item) {
  if (kind_ == Kind::Array) {
    items_.push_back(std::move(item));
  } else if (kind_ == Kind::Null) {
    Value taken(std::move(item));  // item may be this very value
    become(Kind::Array);
    items_.push_back(std::move(taken));
  }
}

void Value::add(std::string key, Value value) {
  if (kind_ == Kind::Object) {
    members_.emplace_back(std::move(key), std::move(value));
  } else if (kind_ == Kind::Null) {
    Value taken(std::move(value));  // value may be this very value
    become(Kind::Object);
    members_.emplace_back(std::move(key), std::move(taken));
  }
}

void Value::set(std::string key, Value value) {
  if (Value* slot = find(key)) {
    *slot = std::move(value);
    return;
  }
  add(std::move(key), std::move(value));
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return a.bool_ == b.bool_;
    case Kind::Number:
    case Kind::String: return a.text_ == b.text_;
    case Kind::Array: return a.items_ == b.items_;
    case Kind::Object: return a.members_ == b.members_;
  }
  return false;
}

// ---- errors ----

std::string ParseError::to_string() const {
  if (line == 0) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

ParseError error_at(std::string_view text, size_t offset, std::string message) {
  if (offset > text.size()) offset = text.size();
  ParseError e;
  e.message = std::move(message);
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++e.line;
      line_start = i + 1;
    }
  }
  // Characters, not bytes: every byte that is not a UTF-8 continuation byte starts one.
  size_t column = 1;
  for (size_t i = line_start; i < offset; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  e.column = column;
  return e;
}

// ---- reader ----

namespace {

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Where the characters that shape a text sit in a block of 64 bytes of it: bit i stands for byte i.
struct BlockMasks {
  uint64_t quote = 0;
  uint64_t backslash = 0;
  uint64_t comma = 0;
  uint64_t open = 0;   // '[' or '{'
  uint64_t close = 0;  // ']' or '}'
};

BlockMasks classify(const char* p) {
  BlockMasks m;
#if defined(__SSE2__)
  // SSE2 is part of every x86-64 processor: sixteen bytes compared at once, no build flag needed.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), comma = _mm_set1_epi8(','),
                case_bit = _mm_set1_epi8(0x20), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
  auto bits = [](__m128i equal, int shift) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(equal))) << shift;
  };
  auto add = [&](int shift) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift));
    const __m128i folded = _mm_or_si128(v, case_bit);  // '[' becomes '{', ']' becomes '}'
    m.quote |= bits(_mm_cmpeq_epi8(v, quote), shift);
    m.backslash |= bits(_mm_cmpeq_epi8(v, backslash), shift);
    m.comma |= bits(_mm_cmpeq_epi8(v, comma), shift);
    m.open |= bits(_mm_cmpeq_epi8(folded, open), shift);
    m.close |= bits(_mm_cmpeq_epi8(folded, close), shift);
  };
  add(0);
  add(16);
  add(32);
  add(48);
#else
  for (int i = 0; i < 64; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    switch (p[i]) {
      case '"': m.quote |= bit; break;
      case '\\': m.backslash |= bit; break;
      case ',': m.comma |= bit; break;
      case '[':
      case '{': m.open |= bit; break;
      case ']':
      case '}': m.close |= bit; break;
      default: break;
    }
  }
#endif
  return m;
}

// The bytes of a block that a backslash escapes; `carry` is 1 when the block's first byte is
// escaped by the last byte of the block before, and is set for the next block. A backslash that is
// itself escaped escapes nothing. Texts rarely hold a backslash, so the loop seldom runs.
uint64_t escaped_bytes(uint64_t backslash, uint64_t& carry) {
  uint64_t escaped = carry;
  uint64_t pending = backslash & ~carry;
  carry = 0;
  while (pending != 0) {
    const int i = std::countr_zero(pending);
    if (i == 63) {
      carry = 1;
      break;
    }
    const uint64_t next = uint64_t{2} << i;
    escaped |= next;
    pending &= ~((next << 1) - 1);  // this backslash and the byte it escapes are done
  }
  return escaped;
}

// The number of bits set. Written out rather than std::popcount, which without a build flag for
// the processor's own instruction becomes a library call.
uint32_t bits_set(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<uint32_t>((x * 0x0101010101010101ULL) >> 56);
}

// Bit i of the result is the parity of bits 0..i of x: with x the quotes that open or close a
// string, the bytes inside strings (opening quote included, closing quote not).
uint64_t prefix_xor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// The number of values of every array and object of text, in the order they open, so that the
// reader can give each container its final size when it opens and read its values in place (no
// list to gather them in, no move at the close). The text is taken 64 bytes at a time: masks of
// its quotes, commas and brackets, the strings found from the quotes that no backslash escapes,
// then each bracket outside a string in turn, with the commas before it counted to the container
// they belong to.
//
// The counts are a hint: the reader checks the text itself, and a missing or wrong count costs
// growth or spare room, never a wrong value. Counting stops at nesting deeper than the limit and
// at a close or a comma outside any container; the reader caps each count by what the rest of the
// text could hold, so a malformed text asks for no more room than a well-formed one of its size.
void count_values(std::string_view text, size_t max_depth, std::vector<uint32_t>& counts,
                  std::vector<uint32_t>& open) {
  counts.clear();
  open.clear();
  // Counts and indices are 32-bit: a text that could overflow them is read without hints.
  if (text.size() > UINT32_MAX) return;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  uint64_t escape_carry = 0;
  uint64_t in_string = 0;  // all ones while a string runs on into the next block
  for (size_t at = 0; at < text.size(); at += 64) {
    const char* block = begin + at;
    char tail[64];
    if (text.size() - at < 64) {
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, block, text.size() - at);
      block = tail;
    }
    const BlockMasks m = classify(block);
    const uint64_t quotes = m.quote & ~escaped_bytes(m.backslash, escape_carry);
    const uint64_t inside = prefix_xor(quotes) ^ in_string;
    in_string = static_cast<uint64_t>(static_cast<int64_t>(inside) >> 63);
    uint64_t commas = m.comma & ~inside;
    const uint64_t opens = m.open & ~inside;
    for (uint64_t brackets = (m.open | m.close) & ~inside; brackets != 0; brackets &= brackets - 1) {
      const int i = std::countr_zero(brackets);
      const uint64_t bit = uint64_t{1} << i;
      if (const uint64_t before = commas & (bit - 1); before != 0) {
        if (open.empty()) return;
        counts[open.back()] += bits_set(before);
        commas ^= before;
      }
      if ((opens & bit) != 0) {
        if (open.size() >= max_depth) return;
        open.push_back(static_cast<uint32_t>(counts.size()));
        // One value unless the container closes right away; each comma adds one.
        const char* q = begin + at + static_cast<size_t>(i) + 1;
        while (q != end && is_ws(*q)) ++q;
        counts.push_back(q != end && *q != ']' && *q != '}' ? 1 : 0);
      } else {
        if (open.empty()) return;
        open.pop_back();
      }
    }
    if (commas != 0) {
      if (open.empty()) return;
      counts[open.back()] += bits_set(commas);
    }
  }
}

}  // namespace

class Reader {
 public:
  Reader(std::string_view text, const ParseOptions& options, const std::vector<uint32_t>& counts)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        options_(options),
        counts_(counts) {}

  std::expected<Value, ParseError> run();

 private:
  // One open array or object. Values are read straight into its list (sized when it opened), so
  // its last item, or its last member's value, is the one being read.
  struct Frame {
    Value* node;
    std::unique_ptr<std::unordered_set<std::string>> seen;  // keys, once an object grows large
  };

  bool fail(const char* at, std::string message) {
    error_offset_ = static_cast<size_t>(at - begin_);
    error_message_ = std::move(message);
    return false;
  }
  void skip_ws() {
    while (p_ != end_ && is_ws(*p_)) ++p_;
  }
  uint32_t offset_here() const {
    size_t o = static_cast<size_t>(p_ - begin_);
    return o > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(o);
  }
  // The counted size of the container that opens next (p_ just past its bracket); 0 when unknown.
  size_t next_count() {
    if (next_count_ == counts_.size()) return 0;
    // A well-formed container of n values needs at least 2n bytes after its opening bracket.
    return std::min<size_t>(counts_[next_count_++], static_cast<size_t>(end_ - p_) / 2 + 1);
  }
  bool read_scalar(Value& out);
  bool read_literal(std::string_view word, Value& out);
  bool read_string(std::string& out);
  bool read_escape(std::string& out);
  bool read_hex4(uint32_t& cp);
  bool skip_utf8();
  Value* read_key(Frame& frame);
  bool check_duplicate(Frame& frame, const char* at);

  const char* begin_;
  const char* p_;
  const char* end_;
  const ParseOptions& options_;
  size_t error_offset_ = 0;
  std::string error_message_;
  const std::vector<uint32_t>& counts_;
  size_t next_count_ = 0;
};

[[nodiscard]] std::expected<Value, ParseError> Reader::run() {
  std::vector<Frame> stack;
  stack.reserve(8);
  Value done;
  auto result = [&]() -> bool {
    Value* slot = &done;  // a null Value where the next value is read
    for (;;) {
      skip_ws();
      if (p_ == end_) return fail(p_, "unexpected end of input");
      char c = *p_;
      if (c == '[' || c == '{') {
        if (stack.size() >= options_.max_depth)
          return fail(p_, "nesting deeper than " + std::to_string(options_.max_depth) + " levels");
        const bool is_array = c == '[';
        slot->become(is_array ? Kind::Array : Kind::Object);
        slot->offset_ = offset_here();
        ++p_;
        const size_t count = next_count();
        skip_ws();
        if (p_ != end_ && *p_ == (is_array ? ']' : '}')) {
          ++p_;
        } else {
          if (is_array)
            slot->items_.reserve(count);
          else
            slot->members_.reserve(count);
          stack.push_back(Frame{slot, nullptr});
          slot = is_array ? &slot->items_.emplace_back() : read_key(stack.back());
          if (slot == nullptr) return false;
          continue;
        }
      } else if (!read_scalar(*slot)) {
        return false;
      }
      // A value is complete: close every container that ends here, then take the next slot.
      for (;;) {
        if (stack.empty()) return true;
        Frame& top = stack.back();
        const bool is_array = top.node->kind_ == Kind::Array;
        skip_ws();
        if (p_ == end_) return fail(p_, "unexpected end of input");
        if (*p_ == ',') {
          ++p_;
          slot = is_array ? &top.node->items_.emplace_back() : read_key(top);
          if (slot == nullptr) return false;
          break;
        }
        if (*p_ == (is_array ? ']' : '}')) {
          ++p_;
          stack.pop_back();
          continue;
        }
        return fail(p_, is_array ? "expected ',' or ']'" : "expected ',' or '}'");
      }
    }
  }();
  if (result) {
    skip_ws();
    if (p_ != end_) result = fail(p_, "trailing characters after the JSON value");
  }
  if (!result)
    return std::unexpected(
        error_at(std::string_view(begin_, end_ - begin_), error_offset_, std::move(error_message_)));
  return done;
}

// Reads `"key" :` of an object member into a new member of the frame's object, leaving p_ at the
// value; the member's value, or nullptr on an error.
Value* Reader::read_key(Frame& frame) {
  skip_ws();
  if (p_ == end_) return fail(p_, "unexpected end of input"), nullptr;
  if (*p_ != '"') return fail(p_, "expected a string key"), nullptr;
  const char* at = p_;
  Member& member = frame.node->members_.emplace_back();
  if (!read_string(member.first)) return nullptr;
  if (options_.reject_duplicate_keys && !check_duplicate(frame, at)) return nullptr;
  skip_ws();
  if (p_ == end_) return fail(p_, "unexpected end of input"), nullptr;
  if (*p_ != ':') return fail(p_, "expected ':'"), nullptr;
  ++p_;
  return &member.second;
}

bool Reader::check_duplicate(Frame& frame, const char* at) {
  // A scan is quickest for the small objects of real documents; a set keeps a huge object linear.
  constexpr size_t kScanLimit = 32;
  const Object& members = frame.node->members_;
  const std::string& key = members.back().first;
  const size_t count = members.size() - 1;  // members before this one
  bool duplicate = false;
  if (!frame.seen && count < kScanLimit) {
    for (size_t i = 0; i < count; ++i)
      if (members[i].first == key) duplicate = true;
  } else {
    if (!frame.seen) {
      frame.seen = std::make_unique<std::unordered_set<std::string>>();
      for (size_t i = 0; i < count; ++i) frame.seen->insert(members[i].first);
    }
    duplicate = !frame.seen->insert(key).second;
  }
  if (!duplicate) return true;
  std::string message = "duplicate key ";
  write_string(message, key);
  return fail(at, std::move(message));
}

bool Reader::read_scalar(Value& out) {
  out.offset_ = offset_here();
  switch (*p_) {
    case '"': out.kind_ = Kind::String; return read_string(out.text_);
    case 't': return read_literal("true", out);
    case 'f': return read_literal("false", out);
    case 'n': return read_literal("null", out);
    default: break;
  }
  if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
    const char* end = scan_number(p_, end_);
    // A leading zero followed by digits ("012") is not a number either.
    if (end == nullptr || (end != end_ && *end >= '0' && *end <= '9')) return fail(p_, "invalid number");
    out.kind_ = Kind::Number;
    out.text_.append(p_, static_cast<size_t>(end - p_));
    p_ = end;
    return true;
  }
  return fail(p_, "expected a value");
}

bool Reader::read_literal(std::string_view word, Value& out) {
  if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
    return fail(p_, "expected a value");
  p_ += word.size();
  if (word[0] == 'n') {
    out.kind_ = Kind::Null;
  } else {
    out.kind_ = Kind::Bool;
    out.bool_ = word[0] == 't';
  }
  return true;
}

// p_ is at the opening quote.
bool Reader::read_string(std::string& out) {
  ++p_;
  // Plain bytes and well-formed UTF-8 are copied in one piece when the string ends or an escape
  // interrupts it, so that a string costs one append however many non-ASCII characters it has.
  const char* run = p_;
  for (;;) {
    p_ = skip_plain<true>(p_, end_);
    if (p_ == end_) return fail(p_, "unexpected end of input in a string");
    auto u = static_cast<unsigned char>(*p_);
    if (u == '"') {
      out.append(run, static_cast<size_t>(p_ - run));
      ++p_;
      return true;
    }
    if (u == '\\') {
      out.append(run, static_cast<size_t>(p_ - run));
      if (!read_escape(out)) return false;
      run = p_;
    } else if (u < 0x20) {
      return fail(p_, "control character in a string");
    } else if (!skip_utf8()) {
      return false;
    }
  }
}

bool Reader::read_hex4(uint32_t& cp) {
  cp = 0;
  for (int i = 0; i < 4; ++i, ++p_) {
    if (p_ == end_) return fail(p_, "unexpected end of input in a string");
    char c = *p_;
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else
      return fail(p_, "invalid \\u escape");
    cp = cp * 16 + d;
  }
  return true;
}

// p_ is at the backslash.
bool Reader::read_escape(std::string& out) {
  const char* at = p_;
  ++p_;
  if (p_ == end_) return fail(p_, "unexpected end of input in a string");
  char c = *p_++;
  switch (c) {
    case '"': out.push_back('"'); return true;
    case '\\': out.push_back('\\'); return true;
    case '/': out.push_back('/'); return true;
    case 'b': out.push_back('\b'); return true;
    case 'f': out.push_back('\f'); return true;
    case 'n': out.push_back('\n'); return true;
    case 'r': out.push_back('\r'); return true;
    case 't': out.push_back('\t'); return true;
    case 'u': break;
    default: return fail(at, "invalid escape");
  }
  uint32_t cp;
  if (!read_hex4(cp)) return false;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(at, "unpaired surrogate in a \\u escape");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // A high surrogate counts only with the low surrogate escape right after it.
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail(at, "unpaired surrogate in a \\u escape");
    p_ += 2;
    uint32_t low;
    if (!read_hex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return fail(at, "unpaired surrogate in a \\u escape");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  utf8_append(out, cp);
  return true;
}

// p_ is at a byte >= 0x80: one well-formed UTF-8 sequence is passed over, anything else refused.
bool Reader::skip_utf8() {
  auto byte = [&](ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
  unsigned char lead = byte(0);
  int length;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead < 0xC0) return fail(p_, "invalid UTF-8: unexpected continuation byte");
  if (lead < 0xC2) return fail(p_, "invalid UTF-8: overlong encoding");
  if (lead < 0xE0) {
    length = 2;
  } else if (lead < 0xF0) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead < 0xF5) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else if (lead < 0xF8) {
    return fail(p_, "invalid UTF-8: code point beyond U+10FFFF");
  } else {
    return fail(p_, "invalid UTF-8: invalid byte");
  }
  if (end_ - p_ < length) return fail(p_, "invalid UTF-8: truncated sequence");
  for (int i = 1; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return fail(p_, "invalid UTF-8: truncated sequence");
  unsigned char second = byte(1);
  if (second < low) {
    return fail(p_, "invalid UTF-8: overlong encoding");
  }
  if (second > high) {
    return fail(
        p_, lead == 0xED ? "invalid UTF-8: encoded surrogate" : "invalid UTF-8: code point beyond U+10FFFF");
  }
  p_ += length;
  return true;
}

[[nodiscard]] std::expected<Value, ParseError> parse(std::string_view text, const ParseOptions& options) {
  // The counts live as long as the thread, so that the many small texts of a session (a request
  // per Compute, hundreds per figure) reuse their storage; a large document gives it back.
  thread_local std::vector<uint32_t> counts;
  thread_local std::vector<uint32_t> open;
  count_values(text, options.max_depth, counts, open);
  auto result = Reader(text, options, counts).run();
  constexpr size_t kKeep = 16384;
  if (counts.capacity() > kKeep) std::vector<uint32_t>().swap(counts);
  if (open.capacity() > kKeep) std::vector<uint32_t>().swap(open);
  return result;
}

// ---- writer ----

size_t plain_prefix(std::string_view text) {
  return static_cast<size_t>(skip_plain<false>(text.data(), text.data() + text.size()) - text.data());
}

void write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    const char* run = p;
    p = skip_plain<false>(p, end);
    out.append(run, p);
    if (p == end) break;
    auto u = static_cast<unsigned char>(*p++);
    out.push_back('\\');
    switch (u) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '\n': out.push_back('n'); break;
      case '\t': out.push_back('t'); break;
      case '\r': out.push_back('r'); break;
      case '\b': out.push_back('b'); break;
      case '\f': out.push_back('f'); break;
      default:
        out += "u00";
        out.push_back(kHex[u >> 4]);
        out.push_back(kHex[u & 0xF]);
    }
  }
  out.push_back('"');
}

void write_to(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null: out += "null"; return;
    case Kind::Bool: out += value.as_bool() ? "true" : "false"; return;
    case Kind::Number: out += value.text(); return;
    case Kind::String: write_string(out, value.text()); return;
    case Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (const Value& item : value.items()) {
        if (!first) out.push_back(',');
        first = false;
        write_to(out, item);
      }
      out.push_back(']');
      return;
    }
    case Kind::Object: {
      out.push_back('{');
      bool first = true;
      for (const Member& m : value.members()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, m.first);
        out.push_back(':');
        write_to(out, m.second);
      }
      out.push_back('}');
      return;
    }
  }
}

namespace {

// The written size when no string needs an escape: one cheap walk spares the output buffer its
// repeated growth and copying on large documents.
size_t plain_size(const Value& value) {
  switch (value.kind()) {
    case Kind::Null: return 4;
    case Kind::Bool: return value.as_bool() ? 4 : 5;
    case Kind::Number: return value.text().size();
    case Kind::String: return value.text().size() + 2;
    case Kind::Array: {
      size_t n = 2 + value.items().size();
      for (const Value& item : value.items()) n += plain_size(item);
      return n;
    }
    case Kind::Object: {
      size_t n = 2 + value.members().size() * 4;
      for (const Member& m : value.members()) n += m.first.size() + plain_size(m.second);
      return n;
    }
  }
  return 0;
}

}  // namespace

std::string write(const Value& value) {
  std::string out;
  out.reserve(plain_size(value));
  write_to(out, value);
  return out;
}

}  // namespace orvane::json
