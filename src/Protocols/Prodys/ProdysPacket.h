#pragma once

#include "Classes/Format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The Prodys codecs' control protocols (ProntoNet, IkusNet) frame every request and every reply
// alike: the code and the number of data bytes that follow, both unsigned 32-bit little-endian,
// then the data. There is no magic, checksum or terminator.
constexpr size_t ProdysHeaderSize = 8;
// The largest data a reply may announce. The biggest reply the codecs send holds a few hundred
// bytes; an announcement beyond this is a broken link, never an allocation.
constexpr uint32_t ProdysMaxDataSize = 64 * 1024;
// The code of the greeting both protocols open a link with.
constexpr uint32_t ProdysCodeGreeting = 1;

// A frame that cannot be a codec's reply: its link is out of step and must be rebuilt.
class EProdysFrameError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One frame, sent or received.
struct TReceivedPacket {
  uint32_t Code = 0;
  uint32_t DataSize = 0;
  std::vector<uint8_t> Data;  // DataSize bytes

  static TReceivedPacket Create(uint32_t iCode, std::span<const uint8_t> iData);

  // "Code: 68, Size: 4, Data: 00 00 00 00": the code in upper-case hexadecimal (two digits at
  // least), the size in decimal, the data bytes in hexadecimal.
  std::string ToString() const;
  // The first data byte; nullptr for no data.
  const uint8_t* DataPointer() const { return Data.empty() ? nullptr : Data.data(); }
  // Whether the data acknowledges the command iCode: exactly eight bytes, the command's code and
  // the value 1. The packet's own code is not looked at.
  bool IsAckForCommand(uint32_t iCode) const;
  // Whether this is the reply to a query of code iCode with iSize data bytes.
  bool IsReply(uint32_t iCode, size_t iSize) const { return Code == iCode && Data.size() == iSize; }

  // The unsigned 32-bit little-endian field at iOffset; std::out_of_range past the data.
  uint32_t UInt32At(size_t iOffset) const;
  // The 8-bit text (code page 1252) of the field at iOffset, up to its first zero byte or the
  // field's end, as UTF-8; std::out_of_range past the data.
  std::string TextAt(size_t iOffset, size_t iFieldSize) const;

  // The frame as it goes on the wire.
  std::vector<uint8_t> ToBytes() const;
};

// Builds a request's data field by field.
class TPacketDataWriter {
public:
  TPacketDataWriter& UInt32(uint32_t iValue);
  TPacketDataWriter& Zeros(size_t iCount);
  // iText (UTF-8) in code page 1252, cut to iMaxBytes, in a field of iFieldSize bytes whose rest is
  // zero. With iMaxBytes equal to the field size a text that fills it has no closing zero byte.
  TPacketDataWriter& Text(std::string_view iText, size_t iFieldSize, size_t iMaxBytes);
  TPacketDataWriter& Bytes(std::span<const uint8_t> iBytes);

  const std::vector<uint8_t>& Data() const { return fData; }
  TReceivedPacket Packet(uint32_t iCode) const { return TReceivedPacket::Create(iCode, fData); }

private:
  std::vector<uint8_t> fData;
};

// A request of code iCode whose data is the one value iValue: a line, codec or line identifier.
TReceivedPacket ProdysIndexPacket(uint32_t iCode, uint32_t iValue);
// The greeting: the ASCII text followed by zero bytes, 20 bytes in all.
TReceivedPacket ProdysGreetingPacket(std::string_view iText);

// Reads one frame from iSource, anything with ReadBytes(std::span<uint8_t>) that fills the span or
// throws (the link's socket). An announced size beyond ProdysMaxDataSize throws EProdysFrameError
// before anything is allocated for it.
template <class TSource>
TReceivedPacket ReadReceivedPacket(TSource& iSource)
{
  std::array<uint8_t, ProdysHeaderSize> header;
  iSource.ReadBytes(std::span(header));
  const auto field = [&](size_t iOffset) {
    return static_cast<uint32_t>(header[iOffset]) | static_cast<uint32_t>(header[iOffset + 1]) << 8 |
           static_cast<uint32_t>(header[iOffset + 2]) << 16 | static_cast<uint32_t>(header[iOffset + 3]) << 24;
  };
  TReceivedPacket packet;
  packet.Code = field(0);
  packet.DataSize = field(4);
  if (packet.DataSize > ProdysMaxDataSize)
    throw EProdysFrameError(Format("Reply announces %u data bytes, more than %u", packet.DataSize, ProdysMaxDataSize));
  packet.Data.resize(packet.DataSize);
  iSource.ReadBytes(std::span(packet.Data));
  return packet;
}
