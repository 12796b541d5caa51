#include "Protocols/HTTP/HTTPClientConnectionConfigData.h"

#include "CredentialKeyScope.h"

#include <gtest/gtest.h>

namespace {

IPersistentObjectPtr Json(std::string_view iText)
{
  return ParsePersistentJSON(iText)->AsObject();
}

TEST(HTTPClientConnectionConfigData, StartsWithTheDefaultsAndItsTypeMetadata)
{
  const THTTPClientConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "HTTPClient");
  EXPECT_EQ(config.GetTypeCategory(), "Generic");
  EXPECT_EQ(config.GetTypeDescription(), "HTTP Client");

  const auto saved = config.GetConfig();
  EXPECT_EQ(saved->FindString("URL", "?"), "");
  EXPECT_EQ(saved->FindString("AuthUser", "?"), "");
  EXPECT_EQ(saved->FindString("AuthPassword", "?"), "");
  EXPECT_EQ(saved->FindString("AuthToken", "?"), "");
  EXPECT_TRUE(saved->FindBoolean("PollingEnabled", false));
  EXPECT_EQ(saved->FindInteger("PollingInterval", 0), 5000);
  EXPECT_EQ(saved->FindString("ParseMode", "?"), "None");

  // Missing keys read as the defaults.
  THTTPClientConnectionConfigData reread;
  reread.PollingEnabled = false;
  reread.PollingInterval = 1;
  reread.ParseMode = THTTPClientParseMode::pmJSON;
  reread.SetConfig(Json(R"({"ID": "http-1"})"));
  EXPECT_TRUE(reread.PollingEnabled);
  EXPECT_EQ(reread.PollingInterval, 5000);
  EXPECT_EQ(reread.ParseMode, THTTPClientParseMode::pmNone);
}

TEST(HTTPClientConnectionConfigData, ReadsAndWritesEveryKeyWithTheCredentialsProtected)
{
  const CredentialKeyScope keys;
  THTTPClientConnectionConfigData config;
  config.SetConfig(Json(R"({"ID": "http-1", "URL": "https://host/status.json", "AuthUser": "op",
                            "AuthPassword": "plain-password", "AuthToken": "plain-token",
                            "PollingEnabled": false, "PollingInterval": 0, "ParseMode": "JSON"})"));
  EXPECT_EQ(config.URL, "https://host/status.json");
  EXPECT_EQ(config.AuthUser, "op");
  EXPECT_EQ(config.AuthPassword.Reveal("AuthPassword"), "plain-password");
  EXPECT_EQ(config.AuthToken.Reveal("AuthToken"), "plain-token");
  EXPECT_FALSE(config.PollingEnabled);
  EXPECT_EQ(config.PollingInterval, 0);
  EXPECT_EQ(config.ParseMode, THTTPClientParseMode::pmJSON);

  const auto saved = config.GetConfig();
  for (const char* key : {"AuthPassword", "AuthToken"})
    EXPECT_TRUE(IsProtectedCredentialText(saved->FindString(key, ""))) << key;
  EXPECT_EQ(saved->AsJSon(false, false).find("plain"), std::string::npos);
  EXPECT_EQ(saved->FindString("ParseMode", ""), "JSON");

  THTTPClientConnectionConfigData reread;
  reread.SetConfig(saved);
  EXPECT_EQ(reread.AuthPassword.Reveal("AuthPassword"), "plain-password");
  EXPECT_EQ(reread.AuthToken.Reveal("AuthToken"), "plain-token");
  EXPECT_TRUE(reread.GetConfig()->Equals(saved));
}

TEST(HTTPClientConnectionConfigData, TheParseModeIsReadByItsExactKey)
{
  const std::pair<const char*, THTTPClientParseMode> cases[] = {
      {R"("JSON")", THTTPClientParseMode::pmJSON}, {R"("None")", THTTPClientParseMode::pmNone},
      {R"("json")", THTTPClientParseMode::pmNone}, {R"("pmJSON")", THTTPClientParseMode::pmNone},
      {"1", THTTPClientParseMode::pmNone},
  };
  for (const auto& [stored, mode] : cases) {
    THTTPClientConnectionConfigData config;
    config.SetConfig(Json(std::string(R"({"ParseMode": )") + stored + "}"));
    EXPECT_EQ(config.ParseMode, mode) << stored;
  }
}

TEST(HTTPClientConnectionConfigData, DeclaresThePollTriggerAndInTextModeTheData)
{
  THTTPClientConnectionConfigData config;
  auto parameters = config.EnumerateParameters();
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_EQ(parameters[0].ID, "poll");
  EXPECT_EQ(parameters[0].Caption, "");
  EXPECT_EQ(parameters[0].ValueDefinition.ValueType, TParameterValueType::pvtTrigger);
  EXPECT_EQ(parameters[0].Flags, TParameterFlags{TParameterFlag::tsCanWrite});
  EXPECT_EQ(parameters[1].ID, "data");
  EXPECT_EQ(parameters[1].Caption, "data");
  EXPECT_EQ(parameters[1].ValueDefinition.ValueType, TParameterValueType::pvtString);
  EXPECT_EQ(parameters[1].Flags, TParameterFlags{TParameterFlag::tsCanRead});

  config.ParseMode = THTTPClientParseMode::pmJSON;
  parameters = config.EnumerateParameters();
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(parameters[0].ID, "poll");
}

}  // namespace
