// Writing a reply: the JSON text of a solved result, keys in the reply's order, and of a list of
// figures. The result's texts are written by a writer that lays the reply out in one buffer and
// copies the texts the pack found plain without looking at them again.
#include "engine/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/figures/figures.hpp"
#include "engine/runtime/json.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/pyfmt.hpp"
#include "engine/request_reply.hpp"

namespace orvane {
namespace {

// The reply laid out in one buffer that grows ahead of each part, so that each part is one copy:
// a reply has some thirty texts and a dozen numbers, most of them short.
class ReplyWriter {
 public:
  ReplyWriter() {
    // Room that every part is written into before anything reads it: no need to fill it first.
    buf_.resize_and_overwrite(1024, [](char*, size_t n) { return n; });
    p_ = buf_.data();
    end_ = p_ + buf_.size();
  }

  // Inlined, so that the copy of a literal (the keys with their punctuation) is a few moves.
  [[gnu::always_inline]] void raw(std::string_view s) {
    char* p = room(s.size());
    std::memcpy(p, s.data(), s.size());
    p_ = p + s.size();
  }
  [[gnu::always_inline]] void ch(char c) {
    *room(1) = c;
    ++p_;
  }
  // A JSON string; a text with nothing to escape (nearly all) is copied whole.
  void text(std::string_view s) {
    if (plain(s)) {
      quoted(s);
      return;
    }
    std::string escaped;
    json::write_string(escaped, s);
    raw(escaped);
  }
  // The same for a std::string: a short one is looked at and copied sixteen bytes at once.
  void text(const std::string& s) {
#if defined(__SSE2__)
    if (fits_sixteen(s)) {
      const __m128i v = load_sixteen(s);
      const __m128i stops =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                       _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));  // the control bytes
      if ((static_cast<unsigned>(_mm_movemask_epi8(stops)) & ((1u << s.size()) - 1)) == 0) {
        quoted_sixteen(v, s.size());
        return;
      }
    }
#endif
    text(std::string_view(s));
  }
  // A text of a result: one the pack found plain when it loaded is copied without looking.
  void result_text(const ResultText& t) {
    if (!t.plain()) {
      text(t.str());
#if defined(__SSE2__)
    } else if (fits_sixteen(t.str())) {
      quoted_sixteen(load_sixteen(t.str()), t.size());
#endif
    } else {
      quoted(t.str());
    }
  }
  // A text that needs no escape, between quotes.
  void quoted(std::string_view s) {
    char* p = room(s.size() + 2);
    p[0] = '"';
    std::memcpy(p + 1, s.data(), s.size());
    p[s.size() + 1] = '"';
    p_ = p + s.size() + 2;
  }
  // A double as the reply writes it: null when not finite.
  void number(double x) {
    if (!std::isfinite(x)) {
      raw("null");
      return;
    }
    p_ = float_repr_to(room(kFloatReprMax), x);
  }
  void value(const json::Value& v) {
    if (v.is_number()) {
      raw(v.text());
      return;
    }
    std::string t;
    json::write_to(t, v);
    raw(t);
  }
  // A list, each item by write_item.
  template <typename Items, typename WriteItem>
  void list(const Items& items, WriteItem write_item) {
    ch('[');
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) ch(',');
      write_item(items[i]);
    }
    ch(']');
  }
  std::string take() {
    buf_.resize(static_cast<size_t>(p_ - buf_.data()));
    return std::move(buf_);
  }

 private:
#if defined(__SSE2__)
  // A std::string always has room for sixteen bytes at data(): a short one keeps its text in a
  // buffer of that size, a longer one has a capacity past it. So a short text is read and written
  // sixteen bytes at a time, the bytes past its end ignored, without a call to copy it.
  static bool fits_sixteen(const std::string& s) { return s.size() < 16 && s.capacity() >= 15; }
  static __m128i load_sixteen(const std::string& s) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data()));
  }
  // The first n bytes of v between quotes.
  void quoted_sixteen(__m128i v, size_t n) {
    char* p = room(18);
    p[0] = '"';
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 1), v);
    p[n + 1] = '"';
    p_ = p + n + 2;
  }
#endif
  // Whether a text holds nothing that a JSON string escapes. The symbols and codes of a reply are
  // a few bytes, which a plain loop looks at sooner than the bulk scan is called.
  static bool plain(std::string_view s) {
    if (s.size() > 16) return json::plain_prefix(s) == s.size();
    for (char c : s) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == '"' || u == '\\') return false;
    }
    return true;
  }
  // The check is inlined into every part; growing, which a reply rarely needs, is not.
  [[gnu::always_inline]] char* room(size_t k) {
    if (static_cast<size_t>(end_ - p_) < k) grow(k);
    return p_;
  }
  [[gnu::noinline]] void grow(size_t k) {
    const auto n = static_cast<size_t>(p_ - buf_.data());
    buf_.resize(std::max(buf_.size() * 2, n + k));
    p_ = buf_.data() + n;
    end_ = buf_.data() + buf_.size();
  }
  std::string buf_;
  char* p_;    // where the next part goes
  char* end_;  // the end of the buffer's room
};

}  // namespace

std::string solve_result_json(const SolveResult& r) {
  ReplyWriter w;
  w.raw(R"({"outcome":)");
  w.text(r.outcome);
  w.raw(R"(,"message":)");
  w.text(r.message);
  w.raw(R"(,"value":)");
  w.number(r.value.value_or(std::nan("")));
  w.raw(R"(,"unit":)");
  if (r.unit) {
    w.result_text(*r.unit);
  } else {
    w.raw("null");
  }
  if (r.solved_for) {
    w.raw(R"(,"solved_for":)");
    w.result_text(*r.solved_for);
  }
  if (!r.si.empty()) {
    w.raw(R"(,"si":)");
    w.list(r.si, [&](const std::pair<std::string, double>& pair) {
      w.ch('[');
      w.text(pair.first);
      w.ch(',');
      w.number(pair.second);
      w.ch(']');
    });
  }
  if (!r.values.empty()) {
    w.raw(R"(,"values":)");
    w.list(r.values, [&](const ResultValue& row) {
      w.ch('[');
      w.text(row.name);
      w.ch(',');
      w.value(row.value);
      w.ch(',');
      w.result_text(row.unit);
      w.ch(']');
    });
  }
  if (r.target) {
    w.raw(R"(,"target":)");
    w.result_text(*r.target);
  }
  if (!r.phrase.empty()) {
    w.raw(R"(,"phrase":)");
    w.result_text(r.phrase);
  }
  if (!r.assumptions.empty()) {
    w.raw(R"(,"assumptions":)");
    const bool plain = r.assumptions.plain();
    w.list(r.assumptions, [&](const std::string& a) {
      if (plain) {
        w.quoted(a);
      } else {
        w.text(a);
      }
    });
  }
  if (!r.name.empty()) {
    w.raw(R"(,"name":)");
    w.result_text(r.name);
  }
  if (!r.equation.empty()) {
    w.raw(R"(,"equation":)");
    w.result_text(r.equation);
  }
  w.ch('}');
  return w.take();
}

std::string figures_reply_json(const std::vector<Figure>& figures) {
  ReplyWriter w;
  w.list(figures, [&w](const Figure& f) {
    w.raw(R"({"slug":)");
    w.text(f.slug);
    w.raw(R"(,"title":)");
    w.text(f.title);
    w.raw(R"(,"svg":)");
    w.text(f.svg);
    w.raw(R"(,"caption":)");
    w.text(f.caption);
    w.ch('}');
  });
  return w.take();
}

}  // namespace orvane
