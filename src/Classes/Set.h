#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

// A set of values of one enumeration, held as a bit mask: bit n stands for the value of ordinal n.
// Only ordinals 0 to 31 can be members; others are never included.
template <class E>
  requires std::is_enum_v<E>
class TSet {
public:
  using Element = E;

  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> iValues)
  {
    for (E value : iValues)
      Include(value);
  }

  static constexpr TSet FromMask(uint32_t iMask)
  {
    TSet set;
    set.fMask = iMask;
    return set;
  }
  constexpr uint32_t Mask() const { return fMask; }

  constexpr bool Contains(E iValue) const { return fMask & Bit(iValue); }
  constexpr bool IsEmpty() const { return fMask == 0; }
  constexpr TSet& Include(E iValue)
  {
    fMask |= Bit(iValue);
    return *this;
  }
  constexpr TSet& Exclude(E iValue)
  {
    fMask &= ~Bit(iValue);
    return *this;
  }

  friend constexpr TSet operator|(TSet a, TSet b) { return FromMask(a.fMask | b.fMask); }
  friend constexpr TSet operator&(TSet a, TSet b) { return FromMask(a.fMask & b.fMask); }
  friend constexpr TSet operator-(TSet a, TSet b) { return FromMask(a.fMask & ~b.fMask); }
  friend constexpr bool operator==(TSet a, TSet b) = default;

private:
  static constexpr uint32_t Bit(E iValue)
  {
    const auto ordinal = static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(iValue));
    return ordinal >= 0 && ordinal < 32 ? uint32_t{1} << ordinal : 0;
  }

  uint32_t fMask = 0;
};
