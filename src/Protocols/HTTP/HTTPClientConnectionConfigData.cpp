#include "Protocols/HTTP/HTTPClientConnectionConfigData.h"

#include "Classes/URLUserInfo.h"

IPersistentObjectPtr THTTPClientConnectionConfigData::GetConfig() const
{
  auto config = TBaseParameterConnectionConfigData::GetConfig();
  config->SetString("URL", URL);
  config->SetString("AuthUser", AuthUser);
  config->SetString("AuthPassword", AuthPassword.Stored());
  config->SetString("AuthToken", AuthToken.Stored());
  config->SetBoolean("PollingEnabled", PollingEnabled);
  config->SetNumber("PollingInterval", PollingInterval);
  config->SetString("ParseMode", TEnum<THTTPClientParseMode>::ToKey(ParseMode));
  return config;
}

void THTTPClientConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseParameterConnectionConfigData::SetConfig(iConfig);
  URL = iConfig->FindString("URL", "");
  AuthUser = iConfig->FindString("AuthUser", "");
  AuthPassword = TProtectedCredential::FromStored(iConfig->FindString("AuthPassword", ""));
  AuthToken = TProtectedCredential::FromStored(iConfig->FindString("AuthToken", ""));
  PollingEnabled = iConfig->FindBoolean("PollingEnabled", true);
  PollingInterval = FindInt(*iConfig, "PollingInterval", DefaultPollingInterval);
  ParseMode = TEnum<THTTPClientParseMode>::FromKeyDef(iConfig->FindString("ParseMode", ""),
                                                     THTTPClientParseMode::pmNone);
}

void THTTPClientConnectionConfigData::ProtectCredentials(IPersistentObject& ioConfig) const
{
  if (const auto userInfo = TakeURLUserInfo(ioConfig.FindString("URL", ""))) {
    ioConfig.SetString("URL", userInfo->URL);
    if (ioConfig.FindString("AuthUser", "").empty()) {
      ioConfig.SetString("AuthUser", userInfo->User);
      ioConfig.SetString("AuthPassword", userInfo->Password);
    }
  }
  TBaseParameterConnectionConfigData::ProtectCredentials(ioConfig);
}

void THTTPClientConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  iCallback({"poll", "", "", TParameterValueDefinition::NewTrigger(), {TParameterFlag::tsCanWrite}});
  if (ParseMode == THTTPClientParseMode::pmNone)
    iCallback({"data", "data", "", TParameterValueDefinition::NewString(), {TParameterFlag::tsCanRead}});
}
