#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Free routines used across the program.

// The program's version (major, minor, release, build), as the build sets it.
struct TExeVersion {
  int Major = 0;
  int Minor = 0;
  int Release = 0;
  int Build = 0;
};

// The program's version; true when it is known (always, since the build sets it).
bool GetExeVersion(TExeVersion& oVersion);
// "%d.%d" (major, minor), with ".%d" (release) and " Build %d" (build) appended when asked.
std::string GetVersionString(bool iWithRelease, bool iWithBuild);
std::string GetVersionString(const TExeVersion& iVersion, bool iWithRelease, bool iWithBuild);

// ASCII letter case only, as every name in files and protocols is compared.
std::string LowerCase(std::string_view iText);
bool SameText(std::string_view a, std::string_view b);

// Natural order: letter case ignored, runs of digits compared by their value (any length), so that
// "x2" comes before "x10". Negative, zero or positive; texts that differ only in letter case or in
// leading zeros are equal.
int CompareNatural(std::string_view a, std::string_view b);
// The order of every sorted list of IDs and captions: natural order, and texts equal in it by their
// bytes, so that a sort never depends on where such texts started.
inline bool LessNatural(std::string_view a, std::string_view b)
{
  const int order = CompareNatural(a, b);
  return order != 0 ? order < 0 : a < b;
}
// A byte string whose plain order (std::string::compare) is the natural order, for sorting many
// texts fast: two keys are equal exactly when CompareNatural finds the texts equal.
std::string NaturalSortKey(std::string_view iText);
// NaturalSortKey(iText) appended to ioKey.
void AppendNaturalSortKey(std::string_view iText, std::string& ioKey);

namespace ToolsDetail {

// Up to eight bytes of iKey from iStart on as a big-endian number, zero-padded: numbers of two
// keys order as their bytes there do, or are equal.
inline uint64_t KeyHead(std::string_view iKey, size_t iStart)
{
  uint64_t head = 0;
  for (size_t i = iStart; i < iStart + 8; ++i)
    head = (head << 8) | (i < iKey.size() ? static_cast<uint8_t>(iKey[i]) : 0);
  return head;
}

}  // namespace ToolsDetail

// Sorts records by a text of theirs as LessNatural orders it (iTextOf(record) gives it), building
// each record's sort key once: much faster than sorting with LessNatural when there are many.
template <class T, class TextOf>
void SortNatural(std::vector<T>& ioRecords, TextOf iTextOf)
{
  // The keys share one buffer, so that a sort allocates a few times, not once per record. Most
  // comparisons are settled by the eight key bytes after the prefix all keys share.
  struct TSortEntry {
    uint64_t Head;
    size_t KeyStart;
    size_t KeyLength;
    size_t Index;
  };
  std::string keys;
  std::vector<TSortEntry> order;
  order.reserve(ioRecords.size());
  for (size_t i = 0; i < ioRecords.size(); ++i) {
    const size_t start = keys.size();
    AppendNaturalSortKey(iTextOf(ioRecords[i]), keys);
    order.push_back({0, start, keys.size() - start, i});
  }
  const auto keyOf = [&](const TSortEntry& e) { return std::string_view(keys).substr(e.KeyStart, e.KeyLength); };
  size_t sharedPrefix = order.empty() ? 0 : order.front().KeyLength;
  for (const auto& entry : order) {
    const auto first = keyOf(order.front()), key = keyOf(entry);
    sharedPrefix = std::mismatch(first.begin(), first.begin() + std::min(sharedPrefix, key.size()), key.begin()).first -
                   first.begin();
  }
  for (auto& entry : order)
    entry.Head = ToolsDetail::KeyHead(keyOf(entry), sharedPrefix);

  std::sort(order.begin(), order.end(), [&](const TSortEntry& a, const TSortEntry& b) {
    if (a.Head != b.Head)
      return a.Head < b.Head;
    const int byKey = keyOf(a).compare(keyOf(b));
    return byKey != 0 ? byKey < 0 : std::string_view(iTextOf(ioRecords[a.Index])) < iTextOf(ioRecords[b.Index]);
  });
  std::vector<T> sorted;
  sorted.reserve(ioRecords.size());
  for (const auto& entry : order)
    sorted.push_back(std::move(ioRecords[entry.Index]));
  ioRecords = std::move(sorted);
}

// A colour as red + green * 256 + blue * 65536; clNone stands for no colour.
using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;

// "#RRGGBB" in upper-case hexadecimal; empty for clNone.
std::string ColorToHTMLColor(TColor iColor);
// False when the text does not start with "#"; otherwise reads the two hexadecimal digits of red,
// green and blue that follow and fails with std::runtime_error when they are not that.
bool TryHTMLColorToColor(std::string_view iText, TColor& oColor);

// The decimal integer the whole text spells; nothing for any other text.
std::optional<int> TryStrToInt(std::string_view iText);
// The same, raising std::runtime_error "'<text>' is not a valid integer value" for any other text.
int StrToInt(std::string_view iText);
// The finite decimal number the whole text spells, with "." as decimal separator whatever the
// locale; nothing for any other text.
std::optional<double> TryStrToFloat(std::string_view iText);

// The value of one hexadecimal digit of either letter case; -1 for any other character.
int HexDigitValue(char c);

// Appends the bytes from iStart on as two upper-case hexadecimal digits each, with a single space
// before each byte whenever the text is not empty; at most iCount bytes, all when iCount < 0.
void AppendHexBytes(std::span<const uint8_t> iBytes, size_t iStart, ptrdiff_t iCount, std::string& ioText);

constexpr uint32_t SwapBytes32(uint32_t iValue)
{
  return (iValue >> 24) | ((iValue >> 8) & 0xFF00) | ((iValue << 8) & 0xFF0000) | (iValue << 24);
}
