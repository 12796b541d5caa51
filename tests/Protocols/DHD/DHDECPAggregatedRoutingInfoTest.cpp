#include "Protocols/DHD/DHDECPAggregatedRoutingInfo.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using TCrosspoints = std::vector<std::pair<TDHDAudioID, TDHDAudioID>>;
constexpr auto Series52 = TDHDECPDeviceType::dtSeries52;
constexpr TDHDAudioID StereoOutput = 0x00408001;    // members 8001, 8002
constexpr TDHDAudioID SurroundOutput = 0x00808010;  // members 8010 .. 8015

struct TRoutingResult {
  bool handled;
  TCrosspoints crosspoints;
};

TRoutingResult Route(TDHDAudioID iGroup, std::string_view iValue, TDHDECPDeviceType iDeviceType = Series52)
{
  const TDHDECPAggregatedRoutingInfo group(iGroup, iDeviceType);
  TRoutingResult result{};
  result.handled = group.SetRouting(
      iValue, [&](TDHDAudioID iOutput, TDHDAudioID iInput) { result.crosspoints.emplace_back(iOutput, iInput); });
  return result;
}

}  // namespace

TEST(DHDECPAggregatedRoutingInfo, SpreadsAWholeInputOverTheMembers)
{
  const struct {
    TDHDAudioID group;
    const char* value;
    TCrosspoints crosspoints;
  } cases[] = {
      {StereoOutput, "00000102", {{0x8001, 0x0102}, {0x8002, 0x0102}}},          // mono input on both sides
      {StereoOutput, "00400102", {{0x8001, 0x0102}, {0x8002, 0x0103}}},          // stereo input
      {StereoOutput, "00800102", {{0x8001, 0x0102}, {0x8002, 0x0103}}},          // surround input: its front pair
      {StereoOutput, "400102", {{0x8001, 0x0102}, {0x8002, 0x0103}}},            // fewer digits
      {StereoOutput, "0000000000400102", {{0x8001, 0x0102}, {0x8002, 0x0103}}},  // up to 16 digits
      {SurroundOutput,
       "00000102",
       {{0x8010, 0x0102}, {0x8011, 0x0102}, {0x8012, 0}, {0x8013, 0}, {0x8014, 0}, {0x8015, 0}}},
      {SurroundOutput,
       "00400102",
       {{0x8010, 0x0102}, {0x8011, 0x0103}, {0x8012, 0}, {0x8013, 0}, {0x8014, 0}, {0x8015, 0}}},
      {StereoOutput, "00C00102", {}},  // an input of unknown type is handled but sends nothing
  };
  for (const auto& c : cases) {
    const auto result = Route(c.group, c.value);
    EXPECT_TRUE(result.handled) << c.value;
    EXPECT_EQ(result.crosspoints, c.crosspoints) << c.value;
  }
  // The RM4200D layout: bit 12 marks a stereo input.
  EXPECT_EQ(Route(0x00001401, "00001002", TDHDECPDeviceType::dtRM4200D).crosspoints,
            (TCrosspoints{{0x0401, 0x0002}, {0x0402, 0x0003}}));
}

TEST(DHDECPAggregatedRoutingInfo, RoutesOneInputPerMemberJoinedByPlus)
{
  const auto stereo = Route(StereoOutput, "00000102+00000107");
  EXPECT_TRUE(stereo.handled);
  EXPECT_EQ(stereo.crosspoints, (TCrosspoints{{0x8001, 0x0102}, {0x8002, 0x0107}}));

  const auto surround = Route(SurroundOutput, "1+2+3+4+5+6");
  EXPECT_TRUE(surround.handled);
  EXPECT_EQ(surround.crosspoints,
            (TCrosspoints{{0x8010, 1}, {0x8011, 2}, {0x8012, 3}, {0x8013, 4}, {0x8014, 5}, {0x8015, 6}}));

  // A malformed part routes its member to input 0.
  EXPECT_EQ(Route(StereoOutput, "zz+").crosspoints, (TCrosspoints{{0x8001, 0}, {0x8002, 0}}));
  EXPECT_EQ(Route(StereoOutput, "123456789+1").crosspoints, (TCrosspoints{{0x8001, 0}, {0x8002, 1}}));
}

TEST(DHDECPAggregatedRoutingInfo, LeavesUnfitValuesUnhandled)
{
  for (const char* value : {"00000102+00000103+00000104", "1+2+3+4+5", "", "xyz", "0x102", "00000000000001021"}) {
    const auto result = Route(StereoOutput, value);
    EXPECT_FALSE(result.handled) << value;
    EXPECT_TRUE(result.crosspoints.empty()) << value;
  }
  EXPECT_FALSE(Route(SurroundOutput, "1+2").handled);
}

TEST(DHDECPAggregatedRoutingInfo, CollectsTheMembersReportedInputs)
{
  TDHDECPAggregatedRoutingInfo group(SurroundOutput, Series52);
  EXPECT_EQ(group.AudioID(), SurroundOutput);
  EXPECT_EQ(group.SignalType(), TDHDECPSignalType::stSurround);
  EXPECT_EQ(group.MonoAudioIDs().size(), 6u);
  EXPECT_EQ(group.GetCurrentAssignement(), std::nullopt);

  for (TDHDAudioID member = 0x8010; member < 0x8015; ++member)
    group.UpdateAssignment(member, member - 0x8000);
  group.UpdateAssignment(0x9999, 1);  // not a member
  EXPECT_EQ(group.GetCurrentAssignement(), std::nullopt);

  group.UpdateAssignment(0x8015, 0x15);
  EXPECT_EQ(group.GetCurrentAssignement(), (std::vector<TDHDAudioID>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15}));

  group.UpdateAssignment(0x8011, 0x77);  // later reports overwrite
  EXPECT_EQ(group.GetCurrentAssignement(), (std::vector<TDHDAudioID>{0x10, 0x77, 0x12, 0x13, 0x14, 0x15}));
}
