#include "Protocols/DHD/DHD2200ConnectionConfigData.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using enum TParameterFlag;
const TParameterFlags ReadOnly{tsCanRead};
const TParameterFlags ReadWrite{tsCanRead, tsCanWrite};

}  // namespace

TEST(DHD2200ConnectionConfigData, HoldsHostAndPortWithTheConsolesDefaultPort)
{
  TDHD2200ConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "DHD2200");
  EXPECT_EQ(config.GetTypeCategory(), "DHD");
  EXPECT_EQ(config.GetTypeDescription(), "DHD RM2200D");
  EXPECT_EQ(config.GetDefaultPort(), 2200);
  EXPECT_EQ(config.Port, 2200);

  config.Host = "rm2200.studio";
  config.Port = 4000;
  const IPersistentObjectPtr stored = config.GetConfig();
  EXPECT_EQ(stored->FindString("Type", ""), "DHD2200");
  std::set<std::string> keys;
  for (const auto& name : stored->GetNames())
    keys.insert(name);
  EXPECT_EQ(keys, (std::set<std::string>{"Type", "ID", "Description", "Location", "Group", "DebugLog", "Host", "Port"}));

  TDHD2200ConnectionConfigData copy;
  copy.SetConfig(stored);
  EXPECT_EQ(copy.Host, "rm2200.studio");
  EXPECT_EQ(copy.Port, 4000);
  copy.SetConfig(ParsePersistentJSON(R"({"Host": "x"})")->AsObject());
  EXPECT_EQ(copy.Port, 2200);
}

TEST(DHD2200ConnectionConfigData, ListsTheLCDTheMainButtonsAndEveryFadersElements)
{
  const std::vector<TParameterInfo> rows = TDHD2200ConnectionConfigData().EnumerateParameters();
  ASSERT_EQ(rows.size(), 466u);

  using enum TParameterValueType;
  const struct {
    size_t row;
    const char* path;
    const char* caption;
    TParameterValueType type;
    TParameterFlags flags;
  } cases[] = {
      {0, "main/lcd/1", "LCD Line 1", pvtString, ReadOnly},
      {1, "main/lcd/2", "LCD Line 2", pvtString, ReadOnly},
      {2, "main/button/default", "Main Button Default", pvtBoolean, ReadOnly},
      {16, "main/button/panbal", "Main Button Pan/Bal", pvtBoolean, ReadOnly},
      {29, "main/button/monselector", "Main Button Mon Selector", pvtBoolean, ReadOnly},
      {33, "main/button/talk2", "Main Button Talk 2", pvtBoolean, ReadOnly},
      {34, "fader/1/source", "Fader 1 Source", pvtInteger, ReadWrite},
      {35, "fader/1/on", "Fader 1 Channel On", pvtBoolean, ReadWrite},
      {36, "fader/1/cue", "Fader 1 Cue", pvtBoolean, ReadWrite},
      {37, "fader/1/button/program1", "Fader 1 Button Program 1", pvtBoolean, ReadOnly},
      {41, "fader/1/button/on", "Fader 1 Button On", pvtBoolean, ReadOnly},
      {42, "fader/1/led/inputlevel", "Fader 1 LED Input Level", pvtBoolean, ReadOnly},
      {51, "fader/1/led/aux1", "Fader 1 LED Aux1", pvtBoolean, ReadOnly},
      {56, "fader/1/led/channelon", "Fader 1 LED Channel On Indicator", pvtBoolean, ReadOnly},
      {57, "fader/1/status/inputmute", "Fader 1 Status Input Mute", pvtBoolean, ReadOnly},
      {60, "fader/1/status/loadsetup", "Fader 1 Status Enable Load Channel Setup", pvtBoolean, ReadOnly},
      {61, "fader/2/source", "Fader 2 Source", pvtInteger, ReadWrite},
      {465, "fader/16/status/loadsetup", "Fader 16 Status Enable Load Channel Setup", pvtBoolean, ReadOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const TParameterInfo& row = rows.at(c.row);
    EXPECT_EQ(row.ID, c.path);
    EXPECT_EQ(row.Caption, c.caption);
    EXPECT_EQ(row.Description, "");
    EXPECT_EQ(row.ValueDefinition.ValueType, c.type);
    EXPECT_FALSE(row.ValueDefinition.IntegerRangeSet);
    EXPECT_EQ(row.Flags, c.flags);
  }

  std::set<std::string> paths;
  for (const TParameterInfo& row : rows)
    paths.insert(row.ID);
  EXPECT_EQ(paths.size(), rows.size());
}
