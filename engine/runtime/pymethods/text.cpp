// Methods of texts. Searches run over the UTF-8 bytes (a match of valid UTF-8 in valid UTF-8 always
// starts on a character boundary) and positions are converted to characters at the edges. Case
// mappings and character properties come from ICU.
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/numparse.hpp"
#include "engine/runtime/pybuiltins.hpp"
#include "engine/runtime/pymethods/internal.hpp"
#include "engine/runtime/try.hpp"

namespace orvane::methods {
namespace {

// ---------------------------------------------------------------------------------------------
// UTF-8

struct Decoded {
  // The code point read at a byte offset and how many bytes it took; callers add length to the
  // offset to step to the next character.
  char32_t c;
  size_t length;
};

// Every caller passes an offset that is on a character boundary and below s.size(), so there is
// always a character to read.
Decoded decode_at(std::string_view s, size_t i) {
  char32_t c;
  const size_t length = utf8_next(s, i, c);
  return {c, length};
}

// ---------------------------------------------------------------------------------------------
// Case mapping (full mappings: one character may become several)

enum class CaseMap { Upper, Lower };

// Whenever ICU gives no mapping (no case map, an error code, or a second overflow), the text comes
// back unchanged rather than as an error.
std::string map_case(std::string_view s, CaseMap which) {
  if (s.empty()) return {};
  // One case map per thread (ICU's are not shared between threads), closed with the thread.
  struct Map {
    UCaseMap* map = nullptr;
    Map() {
      UErrorCode e = U_ZERO_ERROR;
      // An empty locale ID rather than null, so the mapping does not follow the process's default
      // locale.
      map = ucasemap_open("", 0, &e);
    }
    ~Map() { ucasemap_close(map); }
  };
  thread_local Map holder;
  UCaseMap* map = holder.map;
  if (!map) return std::string(s);
  // The first guess leaves eight spare bytes, since a full mapping may lengthen the text (upper
  // "ß" is "SS").
  std::string out(s.size() + 8, '\0');
  // On overflow ICU still reports the length it needs in n. The second attempt therefore gets a
  // buffer of exactly that size, and a further overflow falls out of the loop.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = which == CaseMap::Upper
                          ? ucasemap_utf8ToUpper(map, out.data(), static_cast<int32_t>(out.size()), s.data(),
                                                 static_cast<int32_t>(s.size()), &e)
                          : ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), s.data(),
                                                 static_cast<int32_t>(s.size()), &e);
    if (e == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(e)) return std::string(s);
    // n is the number of bytes written, which drops whatever spare bytes the guess left.
    out.resize(static_cast<size_t>(n));
    return out;
  }
  return std::string(s);
}

// ---------------------------------------------------------------------------------------------
// Character classes

// Alphabetic is lib's is_alphabetic: below U+00AA the property holds for the ASCII letters only.
bool is_lowercase(char32_t c) {
  // Between U+0080 and U+00A9 there is no lowercase letter, so those are refused without asking
  // ICU.
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}
bool is_uppercase(char32_t c) {
  // Between U+0080 and U+00BF there is no uppercase letter, so those are refused without asking
  // ICU.
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

// ---------------------------------------------------------------------------------------------
// The methods

[[nodiscard]] PyResult text_value(std::string s) { return str_value(std::move(s)); }

// find, index and count over characters start..end of the receiver.
[[nodiscard]] PyResult find_family(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args) {
  const std::string_view text = str_of(receiver);
  TRY_ASSIGN(auto sub, text_arg(args, 0));
  // Ranges are in characters, so the length is counted before the start and end arguments are read
  // against it.
  const int64_t n = static_cast<int64_t>(utf8_char_count(text));
  TRY_ASSIGN(auto range, search_range(args, 1, n));
  const bool counting = name == "count";
  auto not_found = [&]() -> PyResult {
    if (counting) return int_value(0);
    if (name == "index") return std::unexpected(PyError::value("substring not found"));
    return int_value(-1);
  };
  // An empty window finds nothing, even an empty substring: "ab".find("", 3) gives -1 and count
  // gives 0.
  if (range.start > n || range.end < range.start) return not_found();
  // The window is cut in bytes, so the search runs over UTF-8 bytes and only the answer is turned
  // back into characters.
  const size_t b0 = char_offset_to_byte(text, range.start);
  const size_t b1 = char_offset_to_byte(text, range.end);
  const std::string_view hay = text.substr(b0, b1 - b0);
  if (counting) {
    // An empty substring matches at every character boundary of the window, both ends included.
    // For the range 0..3 of "abc" that gives 3 - 0 + 1 = 4.
    if (sub.empty()) return int_value(range.end - range.start + 1);
    int64_t count = 0;
    // Each search resumes after the previous match, so matches never overlap: "aaaa".count("aa")
    // is 2.
    for (size_t at = hay.find(sub); at != std::string_view::npos; at = hay.find(sub, at + sub.size()))
      ++count;
    return int_value(count);
  }
  const size_t at = hay.find(sub);
  if (at == std::string_view::npos) return not_found();
  // The byte offset in the window is turned into characters and shifted by the start. In "éa", "a"
  // sits at byte 2, which is character 1.
  return int_value(range.start + byte_to_char_index(hay, at));
}

[[nodiscard]] PyResult join(const PyValue& receiver, std::string_view, std::span<const PyValue> args) {
  const std::string_view sep = str_of(receiver);
  TRY_ASSIGN(auto items, iterable_items(args[0]));
  // Shared items make a long list of one long text cheap to hold, but not its join: the length is
  // counted as the text grows and refused past the limit.
  const int64_t sep_length = static_cast<int64_t>(utf8_char_count(sep));
  int64_t length = 0;
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    const PyValue& item = items[i];
    if (!item.is(PyKind::Str)) return std::unexpected(PyError::type("a str is required"));
    // The separator counts before every item but the first, and the limit is checked before
    // appending, so out never grows past it. Joining "a" and "bc" with ", " gives 1 + 2 + 2 = 5.
    length += (i > 0 ? sep_length : 0) + static_cast<int64_t>(utf8_char_count(str_of(item)));
    if (length > TEXT_LENGTH_LIMIT) return std::unexpected(text_too_long_error());
    if (i > 0) out += sep;
    out += str_of(item);
  }
  return text_value(std::move(out));
}

// Runs of white space separate pieces, and leading or trailing runs give no empty piece. An empty
// or all-white text therefore gives an empty list.
std::vector<PyValue> split_white_space(std::string_view s) {
  std::vector<PyValue> pieces;
  size_t i = 0;
  while (true) {
    while (i < s.size()) {
      Decoded d = decode_at(s, i);
      if (!is_white_space(d.c)) break;
      i += d.length;
    }
    if (i >= s.size()) break;
    size_t j = i;
    while (j < s.size()) {
      Decoded d = decode_at(s, j);
      if (is_white_space(d.c)) break;
      j += d.length;
    }
    pieces.push_back(str_value(s.substr(i, j - i)));
    i = j;
  }
  return pieces;
}

// A negative maxsplit splits without limit, and zero gives the whole text as one piece. The pieces
// always number one more than the splits made.
std::vector<PyValue> split_by(std::string_view s, std::string_view sep, int64_t maxsplit) {
  std::vector<PyValue> pieces;
  size_t previous = 0;
  int64_t splits = 0;
  if (sep.empty()) {
    // An empty separator occurs at every character boundary, both ends included.
    size_t at = 0;
    // For "ab" with no limit this gives "", "a", "b" and, from the final append, "".
    while (maxsplit < 0 || splits < maxsplit) {
      pieces.push_back(str_value(s.substr(previous, at - previous)));
      previous = at;
      ++splits;
      if (at >= s.size()) break;
      at += decode_at(s, at).length;
    }
  } else {
    // Each search resumes after the previous separator, so "a,,b" split by "," gives "a", "" and
    // "b".
    for (size_t at = s.find(sep); at != std::string_view::npos && (maxsplit < 0 || splits < maxsplit);
         at = s.find(sep, previous)) {
      pieces.push_back(str_value(s.substr(previous, at - previous)));
      previous = at + sep.size();
      ++splits;
    }
  }
  // The remainder after the last split is always appended, so an empty text split by a separator
  // gives one empty piece.
  pieces.push_back(str_value(s.substr(previous)));
  return pieces;
}

[[nodiscard]] PyResult split(const PyValue& receiver, std::string_view, std::span<const PyValue> args) {
  const std::string_view text = str_of(receiver);
  if (args.empty()) return list_value(split_white_space(text));
  // A given separator must be a text, None included: white space splits only without arguments.
  TRY_ASSIGN(auto sep, text_arg(args, 0));
  // -1 stands for no limit.
  int64_t maxsplit = -1;
  if (args.size() > 1) {
    TRY_ASSIGN(auto m, int_arg(args[1]));
    maxsplit = m;
  }
  return list_value(split_by(text, sep, maxsplit));
}

[[nodiscard]] PyResult strip(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  const std::string_view text = str_of(receiver);
  std::u32string set;
  // With no argument white space is stripped. With one, every character of it is removable in any
  // order, and an empty argument removes nothing.
  const bool white = args.empty();
  if (!white) {
    TRY_ASSIGN(auto chars, text_arg(args, 0));
    set = utf8_decode(chars);
  }
  auto removable = [&](char32_t c) {
    return white ? is_white_space(c) : std::find(set.begin(), set.end(), c) != set.end();
  };
  size_t begin = 0;
  size_t end = text.size();
  // strip and lstrip both trim the front; only rstrip skips it.
  if (name != "rstrip") {
    while (begin < end) {
      Decoded d = decode_at(text, begin);
      if (!removable(d.c)) break;
      begin += d.length;
    }
  }
  if (name != "lstrip") {
    while (end > begin) {
      // The loop below steps back over continuation bytes (10xxxxxx) to the lead byte of the last
      // character, never past begin.
      size_t start = end - 1;
      while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      if (!removable(decode_at(text, start).c)) break;
      end = start;
    }
  }
  return text_value(std::string(text.substr(begin, end - begin)));
}

[[nodiscard]] PyResult replace(const PyValue& receiver, std::string_view, std::span<const PyValue> args) {
  const std::string_view text = str_of(receiver);
  TRY_ASSIGN(auto old_text, text_arg(args, 0));
  TRY_ASSIGN(auto new_text, text_arg(args, 1));
  // A negative count replaces every occurrence; zero replaces none and returns the text unchanged.
  int64_t count = -1;
  if (args.size() > 2) {
    TRY_ASSIGN(auto c, int_arg(args[2]));
    count = c;
  }
  // The occurrences are found twice, to measure and then to build, rather than held: an empty old
  // text occurs at every character boundary.
  auto occurrences = [&](auto&& visit) {
    int64_t seen = 0;
    if (old_text.empty()) {
      // An empty old text is visited at every character boundary, both ends included, up to count:
      // "ab".replace("", "-") gives "-a-b-".
      for (size_t i = 0; count < 0 || seen < count; ++seen) {
        visit(i);
        if (i >= text.size()) break;
        i += decode_at(text, i).length;
      }
    } else {
      // Each search resumes after the previous occurrence, so occurrences never overlap.
      for (size_t i = text.find(old_text); i != std::string_view::npos && (count < 0 || seen < count);
           i = text.find(old_text, i + old_text.size()), ++seen)
        visit(i);
    }
  };
  int64_t found = 0;
  occurrences([&](size_t) { ++found; });
  // The result length in characters is known before building: replacing "a" with "bb" in "aaa"
  // gives 3 + 3 * (2 - 1) = 6.
  const int64_t grown =
      static_cast<int64_t>(utf8_char_count(text)) + found * (static_cast<int64_t>(utf8_char_count(new_text)) -
                                                             static_cast<int64_t>(utf8_char_count(old_text)));
  if (grown > TEXT_LENGTH_LIMIT) return std::unexpected(text_too_long_error());
  std::string out;
  size_t previous = 0;
  occurrences([&](size_t i) {
    // Copies the text between the end of the previous occurrence and this one. With an empty old
    // text, that is the single character between two boundaries.
    out.append(text.substr(previous, i - previous));
    out.append(new_text);
    previous = i + old_text.size();
  });
  // The text after the last occurrence, or the whole text when there was none.
  out.append(text.substr(previous));
  return text_value(std::move(out));
}

[[nodiscard]] PyResult title(const PyValue& receiver, std::string_view, std::span<const PyValue>) {
  const std::string_view text = str_of(receiver);
  std::string out;
  // Words are split on the space character only. Other white space stays inside a word, and runs
  // of spaces give empty words, so "a  b" keeps both spaces.
  size_t word = 0;
  while (true) {
    const size_t space = text.find(' ', word);
    const std::string_view w =
        text.substr(word, space == std::string_view::npos ? std::string_view::npos : space - word);
    if (!w.empty()) {
      // The byte length of the word's first character, which alone is uppercased.
      const size_t first = decode_at(w, 0).length;
      out += map_case(w.substr(0, first), CaseMap::Upper);
      // The rest is lowered within the whole word, so that a capital sigma ending it sees the
      // letter before it and becomes the final small sigma ('ΑΣ' gives 'Ας'). Nothing precedes
      // the first character, so the word's lowering begins with that character's own.
      const std::string lowered = map_case(w, CaseMap::Lower);
      out += std::string_view(lowered).substr(map_case(w.substr(0, first), CaseMap::Lower).size());
    }
    if (space == std::string_view::npos) break;
    out += ' ';
    word = space + 1;
  }
  return text_value(std::move(out));
}

[[nodiscard]] PyResult pad(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  const std::string_view text = str_of(receiver);
  TRY_ASSIGN(auto width, int_arg(args[0]));
  std::string_view fill = " ";
  if (args.size() > 1) {
    TRY_ASSIGN(auto f, text_arg(args, 1));
    // Only the first character of the fill is used, and an empty fill keeps the space.
    if (!f.empty()) fill = f.substr(0, decode_at(f, 0).length);
  }
  const int64_t n = static_cast<int64_t>(utf8_char_count(text));
  // A width not above the length, a negative one included, returns the text as it is.
  if (width <= n) return text_value(std::string(text));
  if (width > TEXT_LENGTH_LIMIT) return std::unexpected(text_too_long_error());
  const int64_t padding = width - n;
  if (name == "ljust") return text_value(std::string(text) + repeat_text(fill, padding));
  if (name == "rjust") return text_value(repeat_text(fill, padding) + std::string(text));
  // The odd character of padding goes left only when the width is odd too. "ab" to width 5:
  // padding 3, left 2, right 1. "abc" to width 6: padding 3, left 1, right 2.
  const int64_t left = padding / 2 + ((padding & width & 1) ? 1 : 0);
  return text_value(repeat_text(fill, left) + std::string(text) + repeat_text(fill, padding - left));
}

[[nodiscard]] PyResult zfill(const PyValue& receiver, std::string_view, std::span<const PyValue> args) {
  const std::string_view text = str_of(receiver);
  TRY_ASSIGN(auto width, int_arg(args[0]));
  const int64_t n = static_cast<int64_t>(utf8_char_count(text));
  if (width <= n) return text_value(std::string(text));
  if (width > TEXT_LENGTH_LIMIT) return std::unexpected(text_too_long_error());
  const std::string zeros(static_cast<size_t>(width - n), '0');
  // The zeros go after a leading sign: "-42" to width 5 gives "-0042".
  if (!text.empty() && (text[0] == '+' || text[0] == '-'))
    return text_value(std::string(text.substr(0, 1)) + zeros + std::string(text.substr(1)));
  return text_value(zeros + std::string(text));
}

[[nodiscard]] PyResult case_mapped(const PyValue& receiver, std::string_view name, std::span<const PyValue>) {
  // Every name but "upper" lowers.
  return text_value(map_case(str_of(receiver), name == "upper" ? CaseMap::Upper : CaseMap::Lower));
}

[[nodiscard]] PyResult predicate(const PyValue& receiver, std::string_view name, std::span<const PyValue>) {
  // The text is decoded once into code points for whichever test the name selects.
  const std::u32string cs = utf8_decode(str_of(receiver));
  // isascii holds for an empty text; the other tests need at least one character.
  if (name == "isascii")
    return bool_value(std::all_of(cs.begin(), cs.end(), [](char32_t c) { return c < 0x80; }));
  // Only the ASCII digits count here.
  if (name == "isdigit")
    return bool_value(!cs.empty() &&
                      std::all_of(cs.begin(), cs.end(), [](char32_t c) { return c >= '0' && c <= '9'; }));
  if (name == "isalpha") return bool_value(!cs.empty() && std::all_of(cs.begin(), cs.end(), is_alphabetic));
  if (name == "isspace") return bool_value(!cs.empty() && std::all_of(cs.begin(), cs.end(), is_white_space));
  // isupper and islower need at least one letter and no letter of the other case; other characters
  // are ignored, so "A1" is upper.
  const bool any_alpha = std::any_of(cs.begin(), cs.end(), is_alphabetic);
  if (name == "isupper") return bool_value(any_alpha && std::none_of(cs.begin(), cs.end(), is_lowercase));
  return bool_value(any_alpha && std::none_of(cs.begin(), cs.end(), is_uppercase));  // islower
}

// The text methods with their arities. The text readers say "missing argument" whatever the
// method; join, zfill and the padding methods name what is missing.
constexpr MethodRow kStrMethods[] = {
    {"find", {1, 3, kMissingText}, find_family},
    {"index", {1, 3, kMissingText}, find_family},
    {"count", {1, 3, kMissingText}, find_family},
    {"join", {1, 1, "join"}, join},
    {"split", {0, 2}, split},
    {"strip", {0, 1}, strip},
    {"lstrip", {0, 1}, strip},
    {"rstrip", {0, 1}, strip},
    // The new text is read after the old one is checked.
    {"replace", {1, 3, kMissingText}, replace},
    {"upper", {0, 0}, case_mapped},
    {"lower", {0, 0}, case_mapped},
    {"title", {0, 0}, title},
    {"center", {1, 2, "width"}, pad},
    {"ljust", {1, 2, "width"}, pad},
    {"rjust", {1, 2, "width"}, pad},
    {"zfill", {1, 1, "zfill"}, zfill},
    {"isdigit", {0, 0}, predicate},
    {"isascii", {0, 0}, predicate},
    {"isalpha", {0, 0}, predicate},
    {"isupper", {0, 0}, predicate},
    {"islower", {0, 0}, predicate},
    {"isspace", {0, 0}, predicate},
};

}  // namespace

[[nodiscard]] PyResult str_method(const PyValue& receiver, std::string_view name,
                                  std::span<const PyValue> args) {
  // call_row finds the row for name among kStrMethods and calls its function with the receiver and
  // the arguments, given "str." as the prefix for the method's name.
  return call_row(kStrMethods, "str.", receiver, name, args);
}

}  // namespace orvane::methods
