#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Classes/ProtectedCredential.h"
#include "EnumHelpers.h"

#include <array>
#include <string>
#include <string_view>

constexpr int LWRPDefaultPort = 93;
constexpr int LWRPDefaultFPSTATInterval = 15;
// The most sources, destinations, GPIs, GPOs and inputs a Livewire node has, and the most mix
// points per side (the mixer grid is that number squared): larger counts are held to these.
constexpr int LWRPMaxCount = 256;
constexpr int LWRPMaxMixpointCount = 64;
// Level detectors exist for the first 24 input and output channels.
constexpr int LWRPLevelChannelCount = 24;

// Where a level detector listens: on an input channel or an output channel.
enum class TLevelDetectType { ldtInput, ldtOutput };

template <>
struct TEnumInfo<TLevelDetectType> {
  static constexpr std::string_view Prefix = "ldt";
  static constexpr TEnumItem<TLevelDetectType> Items[] = {
      {.Value = TLevelDetectType::ldtInput, .Key = "Input"},
      {.Value = TLevelDetectType::ldtOutput, .Key = "Output"},
  };
};

// One level detector: silence below a level for a time, clipping above a level for a time.
struct TLWRPLevelConfig {
  bool Enabled = false;
  double SilenceLevel = 0;  // dB
  int SilenceDuration = 0;  // ms
  double ClipLevel = 0;     // dB
  int ClipDuration = 0;     // ms

  // Every key; missing keys take -60 dB / 3000 ms silence and -10 dB / 3000 ms clip, disabled.
  IPersistentObjectPtr GetConfig() const;
  void SetConfig(const IPersistentObjectPtr& iConfig);
  bool operator==(const TLWRPLevelConfig&) const = default;
};

// Entry (type * 24) + (channel - 1): inputs 1..24, then outputs 1..24.
constexpr int LWRPLevelDetectCount = 2 * LWRPLevelChannelCount;
using TLevelDetectConfig = std::array<TLWRPLevelConfig, LWRPLevelDetectCount>;

constexpr size_t LevelDetectIndex(TLevelDetectType iType, int iChannel)
{
  return static_cast<size_t>(static_cast<int>(iType) * LWRPLevelChannelCount + iChannel - 1);
}

// One Livewire node: the login password, how many of its sources, destinations, GPIs, GPOs, mix
// points and inputs to expose, how GPIO levels map to Booleans, its level detectors and the
// front-panel status poll.
class TLWRPConnectionConfigData final : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "LWRP";
  static constexpr std::string_view ClassCategoryAttribute = "Axia";
  static constexpr std::string_view ClassDescriptionAttribute = "Livewire Routing Protocol (LWRP)";

  TLWRPConnectionConfigData()
    : TBaseTCPConnectionConfigData(GetClassConfig<TLWRPConnectionConfigData>(), LWRPDefaultPort)
  {
  }

  TProtectedCredential Password;
  bool InvertLogic = true;  // a high GPIO pin reads False, a low one True
  bool WriteableGPIs = false;
  int DestinationCount = 0;
  int SourceCount = 0;
  int GPICount = 0;
  int GPOCount = 0;
  int MixpointCount = 0;
  int InputCount = 0;
  TLevelDetectConfig LevelDetectConfig{};  // all zero until read
  bool FPSTATEnabled = false;
  int FPSTATInterval = LWRPDefaultFPSTATInterval;  // seconds; 0 or less polls not at all

  // Holds every count to its range (0..LWRPMaxCount, mix points 0..LWRPMaxMixpointCount).
  void ClampCounts();

  IPersistentObjectPtr GetConfig() const override;
  // Keys missing take their defaults; counts are clamped.
  void SetConfig(const IPersistentObjectPtr& iConfig) override;
  std::vector<std::string_view> CredentialKeys() const override { return {"Password"}; }

protected:
  // The device texts, the front-panel status when polled, then per source, destination, GPI, GPO,
  // mix point and input its parameters, and the eight level parameters of every enabled detector.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
