#pragma once

#include "Protocols/Prodys/BaseProdysConnection.h"

#include <string_view>

// The lines the parameter table declares at most; a codec's further lines publish undeclared.
constexpr int ProntoNetDeclaredLineCount = 2;

class TProntoNetControlConnectionConfigData final : public TBaseProdysConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "ProntoNetControl";
  static constexpr std::string_view ClassDescriptionAttribute = "ProntoNet Control Protocol";
  static constexpr int DefaultLineCount = 1;

  TProntoNetControlConnectionConfigData()
    : TBaseProdysConnectionConfigData(GetClassConfig<TProntoNetControlConnectionConfigData>())
  {
  }

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

  // The codec lines to poll and control.
  int LineCount = DefaultLineCount;

protected:
  // Eleven parameters per line, for lines 1 to LineCount, at most ProntoNetDeclaredLineCount.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
