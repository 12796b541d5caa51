#include "Protocols/MQTT/MQTTConnectionConfigData.h"

#include "Classes/ProtectedCredential.h"
#include "CredentialKeyScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Described(const TMQTTConnectionConfigData& iConfig)
{
  std::vector<std::string> texts;
  for (const TParameterInfo& info : iConfig.EnumerateParameters()) {
    std::string flags;
    if (info.Flags.Contains(TParameterFlag::tsCanRead))
      flags += "r";
    if (info.Flags.Contains(TParameterFlag::tsCanWrite))
      flags += "w";
    EXPECT_EQ(info.ValueDefinition.ValueType, TParameterValueType::pvtString) << info.ID;
    EXPECT_EQ(info.Caption, "") << info.ID;
    texts.push_back(info.ID + " " + flags);
  }
  return texts;
}

}  // namespace

TEST(MQTTConnectionConfigData, KeysDefaultsAndTheProtectedPassword)
{
  CredentialKeyScope keys;
  TMQTTConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "MQTT");
  EXPECT_EQ(config.GetTypeCategory(), "Generic");
  EXPECT_EQ(config.GetTypeDescription(), "MQTT Client");
  EXPECT_EQ(config.Port, 1883);
  EXPECT_FALSE(config.UseSSL);
  EXPECT_FALSE(config.AllowAnyPublish);
  EXPECT_EQ(config.CredentialKeys(), std::vector<std::string_view>{"Password"});

  config.Host = "broker";
  config.Port = 8883;
  config.UseSSL = true;
  config.ClientID = "studio-1";
  config.User = "hub";
  config.Password = TProtectedCredential::FromPlain("s3cret");
  config.SubscribedTopics = {"studio/#", ""};
  config.PublishedTopics = {"studio/cmd"};
  config.AllowAnyPublish = true;
  const IPersistentObjectPtr stored = config.GetConfig();
  EXPECT_TRUE(IsProtectedCredentialText(stored->FindString("Password", "")));
  EXPECT_EQ(stored->FindString("ClientID", ""), "studio-1");

  TMQTTConnectionConfigData read;
  read.SetConfig(stored);
  EXPECT_EQ(read.Host, "broker");
  EXPECT_EQ(read.Port, 8883);
  EXPECT_TRUE(read.UseSSL);
  EXPECT_EQ(read.ClientID, "studio-1");
  EXPECT_EQ(read.User, "hub");
  EXPECT_EQ(read.Password.Reveal("Password"), "s3cret");
  EXPECT_EQ(read.SubscribedTopics, (std::vector<std::string>{"studio/#", ""}));
  EXPECT_EQ(read.PublishedTopics, std::vector<std::string>{"studio/cmd"});
  EXPECT_TRUE(read.AllowAnyPublish);

  // Missing keys give the defaults; a password in plain text is still read.
  for (const char* key : {"Port", "SubscribedTopics", "PublishedTopics", "UseSSL", "AllowAnyPublish"})
    stored->DeleteValue(key);
  stored->SetString("Password", "plain");
  TMQTTConnectionConfigData defaults;
  defaults.SetConfig(stored);
  EXPECT_EQ(defaults.Port, 1883);
  EXPECT_TRUE(defaults.SubscribedTopics.empty());
  EXPECT_TRUE(defaults.PublishedTopics.empty());
  EXPECT_FALSE(defaults.UseSSL);
  EXPECT_FALSE(defaults.AllowAnyPublish);
  EXPECT_EQ(defaults.Password.Reveal("Password"), "plain");
}

TEST(MQTTConnectionConfigData, TopicsWithoutWildcardsBecomeParameters)
{
  TMQTTConnectionConfigData config;
  config.SubscribedTopics = {"studio/on-air", "studio/+/level", "", "Studio/On-Air", "mixer/fader"};
  config.PublishedTopics = {"studio/cmd", "STUDIO/ON-AIR", "a/#", "", "Studio/Cmd", "Alpha"};
  const std::vector<std::string> expected = {"mixer/fader r", "studio/on-air rw", "Alpha w", "studio/cmd w"};
  EXPECT_EQ(Described(config), expected);
}
