#include "Protocols/Prodys/ProdysPacket.h"

#include "Classes/TextEncoding.h"
#include "Classes/Tools.h"

#include <algorithm>

namespace {

constexpr size_t GreetingSize = 20;
constexpr uint32_t AckValue = 1;

void CheckField(size_t iOffset, size_t iSize, size_t iDataSize)
{
  if (iOffset > iDataSize || iSize > iDataSize - iOffset)
    throw std::out_of_range(Format("Field at %u of %u bytes lies beyond the data", iOffset, iSize));
}

}  // namespace

TReceivedPacket TReceivedPacket::Create(uint32_t iCode, std::span<const uint8_t> iData)
{
  return {iCode, static_cast<uint32_t>(iData.size()), {iData.begin(), iData.end()}};
}

std::string TReceivedPacket::ToString() const
{
  std::string data;
  AppendHexBytes(Data, 0, -1, data);
  return Format("Code: %.2x, Size: %u, Data: %s", Code, DataSize, data);
}

bool TReceivedPacket::IsAckForCommand(uint32_t iCode) const
{
  return Data.size() == 8 && UInt32At(0) == iCode && UInt32At(4) == AckValue;
}

uint32_t TReceivedPacket::UInt32At(size_t iOffset) const
{
  CheckField(iOffset, 4, Data.size());
  const uint8_t* bytes = Data.data() + iOffset;
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::string TReceivedPacket::TextAt(size_t iOffset, size_t iFieldSize) const
{
  CheckField(iOffset, iFieldSize, Data.size());
  const auto begin = Data.begin() + static_cast<ptrdiff_t>(iOffset);
  const auto end = std::find(begin, begin + static_cast<ptrdiff_t>(iFieldSize), 0);
  return Windows1252ToUtf8(std::string(begin, end));
}

std::vector<uint8_t> TReceivedPacket::ToBytes() const
{
  TPacketDataWriter writer;
  writer.UInt32(Code).UInt32(static_cast<uint32_t>(Data.size())).Bytes(Data);
  return writer.Data();
}

TPacketDataWriter& TPacketDataWriter::UInt32(uint32_t iValue)
{
  for (int shift = 0; shift < 32; shift += 8)
    fData.push_back(static_cast<uint8_t>(iValue >> shift));
  return *this;
}

TPacketDataWriter& TPacketDataWriter::Zeros(size_t iCount)
{
  fData.insert(fData.end(), iCount, 0);
  return *this;
}

TPacketDataWriter& TPacketDataWriter::Text(std::string_view iText, size_t iFieldSize, size_t iMaxBytes)
{
  std::string bytes = Utf8ToWindows1252(iText);
  bytes.resize(std::min({bytes.size(), iMaxBytes, iFieldSize}));
  fData.insert(fData.end(), bytes.begin(), bytes.end());
  return Zeros(iFieldSize - bytes.size());
}

TPacketDataWriter& TPacketDataWriter::Bytes(std::span<const uint8_t> iBytes)
{
  fData.insert(fData.end(), iBytes.begin(), iBytes.end());
  return *this;
}

TReceivedPacket ProdysIndexPacket(uint32_t iCode, uint32_t iValue)
{
  return TPacketDataWriter().UInt32(iValue).Packet(iCode);
}

TReceivedPacket ProdysGreetingPacket(std::string_view iText)
{
  return TPacketDataWriter().Text(iText, GreetingSize, GreetingSize).Packet(ProdysCodeGreeting);
}
