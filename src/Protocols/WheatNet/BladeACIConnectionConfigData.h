#pragma once

#include "EnumHelpers.h"
#include "Protocols/WheatNet/BaseWheatNetConnection.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

constexpr int BladeACIDefaultPort = 55776;
// The logic signals and salvos of one Blade: software logic (SLIO), hardware logic (LIO, all in
// group 0) and salvos, each numbered from 1.
constexpr int BladeSLIOCount = 192;
constexpr int BladeLIOCount = 48;
constexpr int BladeSalvoCount = 256;

// How the connection uses a logic signal: not at all, as a level, or as a momentary trigger.
enum class TSlioMode { smDisabled, smTally, smPulse };

template <>
struct TEnumInfo<TSlioMode> {
  static constexpr std::string_view Prefix = "sm";
  static constexpr TEnumItem<TSlioMode> Items[] = {
      {.Value = TSlioMode::smDisabled, .Key = "Disabled"},
      {.Value = TSlioMode::smTally, .Key = "Tally"},
      {.Value = TSlioMode::smPulse, .Key = "Pulse"},
  };
};

// Seen from the Blade: an input takes its level from this program, an output reports its level.
enum class TSlioDirection { sdInput, sdOutput };

template <>
struct TEnumInfo<TSlioDirection> {
  static constexpr std::string_view Prefix = "sd";
  static constexpr TEnumItem<TSlioDirection> Items[] = {
      {.Value = TSlioDirection::sdInput, .Key = "Input"},
      {.Value = TSlioDirection::sdOutput, .Key = "Output"},
  };
};

struct TBladeLogicConfig {
  TSlioMode Mode = TSlioMode::smDisabled;
  TSlioDirection Direction = TSlioDirection::sdInput;
  std::string Description;

  bool IsInput() const { return Mode != TSlioMode::smDisabled && Direction == TSlioDirection::sdInput; }
  bool IsOutput() const { return Mode != TSlioMode::smDisabled && Direction == TSlioDirection::sdOutput; }
  bool operator==(const TBladeLogicConfig&) const = default;
};

using TSLIOConfigArray = std::array<TBladeLogicConfig, BladeSLIOCount>;  // entry k: SLIO k + 1
using TLIOConfigArray = std::array<TBladeLogicConfig, BladeLIOCount>;    // entry k: LIO 0.(k + 1)

// How many entries of a list are in use: the configured count limited to the list's size.
constexpr int EffectiveBladeLogicCount(int iCount, int iListSize)
{
  return std::clamp(iCount, 0, iListSize);
}

// One Blade reached through its automation control interface: which logic signals are used and
// how, and the number of utility mixers (kept for the operator only).
class TBladeACIConnectionConfigData final : public TBaseWheatNetConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "BladeACI";
  static constexpr std::string_view ClassDescriptionAttribute = "WheatNet Blade ACI";

  TBladeACIConnectionConfigData()
    : TBaseWheatNetConnectionConfigData(GetClassConfig<TBladeACIConnectionConfigData>(), BladeACIDefaultPort)
  {
  }

  int SLIOCount = 0;
  int LIOCount = 0;
  int UtilityMixerCount = 0;
  TSLIOConfigArray SLIOConfig;
  TLIOConfigArray LIOConfig;

  int EffectiveSLIOCount() const { return EffectiveBladeLogicCount(SLIOCount, BladeSLIOCount); }
  int EffectiveLIOCount() const { return EffectiveBladeLogicCount(LIOCount, BladeLIOCount); }

  // Writes both lists whole.
  IPersistentObjectPtr GetConfig() const override;
  // Entries missing from a list take the defaults; a list member that is not an object fails with
  // "Interface not supported".
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

protected:
  // After the system properties: temperature, Blade ID, the logic signals in use, every salvo.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
