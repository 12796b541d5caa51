#pragma once

#include "Classes/BaseParameterConnection.h"
#include "Classes/ProtectedCredential.h"

#include <string>
#include <string_view>
#include <vector>

constexpr int MQTTDefaultPort = 1883;

// Where an MQTT broker is reached and as whom, the topic filters to subscribe to and the topics set
// requests may publish to.
class TMQTTConnectionConfigData final : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "MQTT";
  static constexpr std::string_view ClassCategoryAttribute = "Generic";
  static constexpr std::string_view ClassDescriptionAttribute = "MQTT Client";

  TMQTTConnectionConfigData() : TBaseParameterConnectionConfigData(GetClassConfig<TMQTTConnectionConfigData>()) {}

  IPersistentObjectPtr GetConfig() const override;
  // A missing "Port" keeps the port the object holds; a missing array reads as empty.
  void SetConfig(const IPersistentObjectPtr& iConfig) override;
  std::vector<std::string_view> CredentialKeys() const override { return {"Password"}; }

  std::string Host;
  int Port = MQTTDefaultPort;
  bool UseSSL = false;
  std::string ClientID;  // empty: the client makes one up
  std::string User;
  TProtectedCredential Password;
  std::vector<std::string> SubscribedTopics;  // topic filters, wildcards allowed
  std::vector<std::string> PublishedTopics;   // topic names set requests may publish to
  bool AllowAnyPublish = false;               // also publish to any other valid topic name

protected:
  // The subscribed topics without wildcards (read; also write when published too), then the
  // published topics not subscribed (write); each list sorted and without duplicates, ignoring
  // letter case. Every parameter is a String named by its topic.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
