/*
 * Checks how configuration data starts out and how it passes through its stored form, using
 * TFakeConnectionConfigData as the concrete type. GetConfig writes the fields together with the
 * type's ID, and SetConfig reads them back but leaves the type alone.
 */
#include "Classes/BaseConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Classes/FakeConnection.h"

namespace {

TEST(BaseConnectionConfigDataTest, NewConfigurationsGetTheTypeMetadataAndDistinctIDs)
{
  const TFakeConnectionConfigData first;
  const TFakeConnectionConfigData second;
  EXPECT_EQ(first.GetTypeID(), "FakeDevice");
  EXPECT_EQ(first.GetTypeCategory(), "Fakes");
  EXPECT_EQ(first.GetTypeDescription(), "Fake Device");
  EXPECT_EQ(first.Description, "Fake Device");
  // The ID is the type ID in lower case plus eight hexadecimal digits that differ between objects,
  // so only its shape can be checked.
  EXPECT_THAT(first.ID, testing::MatchesRegex("fakedevice-[0-9A-F]{8}"));
  EXPECT_NE(first.ID, second.ID);
  EXPECT_EQ(first.Location, "");
  EXPECT_EQ(first.Group, "");
  EXPECT_FALSE(first.DebugLog);
}

TEST(BaseConnectionConfigDataTest, SetConfigReproducesWhatGetConfigWrote)
{
  TFakeConnectionConfigData source;
  source.ID = "studio-1";
  source.Description = "Studio 1";
  source.Location = "Floor 2";
  source.Group = "Consoles";
  source.DebugLog = true;
  const IPersistentObjectPtr config = source.GetConfig();
  EXPECT_EQ(config->FindString("Type", ""), "FakeDevice");

  TFakeConnectionConfigData copy;
  copy.SetConfig(config);
  // Comparing the stored forms covers every key GetConfig writes, not just the fields set above.
  EXPECT_TRUE(copy.GetConfig()->Equals(config));
}

TEST(BaseConnectionConfigDataTest, SetConfigFillsMissingKeysWithEmptyValuesAndIgnoresType)
{
  TFakeConnectionConfigData config;
  // These fields are filled first so that a key missing from the stored object visibly resets
  // them.
  config.Location = "Floor 2";
  config.DebugLog = true;
  config.SetConfig(NewPersistentObject()->SetString("ID", "studio-1")->SetString("Type", "Other"));
  EXPECT_EQ(config.ID, "studio-1");
  EXPECT_EQ(config.Description, "");
  EXPECT_EQ(config.Location, "");
  EXPECT_FALSE(config.DebugLog);
  EXPECT_EQ(config.GetConfig()->FindString("Type", ""), "FakeDevice");
}

}  // namespace
