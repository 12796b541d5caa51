#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Free routines used across the program.

// The program's version (major, minor, release, build), as the build sets it.
struct TExeVersion {
  int Major = 0;
  int Minor = 0;
  int Release = 0;
  int Build = 0;
};

// The program's version; true when it is known (always, since the build sets it).
bool GetExeVersion(TExeVersion& oVersion);
// "%d.%d" (major, minor), with ".%d" (release) and " Build %d" (build) appended when asked.
std::string GetVersionString(bool iWithRelease, bool iWithBuild);
std::string GetVersionString(const TExeVersion& iVersion, bool iWithRelease, bool iWithBuild);

// ASCII letter case only, as every name in files and protocols is compared.
std::string LowerCase(std::string_view iText);
bool SameText(std::string_view a, std::string_view b);

// Natural order: letter case ignored, runs of digits compared by their value (any length), and
// texts that are still equal then ordered by their bytes, so that "x2" comes before "x10" and
// sorting with it is well defined. Negative, zero (only for identical texts) or positive.
int CompareNatural(std::string_view a, std::string_view b);
inline bool LessNatural(std::string_view a, std::string_view b) { return CompareNatural(a, b) < 0; }
// A byte string whose plain order (std::string::compare) is the natural order, for sorting many
// texts fast: texts whose keys are equal differ only in letter case or leading zeros, and their own
// bytes then order them, as CompareNatural does.
std::string NaturalSortKey(std::string_view iText);

// A colour as red + green * 256 + blue * 65536; clNone stands for no colour.
using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;

// "#RRGGBB" in upper-case hexadecimal; empty for clNone.
std::string ColorToHTMLColor(TColor iColor);
// False when the text does not start with "#"; otherwise reads the two hexadecimal digits of red,
// green and blue that follow and fails with std::runtime_error when they are not that.
bool TryHTMLColorToColor(std::string_view iText, TColor& oColor);

// Appends the bytes from iStart on as two upper-case hexadecimal digits each, with a single space
// before each byte whenever the text is not empty; at most iCount bytes, all when iCount < 0.
void AppendHexBytes(std::span<const uint8_t> iBytes, size_t iStart, ptrdiff_t iCount, std::string& ioText);

constexpr uint32_t SwapBytes32(uint32_t iValue)
{
  return (iValue >> 24) | ((iValue >> 8) & 0xFF00) | ((iValue << 8) & 0xFF0000) | (iValue << 24);
}
