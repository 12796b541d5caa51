#pragma once

#include <cstdint>
#include <string_view>

#include "Classes/BaseParameterConnection.h"

// A Velleman K8055 (VM110) board: which of up to four boards, and how often its inputs are read.
class TK8055ConnectionConfigData final : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "K8055";
  static constexpr std::string_view ClassCategoryAttribute = "USB";
  static constexpr std::string_view ClassDescriptionAttribute = "Velleman K8055/VM110";
  // An interval below this one (0 or less, which would poll without pause) polls at this one.
  static constexpr int32_t MinPollInterval = 1;

  TK8055ConnectionConfigData() : TBaseParameterConnectionConfigData(GetClassConfig<TK8055ConnectionConfigData>()) {}

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

  int32_t CardAddress = 0;
  int32_t PollInterval = 50;  // milliseconds

protected:
  // The inputs, readable, and the outputs, writable: digital ones as Booleans, analog ones as
  // Integers, each kind with its "all" path.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
