#pragma once

#include "lib/emberplus/Ber.h"

namespace EmberPlus::Ber {

// Builds BER in memory. Containers use the indefinite length form, as the Ember+ libraries
// write them; primitive values use the definite form.
class Writer {
public:
  // A constructed element with the given tag; closed by EndContainer.
  void BeginContainer(Tag iTag);
  void EndContainer();

  void WriteBoolean(bool iValue);
  void WriteInteger(int64_t iValue);
  void WriteReal(double iValue);
  void WriteUtf8String(std::string_view iValue);
  void WriteOctetString(std::span<const uint8_t> iValue);
  void WriteNull();
  void WriteRelativeOid(std::span<const int32_t> iComponents);

  // Explicit tagging (X.690 8.14): iTag, constructed, with a definite length around whatever
  // iWriteInner writes.
  template <class TWriteInner>
  void WriteExplicit(Tag iTag, TWriteInner&& iWriteInner)
  {
    const size_t start = fBytes.size();
    iWriteInner();
    WrapSince(start, iTag);
  }

  size_t OpenContainers() const { return fOpenContainers; }
  const std::vector<uint8_t>& Bytes() const { return fBytes; }
  // Forgets everything, open containers included.
  void Clear();
  // Forgets the bytes written so far but not the open containers: the rest of a container may
  // follow in the next package.
  void ClearBytes() { fBytes.clear(); }

private:
  void AppendTag(Tag iTag, bool iConstructed);
  void AppendPrimitive(uint32_t iType, std::span<const uint8_t> iContents);
  void WrapSince(size_t iStart, Tag iTag);

  std::vector<uint8_t> fBytes;
  std::vector<uint8_t> fScratch;
  size_t fOpenContainers = 0;
};

}  // namespace EmberPlus::Ber
