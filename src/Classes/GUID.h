#pragma once

#include <array>
#include <compare>
#include <cstdint>

// A 128-bit globally unique identifier; all zero is the empty GUID.
struct TGUID {
  std::array<uint8_t, 16> Bytes{};

  bool IsEmpty() const { return *this == TGUID(); }
  friend auto operator<=>(const TGUID&, const TGUID&) = default;
};

// A new random GUID (version 4).
TGUID NewGUID();
