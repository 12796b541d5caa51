/*
 * Pins down the text, colour, byte and number helpers by example and by random comparison. The
 * natural-order tests build on each other: CompareNatural sets the order, LessNatural breaks its
 * ties by bytes, and NaturalSortKey and SortNatural must agree with those two. The random tests
 * use fixed seeds, so a failure can be repeated. The remaining tests are independent and dwell on
 * the limits of what is accepted.
 */
#include "Classes/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

TEST(Tools, VersionString)
{
  const TExeVersion version{1, 2, 3, 4};
  EXPECT_EQ(GetVersionString(version, true, true), "1.2.3 Build 4");
  EXPECT_EQ(GetVersionString(version, true, false), "1.2.3");
  EXPECT_EQ(GetVersionString(version, false, false), "1.2");
  // The program's own version is not known here, so the short overload is compared with the
  // explicit one.
  TExeVersion own;
  EXPECT_TRUE(GetExeVersion(own));
  EXPECT_EQ(GetVersionString(false, false), GetVersionString(own, false, false));
}

TEST(Tools, CompareNaturalOrdersDigitRunsByValue)
{
  // Each pair is tried both ways round, so the order must be antisymmetric. In "x1y" and "x01z"
  // the runs 1 and 01 tie and y before z decides. "id_1" precedes "ida" because '_' (0x5F) lies
  // below 'a' (0x61), though above 'A' (0x41): letters must compare as lower case. The longest
  // digit runs exceed 64 bits, so converting them to an integer would not do.
  const struct {
    const char* a;
    const char* b;
  } ascending[] = {
      {"x2", "x10"},
      {"desk9", "desk10"},
      {"a", "b"},
      {"a", "B"},
      {"B", "c"},
      {"", "a"},
      {"x", "x1"},
      {"x1y", "x01z"},
      {"a1b2", "a1b10"},
      {"9", "a"},
      {"id_1", "ida"},
      {"99999999999999999999999999", "100000000000000000000000000"},
      {"v00000000000000000000000000000000000001", "v2"},
  };
  for (const auto& c : ascending) {
    EXPECT_LT(CompareNatural(c.a, c.b), 0) << c.a << " < " << c.b;
    EXPECT_GT(CompareNatural(c.b, c.a), 0) << c.b << " > " << c.a;
  }
  EXPECT_EQ(CompareNatural("Desk 10", "Desk 10"), 0);
}

TEST(Tools, CompareNaturalFindsTextsEqualThatDifferOnlyInLetterCaseOrLeadingZeros)
{
  const struct {
    const char* a;
    const char* b;
  } equal[] = {
      {"desk", "DESK"}, {"Desk 10", "dEsK 10"}, {"a01", "a1"}, {"IO02b", "io2B"}, {"x0", "X00"}, {"", ""},
  };
  for (const auto& c : equal) {
    EXPECT_EQ(CompareNatural(c.a, c.b), 0) << c.a << " = " << c.b;
    EXPECT_EQ(CompareNatural(c.b, c.a), 0) << c.b << " = " << c.a;
  }
}

TEST(Tools, LessNaturalPutsNaturallyEqualTextsSideBySideInAStableOrder)
{
  // Their bytes order texts that are equal in natural order, so a sort never depends on where
  // they started.
  EXPECT_TRUE(LessNatural("DESK", "desk"));
  // Upper case comes first by bytes: 'D' is 0x44, 'd' is 0x64.
  EXPECT_FALSE(LessNatural("desk", "DESK"));
  EXPECT_TRUE(LessNatural("a01", "a1"));
  std::vector<std::string> ids = {"IO10", "io9", "IO9", "io10", "io2", "Io02", "io1b", "io1A"};
  // "Io02" and "io2" tie naturally, and 'I' before 'i' settles it; "io1A" and "io1b" differ by
  // letter already.
  std::vector<std::string> expected = {"io1A", "io1b", "Io02", "io2", "IO9", "io9", "IO10", "io10"};
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(ids.begin(), ids.end(), random);
    std::sort(ids.begin(), ids.end(), LessNatural);
    EXPECT_EQ(ids, expected);
  }
}

TEST(Tools, NaturalSortKeysOrderAsCompareNaturalDoes)
{
  const auto keyOrder = [](const std::string& a, const std::string& b) {
    return NaturalSortKey(a).compare(NaturalSortKey(b));
  };
  // Comparisons promise a sign, not a size, so 5 and 1 must both count as 1.
  const auto sign = [](int iValue) { return (iValue > 0) - (iValue < 0); };
  // Characters around the digits and the letters in byte order, letters of both cases, NUL and a
  // byte above 0x7F.
  const std::string alphabet("aAbB0019/_ \0\xFF", 13);
  // The alphabet's length is passed explicitly because its NUL would otherwise end the text early.
  std::mt19937 random(11);
  for (int round = 0; round < 200000; ++round) {
    std::string a, b;
    // Lengths run from 0 to 6, so empty texts and prefixes of one another turn up.
    for (auto* text : {&a, &b})
      for (int length = static_cast<int>(random() % 7); length > 0; --length)
        *text += alphabet[random() % alphabet.size()];
    ASSERT_EQ(sign(keyOrder(a, b)), sign(CompareNatural(a, b))) << '"' << a << "\" vs \"" << b << '"';
  }
}

TEST(Tools, SortNaturalSortsRecordsByTheirText)
{
  struct TRecord {
    std::string ID;
    int Payload;
  };
  std::vector<TRecord> records;
  // The payload is the position before sorting: 0 for "IO10", 7 for "io1A".
  for (const char* id : {"IO10", "io9", "IO9", "io10", "io2", "Io02", "io1b", "io1A"})
    records.push_back({id, static_cast<int>(records.size())});
  // The spelled-out return type makes the lambda hand back a reference; a deduced one would copy
  // the text.
  SortNatural(records, [](const TRecord& r) -> const std::string& { return r.ID; });
  std::vector<std::string> ids;
  for (const auto& r : records)
    ids.push_back(r.ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"io1A", "io1b", "Io02", "io2", "IO9", "io9", "IO10", "io10"}));
  EXPECT_EQ(records[0].Payload, 7) << "records move whole";
}

TEST(Tools, SortNaturalAgreesWithLessNatural)
{
  // Long shared prefixes, texts that end inside the eight bytes after them, NUL bytes.
  const std::string alphabet("aA0019/\0", 9);
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> texts;
    const std::string prefix = round % 2 ? "channel/" : "";
    // From 0 to 59 texts, so the empty list is covered too.
    for (int n = static_cast<int>(random() % 60); n > 0; --n) {
      std::string text = prefix;
      for (int length = static_cast<int>(random() % 12); length > 0; --length)
        text += alphabet[random() % alphabet.size()];
      texts.push_back(text);
    }
    auto expected = texts;
    // Texts that tie here are identical byte for byte, so there is just one correct result to
    // compare with.
    std::sort(expected.begin(), expected.end(), LessNatural);
    SortNatural(texts, [](const std::string& iText) -> const std::string& { return iText; });
    ASSERT_EQ(texts, expected);
  }
}

TEST(Tools, Colours)
{
  // Red sits in the lowest byte of a TColor: 0x123456 has red 56, green 34 and blue 12, giving
  // "#563412".
  EXPECT_EQ(ColorToHTMLColor(0x0000FF), "#FF0000");
  EXPECT_EQ(ColorToHTMLColor(0x123456), "#563412");
  EXPECT_EQ(ColorToHTMLColor(clNone), "");
  TColor color = 7;
  EXPECT_TRUE(TryHTMLColorToColor("#FF0000", color));
  EXPECT_EQ(color, 0x0000FFu);
  EXPECT_TRUE(TryHTMLColorToColor("#563412", color));
  EXPECT_EQ(color, 0x123456u);
  // Text after the six digits is ignored, and lower-case digits are accepted.
  EXPECT_TRUE(TryHTMLColorToColor("#a0b0c0 and more", color));
  EXPECT_EQ(color, 0xC0B0A0u);
  // A text without a leading '#' is no colour: the result is false and the 7 stays.
  color = 7;
  EXPECT_FALSE(TryHTMLColorToColor("FF0000", color));
  EXPECT_FALSE(TryHTMLColorToColor("", color));
  EXPECT_EQ(color, 7u);
  // After a '#', six hex digits must follow or it throws. Signs and blanks are listed because
  // common number parsers accept them.
  for (const char* bad : {"#", "#FF00", "#GG0000", "#-10000", "# 10000", "#FF00+1"})
    EXPECT_THROW(TryHTMLColorToColor(bad, color), std::runtime_error) << bad;
}

TEST(Tools, AppendHexBytes)
{
  const uint8_t bytes[] = {1, 171, 255};
  std::string text;
  // A count of -1 means up to the end of the array.
  AppendHexBytes(bytes, 0, -1, text);
  EXPECT_EQ(text, "01 AB FF");
  // A blank goes in front when the text already holds something.
  AppendHexBytes(bytes, 1, 1, text);
  EXPECT_EQ(text, "01 AB FF AB");
  text = "Data:";
  // Asks for ten bytes where one is left; the count is cut to fit.
  AppendHexBytes(bytes, 2, 10, text);
  EXPECT_EQ(text, "Data: FF");
  text.clear();
  // A start at or past the end, or a count of zero, appends nothing, not even a blank.
  AppendHexBytes(bytes, 3, -1, text);
  AppendHexBytes(bytes, 99, 1, text);
  AppendHexBytes(bytes, 0, 0, text);
  EXPECT_EQ(text, "");
}

TEST(Tools, SwapBytes32)
{
  static_assert(SwapBytes32(0x11223344) == 0x44332211);
  EXPECT_EQ(SwapBytes32(0xFF000001), 0x010000FFu);
}

TEST(Tools, TryStrToFloatReadsWholeFiniteNumbersWithADecimalPoint)
{
  // "1e999" is beyond the range of a double and is refused rather than turned into infinity.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"41.5", 41.5}, {"-12.5", -12.5}, {"3", 3.0}, {"1e3", 1000.0}, {"-12,5", std::nullopt}, {"", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt}};
  for (const auto& [text, value] : cases)
    EXPECT_EQ(TryStrToFloat(text), value) << text;
}
