#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

// The bytes ran out before a read was satisfied.
class EEndOfInput : public std::runtime_error {
public:
  EEndOfInput() : std::runtime_error("End of input") {}
};

// Bytes in memory handed out the way a link hands them out, for the frame readers that read from
// anything with ReadBytes (a socket, or this): each read fills its span from the front, or throws
// EEndOfInput, taking nothing, when fewer bytes are left.
class TByteSpanReader {
public:
  explicit TByteSpanReader(std::span<const uint8_t> iBytes) : fRest(iBytes) {}

  void ReadBytes(std::span<uint8_t> oData)
  {
    if (fRest.size() < oData.size())
      throw EEndOfInput();
    std::copy_n(fRest.begin(), oData.size(), oData.begin());
    fRest = fRest.subspan(oData.size());
  }

  size_t Remaining() const { return fRest.size(); }

private:
  std::span<const uint8_t> fRest;
};
