#pragma once

#include "Classes/BaseParameterConnection.h"
#include "Classes/ProtectedCredential.h"
#include "EnumHelpers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a polled response body becomes parameters: the whole text as "data", or every leaf of its
// JSON tree at its path below "data".
enum class THTTPClientParseMode : uint8_t { pmNone, pmJSON };

template <>
struct TEnumInfo<THTTPClientParseMode> {
  static constexpr std::string_view Prefix = "pm";
  static constexpr TEnumItem<THTTPClientParseMode> Items[] = {
      {.Value = THTTPClientParseMode::pmNone, .Key = "None", .Caption = "None"},
      {.Value = THTTPClientParseMode::pmJSON, .Key = "JSON", .Caption = "JSON"},
  };
};

// One URL fetched with GET on a timer and on request, with the credentials of HTTP basic
// authentication. The token is kept and shown only: no request sends it.
class THTTPClientConnectionConfigData final : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "HTTPClient";
  static constexpr std::string_view ClassCategoryAttribute = "Generic";
  static constexpr std::string_view ClassDescriptionAttribute = "HTTP Client";
  static constexpr int32_t DefaultPollingInterval = 5000;

  THTTPClientConnectionConfigData()
    : TBaseParameterConnectionConfigData(GetClassConfig<THTTPClientConnectionConfigData>())
  {
  }

  IPersistentObjectPtr GetConfig() const override;
  // Missing keys read as the defaults, a "ParseMode" other than "None" or "JSON" (letter case
  // counts) as None.
  void SetConfig(const IPersistentObjectPtr& iConfig) override;
  std::vector<std::string_view> CredentialKeys() const override { return {"AuthPassword", "AuthToken"}; }
  // Besides protecting the password and the token: a "URL" with user information
  // ("http://user:password@host/...") loses it, and without an "AuthUser" of their own its user
  // name and password become "AuthUser" and "AuthPassword", so that they are protected and sent as
  // those are. With an "AuthUser" the URL's were never sent and are dropped.
  void ProtectCredentials(IPersistentObject& ioConfig) const override;

  std::string URL;
  std::string AuthUser;  // empty: no credentials are sent
  TProtectedCredential AuthPassword;
  TProtectedCredential AuthToken;
  bool PollingEnabled = true;
  int32_t PollingInterval = DefaultPollingInterval;  // ms from the end of one poll to the next
  THTTPClientParseMode ParseMode = THTTPClientParseMode::pmNone;

protected:
  // "poll", a write-only trigger, and in text mode "data", the readable body.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
