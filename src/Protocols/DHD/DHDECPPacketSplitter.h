#pragma once

#include "Protocols/DHD/DHDECPPacket.h"

#include <algorithm>
#include <span>

// Cuts the TCP byte stream from the console into 16-byte packets. A packet split across reads
// waits here for its remaining bytes; at most one partial packet is ever held.
class TDHDECPPacketSplitter {
public:
  // Calls iOnPacket(const TDHDECPPacket&) for every packet completed by iBytes, in stream order.
  template <class TOnPacket>
  void Feed(std::span<const uint8_t> iBytes, TOnPacket&& iOnPacket)
  {
    while (!iBytes.empty()) {
      if (fPendingSize == 0 && iBytes.size() >= DHDECPPacketSize) {
        iOnPacket(ReadDHDECPPacket(iBytes.first<DHDECPPacketSize>()));
        iBytes = iBytes.subspan(DHDECPPacketSize);
        continue;
      }
      const size_t take = std::min(DHDECPPacketSize - fPendingSize, iBytes.size());
      std::copy_n(iBytes.begin(), take, fPending.begin() + fPendingSize);
      fPendingSize += take;
      iBytes = iBytes.subspan(take);
      if (fPendingSize == DHDECPPacketSize) {
        fPendingSize = 0;
        iOnPacket(ReadDHDECPPacket(fPending));
      }
    }
  }

  // Forgets a partial packet: a new link starts on a packet boundary.
  void Clear() { fPendingSize = 0; }

  size_t PendingSize() const { return fPendingSize; }

private:
  TDHDECPPacketBytes fPending{};
  size_t fPendingSize = 0;
};
