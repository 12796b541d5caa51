#include "Protocols/Prodys/ProdysPacket.h"

#include "Classes/ByteSpanReader.h"
#include "Classes/Tools.h"
#include "Protocols/Prodys/ProntoNetControlProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Hex(std::span<const uint8_t> iBytes)
{
  std::string text;
  AppendHexBytes(iBytes, 0, -1, text);
  return text;
}

std::vector<uint8_t> Bytes(std::string_view iText)
{
  return {iText.begin(), iText.end()};
}

}  // namespace

TEST(ProdysPacket, FramesCodeAndSizeLittleEndianBeforeTheDataAndShowsThemInTheDebugText)
{
  const TReceivedPacket query = ProdysIndexPacket(ProntoNetCodeLineStatus, 0);
  EXPECT_EQ(Hex(query.ToBytes()), "68 00 00 00 04 00 00 00 00 00 00 00");
  EXPECT_EQ(query.ToString(), "Code: 68, Size: 4, Data: 00 00 00 00");

  const TReceivedPacket greeting = ProntoNetGreeting();
  EXPECT_EQ(greeting.ToString(), "Code: 01, Size: 20, Data: 50 72 6F 6E 74 6F 4E 65 74 20 45 78 74 65 72 6E 61 6C 00 00");
  EXPECT_EQ(TReceivedPacket::Create(0x1234, {}).ToString(), "Code: 1234, Size: 0, Data: ");
  EXPECT_EQ(TReceivedPacket::Create(0x1234, {}).DataPointer(), nullptr);
  EXPECT_EQ(Hex(TReceivedPacket::Create(0x01020304, Bytes("\xAB")).ToBytes()), "04 03 02 01 01 00 00 00 AB");
}

TEST(ProdysPacket, AcknowledgesACommandOnlyWithItsCodeAndTheValueOne)
{
  const struct {
    std::string Data;
    uint32_t Command;
    bool Acknowledged;
  } cases[] = {
      {std::string("\x66\0\0\0\x01\0\0\0", 8), 0x66, true},
      {std::string("\x66\0\0\0\x00\0\0\0", 8), 0x66, false},
      {std::string("\x66\0\0\0\x01\0\0\0\0", 9), 0x66, false},
      {std::string("\x66\0\0\0\x01\0\0", 7), 0x66, false},
      {std::string("\x66\0\0\0\x01\0\0\0", 8), 0x67, false},
      {std::string("\x66\0\0\0\x01\0\0\x01", 8), 0x66, false},
      {"", 0x66, false},
  };
  for (const auto& c : cases) {
    // The reply's own code plays no part.
    const TReceivedPacket reply = TReceivedPacket::Create(0x99, Bytes(c.Data));
    EXPECT_EQ(reply.IsAckForCommand(c.Command), c.Acknowledged) << Hex(reply.Data) << " for " << c.Command;
  }
}

TEST(ProdysPacket, ReadsFieldsWithinTheDataOnly)
{
  const TReceivedPacket reply = TReceivedPacket::Create(
      117, Bytes(std::string("0049 \x80\0junk", 11) + std::string(21, 'x') + std::string("\xFE\xFF\xFF\xFF\x02\0\0\0", 8)));
  EXPECT_EQ(reply.TextAt(0, 32), "0049 \xE2\x82\xAC");  // up to the first zero byte, from code page 1252
  EXPECT_EQ(reply.UInt32At(32), 0xFFFFFFFEu);
  EXPECT_EQ(reply.UInt32At(36), 2u);
  EXPECT_EQ(reply.TextAt(11, 21), std::string(21, 'x'));  // a full field has no closing zero
  EXPECT_THROW(reply.UInt32At(37), std::out_of_range);
  EXPECT_THROW(reply.TextAt(30, 11), std::out_of_range);
  EXPECT_THROW(reply.UInt32At(SIZE_MAX - 1), std::out_of_range);
}

TEST(ProdysPacket, ReaderTakesOneFrameAndRefusesAnAbsurdSizeBeforeAllocating)
{
  const std::vector<uint8_t> bytes = Bytes(std::string("\x68\0\0\0\x04\0\0\0\x06\0\0\0\x75\0\0\0\0\0\0\0", 20));
  TByteSpanReader link(bytes);
  const TReceivedPacket status = ReadReceivedPacket(link);
  EXPECT_EQ(status.Code, 0x68u);
  EXPECT_EQ(status.DataSize, 4u);
  EXPECT_EQ(status.UInt32At(0), 6u);
  const TReceivedPacket empty = ReadReceivedPacket(link);
  EXPECT_EQ(empty.Code, 0x75u);
  EXPECT_TRUE(empty.Data.empty());
  EXPECT_EQ(link.Remaining(), 0u);

  std::vector<uint8_t> largestBytes = Bytes(std::string("\x01\0\0\0\0\0\x01\0", 8));
  largestBytes.resize(8 + ProdysMaxDataSize);
  TByteSpanReader largest(largestBytes);
  EXPECT_EQ(ReadReceivedPacket(largest).Data.size(), ProdysMaxDataSize);

  for (const char* size : {"\x01\0\x01\0", "\xF0\xFF\xFF\xFF"}) {
    const std::vector<uint8_t> absurdBytes = Bytes(std::string("\x68\0\0\0", 4) + std::string(size, 4));
    TByteSpanReader absurd(absurdBytes);
    EXPECT_THROW(ReadReceivedPacket(absurd), EProdysFrameError);
  }
}

TEST(ProdysPacket, TextFieldsAreCutToTheirLimitAndZeroFilled)
{
  const struct {
    std::string Text;
    size_t FieldSize;
    size_t MaxBytes;
    std::string Field;
  } cases[] = {
      {"12345", 32, 32, "12345" + std::string(27, '\0')},
      {std::string(40, '7'), 32, 32, std::string(32, '7')},
      {std::string(32, '7'), 32, 32, std::string(32, '7')},
      {"", 8, 8, std::string(8, '\0')},
      {"sip:\xE2\x82\xAC@host", 12, 12, "sip:\x80@host" + std::string(2, '\0')},  // code page 1252
      {std::string(40, 'a'), 256, 32, std::string(32, 'a') + std::string(224, '\0')},
  };
  for (const auto& c : cases) {
    const TReceivedPacket packet = TPacketDataWriter().Text(c.Text, c.FieldSize, c.MaxBytes).Packet(0);
    EXPECT_EQ(std::string(packet.Data.begin(), packet.Data.end()), c.Field) << c.Text;
  }
}
