#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Hashes any text form alike, so that a map keyed by std::string can be searched with a
// std::string_view or a literal without building a string first.
struct TTextHash {
  using is_transparent = void;
  // Deliberately not noexcept: libstdc++ then keeps each key's hash in its node, as it does for
  // std::hash<std::string>, and a lookup walks a bucket without hashing every key it passes.
  size_t operator()(std::string_view iText) const { return std::hash<std::string_view>{}(iText); }
};

// A hash map keyed by exact (case-sensitive) text, searchable by any text form.
template <class V>
using TTextMap = std::unordered_map<std::string, V, TTextHash, std::equal_to<>>;
