#include "Protocols/MQTT/MQTTConnectionConfigData.h"

#include "Classes/PersistentStrings.h"
#include "Protocols/MQTT/MQTTTopics.h"

namespace {

std::vector<std::string> FindStrings(const IPersistentObject& iConfig, std::string_view iName)
{
  IPersistentArrayPtr array;
  return iConfig.FindArray(iName, array) ? PersistentArrayToStrings(array) : std::vector<std::string>{};
}

}  // namespace

IPersistentObjectPtr TMQTTConnectionConfigData::GetConfig() const
{
  auto config = TBaseParameterConnectionConfigData::GetConfig();
  config->SetString("Host", Host);
  config->SetNumber("Port", Port);
  config->SetBoolean("UseSSL", UseSSL);
  config->SetString("ClientID", ClientID);
  config->SetString("User", User);
  config->SetString("Password", Password.Stored());
  StringsToPersistentArray(config->CreateArray("SubscribedTopics"), SubscribedTopics);
  StringsToPersistentArray(config->CreateArray("PublishedTopics"), PublishedTopics);
  config->SetBoolean("AllowAnyPublish", AllowAnyPublish);
  return config;
}

void TMQTTConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseParameterConnectionConfigData::SetConfig(iConfig);
  Host = iConfig->FindString("Host", "");
  Port = FindInt(*iConfig, "Port", Port);
  UseSSL = iConfig->FindBoolean("UseSSL", false);
  ClientID = iConfig->FindString("ClientID", "");
  User = iConfig->FindString("User", "");
  Password = TProtectedCredential::FromStored(iConfig->FindString("Password", ""));
  SubscribedTopics = FindStrings(*iConfig, "SubscribedTopics");
  PublishedTopics = FindStrings(*iConfig, "PublishedTopics");
  AllowAnyPublish = iConfig->FindBoolean("AllowAnyPublish", false);
}

void TMQTTConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  const auto string = TParameterValueDefinition::NewString();
  const auto subscribed = ValidTopicNamesIgnoringCase(SubscribedTopics);
  const auto published = ValidTopicNamesIgnoringCase(PublishedTopics);
  for (const auto& [key, topic] : subscribed) {
    TParameterFlags flags{TParameterFlag::tsCanRead};
    if (published.contains(key))
      flags.Include(TParameterFlag::tsCanWrite);
    iCallback({topic, "", "", string, flags});
  }
  for (const auto& [key, topic] : published)
    if (!subscribed.contains(key))
      iCallback({topic, "", "", string, TParameterFlags{TParameterFlag::tsCanWrite}});
}
