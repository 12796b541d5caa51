#include "Protocols/DHD/DHDECPConnectionConfigData.h"

#include "FailureOf.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

IPersistentObjectPtr Json(std::string_view iText)
{
  return ParsePersistentJSON(iText)->AsObject();
}

// The type's own keys of a configuration, without those of the base.
IPersistentObjectPtr OwnKeys(const TDHDECPConnectionConfigData& iConfig)
{
  auto config = iConfig.GetConfig();
  for (const char* name : {"Type", "ID", "Description", "Location", "Group", "DebugLog", "Host", "Port"})
    config->DeleteValue(name);
  return config;
}

void ExpectJson(const IPersistentObjectPtr& iActual, std::string_view iExpected)
{
  EXPECT_TRUE(iActual->Equals(Json(iExpected))) << iActual->AsJSon(false, false);
}

}  // namespace

TEST(DHDECPConnectionConfigData, StartsEmptyWithChannelLevelsAndItsTypeMetadata)
{
  const auto config = std::make_unique<TDHDECPConnectionConfigData>();
  EXPECT_EQ(config->GetTypeID(), "DHDECP");
  EXPECT_EQ(config->GetTypeCategory(), "DHD");
  EXPECT_EQ(config->GetTypeDescription(), "DHD ECP");
  EXPECT_EQ(config->Description, "DHD ECP");
  EXPECT_EQ(config->ID.rfind("dhdecp-", 0), 0u);
  EXPECT_EQ(config->GetDefaultPort(), 2008);
  EXPECT_EQ(config->Port, 2008);
  EXPECT_EQ(config->DeviceType, TDHDECPDeviceType::dtSeries52);
  EXPECT_EQ(config->LevelNotification, TDHDECPLevelNotification::lnChannel);

  EXPECT_EQ(config->GetConfig()->FindString("Type", ""), "DHDECP");
  ExpectJson(OwnKeys(*config), R"({"LevelNotification": "Channel", "CrosspointNotification": false,
      "KeepaliveLogic": 0, "Logics": {}, "Channels": {}, "Faders": {}, "Potentiometers": {}, "Routing": []})");
}

TEST(DHDECPConnectionConfigData, WritesOnlyEntriesThatHoldSomething)
{
  auto config = std::make_unique<TDHDECPConnectionConfigData>();
  config->LevelNotification = TDHDECPLevelNotification::lnFader;
  config->CrosspointNotification = true;
  config->KeepaliveLogic = 4095;
  config->LogicConfig[0] = {"Mic 1", "", false};
  config->LogicConfig[11] = {"", "", true};
  config->LogicConfig[4094] = {"", "Last", false};
  config->ChannelConfig[249] = {"Ch 250", "Desc"};
  config->FaderConfig[DHDECPFaderConfigIndex(4, 48)] = {"", "Last fader"};
  config->PotentiometerConfig[0] = {"Pot", ""};
  config->RoutingConfig = {{0x00408001, "Out", "", 0, true}, {0x00000102, "", "In", 0x00000103, false}};

  ExpectJson(OwnKeys(*config), R"({"LevelNotification": "Fader", "CrosspointNotification": true,
      "KeepaliveLogic": 4095,
      "Logics": {"1": {"Name": "Mic 1"}, "12": {"Request": true}, "4095": {"Description": "Last"}},
      "Channels": {"250": {"Name": "Ch 250", "Description": "Desc"}},
      "Faders": {"4": {"48": {"Description": "Last fader"}}},
      "Potentiometers": {"1": {"Name": "Pot"}},
      "Routing": [{"AudioID": "00408001", "Name": "Out", "Request": true},
                  {"AudioID": "00000102", "Description": "In", "RightChannel": "00000103"}]})");

  // And reads back every setting.
  auto copy = std::make_unique<TDHDECPConnectionConfigData>();
  copy->SetConfig(config->GetConfig());
  EXPECT_EQ(copy->ID, config->ID);
  EXPECT_EQ(copy->LevelNotification, TDHDECPLevelNotification::lnFader);
  EXPECT_TRUE(copy->CrosspointNotification);
  EXPECT_EQ(copy->KeepaliveLogic, 4095);
  EXPECT_EQ(copy->LogicConfig[0].Name, "Mic 1");
  EXPECT_TRUE(copy->LogicConfig[11].Request);
  EXPECT_EQ(copy->LogicConfig[11].Name, "");
  EXPECT_EQ(copy->LogicConfig[11].Description, "");
  EXPECT_EQ(copy->LogicConfig[4094].Description, "Last");
  EXPECT_EQ(copy->ChannelConfig[249].Description, "Desc");
  EXPECT_EQ(copy->FaderConfig[191].Description, "Last fader");
  EXPECT_EQ(copy->PotentiometerConfig[0].Name, "Pot");
  ASSERT_EQ(copy->RoutingConfig.size(), 2u);
  EXPECT_EQ(copy->RoutingConfig[0].AudioID, 0x00408001u);
  EXPECT_TRUE(copy->RoutingConfig[0].Request);
  EXPECT_EQ(copy->RoutingConfig[1].RightChannel, 0x00000103u);
  EXPECT_EQ(copy->RoutingConfig[1].Description, "In");
  EXPECT_TRUE(OwnKeys(*copy)->Equals(OwnKeys(*config)));
}

TEST(DHDECPConnectionConfigData, ReadsMissingAndUnfitKeysWithTheirDefaults)
{
  auto config = std::make_unique<TDHDECPConnectionConfigData>();
  config->LogicConfig[1] = {"Kept", "", true};
  config->FaderConfig[0] = {"Kept fader", ""};
  config->RoutingConfig = {{0x00000001, "Dropped", "", 0, false}};
  config->SetConfig(Json(R"({"LevelNotification": "Off", "KeepaliveLogic": 4096,
      "Logics": {"1": {"Name": "A"}, "0": {"Name": "none"}, "4096": {"Name": "none"}, "3": "not an object"},
      "Faders": {"5": {"1": {"Name": "none"}}, "1": {"49": {"Name": "none"}}}})"));

  EXPECT_EQ(config->LevelNotification, TDHDECPLevelNotification::lnChannel);  // a caption is no key
  EXPECT_FALSE(config->CrosspointNotification);
  EXPECT_EQ(config->KeepaliveLogic, 4096);  // the number as stored
  EXPECT_EQ(config->LogicConfig[0].Name, "A");
  EXPECT_EQ(config->LogicConfig[1].Name, "Kept");
  EXPECT_TRUE(config->LogicConfig[1].Request);
  EXPECT_EQ(config->LogicConfig[2].Name, "");
  EXPECT_EQ(config->FaderConfig[0].Name, "Kept fader");
  EXPECT_TRUE(config->RoutingConfig.empty());  // a missing array gives an empty list

  config->SetConfig(Json(R"({"KeepaliveLogic": -1, "Routing": [{}, {"AudioID": "xyz", "RightChannel": "zz"},
      {"AudioID": "123456789"}, {"AudioID": "8001", "Request": true}]})"));
  EXPECT_EQ(config->KeepaliveLogic, -1);
  ASSERT_EQ(config->RoutingConfig.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(config->RoutingConfig[i].AudioID, 0u) << i;
    EXPECT_EQ(config->RoutingConfig[i].RightChannel, 0u) << i;
  }
  EXPECT_EQ(config->RoutingConfig[3].AudioID, 0x8001u);
  EXPECT_TRUE(config->RoutingConfig[3].Request);

  EXPECT_EQ(FailureOf([&] { config->SetConfig(Json(R"({"Routing": [5]})")); }), "Interface not supported");
}

TEST(DHDECPConnectionConfigData, DescribesEntriesByDescriptionNameOrAudioID)
{
  EXPECT_EQ(GetConfigDescription(TDHDECPLogicConfig{"Name", "Description", false}), "Description");
  EXPECT_EQ(GetConfigDescription(TDHDECPFaderChannelConfig{"Name", ""}), "Name");
  EXPECT_EQ(GetConfigDescription(TDHDECPPotentiometerConfig{}), "");
  EXPECT_EQ(GetRoutingDescription({0x102, "Name", "Description", 0, false}), "Description");
  EXPECT_EQ(GetRoutingDescription({0x102, "Name", "", 0, false}), "Name");
  EXPECT_EQ(GetRoutingDescription({0x102, "", "", 0, false}), "00000102");
}
