#include "Classes/FloatFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int SignificantDigits = 15;
constexpr int FixedExponentLow = -5;   // below 1E-5 the exponent form is used
constexpr int FixedExponentHigh = 15;  // from 1E15 on the exponent form is used

}  // namespace

std::string FormatFloat(double iValue)
{
  if (std::isnan(iValue))
    return "NAN";
  if (std::isinf(iValue))
    return iValue < 0 ? "-INF" : "INF";
  if (iValue == 0)
    return "0";

  // d.dddddddddddddde±XX: the rounded digits and the decimal exponent.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, iValue, std::chars_format::scientific, SignificantDigits - 1);
  const std::string_view text(buffer, result.ptr - buffer);
  const auto ePos = text.find('e');
  const bool negative = text.front() == '-';

  std::string digits;
  for (char c : text.substr(0, ePos))
    if (c >= '0' && c <= '9')
      digits += c;
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  int exponent = 0;
  const auto exponentText = text.substr(ePos + 1);
  std::from_chars(exponentText.data() + (exponentText.front() == '+'), exponentText.data() + exponentText.size(),
                  exponent);

  std::string out = negative ? "-" : "";
  const int digitCount = static_cast<int>(digits.size());
  if (exponent < FixedExponentLow || exponent >= FixedExponentHigh) {
    out += digits.front();
    if (digitCount > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent + 1 >= digitCount) {
    out += digits;
    out.append(static_cast<size_t>(exponent + 1 - digitCount), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<size_t>(exponent + 1));
  }
  return out;
}
