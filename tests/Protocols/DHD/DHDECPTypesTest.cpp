#include "Protocols/DHD/DHDECPTypes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using enum TDHDECPSignalType;
constexpr auto Series52 = TDHDECPDeviceType::dtSeries52;
constexpr auto RM4200D = TDHDECPDeviceType::dtRM4200D;

}  // namespace

TEST(DHDECPTypes, DecodesTheAudioIDLayoutOfBothConsoleFamilies)
{
  const struct {
    TDHDAudioID id;
    TDHDECPDeviceType deviceType;
    bool output;
    TDHDECPSignalType signalType;
    TDHDAudioID base;
    int channelCount;
  } cases[] = {
      {0x00000001, Series52, false, stMono, 0x00000001, 1},
      {0x00008001, Series52, true, stMono, 0x00008001, 1},
      {0x00408001, Series52, true, stStereo, 0x00008001, 2},
      {0x00800102, Series52, false, stSurround, 0x00000102, 6},
      {0x00C08001, Series52, true, stUnknown, 0x00008001, 0},
      {0xFFFFFFFF, Series52, true, stUnknown, 0xFF3FFFFF, 0},
      // The RM4200D bits mean nothing to a Series 52 and the other way round.
      {0x00001400, Series52, false, stMono, 0x00001400, 1},
      {0x00000001, RM4200D, false, stMono, 0x00000001, 1},
      {0x00000401, RM4200D, true, stMono, 0x00000401, 1},
      {0x00001401, RM4200D, true, stStereo, 0x00000401, 2},
      {0x00001001, RM4200D, false, stStereo, 0x00000001, 2},
      {0x00C08001, RM4200D, false, stMono, 0x00C08001, 1},
      {0xFFFFFFFF, RM4200D, true, stStereo, 0xFFFFEFFF, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AudioIDToHex(c.id) + (c.deviceType == Series52 ? " Series 52" : " RM4200D"));
    EXPECT_EQ(IsOutputAudioID(c.id, c.deviceType), c.output);
    EXPECT_EQ(IsInputAudioID(c.id, c.deviceType), !c.output);
    EXPECT_EQ(GetAudioIDSignalType(c.id, c.deviceType), c.signalType);
    EXPECT_EQ(GetBaseAudioID(c.id, c.deviceType), c.base);
    EXPECT_EQ(GetAudioIDChannelCount(c.id, c.deviceType), c.channelCount);
    EXPECT_EQ(GetMonoAudioIDs(c.id, c.deviceType).size(), static_cast<size_t>(c.channelCount));
    EXPECT_EQ(GetAudioIDChannelSuffixes(c.id, c.deviceType).size(), static_cast<size_t>(c.channelCount));
  }
}

TEST(DHDECPTypes, ListsTheMonoMembersAndTheirSuffixes)
{
  using Members = std::vector<TDHDAudioID>;
  using Suffixes = std::vector<std::string_view>;
  EXPECT_EQ(GetMonoAudioIDs(0x00408001, Series52), (Members{0x00008001, 0x00008002}));
  EXPECT_EQ(GetAudioIDChannelSuffixes(0x00408001, Series52), (Suffixes{" L", " R"}));
  EXPECT_EQ(GetMonoAudioIDs(0x00808010, Series52),
            (Members{0x00008010, 0x00008011, 0x00008012, 0x00008013, 0x00008014, 0x00008015}));
  EXPECT_EQ(GetAudioIDChannelSuffixes(0x00808010, Series52), (Suffixes{" FL", " FR", " C", " LF", " RL", " RR"}));
  EXPECT_EQ(GetMonoAudioIDs(0x00001401, RM4200D), (Members{0x00000401, 0x00000402}));
  EXPECT_EQ(GetMonoAudioIDs(0x00000102, Series52), (Members{0x00000102}));
  EXPECT_EQ(GetAudioIDChannelSuffixes(0x00000102, Series52), (Suffixes{""}));
  EXPECT_TRUE(GetMonoAudioIDs(0x00C00102, Series52).empty());
  // Members past the top of the 32-bit range wrap instead of overflowing.
  EXPECT_EQ(GetMonoAudioIDs(0xFFFFFFFF, RM4200D), (Members{0xFFFFEFFF, 0xFFFFF000}));
}

TEST(DHDECPTypes, WritesAudioIDsAsEightLowerCaseDigitsAndBigEndianBytes)
{
  EXPECT_EQ(AudioIDToHex(1), "00000001");
  EXPECT_EQ(AudioIDToHex(0x00408001), "00408001");
  EXPECT_EQ(AudioIDToHex(0xABCDEF12), "abcdef12");
  EXPECT_EQ(AudioIDToHex(0), "00000000");
  EXPECT_EQ(AudioIDToBytes(0x12345678), (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}));
  const std::array<uint8_t, 4> bytes{0xFE, 0xDC, 0xBA, 0x98};
  EXPECT_EQ(AudioIDFromBytes(bytes), 0xFEDCBA98u);
}

TEST(DHDECPTypes, ParsesHexadecimalAudioIDs)
{
  const struct {
    const char* text;
    std::optional<TDHDAudioID> tried;  // TryHexToAudioID
    TDHDAudioID parsed;                // HexToAudioID
  } cases[] = {
      {"1F", 0x1F, 0x1F},
      {"1f", 0x1F, 0x1F},
      {"00408001", 0x00408001, 0x00408001},
      {"ABCDEF12", 0xABCDEF12, 0xABCDEF12},
      {"FFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF},
      // Up to 16 digits are tried and cut to the low 32 bits; more than 8 never parse.
      {"123456789", 0x23456789, 0},
      {"FFFFFFFF00000001", 0x00000001, 0},
      {"0000000000000000", 0, 0},
      {"00000000000000001", std::nullopt, 0},
      {"", std::nullopt, 0},
      {"xyz", std::nullopt, 0},
      {"0x1F", std::nullopt, 0},
      {"-1", std::nullopt, 0},
      {"+1", std::nullopt, 0},
      {" 1", std::nullopt, 0},
      {"1 ", std::nullopt, 0},
      {"1g", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TryHexToAudioID(c.text), c.tried);
    EXPECT_EQ(HexToAudioID(c.text), c.parsed);
  }
  EXPECT_EQ(TryHexToAudioID(std::string_view("12\0" "4", 4)), std::nullopt);
}

TEST(DHDECPTypes, HexFormRoundTrips)
{
  for (TDHDAudioID id : {TDHDAudioID{0}, TDHDAudioID{1}, TDHDAudioID{0x00408001}, TDHDAudioID{0x80000000},
                         std::numeric_limits<TDHDAudioID>::max()}) {
    EXPECT_EQ(TryHexToAudioID(AudioIDToHex(id)), id);
    EXPECT_EQ(HexToAudioID(AudioIDToHex(id)), id);
  }
}

TEST(DHDECPTypes, NamesSignalTypesAndLevelNotifications)
{
  EXPECT_EQ(TEnum<TDHDECPSignalType>::GetCaptions(), (std::vector<std::string>{"Mono", "Stereo", "Surround", "Unknown"}));
  EXPECT_EQ(TEnum<TDHDECPLevelNotification>::GetKeys(), (std::vector<std::string>{"None", "Channel", "Fader"}));
  EXPECT_EQ(TEnumSet<TDHDECPLevelNotifications>::CaptionsToStrings(),
            (std::vector<std::string>{"Off", "Channel-based", "Fader-based"}));
  EXPECT_EQ(TEnum<TDHDECPLevelNotification>::FromKeyDef("Off", TDHDECPLevelNotification::lnChannel),
            TDHDECPLevelNotification::lnChannel);
}
