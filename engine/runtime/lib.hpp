// Small text helpers the runtime and every layer above it share: UTF-8 decoding, Unicode
// White_Space trimming, the Unicode character classes that the unit and input readers test, and
// case mapping.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

// The scalar values of a UTF-8 text; a byte that does not start a valid sequence reads as U+FFFD.
std::u32string utf8_decode(std::string_view text);
void utf8_append(std::string& out, char32_t c);
std::string utf8_encode(std::u32string_view text);
// Decodes the character at text[i] into c and returns its length in bytes; a byte that does not
// start a valid sequence reads as U+FFFD of length 1.
size_t utf8_next(std::string_view text, size_t i, char32_t& c);
// Whether the whole text is well-formed UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut short.
bool utf8_valid(std::string_view text);
// The number of Unicode scalar values (an invalid byte counts as one).
size_t utf8_length(std::string_view text);

// Characters as the runtime's len(), indexing, slicing, text methods and regular expressions count
// them: a byte that is not a UTF-8 continuation byte, with the continuation bytes after it. Counting
// lead bytes needs no decoding; on valid UTF-8 (every text in practice) it agrees with utf8_length,
// and on any text it keeps the counts, lengths and offsets below consistent with one another.
size_t utf8_char_count(std::string_view text);
// The length in bytes of the character that starts at byte i (i < text.size()).
size_t utf8_char_length_at(std::string_view text, size_t i);
// The byte offset of character `pos` (a negative pos counts as 0, one past the end as the end).
size_t char_offset_to_byte(std::string_view text, int64_t pos);
// The number of characters in text[0, byte).
int64_t byte_to_char_index(std::string_view text, size_t byte);

// The Unicode White_Space property.
bool is_white_space(char32_t c);
// The text without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

// The Unicode Alphabetic property.
bool is_alphabetic(char32_t c);
// A numeric character: general category Nd, Nl or No.
bool is_numeric_char(char32_t c);
// A decimal digit: general category Nd.
bool is_decimal_digit(char32_t c);

// Full Unicode lowercase mapping, as Python's str.lower().
std::string unicode_lower(std::string_view text);

// text repeated n times, as Python's text * n for n >= 0; built by doubling copies, so that a
// one-character text repeated 2**28 times is 28 copies, not 2**28 appends.
std::string repeat_text(std::string_view text, size_t n);

// The parts joined by sep, as Python's sep.join(parts).
std::string join_texts(std::span<const std::string> parts, std::string_view sep);
// A name such as "flow_rate" as words: every "_" becomes a space.
std::string underscores_to_spaces(std::string_view text);

// A signed 64-bit decimal integer: an optional "+" or "-", then ASCII digits and nothing else.
std::optional<int64_t> read_int64_text(std::string_view text);

}  // namespace orvane
