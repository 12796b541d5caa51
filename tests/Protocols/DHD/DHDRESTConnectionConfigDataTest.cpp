#include "Protocols/DHD/DHDRESTConnectionConfigData.h"

#include "CredentialKeyScope.h"

#include <gtest/gtest.h>

namespace {

IPersistentObjectPtr Json(std::string_view iText)
{
  return ParsePersistentJSON(iText)->AsObject();
}

TEST(DHDRESTConnectionConfigData, StartsWithPort80AndItsTypeMetadata)
{
  const TDHDRESTConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "DHDREST");
  EXPECT_EQ(config.GetTypeCategory(), "DHD");
  EXPECT_EQ(config.GetTypeDescription(), "DHD REST API");
  EXPECT_EQ(config.ID.rfind("dhdrest-", 0), 0u);

  const auto saved = config.GetConfig();
  EXPECT_EQ(saved->FindString("Host", "?"), "");
  EXPECT_EQ(saved->FindInteger("Port", 0), 80);
  EXPECT_EQ(saved->FindString("Token", "?"), "");
  EXPECT_EQ(saved->FindString("PictureFolder", "?"), "");
}

TEST(DHDRESTConnectionConfigData, ReadsAndWritesEveryKeyWithTheTokenProtected)
{
  const CredentialKeyScope keys;
  TDHDRESTConnectionConfigData config;
  config.SetConfig(Json(R"({"ID": "rest-1", "Host": "console", "Port": 8080, "Token": "plain&token",
                            "PictureFolder": "/srv/pictures"})"));
  EXPECT_EQ(config.Host, "console");
  EXPECT_EQ(config.Port, 8080);
  EXPECT_EQ(config.Token.Reveal("Token"), "plain&token");
  EXPECT_EQ(config.PictureFolder, "/srv/pictures");

  const auto saved = config.GetConfig();
  EXPECT_TRUE(IsProtectedCredentialText(saved->FindString("Token", ""))) << saved->FindString("Token", "");
  EXPECT_EQ(saved->AsJSon(false, false).find("plain"), std::string::npos);

  TDHDRESTConnectionConfigData reread;
  reread.SetConfig(saved);
  EXPECT_EQ(reread.Token.Reveal("Token"), "plain&token");
  EXPECT_TRUE(reread.GetConfig()->Equals(saved));

  // A missing port keeps the one the object holds.
  reread.SetConfig(Json(R"({"ID": "rest-1"})"));
  EXPECT_EQ(reread.Port, 8080);
  EXPECT_TRUE(reread.Token.Empty());
}

TEST(DHDRESTConnectionConfigData, ListsItsWriteOnlyParametersInOrder)
{
  const auto parameters = TDHDRESTConnectionConfigData().EnumerateParameters();
  ASSERT_EQ(parameters.size(), 250u * 2 + 500 + 4 + 70);

  struct Row {
    size_t Index;
    const char* Path;
    const char* Caption;
    TParameterValueType Type;
  };
  using enum TParameterValueType;
  const Row rows[] = {
      {0, "channel/1/label", "Channel 1 Label", pvtString},
      {1, "channel/1/snapshot", "Channel 1 Load Snapshot", pvtInteger},
      {499, "channel/250/snapshot", "Channel 250 Load Snapshot", pvtInteger},
      {500, "globallabel/1", "Global Label 1", pvtString},
      {999, "globallabel/500", "Global Label 500", pvtString},
      {1000, "mixer/1/snapshot", "Mixer 1 Load Snapshot", pvtString},
      {1003, "mixer/4/snapshot", "Mixer 4 Load Snapshot", pvtString},
      {1004, "picture/1", "Upload picture 1", pvtString},
      {1073, "picture/70", "Upload picture 70", pvtString},
  };
  for (const Row& row : rows) {
    const TParameterInfo& info = parameters[row.Index];
    EXPECT_EQ(info.ID, row.Path);
    EXPECT_EQ(info.Caption, row.Caption);
    EXPECT_EQ(info.ValueDefinition.ValueType, row.Type) << row.Path;
  }
  for (const TParameterInfo& info : parameters) {
    EXPECT_EQ(info.Flags, TParameterFlags{TParameterFlag::tsCanWrite}) << info.ID;
    EXPECT_EQ(info.Description, "") << info.ID;
  }
}

}  // namespace
