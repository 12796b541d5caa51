#include "Classes/JSONTextRepair.h"

#include <clocale>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::string_view ReplacementEscape = "\\ufffd";
// Printed with 17 significant digits, the largest double reads back as itself.
constexpr std::string_view LargestNumber = "1.7976931348623157e308";

bool IsHexDigit(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsNumberChar(char c)
{
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The code unit of the "\uXXXX" escape at iText[iPos], or nothing when there is none.
std::optional<unsigned> EscapedUnitAt(std::string_view iText, size_t iPos)
{
  if (iPos + 6 > iText.size() || iText[iPos] != '\\' || iText[iPos + 1] != 'u')
    return std::nullopt;
  unsigned unit = 0;
  for (size_t i = iPos + 2; i < iPos + 6; ++i) {
    const char c = iText[i];
    if (!IsHexDigit(c))
      return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return unit;
}

bool IsHighSurrogate(unsigned iUnit)
{
  return iUnit >= 0xD800 && iUnit <= 0xDBFF;
}

bool IsLowSurrogate(unsigned iUnit)
{
  return iUnit >= 0xDC00 && iUnit <= 0xDFFF;
}

// Whether the number token overflows a double: strtod reads all of it, with a point as decimal
// separator whatever the user's locale, and gives an infinity.
bool Overflows(std::string_view iToken)
{
  static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const std::string token(iToken);
  char* end = nullptr;
  const double value = strtod_l(token.c_str(), &end, CLocale);
  return end == token.c_str() + token.size() && std::isinf(value);
}

class TRepair {
public:
  explicit TRepair(std::string_view iText) : fText(iText) {}

  std::optional<std::string> Run()
  {
    for (size_t pos = 0; pos < fText.size();) {
      if (fText[pos] == '"')
        pos = SkipString(pos + 1);
      else if (IsNumberChar(fText[pos]))
        pos = Number(pos);
      else
        ++pos;
    }
    if (!fRepaired)
      return std::nullopt;
    *fRepaired += fText.substr(fCopied);
    return fRepaired;
  }

private:
  // Past the string whose content starts at iPos, replacing lone surrogate escapes on the way.
  size_t SkipString(size_t iPos)
  {
    while (iPos < fText.size()) {
      const char c = fText[iPos];
      if (c == '"')
        return iPos + 1;
      if (c != '\\') {
        ++iPos;
        continue;
      }
      const std::optional<unsigned> unit = EscapedUnitAt(fText, iPos);
      if (!unit) {
        iPos += 2;  // any other escape; the parser judges it
        continue;
      }
      if (IsHighSurrogate(*unit)) {
        const std::optional<unsigned> next = EscapedUnitAt(fText, iPos + 6);
        if (next && IsLowSurrogate(*next)) {
          iPos += 12;
          continue;
        }
      }
      if (IsHighSurrogate(*unit) || IsLowSurrogate(*unit))
        Replace(iPos, 6, ReplacementEscape);
      iPos += 6;
    }
    return iPos;
  }

  // Past the run of number characters at iPos, replacing it when it overflows.
  size_t Number(size_t iPos)
  {
    size_t end = iPos;
    while (end < fText.size() && IsNumberChar(fText[end]))
      ++end;
    const std::string_view token = fText.substr(iPos, end - iPos);
    if (Overflows(token))
      Replace(iPos, token.size(), token.front() == '-' ? "-" + std::string(LargestNumber) : std::string(LargestNumber));
    return end;
  }

  void Replace(size_t iPos, size_t iLength, std::string_view iReplacement)
  {
    if (!fRepaired)
      fRepaired.emplace().reserve(fText.size());
    *fRepaired += fText.substr(fCopied, iPos - fCopied);
    *fRepaired += iReplacement;
    fCopied = iPos + iLength;
  }

  const std::string_view fText;
  std::optional<std::string> fRepaired;
  size_t fCopied = 0;  // fText up to here is in fRepaired
};

}  // namespace

std::optional<std::string> RepairJSONText(std::string_view iText)
{
  return TRepair(iText).Run();
}
