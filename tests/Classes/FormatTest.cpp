#include "Classes/Format.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

TEST(Format, FollowsTheConversionRules)
{
  EXPECT_EQ(Format("%.8x", 255), "000000FF");
  EXPECT_EQ(Format("%x", 0xabcdef), "ABCDEF");
  EXPECT_EQ(Format("%.2x", static_cast<uint8_t>(1)), "01");
  EXPECT_EQ(Format("%.2x", 0x1234), "1234");  // the precision is a minimum
  EXPECT_EQ(Format("%x", -1), "FFFFFFFF");    // two's complement of the argument's width
  EXPECT_EQ(Format("%x", int64_t{-1}), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Format("%x", static_cast<int8_t>(-1)), "FF");
  EXPECT_EQ(Format("%d", -42), "-42");
  EXPECT_EQ(Format("%.3d", -5), "-005");
  EXPECT_EQ(Format("%.04d-%.02d", 21, 3), "0021-03");
  EXPECT_EQ(Format("%d", std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Format("%d", std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(Format("%u", -1), "4294967295");
  EXPECT_EQ(Format("%d", static_cast<uint8_t>(200)), "200");
  EXPECT_EQ(Format("100%%"), "100%");
  EXPECT_EQ(Format("%s (%s)", std::string("Desk"), "Studio 1"), "Desk (Studio 1)");
  EXPECT_EQ(Format("%s%s", std::string_view("a"), 'b'), "ab");
  EXPECT_EQ(Format("[%s]", static_cast<const char*>(nullptr)), "[]");
  EXPECT_EQ(Format("Connecting to %s:%d", "127.0.0.1", 2008), "Connecting to 127.0.0.1:2008");
}

// What Format refuses when the program is compiled.
using enum FormatDetail::TArgKind;
static_assert(FormatDetail::Matches("%s: %.2x %%", std::array{Text, Unsigned}));
static_assert(!FormatDetail::Matches("%d", std::array{Text}));
static_assert(!FormatDetail::Matches("%s", std::array{Signed}));
static_assert(!FormatDetail::Matches("%s %s", std::array{Text}));
static_assert(!FormatDetail::Matches("%s", std::array{Text, Text}));

TEST(Format, RuntimeTextsAreCheckedWhenUsed)
{
  EXPECT_EQ(FormatRuntime("channel/%d/level", 3), "channel/3/level");
  const char* const bad[] = {"%d", "%s %s", "%d %d", "%f", "%", "%.x", "%.1s", "%.1234x", "no conversion"};
  for (const char* text : bad) {
    try {
      FormatRuntime(text, "text");
      ADD_FAILURE() << text << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "Format '" + std::string(text) + "' invalid or incompatible with argument");
    }
  }
}

TEST(Format, IgnoresTheLocale)
{
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with other digit grouping is installed";
  EXPECT_EQ(Format("%d", 1234567), "1234567");
  std::setlocale(LC_ALL, saved.c_str());
}
