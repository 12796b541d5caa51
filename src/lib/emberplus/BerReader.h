#pragma once

#include "lib/emberplus/Ber.h"

#include <optional>

namespace EmberPlus::Ber {

// One element of a parsed BER document: its tag and where its contents lie. Children of a
// constructed element are linked through FirstChild and NextSibling (indexes, -1 for none).
struct Element {
  Ber::Tag Tag;
  bool Constructed = false;
  size_t ContentsBegin = 0;
  size_t ContentsEnd = 0;
  int FirstChild = -1;
  int NextSibling = -1;
};

// Parses a whole BER buffer in one pass into a flat list of elements. Every length is checked
// against the bytes its container has left, indefinite lengths must close with end-of-contents,
// and nesting deeper than the given limit is refused, so untrusted input cannot make it read
// out of bounds or recurse without end.
class Document {
public:
  // False with a reason when the bytes are not well-formed BER; the top-level elements follow
  // one another up to the end of iData.
  bool Parse(std::span<const uint8_t> iData, size_t iMaxDepth, std::string& oError);

  // Elements are kept in document order; index 0 is the first top-level element.
  const Element& At(int iIndex) const { return fElements[static_cast<size_t>(iIndex)]; }
  int Count() const { return static_cast<int>(fElements.size()); }
  int FirstTopLevel() const { return fElements.empty() ? -1 : 0; }
  std::span<const uint8_t> Contents(const Element& iElement) const
  {
    return fData.subspan(iElement.ContentsBegin, iElement.ContentsEnd - iElement.ContentsBegin);
  }

  // The first child with the given tag, if any.
  std::optional<int> FindChild(const Element& iParent, Tag iTag) const;

private:
  std::span<const uint8_t> fData;
  std::vector<Element> fElements;
};

}  // namespace EmberPlus::Ber
