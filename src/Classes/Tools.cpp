/*
 * Builds version texts, orders text naturally, and converts numbers, colours and bytes to and from
 * text. CompareNatural and AppendNaturalSortKey are two forms of one order: both take digit runs
 * from SignificantDigits and fold case with ToLower, and a change to one must be matched in the
 * other, or SortNatural and LessNatural would disagree. The integer and float parsers take the
 * whole text or nothing. Nothing here keeps state between calls.
 */
#include "Classes/Tools.h"

#include "Classes/Format.h"
#include "Version.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

bool GetExeVersion(TExeVersion& oVersion)
{
  oVersion = {Version::Major, Version::Minor, Version::Release, Version::Build};
  return true;
}

std::string GetVersionString(bool iWithRelease, bool iWithBuild)
{
  TExeVersion version;
  GetExeVersion(version);
  return GetVersionString(version, iWithRelease, iWithBuild);
}

std::string GetVersionString(const TExeVersion& iVersion, bool iWithRelease, bool iWithBuild)
{
  // Version 1, 2, 3, 4 gives "1.2", or "1.2.3 Build 4" with both parts asked for.
  std::string text = Format("%d.%d", iVersion.Major, iVersion.Minor);
  if (iWithRelease)
    text += Format(".%d", iVersion.Release);
  if (iWithBuild)
    text += Format(" Build %d", iVersion.Build);
  return text;
}

namespace {

constexpr char ToLower(char c)
{
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

int Sign(int iValue)
{
  return (iValue > 0) - (iValue < 0);
}

// The digit run starting at iText[ioPos] without its leading zeros (but its last digit); moves
// ioPos past the run.
std::string_view SignificantDigits(std::string_view iText, size_t& ioPos)
{
  // Stops at the run's last digit, so "007" gives "7" and "000" still gives "0" and not an empty
  // run.
  while (ioPos + 1 < iText.size() && iText[ioPos] == '0' && IsDigit(iText[ioPos + 1]))
    ++ioPos;
  const size_t start = ioPos;
  while (ioPos < iText.size() && IsDigit(iText[ioPos]))
    ++ioPos;
  return iText.substr(start, ioPos - start);
}

// Compares the digit runs starting at a[ioA] and b[ioB] by value and moves both past their run.
int CompareDigitRuns(std::string_view a, size_t& ioA, std::string_view b, size_t& ioB)
{
  const std::string_view digitsA = SignificantDigits(a, ioA);
  const std::string_view digitsB = SignificantDigits(b, ioB);
  // With leading zeros gone, the longer run is the larger number, and runs of equal length order
  // as text does. No number is built, so a run of any length cannot overflow.
  if (digitsA.size() != digitsB.size())
    return digitsA.size() < digitsB.size() ? -1 : 1;
  return Sign(digitsA.compare(digitsB));
}

}  // namespace

std::string LowerCase(std::string_view iText)
{
  std::string text(iText);
  for (char& c : text)
    c = ToLower(c);
  return text;
}

bool SameText(std::string_view a, std::string_view b)
{
  // Folding ASCII case never changes the length, so texts of different sizes cannot match.
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToLower(a[i]) != ToLower(b[i]))
      return false;
  return true;
}

int CompareNatural(std::string_view a, std::string_view b)
{
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // Only two runs facing each other compare by value; a digit facing another character is
    // compared as a plain byte below.
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (const int order = CompareDigitRuns(a, i, b, j))
        return order;
      continue;
    }
    // Unsigned, so that the bytes of non-ASCII characters sort after ASCII rather than before it.
    const auto ca = static_cast<unsigned char>(ToLower(a[i++]));
    const auto cb = static_cast<unsigned char>(ToLower(b[j++]));
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  // One text is used up: the one with something left sorts later, as "x1" does after "x".
  if (i < a.size() || j < b.size())
    return i < a.size() ? 1 : -1;
  return 0;
}

void AppendNaturalSortKey(std::string_view iText, std::string& ioKey)
{
  for (size_t i = 0; i < iText.size();) {
    if (!IsDigit(iText[i])) {
      ioKey += ToLower(iText[i++]);
      continue;
    }
    // A digit run: a marker that sorts as a digit does against any other character, then the
    // significant length (big-endian, so that a shorter number sorts first), then the digits.
    const std::string_view digits = SignificantDigits(iText, i);
    const auto length = static_cast<uint32_t>(digits.size());
    // "x2" gives x, 0, the bytes 0 0 0 1, then 2; "x10" gives x, 0, the bytes 0 0 0 2, then 10.
    // The lengths differ before any digit is compared, so "x2" sorts first.
    ioKey += '0';
    for (int shift = 24; shift >= 0; shift -= 8)
      ioKey += static_cast<char>((length >> shift) & 0xFF);
    ioKey += digits;
  }
}

std::string NaturalSortKey(std::string_view iText)
{
  std::string key;
  // A digit run adds five bytes to the key, so the spare eight cover one run; with more, the
  // string may grow.
  key.reserve(iText.size() + 8);
  AppendNaturalSortKey(iText, key);
  return key;
}

std::string ColorToHTMLColor(TColor iColor)
{
  // clNone has bits set above the three colour bytes, so no red, green and blue mix equals it.
  if (iColor == clNone)
    return {};
  return Format("#%.2x%.2x%.2x", iColor & 0xFF, (iColor >> 8) & 0xFF, (iColor >> 16) & 0xFF);
}

bool TryHTMLColorToColor(std::string_view iText, TColor& oColor)
{
  if (iText.empty() || iText.front() != '#')
    return false;
  TColor color = 0;
  for (int component = 0; component < 3; ++component) {
    const std::string_view digits = iText.substr(std::min(iText.size(), size_t(1 + 2 * component)), 2);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The size test catches a text that ends too early, and the end test a pair such as "1G", of
    // which from_chars would read just the 1.
    if (digits.size() != 2 || error != std::errc() || end != digits.data() + digits.size())
      throw std::runtime_error(Format("'%s' is not a valid colour", iText));
    // Red lands in the lowest byte: "#FF8000" gives 0x0080FF.
    color |= value << (8 * component);
  }
  // Set only once all three components are read, so oColor is untouched when the text is refused.
  oColor = color;
  return true;
}

std::optional<int> TryStrToInt(std::string_view iText)
{
  int value = 0;
  const auto [end, error] = std::from_chars(iText.data(), iText.data() + iText.size(), value);
  // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" give nothing, as do an
  // empty text and a number too large for int.
  if (error != std::errc() || end != iText.data() + iText.size())
    return std::nullopt;
  return value;
}

int StrToInt(std::string_view iText)
{
  if (const std::optional<int> value = TryStrToInt(iText))
    return *value;
  throw std::runtime_error(Format("'%s' is not a valid integer value", iText));
}

std::optional<double> TryStrToFloat(std::string_view iText)
{
  double value = 0;
  const auto [end, error] = std::from_chars(iText.data(), iText.data() + iText.size(), value);
  // from_chars also reads "inf" and "nan", which the isfinite test turns away.
  if (error != std::errc() || end != iText.data() + iText.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

int HexDigitValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

void AppendHexBytes(std::span<const uint8_t> iBytes, size_t iStart, ptrdiff_t iCount, std::string& ioText)
{
  if (iStart >= iBytes.size())
    return;
  auto bytes = iBytes.subspan(iStart);
  // The sign is tested before the cast, which would turn a negative count into a huge one.
  if (iCount >= 0 && static_cast<size_t>(iCount) < bytes.size())
    bytes = bytes.first(static_cast<size_t>(iCount));
  ioText.reserve(ioText.size() + 3 * bytes.size());
  static constexpr char Digits[] = "0123456789ABCDEF";
  for (uint8_t byte : bytes) {
    // The space also parts the first byte from text already there: "AB" and the byte 0F give "AB
    // 0F".
    if (!ioText.empty())
      ioText += ' ';
    ioText += Digits[byte >> 4];
    ioText += Digits[byte & 0xF];
  }
}
