#include "Protocols/Axia/LWRPConnectionConfigData.h"

#include "CredentialKeyScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

IPersistentObjectPtr Json(std::string_view iText)
{
  return ParsePersistentJSON(iText)->AsObject();
}

std::vector<std::string> Paths(const TLWRPConnectionConfigData& iConfig)
{
  std::vector<std::string> paths;
  for (const TParameterInfo& info : iConfig.EnumerateParameters())
    paths.push_back(info.ID);
  return paths;
}

const TParameterInfo& Info(const std::vector<TParameterInfo>& iParameters, const std::string& iPath)
{
  const auto info = std::find_if(iParameters.begin(), iParameters.end(),
                                 [&](const TParameterInfo& i) { return i.ID == iPath; });
  if (info == iParameters.end())
    throw std::runtime_error("not declared: " + iPath);
  return *info;
}

}  // namespace

TEST(LWRPConnectionConfigData, StartsWithPort93AndItsTypeMetadataAndZeroedLevelDetectors)
{
  const TLWRPConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "LWRP");
  EXPECT_EQ(config.GetTypeCategory(), "Axia");
  EXPECT_EQ(config.GetTypeDescription(), "Livewire Routing Protocol (LWRP)");
  EXPECT_EQ(config.Port, 93);
  EXPECT_EQ(config.GetDefaultPort(), 93);
  EXPECT_TRUE(config.InvertLogic);
  EXPECT_FALSE(config.WriteableGPIs);
  EXPECT_FALSE(config.FPSTATEnabled);
  EXPECT_EQ(config.FPSTATInterval, 15);
  for (const TLWRPLevelConfig& level : config.LevelDetectConfig)
    EXPECT_EQ(level, TLWRPLevelConfig());
  EXPECT_EQ(Paths(config), (std::vector<std::string>{"device/name", "device/product", "device/model", "device/version"}));
}

TEST(LWRPConnectionConfigData, ReadsMissingKeysWithTheirDefaultsAndWritesAllFortyEightDetectors)
{
  TLWRPConnectionConfigData config;
  config.SetConfig(Json(R"({"ID": "node-1", "LevelDetect": {"Output": {"24": {"Enabled": true, "ClipLevel": -2.5}}}})"));
  EXPECT_EQ(config.Port, 93);
  EXPECT_TRUE(config.Password.Empty());
  EXPECT_TRUE(config.InvertLogic);
  EXPECT_EQ(config.SourceCount, 0);
  EXPECT_EQ(config.FPSTATInterval, 15);
  EXPECT_EQ(config.LevelDetectConfig[0], (TLWRPLevelConfig{false, -60, 3000, -10, 3000}));
  EXPECT_EQ(config.LevelDetectConfig[47], (TLWRPLevelConfig{true, -60, 3000, -2.5, 3000}));

  const IPersistentObjectPtr saved = config.GetConfig();
  const IPersistentObjectPtr levels = saved->FindObjectOrEmpty("LevelDetect");
  EXPECT_EQ(levels->GetCount(), 2);
  for (const char* type : {"Input", "Output"}) {
    const IPersistentObjectPtr channels = levels->FindObjectOrEmpty(type);
    EXPECT_EQ(channels->GetCount(), 24) << type;
    const IPersistentObjectPtr first = channels->FindObjectOrEmpty("1");
    EXPECT_EQ(first->GetCount(), 5);
    EXPECT_EQ(first->FindNumber("SilenceLevel", 0), -60);
    EXPECT_EQ(first->FindInteger("ClipDuration", 0), 3000);
  }

  TLWRPConnectionConfigData reread;
  reread.SetConfig(saved);
  EXPECT_EQ(reread.LevelDetectConfig, config.LevelDetectConfig);
  EXPECT_TRUE(reread.GetConfig()->Equals(saved));
}

TEST(LWRPConnectionConfigData, ReadsAndWritesEveryKeyWithThePasswordProtected)
{
  const CredentialKeyScope keys;
  TLWRPConnectionConfigData config;
  config.SetConfig(Json(R"({"ID": "node-1", "Host": "node", "Port": 9393, "Password": "s3cret",
      "DestinationCount": 8, "SourceCount": 4, "GPICount": 2, "GPOCount": 3, "MixpointCount": 5, "InputCount": 6,
      "InvertLogic": false, "WriteableGPIs": true, "FPSTATEnabled": true, "FPSTATInterval": 30})"));
  for (size_t i = 0; i < config.LevelDetectConfig.size(); ++i)
    config.LevelDetectConfig[i] = {i % 3 == 0, -50.5 - i, int(1000 + i), -3.5 + i, int(2000 + i)};
  EXPECT_EQ(config.Password.Reveal("Password"), "s3cret");
  EXPECT_EQ(config.Host, "node");
  EXPECT_EQ(config.Port, 9393);

  const IPersistentObjectPtr saved = config.GetConfig();
  EXPECT_TRUE(IsProtectedCredentialText(saved->FindString("Password", "")));
  EXPECT_EQ(saved->AsJSon(false, false).find("s3cret"), std::string::npos);

  TLWRPConnectionConfigData reread;
  reread.SetConfig(saved);
  EXPECT_EQ(reread.Password.Reveal("Password"), "s3cret");
  EXPECT_EQ(reread.DestinationCount, 8);
  EXPECT_EQ(reread.SourceCount, 4);
  EXPECT_EQ(reread.GPICount, 2);
  EXPECT_EQ(reread.GPOCount, 3);
  EXPECT_EQ(reread.MixpointCount, 5);
  EXPECT_EQ(reread.InputCount, 6);
  EXPECT_FALSE(reread.InvertLogic);
  EXPECT_TRUE(reread.WriteableGPIs);
  EXPECT_TRUE(reread.FPSTATEnabled);
  EXPECT_EQ(reread.FPSTATInterval, 30);
  EXPECT_EQ(reread.LevelDetectConfig, config.LevelDetectConfig);
  EXPECT_TRUE(reread.GetConfig()->Equals(saved));
}

TEST(LWRPConnectionConfigData, HoldsCountsFromAFileToTheNodesRange)
{
  TLWRPConnectionConfigData config;
  config.SetConfig(Json(R"({"SourceCount": -4, "DestinationCount": 1e12, "GPICount": 257, "GPOCount": 256,
                            "MixpointCount": 65, "InputCount": 3})"));
  EXPECT_EQ(config.SourceCount, 0);
  EXPECT_EQ(config.DestinationCount, 256);
  EXPECT_EQ(config.GPICount, 256);
  EXPECT_EQ(config.GPOCount, 256);
  EXPECT_EQ(config.MixpointCount, 64);
  EXPECT_EQ(config.InputCount, 3);
}

TEST(LWRPConnectionConfigData, DeclaresTheParameterTableOfItsCountsInOrder)
{
  TLWRPConnectionConfigData config;
  config.SourceCount = 2;
  config.DestinationCount = 1;
  config.GPICount = 1;
  config.GPOCount = 1;
  config.MixpointCount = 2;
  config.InputCount = 1;
  config.FPSTATEnabled = true;
  config.LevelDetectConfig[LevelDetectIndex(TLevelDetectType::ldtInput, 3)].Enabled = true;
  config.LevelDetectConfig[LevelDetectIndex(TLevelDetectType::ldtOutput, 1)].Enabled = true;
  const std::vector<std::string> expected = {
      "device/name", "device/product", "device/model", "device/version", "status/temperature", "status/psu",
      "status/poe", "status/net0", "status/net1",
      "source/1/name", "source/1/enabled", "source/1/address", "source/1/channels", "source/1/gain",
      "source/1/sendaddress",
      "source/2/name", "source/2/enabled", "source/2/address", "source/2/channels", "source/2/gain",
      "source/2/sendaddress",
      "destination/1/name", "destination/1/address", "destination/1/channels", "destination/1/gain",
      "destination/1/up", "destination/1/receiveaddress",
      "gpi/1/pin/1", "gpi/1/pin/2", "gpi/1/pin/3", "gpi/1/pin/4", "gpi/1/pin/5", "gpi/1/message",
      "gpo/1/pin/1", "gpo/1/pin/2", "gpo/1/pin/3", "gpo/1/pin/4", "gpo/1/pin/5", "gpo/1/message",
      "mixer/1/1", "mixer/1/2", "mixer/2/1", "mixer/2/2",
      "input/1/aessync",
      "input/3/silence/left", "input/3/silence/right", "input/3/silence/any", "input/3/silence/both",
      "input/3/clip/left", "input/3/clip/right", "input/3/clip/any", "input/3/clip/both",
      "output/1/silence/left", "output/1/silence/right", "output/1/silence/any", "output/1/silence/both",
      "output/1/clip/left", "output/1/clip/right", "output/1/clip/any", "output/1/clip/both"};
  EXPECT_EQ(Paths(config), expected);

  struct TRow {
    const char* Path;
    const char* Caption;
    TParameterValueType Type;
    bool Writable;
  };
  using enum TParameterValueType;
  const auto parameters = config.EnumerateParameters();
  for (const TRow& row : {TRow{"device/name", "Device Name", pvtString, false},
                          TRow{"status/temperature", "Temperature", pvtFloat, false},
                          TRow{"status/net1", "Net1", pvtBoolean, false},
                          TRow{"source/2/enabled", "Source 2 enabled", pvtBoolean, true},
                          TRow{"source/1/channels", "Source 1 Number of Channels", pvtInteger, false},
                          TRow{"source/1/gain", "Source 1 Gain", pvtFloat, true},
                          TRow{"source/1/sendaddress", "Source 1 Send Address", pvtString, false},
                          TRow{"destination/1/channels", "Destination 1 Number of Channels", pvtInteger, true},
                          TRow{"destination/1/up", "Destination 1 Status", pvtBoolean, false},
                          TRow{"destination/1/receiveaddress", "Destination 1 Receive Address", pvtString, false},
                          TRow{"gpi/1/pin/4", "GPI 1 Pin 4", pvtBoolean, false},
                          TRow{"gpi/1/message", "GPI 1 Message", pvtString, true},
                          TRow{"gpo/1/pin/5", "GPO 1 Pin 5", pvtBoolean, true},
                          TRow{"mixer/2/1", "Mixpoint Output 2 Input 1", pvtInteger, true},
                          TRow{"input/1/aessync", "Input 1 AES Sync", pvtBoolean, false},
                          TRow{"input/3/silence/both", "Input 3 Silence Both Channels", pvtBoolean, false},
                          TRow{"output/1/clip/any", "Output 1 Clipping Any Channel", pvtBoolean, false}}) {
    const TParameterInfo& info = Info(parameters, row.Path);
    EXPECT_EQ(info.Caption, row.Caption) << row.Path;
    EXPECT_EQ(info.Description, "") << row.Path;
    EXPECT_EQ(info.ValueDefinition.ValueType, row.Type) << row.Path;
    EXPECT_TRUE(info.Flags.Contains(TParameterFlag::tsCanRead)) << row.Path;
    EXPECT_EQ(info.Flags.Contains(TParameterFlag::tsCanWrite), row.Writable) << row.Path;
  }

  config.WriteableGPIs = true;
  EXPECT_TRUE(Info(config.EnumerateParameters(), "gpi/1/pin/1").Flags.Contains(TParameterFlag::tsCanWrite));
}
