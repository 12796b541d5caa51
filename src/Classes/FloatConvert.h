#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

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
