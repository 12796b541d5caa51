/*
 * Pins the 16-byte packet layout in both directions: data length, a second byte sent as 0, the
 * block ID with its high byte first, then ten data bytes padded with zeros. Building masks the
 * block ID, while reading keeps it whole.
 */
#include "Protocols/DHD/DHDECPPacket.h"

#include "Protocols/DHD/DHDECPTestBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

TEST(DHDECPPacket, BuildsHeaderDataAndPadding)
{
  const std::vector<uint8_t> data{0x00, 0x05};
  EXPECT_EQ(PacketToHex(BuildDHDECPPacket(0x110E0000, data)), "02 00 11 0E 00 00 00 05 00 00 00 00 00 00 00 00");
  EXPECT_EQ(PacketToHex(BuildDHDECPPacket(0x01F50000, {})), "00 00 01 F5 00 00 00 00 00 00 00 00 00 00 00 00");
  const std::vector<uint8_t> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(PacketToHex(BuildDHDECPPacket(0x12345678, ten)), "0A 00 12 34 56 78 01 02 03 04 05 06 07 08 09 0A");
}

// The top three bits are cleared on sending: 0xF1 & 0x1F gives 0x11.
TEST(DHDECPPacket, SendsOnlyBlockIDBitsBelowBit29)
{
  EXPECT_EQ(PacketToHex(BuildDHDECPPacket(0xF10E0000, {})), PacketToHex(BuildDHDECPPacket(0x110E0000, {})));
  EXPECT_EQ(BuildDHDECPPacket(0xFFFFFFFF, {})[2], 0x1F);
}

TEST(DHDECPPacket, RefusesDataThatDoesNotFitOnePacket)
{
  const std::vector<uint8_t> eleven(11, 0xAA);
  EXPECT_THROW(BuildDHDECPPacket(0x110E0000, eleven), std::length_error);
}

TEST(DHDECPPacket, ReadsAllThirtyTwoBitsOfTheBlockID)
{
  // Length says 3, yet the ten data bytes are kept, and the 7F in the second byte affects none of
  // the fields checked.
  const auto packet = ReadDHDECPPacket(PacketFromHex("03 7F F1 0E 00 01 0F FF 01 AA BB CC DD EE FF 99"));
  EXPECT_EQ(packet.Length, 3);
  EXPECT_EQ(packet.BlockID, 0xF10E0001u);
  EXPECT_EQ(packet.Data, (std::array<uint8_t, 10>{0x0F, 0xFF, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x99}));
}
