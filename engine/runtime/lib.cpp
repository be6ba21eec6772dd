// Text helpers shared by the engine's roles. Character classes come from ICU so that they follow the
// Unicode data the rest of the program uses.
#include "engine/runtime/lib.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace orvane {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when none starts there.
size_t utf8_sequence(std::string_view text, size_t i, char32_t& out) {
  // Precondition: i < text.size(); nothing here checks it. The lead byte chooses the sequence
  // length and the smallest scalar that length may carry.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  unsigned char b = s[i];
  if (b < 0x80) {
    out = b;
    return 1;
  }
  size_t len;
  char32_t c;
  char32_t min;
  if ((b & 0xE0) == 0xC0) {
    len = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused rather than read past the end.
  if (i + len > n) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i + k] & 0x3F);
  }
  // Refuses overlong forms, values past U+10FFFF and surrogates. For example, E0 80 80 decodes to
  // 0, which is below the 3-byte minimum of 0x800, so the result is 0.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return len;
}

}  // namespace

size_t utf8_next(std::string_view text, size_t i, char32_t& c) {
  size_t len = utf8_sequence(text, i, c);
  // An invalid byte yields U+FFFD and advances one byte, so the caller resynchronises at the very
  // next byte.
  if (len == 0) {
    c = 0xFFFD;
    return 1;
  }
  return len;
}

std::u32string utf8_decode(std::string_view text) {
  std::u32string out;
  // Each byte yields at most one scalar, so the text's byte size bounds the output length.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    size_t len = utf8_sequence(text, i, c);
    if (len == 0) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(c);
      i += len;
    }
  }
  return out;
}

// The scalar is encoded by its range with no check of its own. For example, U+00E9 takes the
// second branch and becomes C3 A9.
void utf8_append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8_encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) utf8_append(out, c);
  return out;
}

bool utf8_valid(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // ASCII bytes skip the decoder. Only a byte of 0x80 or above goes through utf8_sequence, and
    // any invalid sequence fails the whole text.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    const size_t len = utf8_sequence(text, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

size_t utf8_length(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    char32_t c;
    size_t len = utf8_sequence(text, i, c);
    // An invalid byte counts as one scalar and advances one byte, matching utf8_decode's U+FFFD
    // for it.
    i += len == 0 ? 1 : len;
  }
  return count;
}

namespace {
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

size_t utf8_char_count(std::string_view text) {
  size_t n = 0;
  // Only lead and ASCII bytes are counted. "é" (C3 A9) counts 1, and continuation bytes at the
  // very start add nothing.
  for (char c : text)
    if (!is_utf8_continuation(c)) ++n;
  return n;
}

size_t utf8_char_length_at(std::string_view text, size_t i) {
  size_t n = 1;
  while (i + n < text.size() && is_utf8_continuation(text[i + n])) ++n;
  return n;
}

size_t char_offset_to_byte(std::string_view text, int64_t pos) {
  if (pos <= 0) return 0;
  size_t i = 0;
  // The loop also stops at the end of the text, so a pos past the last character gives
  // text.size().
  for (int64_t c = 0; c < pos && i < text.size(); ++c) i += utf8_char_length_at(text, i);
  return i;
}

int64_t byte_to_char_index(std::string_view text, size_t byte) {
  // substr clamps byte to the text's size, so an offset past the end counts every character.
  return static_cast<int64_t>(utf8_char_count(text.substr(0, byte)));
}

bool is_white_space(char32_t c) {
  // Among bytes up to 0x20, only tab, LF, VT, FF, CR and space count. 0x1C to 0x1F and NUL do not.
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    // U+2000 to U+200A, the run of fixed-width spaces.
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view text) {
  // An ASCII byte at either end (nearly every text) is decided without decoding; only a non-ASCII
  // character goes through the decoder and the full white-space table.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto ascii_space = [](unsigned char b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); };
  size_t begin = 0;
  while (begin < text.size()) {
    if (byte(begin) < 0x80) {
      if (!ascii_space(byte(begin))) break;
      ++begin;
      continue;
    }
    char32_t c;
    size_t len = utf8_sequence(text, begin, c);
    // An invalid sequence at the front stops the trim, as a non-space would.
    if (len == 0 || !is_white_space(c)) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    if (byte(end - 1) < 0x80) {
      if (!ascii_space(byte(end - 1))) break;
      --end;
      continue;
    }
    // Step back to the start of the last character.
    size_t start = end - 1;
    while (start > begin && (byte(start) & 0xC0) == 0x80) --start;
    char32_t c;
    size_t len = utf8_sequence(text, start, c);
    // If the decoded sequence does not end exactly at end (extra continuation bytes), or is
    // invalid or not a space, trimming stops there.
    if (len == 0 || start + len != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric_char(char32_t c) {
  int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_decimal_digit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

std::string unicode_lower(std::string_view text) {
  bool ascii = true;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) ascii = false;
  // Pure ASCII needs only A to Z mapped, which avoids the decode and the UTF-16 round trip.
  if (ascii) {
    std::string out(text);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
  }
  // Through UTF-16 with ICU's root locale: full mappings, final sigma included, as Python does.
  std::u32string scalars = utf8_decode(text);
  std::vector<UChar> src;
  src.reserve(scalars.size() * 2);
  for (char32_t c : scalars) {
    // A scalar at or above U+10000 becomes a UTF-16 surrogate pair. For example, U+1F600 gives
    // D83D DE00.
    if (c >= 0x10000) {
      src.push_back(static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10)));
      src.push_back(static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      src.push_back(static_cast<UChar>(c));
    }
  }
  // Lowercasing can lengthen a text, so the destination gets three units per source unit plus a
  // margin.
  std::vector<UChar> dst(src.size() * 3 + 4);
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = u_strToLower(dst.data(), static_cast<int32_t>(dst.size()), src.data(),
                             static_cast<int32_t>(src.size()), "", &status);
  // On an ICU failure the input comes back unchanged rather than partly converted.
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  for (int32_t i = 0; i < len; ++i) {
    char32_t c = dst[i];
    // Rejoins a high surrogate with the unit after it. A high surrogate in the last position is
    // written as it stands.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len) {
      c = 0x10000 + ((c - 0xD800) << 10) + (dst[i + 1] - 0xDC00);
      ++i;
    }
    utf8_append(out, c);
  }
  return out;
}

std::string repeat_text(std::string_view text, size_t n) {
  std::string out;
  if (n == 0 || text.empty()) return out;
  const size_t total = text.size() * n;
  out.reserve(total);
  out += text;
  // The reserve keeps out.data() valid while it is appended to itself.
  while (out.size() < total) out.append(out.data(), std::min(out.size(), total - out.size()));
  return out;
}

std::string join_texts(std::span<const std::string> parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

std::optional<int64_t> read_int64_text(std::string_view s) {
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') negative = s[0] == '-', i = 1;
  if (i == s.size()) return std::nullopt;
  // The value is built in 128 bits so the check below runs before any 64-bit overflow.
  unsigned __int128 value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(s[i] - '0');
    // Allows one more than INT64_MAX so "-9223372036854775808" is accepted. Anything larger stops
    // at once, so the loop never runs on long digit strings.
    if (value > static_cast<unsigned __int128>(INT64_MAX) + 1) return std::nullopt;
  }
  // Without a minus sign, INT64_MAX + 1 does not fit: "9223372036854775808" gives nullopt.
  if (!negative && value > static_cast<unsigned __int128>(INT64_MAX)) return std::nullopt;
  // The negation is done in signed 128 bits, so negating INT64_MAX + 1 gives INT64_MIN exactly.
  return negative ? static_cast<int64_t>(-static_cast<__int128>(value)) : static_cast<int64_t>(value);
}

std::string underscores_to_spaces(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '_') c = ' ';
  return out;
}

}  // namespace orvane
