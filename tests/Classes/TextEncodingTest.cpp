#include "Classes/TextEncoding.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(TextEncoding, TellsWellFormedUtf8FromEverythingElse)
{
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII \x7f"s, true},
      {"\0"s, true},
      {"\xC3\x84", true},              // U+00C4
      {"\xEF\xBF\xBD", true},          // U+FFFD
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xC3", false},                 // cut short
      {"\xE2\x82", false},             // cut short
      {"\x84", false},                 // continuation without a lead byte
      {"\xC0\xAF", false},             // overlong
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate D800
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false}, // five-byte form
      {"\xC4\xFC", false},             // Latin-1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    // Long ASCII runs are checked a word at a time: the sequence anywhere before, across and after
    // a word's bounds.
    for (size_t run = 1; run <= 17; ++run) {
      const std::string text = std::string(run, 'a') + c.bytes + "and more ASCII after it";
      EXPECT_EQ(IsValidUtf8(text), c.valid) << run << " " << testing::PrintToString(c.bytes);
    }
  }
}

TEST(TextEncoding, DecodesFileBytes)
{
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xC3\x84", "\xC3\x84"},                            // UTF-8 stays
      {"\xC4 \xFF", "\xC3\x84 \xC3\xBF"},                  // Latin-1, one byte per character
      {"\xFF\xFE", ""},                                    // the mark alone
      {"\xFF\xFE" "A\0\xC4\0"s, "A\xC3\x84"},              // UTF-16 LE
      {"\xFF\xFE" "<\xD8\xB5\xDF"s, "\xF0\x9F\x8E\xB5"},   // surrogate pair: U+1F3B5
      {"\xFF\xFE" "\xB5\xDF<\xD8"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // pair in the wrong order
      {"\xFF\xFE" "<\xD8"s, "\xEF\xBF\xBD"},               // high surrogate at the end
      {"\xFF\xFE" "A\0B"s, "A\xEF\xBF\xBD"},               // odd last byte
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeFileText(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(TextEncoding, ReadsWindows1252BytesOnePerCharacter)
{
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"Mic 1\0"s, "Mic 1\0"s},
      {"\x80", "\xE2\x82\xAC"},                   // euro sign U+20AC
      {"\x8A\x9F", "\xC5\xA0\xC5\xB8"},           // U+0160, U+0178
      {"\x93" "ON AIR" "\x94", "\xE2\x80\x9C" "ON AIR" "\xE2\x80\x9D"},
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined: their own code
      {"\xA0\xE4\xFF", "\xC2\xA0\xC3\xA4\xC3\xBF"},  // as Latin-1 from A0 on
  };
  for (const auto& c : cases)
    EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(TextEncoding, WritesTextAsWindows1252BytesWithAQuestionMarkForWhatItLacks)
{
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"+49 89 1234", "+49 89 1234"},
      {"\xE2\x82\xAC \xC5\xA0\xC5\xB8", "\x80 \x8A\x9F"},     // euro sign, U+0160, U+0178
      {"\xC2\x81\xC2\x9D", "\x81\x9D"},                     // the undefined bytes: their own code
      {"\xC2\xA0\xC3\xA4\xC3\xBF", "\xA0\xE4\xFF"},          // Latin-1 from A0 on
      {"\xC2\x80 \xCE\xA9 \xF0\x9F\x8E\xA4", "? ? ?"},       // U+0080, omega, an emoji: not in it
      {"a\xFF" "b\xC3", "a?b?"},                             // no well-formed sequence
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8ToWindows1252(c.text), c.bytes) << testing::PrintToString(c.text);
}
