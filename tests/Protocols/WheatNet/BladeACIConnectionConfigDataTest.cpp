/*
 * Checks how the blade config keeps its two fixed lists of signals, 192 SLIO and 48 LIO entries,
 * how it stores and reads them as JSON, and which parameters it declares from them. The lists are
 * written whole whatever the counts say, and a count is stored as entered. It is limited to the
 * list size when it is used, as in EffectiveSLIOCount and EnumerateParameters. A signal's mode and
 * direction decide whether it is declared, with which type, and whether it can be read or written.
 */
#include "Protocols/WheatNet/BladeACIConnectionConfigData.h"

#include "Classes/PersistentStorageInterface.h"
#include "FailureOf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Must stay outside the unnamed namespace: GoogleTest finds it through the namespace of
// TBladeLogicConfig. Without it, a failed comparison would show the raw bytes of an entry.
void PrintTo(const TBladeLogicConfig& iEntry, std::ostream* oStream)
{
  *oStream << TEnum<TSlioMode>::ToKey(iEntry.Mode) << "/" << TEnum<TSlioDirection>::ToKey(iEntry.Direction) << "/"
           << iEntry.Description;
}

namespace {

using enum TSlioMode;
using enum TSlioDirection;
using Strings = std::vector<std::string>;

// "path|caption|description|type|R/W" of a declared parameter.
std::string Describe(const TParameterInfo& iInfo)
{
  return iInfo.ID + "|" + iInfo.Caption + "|" + iInfo.Description + "|" +
         std::string(ParameterValueTypeName(iInfo.ValueDefinition.ValueType)) + "|" +
         (iInfo.Flags.Contains(TParameterFlag::tsCanRead) ? "R" : "") +
         (iInfo.Flags.Contains(TParameterFlag::tsCanWrite) ? "W" : "");
}

}  // namespace

TEST(BladeACIConnectionConfigData, IsTheWheatstoneBladeTypeWithItsDefaults)
{
  const TBladeACIConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "BladeACI");
  EXPECT_EQ(config.GetTypeCategory(), "Wheatstone");
  EXPECT_EQ(config.GetTypeDescription(), "WheatNet Blade ACI");
  EXPECT_EQ(config.Port, 55776);
  EXPECT_EQ(config.GetDefaultPort(), 55776);
  EXPECT_EQ(config.KeepaliveInterval, 30);
  EXPECT_EQ(config.SLIOCount + config.LIOCount + config.UtilityMixerCount, 0);
  // The last entry of each list shows that the defaults reach to the end.
  EXPECT_EQ(config.SLIOConfig[191], (TBladeLogicConfig{smDisabled, sdInput, ""}));
  EXPECT_EQ(config.LIOConfig[47], (TBladeLogicConfig{smDisabled, sdInput, ""}));
}

TEST(BladeACIConnectionConfigData, WritesBothListsWholeAndReadsThemBack)
{
  TBladeACIConnectionConfigData config;
  // More than the 192 entries of the list, and still stored as 250.
  config.SLIOCount = 250;
  config.LIOCount = 4;
  config.UtilityMixerCount = 2;
  config.KeepaliveInterval = 10;
  config.SLIOConfig[4] = {smPulse, sdInput, "Jingle"};
  config.SLIOConfig[191] = {smTally, sdOutput, "Last"};
  config.LIOConfig[0] = {smTally, sdOutput, "Door"};

  const IPersistentObjectPtr stored = config.GetConfig();
  EXPECT_EQ(stored->FindInteger("SLIOCount", 0), 250);
  EXPECT_EQ(stored->FindInteger("LIOCount", 0), 4);
  EXPECT_EQ(stored->FindInteger("UtilityMixerCount", 0), 2);
  EXPECT_EQ(stored->FindArrayOrEmpty("SLIO")->GetCount(), 192);
  EXPECT_EQ(stored->FindArrayOrEmpty("LIO")->GetCount(), 48);
  // Enum values are stored by key without their prefix, so smPulse becomes "Pulse".
  EXPECT_TRUE(stored->FindArrayOrEmpty("SLIO")->GetItem(4)->Equals(
      ParsePersistentJSON(R"({"Mode": "Pulse", "Direction": "Input", "Description": "Jingle"})")));
  // An entry that was left alone is written with all its members too.
  EXPECT_TRUE(stored->FindArrayOrEmpty("LIO")->GetItem(1)->Equals(
      ParsePersistentJSON(R"({"Mode": "Disabled", "Direction": "Input", "Description": ""})")));

  TBladeACIConnectionConfigData read;
  read.SetConfig(stored);
  // Comparing the text covers the counts and the interval; the two lists are compared directly
  // below.
  EXPECT_EQ(read.GetConfig()->AsJSon(false, false), stored->AsJSon(false, false));
  EXPECT_EQ(read.SLIOConfig, config.SLIOConfig);
  EXPECT_EQ(read.LIOConfig, config.LIOConfig);
}

TEST(BladeACIConnectionConfigData, ReadsModesByExactKeyAndGivesMissingEntriesTheDefaults)
{
  TBladeACIConnectionConfigData config;
  // Old values everywhere, so that anything SetConfig fails to reset shows up.
  config.SLIOCount = 9;
  config.SLIOConfig.fill({smTally, sdOutput, "old"});
  config.LIOConfig.fill({smTally, sdOutput, "old"});
  // Keys are case-sensitive, and each member falls back by itself: the third entry keeps Pulse
  // although "OUTPUT" gives sdInput. A number as the description is read as text, 5 as "5", but a
  // number or a boolean is no key for a mode or direction.
  config.SetConfig(ParsePersistentJSON(R"({"SLIO": [
      {"Mode": "Tally", "Direction": "Output", "Description": "On air"},
      {"Mode": "tally", "Direction": "output"},
      {"Mode": "Pulse", "Direction": "OUTPUT", "Description": 5},
      {"Mode": 1, "Direction": true},
      {}]})")->AsObject());
  const std::vector<TBladeLogicConfig> expected = {{smTally, sdOutput, "On air"},
                                                   {smDisabled, sdInput, ""},
                                                   {smPulse, sdInput, "5"},
                                                   {smDisabled, sdInput, ""},
                                                   {smDisabled, sdInput, ""},
                                                   {smDisabled, sdInput, ""}};  // beyond the list
  for (size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(config.SLIOConfig[k], expected[k]) << k;
  EXPECT_EQ(config.LIOConfig[0], (TBladeLogicConfig{smDisabled, sdInput, ""}));  // no list at all
  // A missing count becomes 0; the 9 from before is not kept.
  EXPECT_EQ(config.SLIOCount, 0);
}

TEST(BladeACIConnectionConfigData, IgnoresMembersBeyondTheListAndRefusesMembersThatAreNoObjects)
{
  // Builds a list of 60 members for 48 places; the last 12 are ignored without an error.
  std::string longList = R"({"LIO": [)";
  for (int k = 0; k < 60; ++k)
    longList += std::string(k == 0 ? "" : ",") + R"({"Mode": "Pulse"})";
  TBladeACIConnectionConfigData config;
  config.SetConfig(ParsePersistentJSON(longList + "]}")->AsObject());
  EXPECT_EQ(config.LIOConfig[47].Mode, smPulse);

  // An empty object is a valid member and gives the defaults, but a text in its place makes the
  // whole read fail.
  EXPECT_EQ(FailureOf([&] { config.SetConfig(ParsePersistentJSON(R"({"SLIO": [{}, "Tally"]})")->AsObject()); }),
            "Interface not supported");
}

TEST(BladeACIConnectionConfigData, UsesAtMostTheListSizeOfEachCount)
{
  // Negative counts become 0 and large ones the list size: 250 gives 192 for SLIO and 48 for LIO.
  const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {7, 7}, {192, 192}, {250, 192}};
  for (const auto& [count, used] : cases) {
    TBladeACIConnectionConfigData config;
    config.SLIOCount = count;
    config.LIOCount = count;
    EXPECT_EQ(config.EffectiveSLIOCount(), used) << count;
    EXPECT_EQ(config.EffectiveLIOCount(), std::min(used, 48)) << count;
  }
}

TEST(BladeACIConnectionConfigData, DeclaresTheSignalsInUseWithTypeAndDirectionFromTheirMode)
{
  TBladeACIConnectionConfigData config;
  config.SLIOCount = 250;
  config.SLIOConfig[4] = {smPulse, sdInput, "Jingle"};
  config.SLIOConfig[5] = {smTally, sdInput, ""};
  config.SLIOConfig[6] = {smTally, sdOutput, "On air"};
  config.SLIOConfig[7] = {smDisabled, sdOutput, "unused"};
  config.SLIOConfig[191] = {smPulse, sdOutput, ""};
  config.LIOCount = 4;
  config.LIOConfig[0] = {smTally, sdOutput, "Door"};
  // A count of 4 covers the indexes 0 to 3, so this entry is not declared although its mode is
  // active.
  config.LIOConfig[4] = {smTally, sdInput, "beyond the count"};

  const std::vector<TParameterInfo> parameters = config.EnumerateParameters();
  // 3 system properties from the base, 2 of the blade, SLIO 5, 6, 7 and 192, one LIO and 256
  // salvos: 266 in all. The disabled SLIO entry at index 7 is left out.
  ASSERT_EQ(parameters.size(), 3u + 2u + 4u + 1u + 256u);
  Strings described;
  // Skips the three properties of the base and stops before the salvos.
  for (size_t k = 3; k < 10; ++k)
    described.push_back(Describe(parameters[k]));
  // Paths count from 1, so index 4 is slio/5. Pulse gives a Trigger and Tally a Boolean. The
  // direction is seen from the blade: its inputs are written and its outputs read.
  EXPECT_EQ(described, (Strings{"system/temperature|Temperature||Float|R", "system/bladeid|Blade ID||Integer|R",
                                "slio/5|SLIO 5|Jingle|Trigger|W", "slio/6|SLIO 6||Boolean|W",
                                "slio/7|SLIO 7|On air|Boolean|R", "slio/192|SLIO 192||Trigger|R",
                                "lio/0/1|LIO 0 1|Door|Boolean|R"}));
  // The first salvo follows the 3 + 2 + 4 + 1 = 10 parameters before it. Salvos are declared
  // without regard to the counts.
  EXPECT_EQ(Describe(parameters[10]), "salvo/1|Salvo 1 Fire||Trigger|RW");
  EXPECT_EQ(Describe(parameters.back()), "salvo/256|Salvo 256 Fire||Trigger|RW");
}
