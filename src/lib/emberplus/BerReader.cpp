#include "lib/emberplus/BerReader.h"

namespace EmberPlus::Ber {

namespace {

struct OpenContainer {
  int Index;
  bool Indefinite;
  size_t End;  // its definite end, or for an indefinite one the end of the nearest definite ancestor
  int LastChild;
};

}  // namespace

bool Document::Parse(std::span<const uint8_t> iData, size_t iMaxDepth, std::string& oError)
{
  fData = iData;
  fElements.clear();
  std::vector<OpenContainer> open;
  int lastTopLevel = -1;
  size_t position = 0;

  const auto fail = [&](const char* iReason) {
    oError = iReason;
    fElements.clear();
    return false;
  };

  for (;;) {
    const size_t limit = open.empty() ? iData.size() : open.back().End;
    if (!open.empty() && !open.back().Indefinite && position == limit) {
      fElements[static_cast<size_t>(open.back().Index)].ContentsEnd = position;
      open.pop_back();
      continue;
    }
    if (position == limit) {
      if (!open.empty())
        return fail("indefinite length without end-of-contents");
      break;
    }
    if (limit - position < 2)
      return fail("element header truncated");

    // End-of-contents octets close the innermost indefinite container (X.690 8.1.5).
    if (iData[position] == 0x00 && iData[position + 1] == 0x00) {
      if (open.empty() || !open.back().Indefinite)
        return fail("end-of-contents outside an indefinite container");
      fElements[static_cast<size_t>(open.back().Index)].ContentsEnd = position;
      position += 2;
      open.pop_back();
      continue;
    }

    // Identifier octets (8.1.2).
    Element element;
    const uint8_t leading = iData[position++];
    element.Tag.Class = static_cast<TagClass>(leading >> 6);
    element.Constructed = leading & 0x20;
    element.Tag.Number = leading & 0x1F;
    if (element.Tag.Number == 0x1F) {
      uint32_t number = 0;
      int groups = 0;
      for (;;) {
        if (position == limit)
          return fail("tag truncated");
        if (++groups > 4)
          return fail("tag number too large");
        const uint8_t b = iData[position++];
        number = (number << 7) | (b & 0x7F);
        if ((b & 0x80) == 0)
          break;
      }
      element.Tag.Number = number;
    }

    // Length octets (8.1.3).
    if (position == limit)
      return fail("length truncated");
    const uint8_t first = iData[position++];
    bool indefinite = false;
    size_t length = first;
    if (first == 0x80) {
      if (!element.Constructed)
        return fail("indefinite length on a primitive element");
      indefinite = true;
    } else if (first > 0x80) {
      const size_t octets = first & 0x7F;
      if (octets > 4)
        return fail("length too large");
      if (limit - position < octets)
        return fail("length truncated");
      length = 0;
      for (size_t i = 0; i < octets; ++i)
        length = (length << 8) | iData[position++];
    }
    if (!indefinite && length > limit - position)
      return fail("length exceeds the enclosing element");

    element.ContentsBegin = position;
    element.ContentsEnd = indefinite ? position : position + length;
    const int index = static_cast<int>(fElements.size());
    fElements.push_back(element);
    int& previous = open.empty() ? lastTopLevel : open.back().LastChild;
    if (previous >= 0)
      fElements[static_cast<size_t>(previous)].NextSibling = index;
    else if (!open.empty())
      fElements[static_cast<size_t>(open.back().Index)].FirstChild = index;
    previous = index;

    if (element.Constructed) {
      if (open.size() == iMaxDepth)
        return fail("nesting too deep");
      open.push_back({index, indefinite, indefinite ? limit : position + length, -1});
    } else {
      position += length;
    }
  }
  return true;
}

std::optional<int> Document::FindChild(const Element& iParent, Tag iTag) const
{
  for (int child = iParent.FirstChild; child >= 0; child = At(child).NextSibling)
    if (At(child).Tag == iTag)
      return child;
  return std::nullopt;
}

}  // namespace EmberPlus::Ber
