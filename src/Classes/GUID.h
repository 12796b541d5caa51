#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>

// A 128-bit globally unique identifier; all zero is the empty GUID.
struct TGUID {
  std::array<uint8_t, 16> Bytes{};

  bool IsEmpty() const { return *this == TGUID(); }
  friend auto operator<=>(const TGUID&, const TGUID&) = default;
};

// A new random GUID (version 4).
TGUID NewGUID();

// Random GUIDs spread well over their first eight bytes alone.
template <>
struct std::hash<TGUID> {
  size_t operator()(const TGUID& iGUID) const noexcept
  {
    uint64_t head = 0;
    std::memcpy(&head, iGUID.Bytes.data(), sizeof head);
    return std::hash<uint64_t>()(head);
  }
};
