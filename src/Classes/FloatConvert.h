#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// A floating-point number truncated toward zero into 64 bits, checked: NaN gives 0 and values
// beyond the range saturate at its ends (a plain cast would be undefined behaviour).
inline int64_t TruncateToInt64(double iValue)
{
  constexpr double TwoPow63 = 9223372036854775808.0;
  if (std::isnan(iValue))
    return 0;
  if (iValue >= TwoPow63)
    return std::numeric_limits<int64_t>::max();
  if (iValue < -TwoPow63)
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(iValue);
}

// The number as a 64-bit integer when it has no fractional part and lies within the range; none
// otherwise (fractions, NaN, the infinities, whole numbers beyond the range).
inline std::optional<int64_t> WholeInt64(double iValue)
{
  constexpr double TwoPow63 = 9223372036854775808.0;
  if (!(iValue >= -TwoPow63 && iValue < TwoPow63) || std::trunc(iValue) != iValue)
    return std::nullopt;
  return static_cast<int64_t>(iValue);
}
