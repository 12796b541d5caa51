#include "Classes/BaseConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class TFakeFamilyConfigData : public TBaseConnectionConfigData {
public:
  static constexpr std::string_view ClassCategoryAttribute = "Fakes";
  using TBaseConnectionConfigData::TBaseConnectionConfigData;
};

class TFakeECPConfigData final : public TFakeFamilyConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "FakeECP";
  static constexpr std::string_view ClassDescriptionAttribute = "Fake ECP";
  TFakeECPConfigData() : TFakeFamilyConfigData(GetClassConfig<TFakeECPConfigData>()) {}
};

TEST(BaseConnectionConfigDataTest, NewConfigurationsGetTheTypeMetadataAndDistinctIDs)
{
  const TFakeECPConfigData first;
  const TFakeECPConfigData second;
  EXPECT_EQ(first.GetTypeID(), "FakeECP");
  EXPECT_EQ(first.GetTypeCategory(), "Fakes");
  EXPECT_EQ(first.GetTypeDescription(), "Fake ECP");
  EXPECT_EQ(first.Description, "Fake ECP");
  EXPECT_THAT(first.ID, testing::MatchesRegex("fakeecp-[0-9A-F]{8}"));
  EXPECT_NE(first.ID, second.ID);
  EXPECT_EQ(first.Location, "");
  EXPECT_EQ(first.Group, "");
  EXPECT_FALSE(first.DebugLog);
}

TEST(BaseConnectionConfigDataTest, SetConfigReproducesWhatGetConfigWrote)
{
  TFakeECPConfigData source;
  source.ID = "studio-1";
  source.Description = "Studio 1";
  source.Location = "Floor 2";
  source.Group = "Consoles";
  source.DebugLog = true;
  const IPersistentObjectPtr config = source.GetConfig();
  EXPECT_EQ(config->FindString("Type", ""), "FakeECP");

  TFakeECPConfigData copy;
  copy.SetConfig(config);
  EXPECT_TRUE(copy.GetConfig()->Equals(config));
}

TEST(BaseConnectionConfigDataTest, SetConfigFillsMissingKeysWithEmptyValuesAndIgnoresType)
{
  TFakeECPConfigData config;
  config.Location = "Floor 2";
  config.DebugLog = true;
  config.SetConfig(NewPersistentObject()->SetString("ID", "studio-1")->SetString("Type", "Other"));
  EXPECT_EQ(config.ID, "studio-1");
  EXPECT_EQ(config.Description, "");
  EXPECT_EQ(config.Location, "");
  EXPECT_FALSE(config.DebugLog);
  EXPECT_EQ(config.GetConfig()->FindString("Type", ""), "FakeECP");
}

}  // namespace
