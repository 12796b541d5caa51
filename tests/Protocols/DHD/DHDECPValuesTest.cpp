#include "Protocols/DHD/DHDECPValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(DHDECPValues, EncodesLevelsInHundredthsTruncatedWithinRange)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    double level;
    int16_t encoded;
  } cases[] = {
      {0.0, 0},        {-0.0, 0},        {10.0, 1000},     {10.5, 1000},     {-327.68, -32768},
      {-400.0, -32768}, {-0.005, 0},     {0.009, 0},       {-20.5, -2050},   {-10.0, -1000},
      {1.0, 100},      {-327.67, -32767}, {9.999, 999},     {inf, 1000},      {-inf, -32768},
      {std::numeric_limits<double>::max(), 1000}, {std::numeric_limits<double>::lowest(), -32768},
      {std::numeric_limits<double>::denorm_min(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(EncodeDHDECPLevel(c.level), c.encoded);
  }
  EXPECT_EQ(EncodeDHDECPLevel(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(DHDECPValues, KeepsLevelsAndTimesWithinRange)
{
  EXPECT_EQ(KeepDHDECPLevel(12.0), 10.0);
  EXPECT_EQ(KeepDHDECPLevel(-1000.0), -327.68);
  EXPECT_EQ(KeepDHDECPLevel(-3.25), -3.25);
  EXPECT_TRUE(std::isnan(KeepDHDECPLevel(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(KeepDHDECPLevelTime(5000), 2000);
  EXPECT_EQ(KeepDHDECPLevelTime(-1), 0);
  EXPECT_EQ(KeepDHDECPLevelTime(300), 300);
  EXPECT_EQ(KeepDHDECPLevelTime(std::numeric_limits<int64_t>::max()), 2000);
}

TEST(DHDECPValues, DecodesLevelsAsHundredthsOfADecibel)
{
  EXPECT_EQ(DecodeDHDECPLevel(-1000), -10.0);
  EXPECT_EQ(DecodeDHDECPLevel(100), 1.0);
  EXPECT_EQ(DecodeDHDECPLevel(-32768), -327.68);
  EXPECT_EQ(DecodeDHDECPLevel(32767), 327.67);
}

TEST(DHDECPValues, AddressesOnlyExistingChannelsAndFaders)
{
  const auto channel = TDHDECPAddress::ForChannel(250);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->Index(), 16);
  EXPECT_EQ(channel->Number(), 250);
  EXPECT_TRUE(channel->IsChannel());
  EXPECT_EQ(channel->ChannelNumber(), 250);

  const auto fader = TDHDECPAddress::ForFader(4, 48);
  ASSERT_TRUE(fader);
  EXPECT_EQ(fader->Index(), 3);
  EXPECT_EQ(fader->Number(), 47);
  EXPECT_FALSE(fader->IsChannel());
  EXPECT_EQ(fader->MixerNumber(), 4);
  EXPECT_EQ(fader->FaderNumber(), 48);

  for (int64_t number : {int64_t{0}, int64_t{251}, int64_t{-1}, int64_t{256 + 1}})
    EXPECT_FALSE(TDHDECPAddress::ForChannel(number)) << number;
  EXPECT_FALSE(TDHDECPAddress::ForFader(5, 1));
  EXPECT_FALSE(TDHDECPAddress::ForFader(0, 1));
  EXPECT_FALSE(TDHDECPAddress::ForFader(1, 49));
  EXPECT_FALSE(TDHDECPAddress::ForFader(1, 0));

  EXPECT_EQ(TDHDECPAddress::FromBytes(16, 3), TDHDECPAddress::ForChannel(3));
  EXPECT_EQ(TDHDECPAddress::FromBytes(1, 0), TDHDECPAddress::ForFader(2, 1));
  for (auto [index, number] : {std::pair{16, 0}, {16, 251}, {4, 0}, {15, 0}, {17, 1}, {0, 48}, {255, 255}})
    EXPECT_FALSE(TDHDECPAddress::FromBytes(static_cast<uint8_t>(index), static_cast<uint8_t>(number)))
        << index << "/" << number;
}

TEST(DHDECPValues, KnowsTheLogicAndPotentiometerRanges)
{
  EXPECT_TRUE(IsDHDECPLogic(1));
  EXPECT_TRUE(IsDHDECPLogic(4095));
  EXPECT_FALSE(IsDHDECPLogic(0));
  EXPECT_FALSE(IsDHDECPLogic(4096));
  EXPECT_TRUE(IsDHDECPPotentiometer(120));
  EXPECT_FALSE(IsDHDECPPotentiometer(121));
  EXPECT_FALSE(IsDHDECPPotentiometer(0));
}
