#include "Classes/FloatFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr int SignificantDigits = 15;
constexpr int FixedExponentLow = -5;   // below 1E-5 the exponent form is used
constexpr int FixedExponentHigh = 15;  // from 1E15 on the exponent form is used

char* Copy(char* oBuffer, std::string_view iText)
{
  std::memcpy(oBuffer, iText.data(), iText.size());
  return oBuffer + iText.size();
}

}  // namespace

char* FormatFloatTo(char* oBuffer, double iValue)
{
  if (std::isnan(iValue))
    return Copy(oBuffer, "NAN");
  if (std::isinf(iValue))
    return Copy(oBuffer, iValue < 0 ? "-INF" : "INF");
  if (iValue == 0)
    return Copy(oBuffer, "0");

  // A whole number below 1E15 has at most 15 digits: its integer text is the same, and quicker.
  if (std::abs(iValue) < 1e15 && std::trunc(iValue) == iValue)
    return std::to_chars(oBuffer, oBuffer + FormatFloatBufferSize, static_cast<int64_t>(iValue)).ptr;

  // -d.dddddddddddddde±XX: the rounded digits and the decimal exponent.
  char scientific[FormatFloatBufferSize];
  const auto result = std::to_chars(scientific, scientific + sizeof scientific, iValue,
                                    std::chars_format::scientific, SignificantDigits - 1);
  const std::string_view text(scientific, result.ptr - scientific);
  const auto ePos = text.find('e');

  char digits[SignificantDigits];
  int digitCount = 0;
  for (char c : text.substr(0, ePos))
    if (c >= '0' && c <= '9')
      digits[digitCount++] = c;
  while (digitCount > 1 && digits[digitCount - 1] == '0')
    --digitCount;

  int exponent = 0;
  const auto exponentText = text.substr(ePos + 1);
  std::from_chars(exponentText.data() + (exponentText.front() == '+'), exponentText.data() + exponentText.size(),
                  exponent);

  char* out = oBuffer;
  if (text.front() == '-')
    *out++ = '-';
  if (exponent < FixedExponentLow || exponent >= FixedExponentHigh) {
    *out++ = digits[0];
    if (digitCount > 1) {
      *out++ = '.';
      out = Copy(out, std::string_view(digits + 1, digitCount - 1));
    }
    *out++ = 'E';
    out = std::to_chars(out, oBuffer + FormatFloatBufferSize, exponent).ptr;
  } else if (exponent < 0) {
    out = Copy(out, "0.");
    std::memset(out, '0', static_cast<size_t>(-exponent - 1));
    out += -exponent - 1;
    out = Copy(out, std::string_view(digits, digitCount));
  } else if (exponent + 1 >= digitCount) {
    // rounding to 15 digits may have made a whole number (0.99999999999999999 gives 1)
    out = Copy(out, std::string_view(digits, digitCount));
    std::memset(out, '0', static_cast<size_t>(exponent + 1 - digitCount));
    out += exponent + 1 - digitCount;
  } else {
    out = Copy(out, std::string_view(digits, exponent + 1));
    *out++ = '.';
    out = Copy(out, std::string_view(digits + exponent + 1, digitCount - exponent - 1));
  }
  return out;
}

std::string FormatFloat(double iValue)
{
  char buffer[FormatFloatBufferSize];
  return std::string(buffer, FormatFloatTo(buffer, iValue));
}
