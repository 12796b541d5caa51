#include "lib/emberplus/BerWriter.h"

#include "lib/emberplus/EmberPlusError.h"

#include <algorithm>
#include <iterator>

namespace EmberPlus::Ber {

namespace {

// Definite length (X.690 8.1.3): short form below 128, else the long form with its octet count.
void AppendLength(std::vector<uint8_t>& ioOut, size_t iLength)
{
  if (iLength < 0x80) {
    ioOut.push_back(static_cast<uint8_t>(iLength));
    return;
  }
  int octets = 1;
  while (octets < 8 && (iLength >> (8 * octets)) != 0)
    ++octets;
  ioOut.push_back(static_cast<uint8_t>(0x80 | octets));
  for (int i = octets - 1; i >= 0; --i)
    ioOut.push_back(static_cast<uint8_t>(iLength >> (8 * i)));
}

constexpr uint8_t IndefiniteLength = 0x80;  // X.690 8.1.3.6

}  // namespace

void Writer::AppendTag(Tag iTag, bool iConstructed)
{
  // Identifier octets (X.690 8.1.2): class, constructed bit, and the number in the low five bits
  // or, from 31 on, in base-128 octets after 0x1F.
  const auto leading = static_cast<uint8_t>((static_cast<uint8_t>(iTag.Class) << 6) | (iConstructed ? 0x20 : 0));
  if (iTag.Number < 0x1F) {
    fBytes.push_back(static_cast<uint8_t>(leading | iTag.Number));
    return;
  }
  fBytes.push_back(leading | 0x1F);
  int groups = 1;
  while (groups < 5 && (iTag.Number >> (7 * groups)) != 0)
    ++groups;
  for (int i = groups - 1; i >= 0; --i)
    fBytes.push_back(static_cast<uint8_t>(((iTag.Number >> (7 * i)) & 0x7F) | (i > 0 ? 0x80 : 0)));
}

void Writer::AppendPrimitive(uint32_t iType, std::span<const uint8_t> iContents)
{
  AppendTag(Universal(iType), false);
  AppendLength(fBytes, iContents.size());
  fBytes.insert(fBytes.end(), iContents.begin(), iContents.end());
}

void Writer::WrapSince(size_t iStart, Tag iTag)
{
  // Builds the header at the end, then rotates it in front of the inner bytes.
  const size_t innerLength = fBytes.size() - iStart;
  const size_t headerStart = fBytes.size();
  AppendTag(iTag, true);
  AppendLength(fBytes, innerLength);
  std::rotate(fBytes.begin() + static_cast<std::ptrdiff_t>(iStart),
              fBytes.begin() + static_cast<std::ptrdiff_t>(headerStart), fBytes.end());
}

void Writer::BeginContainer(Tag iTag)
{
  AppendTag(iTag, true);
  fBytes.push_back(IndefiniteLength);
  ++fOpenContainers;
}

void Writer::EndContainer()
{
  if (fOpenContainers == 0)
    throw EEmberPlusAssertion(__FILE__, __LINE__);
  fBytes.push_back(0x00);  // end-of-contents octets (X.690 8.1.5)
  fBytes.push_back(0x00);
  --fOpenContainers;
}

void Writer::WriteBoolean(bool iValue)
{
  const uint8_t contents = iValue ? 0xFF : 0x00;  // X.690 11.1 (DER form of TRUE)
  AppendPrimitive(TypeBoolean, {&contents, 1});
}

void Writer::WriteInteger(int64_t iValue)
{
  fScratch.clear();
  AppendIntegerContents(fScratch, iValue);
  AppendPrimitive(TypeInteger, fScratch);
}

void Writer::WriteReal(double iValue)
{
  fScratch.clear();
  AppendRealContents(fScratch, iValue);
  AppendPrimitive(TypeReal, fScratch);
}

void Writer::WriteUtf8String(std::string_view iValue)
{
  AppendPrimitive(TypeUtf8String, {reinterpret_cast<const uint8_t*>(iValue.data()), iValue.size()});
}

void Writer::WriteOctetString(std::span<const uint8_t> iValue)
{
  AppendPrimitive(TypeOctetString, iValue);
}

void Writer::WriteNull()
{
  AppendPrimitive(TypeNull, {});
}

void Writer::WriteRelativeOid(std::span<const int32_t> iComponents)
{
  if (std::any_of(iComponents.begin(), iComponents.end(), [](int32_t c) { return c < 0; }))
    throw EEmberPlusAssertion(__FILE__, __LINE__);  // Glow numbers are never negative
  fScratch.clear();
  AppendRelativeOidContents(fScratch, iComponents);
  AppendPrimitive(TypeRelativeOid, fScratch);
}

void Writer::Clear()
{
  fBytes.clear();
  fOpenContainers = 0;
}

}  // namespace EmberPlus::Ber
