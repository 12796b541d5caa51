#include "Protocols/EmberPlus/EmberPlusConsumerConnectionConfigData.h"

#include "Classes/PersistentStorageInterface.h"

#include <gtest/gtest.h>

TEST(EmberPlusConsumerConnectionConfigData, DefaultsAndKeys)
{
  TEmberPlusConsumerConnectionConfigData config;
  EXPECT_EQ(config.GetDefaultPort(), 9000);
  EXPECT_EQ(config.MatrixSupport, TEmberPlusMatrixSupport::msDisabled);
  EXPECT_TRUE(config.ParameterFilter.empty());

  config.MatrixSupport = TEmberPlusMatrixSupport::msExpand;
  config.ParameterFilter = {"mixer/input 1", ""};
  const auto json = config.GetConfig();
  EXPECT_EQ(json->FindString("MatrixSupport", ""), "Expand");
  EXPECT_EQ(json->FindArrayOrEmpty("ParameterFilter")->GetCount(), 2);

  TEmberPlusConsumerConnectionConfigData read;
  read.SetConfig(json);
  EXPECT_EQ(read.MatrixSupport, TEmberPlusMatrixSupport::msExpand);
  EXPECT_EQ(read.ParameterFilter, config.ParameterFilter);
  EXPECT_EQ(read.Port, config.Port);

  const struct {
    const char* json;
    TEmberPlusMatrixSupport support;
  } cases[] = {
      {R"({"MatrixSupport": "Simple"})", TEmberPlusMatrixSupport::msSimple},
      {R"({"MatrixSupport": "WriteOnly"})", TEmberPlusMatrixSupport::msWriteOnly},
      {R"({"MatrixSupport": "simple"})", TEmberPlusMatrixSupport::msDisabled},
      {R"({})", TEmberPlusMatrixSupport::msDisabled},
  };
  for (const auto& c : cases) {
    TEmberPlusConsumerConnectionConfigData fromText;
    fromText.ParameterFilter = {"stale"};
    fromText.SetConfig(ParsePersistentJSON(c.json)->AsObject());
    EXPECT_EQ(fromText.MatrixSupport, c.support) << c.json;
    EXPECT_TRUE(fromText.ParameterFilter.empty()) << c.json;
    EXPECT_EQ(fromText.Port, 9000) << c.json;
  }
}
