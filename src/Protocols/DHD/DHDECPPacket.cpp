/*
 * Turns a block ID and data bytes into a packet and back, shifting byte by byte so the result does
 * not depend on the machine's byte order.
 */
#include "Protocols/DHD/DHDECPPacket.h"

#include <algorithm>
#include <stdexcept>

TDHDECPPacketBytes BuildDHDECPPacket(uint32_t iBlockID, std::span<const uint8_t> iData)
{
  if (iData.size() > DHDECPMaxDataSize)
    throw std::length_error("DHD ECP packet data longer than ten bytes");
  // The empty braces zero all 16 bytes, which supplies the padding.
  TDHDECPPacketBytes packet{};
  packet[0] = static_cast<uint8_t>(iData.size());
  packet[1] = 0x00;
  packet[2] = static_cast<uint8_t>((iBlockID >> 24) & 0x1F);
  packet[3] = static_cast<uint8_t>(iBlockID >> 16);
  packet[4] = static_cast<uint8_t>(iBlockID >> 8);
  packet[5] = static_cast<uint8_t>(iBlockID);
  std::copy(iData.begin(), iData.end(), packet.begin() + DHDECPHeaderSize);
  return packet;
}

TDHDECPPacket ReadDHDECPPacket(std::span<const uint8_t, DHDECPPacketSize> iBytes)
{
  TDHDECPPacket packet;
  packet.Length = iBytes[0];
  packet.BlockID = (uint32_t{iBytes[2]} << 24) | (uint32_t{iBytes[3]} << 16) | (uint32_t{iBytes[4]} << 8) |
                   uint32_t{iBytes[5]};
  // Copies all ten data bytes whatever Length declares; checking Length is left to the decoder.
  std::copy(iBytes.begin() + DHDECPHeaderSize, iBytes.end(), packet.Data.begin());
  return packet;
}
