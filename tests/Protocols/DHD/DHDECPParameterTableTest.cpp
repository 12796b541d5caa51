/*
 * Checks the parameter table that a connection configuration enumerates: row order, IDs, captions,
 * descriptions, value types, flags, level ranges and pick lists. The static rows come first, in a
 * fixed order and number whatever is configured. Routing rows follow and depend on RoutingConfig,
 * with single outputs before whole groups. The tests fill a configuration, enumerate it once it is
 * complete and compare rows by index, so a row added or moved in the static part shifts the
 * indexes after it.
 */
#include "Protocols/DHD/DHDECPConnectionConfigData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using enum TParameterFlag;
const TParameterFlags AllFlags{tsCanRead, tsCanWrite, tsCanRequest, tsFeedback};
const TParameterFlags WriteOnly{tsCanWrite};
const TParameterFlags ReadWrite{tsCanRead, tsCanWrite};

// 4095 logics + 250 channels * 4 rows + 4 mixers * 48 faders * 4 rows + 120 potentiometers = 5983.
constexpr size_t StaticRowCount = 5983;

std::vector<TParameterInfo> Table(const TDHDECPConnectionConfigData& iConfig)
{
  return iConfig.EnumerateParameters();
}

// The trace names the row ID, because a failure inside this helper would otherwise point only at
// these shared lines.
void ExpectRow(const TParameterInfo& iRow, const char* iID, const char* iCaption, const char* iDescription,
               TParameterValueType iValueType, TParameterFlags iFlags)
{
  SCOPED_TRACE(iID);
  EXPECT_EQ(iRow.ID, iID);
  EXPECT_EQ(iRow.Caption, iCaption);
  EXPECT_EQ(iRow.Description, iDescription);
  EXPECT_EQ(iRow.ValueDefinition.ValueType, iValueType);
  EXPECT_EQ(iRow.Flags, iFlags);
}

}  // namespace

TEST(DHDECPParameterTable, ListsEveryElementInItsOrder)
{
  auto config = std::make_unique<TDHDECPConnectionConfigData>();
  // The config arrays count from 0 and the IDs from 1, so index 4094 is logic/4095. The second
  // text becomes the description if it is set; otherwise the first one does, as with "Mic 1"
  // below.
  config->LogicConfig[4094] = {"Name", "Last logic", false};
  config->ChannelConfig[0] = {"Mic 1", ""};
  config->FaderConfig[DHDECPFaderConfigIndex(2, 3)] = {"Fader", ""};
  config->PotentiometerConfig[119] = {"", "Last pot"};
  const auto rows = Table(*config);
  ASSERT_EQ(rows.size(), StaticRowCount);

  using enum TParameterValueType;
  ExpectRow(rows[0], "logic/1", "Logic 1", "", pvtBoolean, AllFlags);
  ExpectRow(rows[4094], "logic/4095", "Logic 4095", "Last logic", pvtBoolean, AllFlags);
  ExpectRow(rows[4095], "channel/1/start", "Channel 1 Start", "Mic 1", pvtBoolean, WriteOnly);
  ExpectRow(rows[4096], "channel/1/pfl", "Channel 1 PFL", "Mic 1", pvtBoolean, WriteOnly);
  ExpectRow(rows[4097], "channel/1/level", "Channel 1 Level", "Mic 1", pvtFloat, ReadWrite);
  ExpectRow(rows[4098], "channel/1/timedlevel", "Channel 1 Level Timed", "Mic 1", pvtString, WriteOnly);
  ExpectRow(rows[5094], "channel/250/timedlevel", "Channel 250 Level Timed", "", pvtString, WriteOnly);
  ExpectRow(rows[5095], "mixer/1/fader/1/start", "Mixer 1 Fader 1 Start", "", pvtBoolean, WriteOnly);
  // Channel rows end at 5094. Mixer 1 takes 48 faders and mixer 2 has two before fader 3, at four
  // rows each: 5095 + 4 * 50 = 5295.
  const size_t mixer2Fader3 = 5095 + 4 * (48 + 2);
  ExpectRow(rows[mixer2Fader3], "mixer/2/fader/3/start", "Mixer 2 Fader 3 Start", "Fader", pvtBoolean, WriteOnly);
  ExpectRow(rows[mixer2Fader3 + 1], "mixer/2/fader/3/pfl", "Mixer 2 Fader 3 PFL", "Fader", pvtBoolean, WriteOnly);
  ExpectRow(rows[mixer2Fader3 + 2], "mixer/2/fader/3/level", "Mixer 2 Fader 3 Level", "Fader", pvtFloat, WriteOnly);
  ExpectRow(rows[mixer2Fader3 + 3], "mixer/2/fader/3/timedlevel", "Mixer 2 Fader 3 Level Timed", "Fader", pvtString,
            WriteOnly);
  ExpectRow(rows[5862], "mixer/4/fader/48/timedlevel", "Mixer 4 Fader 48 Level Timed", "", pvtString, WriteOnly);
  ExpectRow(rows[5863], "potentiometer/1", "Potentiometer 1 Level", "", pvtFloat, WriteOnly);
  ExpectRow(rows[5982], "potentiometer/120", "Potentiometer 120 Level", "Last pot", pvtFloat, WriteOnly);

  // One level each of a channel, a fader and a potentiometer. The low end equals the smallest
  // signed 16-bit number in hundredths, -32768 / 100.
  for (size_t row : {size_t{4097}, size_t{mixer2Fader3 + 2}, size_t{5982}}) {
    const auto& level = rows[row].ValueDefinition;
    EXPECT_TRUE(level.FloatRangeSet);
    EXPECT_EQ(level.FloatRangeLow, -327.68);
    EXPECT_EQ(level.FloatRangeHigh, 10.0);
    EXPECT_EQ(level.FloatDefaultLow, -327.68);
    EXPECT_EQ(level.FloatDefaultHigh, 0.0);
  }
}

// A level can be read only if the console is set to report it. The notification mode picks
// channels, faders or neither, and potentiometer levels stay write-only in each mode.
TEST(DHDECPParameterTable, MakesTheReportedLevelsReadable)
{
  const struct {
    TDHDECPLevelNotification notification;
    TParameterFlags channel;
    TParameterFlags fader;
  } cases[] = {
      {TDHDECPLevelNotification::lnNone, WriteOnly, WriteOnly},
      {TDHDECPLevelNotification::lnChannel, ReadWrite, WriteOnly},
      {TDHDECPLevelNotification::lnFader, WriteOnly, ReadWrite},
  };
  for (const auto& c : cases) {
    auto config = std::make_unique<TDHDECPConnectionConfigData>();
    config->LevelNotification = c.notification;
    for (const auto& row : Table(*config)) {
      // The slash in the suffix keeps the "/timedlevel" rows out of this check.
      if (row.ID.ends_with("/level")) {
        EXPECT_EQ(row.Flags, row.ID.starts_with("channel/") ? c.channel : c.fader) << row.ID;
      } else if (row.ID.starts_with("potentiometer/")) {
        EXPECT_EQ(row.Flags, WriteOnly) << row.ID;
      }
    }
  }
}

// Bit 0x8000 marks an output, and the bits 0x00C00000 hold the type: 0 mono, 0x00400000 stereo,
// 0x00800000 5.1. A group gets one row per member, with the type bits cleared and the ID counted
// up, plus one row for the whole: 00408001 gives 00008001, 00008002 and 00408001.
TEST(DHDECPParameterTable, RoutesOutputMembersAndGroupsWithInputPickLists)
{
  auto config = std::make_unique<TDHDECPConnectionConfigData>();
  config->RoutingConfig = {
      {0x00408001, "Studio out", "", 0, false},      // stereo output
      {0x00000102, "Mic", "", 0, false},             // mono input
      {0x00008010, "", "", 0, false},                // mono output
      {0x00C00200, "Odd", "", 0, false},             // input of unknown type
      {0x00C08020, "Odd out", "", 0, false},         // output of unknown type: no rows
      {0x00808030, "", "Surround out", 0, false},    // 5.1 output
      {0x00400104, "CD", "Player", 0, false},        // stereo input after the outputs
  };
  const auto rows = Table(*config);
  // Members: 2 of the stereo output, 1 mono and 6 of the 5.1 output. The last 2 are the group
  // rows, which come after the members at indexes 9 and 10.
  ASSERT_EQ(rows.size(), StaticRowCount + 2 + 1 + 6 + 2);
  const std::span routing(rows.begin() + StaticRowCount, rows.end());

  using enum TParameterValueType;
  ExpectRow(routing[0], "routing/00008001", "Routing 00008001", "Studio out L", pvtString, AllFlags);
  ExpectRow(routing[1], "routing/00008002", "Routing 00008002", "Studio out R", pvtString, AllFlags);
  ExpectRow(routing[2], "routing/00008010", "Routing 00008010", "00008010", pvtString, AllFlags);
  ExpectRow(routing[3], "routing/00008030", "Routing 00008030", "Surround out FL", pvtString, AllFlags);
  ExpectRow(routing[8], "routing/00008035", "Routing 00008035", "Surround out RR", pvtString, AllFlags);
  ExpectRow(routing[9], "routing/00408001", "Routing 00408001 (stereo)", "Studio out", pvtString, AllFlags);
  ExpectRow(routing[10], "routing/00808030", "Routing 00808030 (5.1)", "Surround out", pvtString, AllFlags);

  // A single output is offered single inputs, so the stereo input 00400104 appears as its members
  // 00000104 and 00000105. The input of unknown type cannot be split and is left out.
  const auto& mono = routing[0].ValueDefinition;
  EXPECT_EQ(mono.StringPickList, "00000102\r\n00000104\r\n00000105");
  EXPECT_EQ(mono.CaptionMapping,
            "00000102=00000102 - Mic\r\n00000104=00000104 - Player L\r\n00000105=00000105 - Player R");
  // A whole group is offered the inputs as configured, including the one of unknown type. IDs are
  // written in lowercase hex.
  const auto& whole = routing[9].ValueDefinition;
  EXPECT_EQ(whole.StringPickList, "00000102\r\n00c00200\r\n00400104");
  EXPECT_EQ(whole.CaptionMapping,
            "00000102=00000102 - Mic\r\n00c00200=00c00200 - Odd\r\n00400104=00400104 - Player");
  for (size_t i = 0; i < 9; ++i)
    EXPECT_EQ(routing[i].ValueDefinition.StringPickList, mono.StringPickList) << i;
  EXPECT_EQ(routing[10].ValueDefinition.CaptionMapping, whole.CaptionMapping);
}
