#pragma once

#include "Protocols/DHD/DHDECPPacket.h"

#include <string>
#include <string_view>

// Packets written as hexadecimal bytes ("02 00 11 0E 00 00 00 05"); missing bytes are the
// zero padding of a 16-byte packet.
inline TDHDECPPacketBytes PacketFromHex(std::string_view iHex)
{
  TDHDECPPacketBytes packet{};
  size_t count = 0;
  for (size_t i = 0; i < iHex.size(); i += 3)
    packet.at(count++) = static_cast<uint8_t>(std::stoi(std::string(iHex.substr(i, 2)), nullptr, 16));
  return packet;
}

inline std::string PacketToHex(const TDHDECPPacketBytes& iPacket)
{
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : iPacket) {
    if (!text.empty())
      text += ' ';
    text += Digits[byte >> 4];
    text += Digits[byte & 0xF];
  }
  return text;
}
