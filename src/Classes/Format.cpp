#include "Classes/Format.h"

#include <charconv>
#include <stdexcept>

namespace FormatDetail {

namespace {

void AppendNumber(std::string& ioText, const TArg& iArg, char iConversion, size_t iPrecision)
{
  const unsigned widthBits = iArg.Bytes * 8u;
  const uint64_t ownWidth = widthBits >= 64 ? iArg.Bits : iArg.Bits & ((uint64_t{1} << widthBits) - 1);
  const bool negative = iConversion == 'd' && iArg.Kind == TArgKind::Signed && static_cast<int64_t>(iArg.Bits) < 0;
  // The magnitude of a negative signed value; unsigned arithmetic keeps INT64_MIN defined.
  const uint64_t magnitude = iConversion != 'd' ? ownWidth : negative ? 0 - iArg.Bits : iArg.Bits;

  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude, iConversion == 'x' ? 16 : 10).ptr;
  const size_t count = static_cast<size_t>(end - digits);
  if (negative)
    ioText += '-';
  if (iPrecision > count)
    ioText.append(iPrecision - count, '0');
  for (const char* p = digits; p != end; ++p)
    ioText += (*p >= 'a' && *p <= 'f') ? static_cast<char>(*p - 'a' + 'A') : *p;
}

}  // namespace

void FormatTextDoesNotMatchItsArguments() {}

void RaiseInvalidFormat(std::string_view iFormat)
{
  throw std::runtime_error("Format '" + std::string(iFormat) + "' invalid or incompatible with argument");
}

std::string FormatArgs(std::string_view iFormat, std::span<const TArg> iArgs)
{
  std::string text;
  text.reserve(iFormat.size() + 16 * iArgs.size());
  size_t next = 0;
  for (size_t i = 0; i < iFormat.size(); ++i) {
    if (iFormat[i] != '%') {
      text += iFormat[i];
      continue;
    }
    if (iFormat[++i] == '%') {
      text += '%';
      continue;
    }
    size_t precision = 0;
    if (iFormat[i] == '.')
      for (++i; iFormat[i] >= '0' && iFormat[i] <= '9'; ++i)
        precision = precision * 10 + static_cast<size_t>(iFormat[i] - '0');
    const TArg& arg = iArgs[next++];
    if (iFormat[i] == 's')
      text += arg.Text;
    else
      AppendNumber(text, arg, iFormat[i], precision);
  }
  return text;
}

}  // namespace FormatDetail
