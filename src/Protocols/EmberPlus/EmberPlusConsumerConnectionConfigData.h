#pragma once

#include "Classes/BaseTCPConnection.h"
#include "EnumHelpers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the provider's matrices become parameters.
enum class TEmberPlusMatrixSupport : uint8_t { msDisabled, msWriteOnly, msSimple, msExpand };

template <>
struct TEnumInfo<TEmberPlusMatrixSupport> {
  static constexpr std::string_view Prefix = "ms";
  static constexpr TEnumItem<TEmberPlusMatrixSupport> Items[] = {
      {.Value = TEmberPlusMatrixSupport::msDisabled, .Key = "Disabled", .Caption = "Disabled"},
      {.Value = TEmberPlusMatrixSupport::msWriteOnly, .Key = "WriteOnly", .Caption = "Write-only (one string parameter)"},
      {.Value = TEmberPlusMatrixSupport::msSimple, .Key = "Simple", .Caption = "Simple (one string parameter)"},
      {.Value = TEmberPlusMatrixSupport::msExpand, .Key = "Expand", .Caption = "Extended (one parameter per target)"},
  };
};

inline constexpr int EmberPlusDefaultPort = 9000;

// One Ember+ provider: host and port, how matrices are offered, and which parts of the tree are
// walked (identifier paths; empty for all).
class TEmberPlusConsumerConnectionConfigData final : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "EmberPlusConsumer";
  static constexpr std::string_view ClassCategoryAttribute = "Ember+";
  static constexpr std::string_view ClassDescriptionAttribute = "Ember+ Consumer";

  TEmberPlusConsumerConnectionConfigData()
    : TBaseTCPConnectionConfigData(GetClassConfig<TEmberPlusConsumerConnectionConfigData>(), EmberPlusDefaultPort)
  {
  }

  IPersistentObjectPtr GetConfig() const override;
  // A missing or unknown "MatrixSupport" reads as Disabled, a missing "ParameterFilter" as none.
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

  TEmberPlusMatrixSupport MatrixSupport = TEmberPlusMatrixSupport::msDisabled;
  std::vector<std::string> ParameterFilter;
};
