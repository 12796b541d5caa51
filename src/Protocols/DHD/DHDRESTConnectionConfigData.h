#pragma once

#include "Classes/BaseParameterConnection.h"
#include "Classes/ProtectedCredential.h"

#include <string>
#include <string_view>

// The element ranges of a DHD console's REST API.
constexpr int DHDRESTChannelCount = 250;
constexpr int DHDRESTGlobalLabelCount = 500;
constexpr int DHDRESTMixerCount = 4;
constexpr int DHDRESTPictureCount = 70;
constexpr int DHDRESTDefaultPort = 80;

// Where a DHD console's REST API is reached, with the access token and the folder of the pictures
// it is sent.
class TDHDRESTConnectionConfigData final : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "DHDREST";
  static constexpr std::string_view ClassCategoryAttribute = "DHD";
  static constexpr std::string_view ClassDescriptionAttribute = "DHD REST API";

  TDHDRESTConnectionConfigData() : TBaseParameterConnectionConfigData(GetClassConfig<TDHDRESTConnectionConfigData>()) {}

  IPersistentObjectPtr GetConfig() const override;
  // A missing "Port" keeps the port the object holds.
  void SetConfig(const IPersistentObjectPtr& iConfig) override;
  std::vector<std::string_view> CredentialKeys() const override { return {"Token"}; }

  std::string Host;
  int Port = DHDRESTDefaultPort;
  TProtectedCredential Token;
  std::string PictureFolder;  // relative picture names are read from here

protected:
  // Every parameter is write-only: channel labels and snapshots, global labels, mixer snapshots,
  // pictures.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
