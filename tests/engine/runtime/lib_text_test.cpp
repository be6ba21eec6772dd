// The text helpers the runtime's roles share: repetition, UTF-8 validity, character offsets and
// trimming white space.
#include <string>

#include <gtest/gtest.h>

#include "engine/runtime/lib.hpp"

namespace orvane {
namespace {

TEST(RepeatText, AsPythonTextTimesN) {
  EXPECT_EQ(repeat_text("ab", 3), "ababab");
  EXPECT_EQ(repeat_text("ab", 1), "ab");
  EXPECT_EQ(repeat_text("ab", 0), "");
  EXPECT_EQ(repeat_text("", 5), "");
  EXPECT_EQ(repeat_text("\u00e9", 2), "\u00e9\u00e9");
  // Doubling must stop at the exact length, not at the next power of two.
  EXPECT_EQ(repeat_text("x", 1000001).size(), 1000001u);
}

TEST(Utf8Valid, RefusesEveryMalformedSequence) {
  EXPECT_TRUE(utf8_valid(""));
  EXPECT_TRUE(utf8_valid("abc \u00e9\u20ac\U0001F600"));
  for (const char* bad : {"ab\xff", "a\xc0\x80", "\xed\xa0\x80x", "x\xe2\x82", "\x80", "\xf4\x90\x80\x80"})
    EXPECT_FALSE(utf8_valid(bad)) << bad;
}

TEST(CharOffsets, CountCharactersNotBytes) {
  const std::string text = "\u00e4b\u00e4";  // 5 bytes, 3 characters
  EXPECT_EQ(utf8_char_count(text), 3u);
  EXPECT_EQ(char_offset_to_byte(text, -1), 0u);
  EXPECT_EQ(char_offset_to_byte(text, 1), 2u);
  EXPECT_EQ(char_offset_to_byte(text, 2), 3u);
  EXPECT_EQ(char_offset_to_byte(text, 9), 5u);
  EXPECT_EQ(byte_to_char_index(text, 3), 2);
  EXPECT_EQ(utf8_char_length_at(text, 0), 2u);
  EXPECT_EQ(utf8_char_length_at(text, 2), 1u);
}

TEST(TrimWhiteSpace, AsciiAndUnicodeSpaceAtEitherEnd) {
  struct Case {
    std::string text, trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"mg/L", "mg/L"},
      {"  1/day \t\r\n", "1/day"},
      {"\x0b\x0c x \x0b\x0c", "x"},
      {" \t ", ""},
      // Not white space: other control bytes stay.
      {"\x1f x \x01", "\x1f x \x01"},
      // Unicode spaces: no-break, en quad, ideographic, next line; mixed with ASCII ones.
      {"\u00a0 m\u00b3/s\u2000 \u3000", "m\u00b3/s"},
      {" \u0085x\u0085 ", "x"},
      {"\u00b0C", "\u00b0C"},
      {"x \u00b0", "x \u00b0"},
      {"\u00a0\u00a0", ""},
      // A malformed sequence at an end is not white space, and stops the trimming there.
      {" \xc2 ", "\xc2"},
      {" a\x80 ", "a\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace orvane
