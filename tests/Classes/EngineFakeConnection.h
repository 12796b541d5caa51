#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "Classes/BaseParameterConnection.h"
#include "Classes/Format.h"
#include "Classes/TypeRegistry.h"

// A connection type for the tests of the engine and of the windows: "Host" (a restart when it changes), "Channels" (the
// number of static parameters), "FailStart" (a start fails with this text) and "Connected" (the
// link state a started connection reports).
class TEngineFakeConfigData final : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "EngineFake";
  static constexpr std::string_view ClassDescriptionAttribute = "Engine Fake";
  TEngineFakeConfigData() : TBaseParameterConnectionConfigData(GetClassConfig<TEngineFakeConfigData>()) {}

  std::string Host;
  int64_t Channels = 2;
  std::string FailStart;
  bool Connected = false;

  void SetConfig(const IPersistentObjectPtr& iConfig) override
  {
    TBaseParameterConnectionConfigData::SetConfig(iConfig);
    Host = iConfig->FindString("Host", "");
    Channels = iConfig->FindInteger("Channels", 2);
    FailStart = iConfig->FindString("FailStart", "");
    Connected = iConfig->FindBoolean("Connected", false);
  }

protected:
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override
  {
    for (int64_t channel = 1; channel <= Channels; ++channel)
      iCallback(TParameterInfo(Format("channel/%d/level", channel), "", "", TParameterValueDefinition::NewFloat(),
                               {TParameterFlag::tsCanRead}));
  }
};

class TEngineFakeConnection final : public TBaseParameterConnection {
public:
  static inline std::atomic<int> Alive = 0;

  TEngineFakeConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
    : TBaseParameterConnection(iContext, iConfigData,
                               static_cast<TEngineFakeConfigData&>(iConfigData).Connected
                                   ? TConnectionSubState::cssConnected
                                   : TConnectionSubState::cssNotConnected)
  {
    ++Alive;
  }
  ~TEngineFakeConnection() override { --Alive; }

protected:
  void DoStart() override
  {
    const std::string& failure = static_cast<TEngineFakeConfigData&>(ConfigData()).FailStart;
    if (!failure.empty())
      throw EConnectionError(failure);
  }
};

inline void RegisterEngineFake()
{
  static std::once_flag once;
  std::call_once(once, [] {
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TEngineFakeConnection, TEngineFakeConfigData>());
  });
}

inline IPersistentObjectPtr FakeConfig(const std::string& iID)
{
  return NewPersistentObject()->SetString("ID", iID)->SetString("Type", "EngineFake");
}
