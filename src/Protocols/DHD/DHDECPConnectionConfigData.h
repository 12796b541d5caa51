#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Classes/GlobalTypes.h"
#include "Classes/PersistentStorageInterface.h"
#include "Protocols/DHD/DHDECPTypes.h"
#include "Protocols/DHD/DHDECPValues.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The operator's lists of the console's elements, normally filled from a DHD Toolbox export.

struct TDHDECPLogicConfig {
  std::string Name;  // the Toolbox caption
  std::string Description;
  bool Request = false;  // ask for its state after connecting
};

struct TDHDECPFaderChannelConfig {
  std::string Name;
  std::string Description;
};

struct TDHDECPPotentiometerConfig {
  std::string Name;
  std::string Description;
};

struct TDHDECPRoutingConfig {
  TDHDAudioID AudioID = 0;
  std::string Name;
  std::string Description;
  TDHDAudioID RightChannel = 0;  // an operator's pairing of a mono input, 0 for none; not used when connected
  bool Request = false;          // for outputs: ask for the source after connecting
};

using TDHDECPLogicConfigArray = std::array<TDHDECPLogicConfig, DHDECPLogicCount>;  // entry k: logic k + 1
using TDHDECPChannelConfigArray = std::array<TDHDECPFaderChannelConfig, DHDECPChannelCount>;
// Entry (mixer - 1) * 48 + (fader - 1).
using TDHDECPFaderConfigArray = std::array<TDHDECPFaderChannelConfig, DHDECPMixerCount * DHDECPFadersPerMixer>;
using TDHDECPPotentiometerConfigArray = std::array<TDHDECPPotentiometerConfig, DHDECPPotentiometerCount>;
using TDHDECPRoutingConfigArray = std::vector<TDHDECPRoutingConfig>;  // inputs and outputs mixed, in list order

// The FaderConfig entry of fader 1..48 of mixer 1..4.
constexpr size_t DHDECPFaderConfigIndex(int iMixer, int iFader)
{
  return static_cast<size_t>((iMixer - 1) * DHDECPFadersPerMixer + (iFader - 1));
}

// The Description, else the Name.
std::string GetConfigDescription(const TDHDECPLogicConfig& iConfig);
std::string GetConfigDescription(const TDHDECPFaderChannelConfig& iConfig);
std::string GetConfigDescription(const TDHDECPPotentiometerConfig& iConfig);
// The Description, else the Name, else the AudioID in hexadecimal.
std::string GetRoutingDescription(const TDHDECPRoutingConfig& iConfig);

// Everything one DHD ECP connection needs besides host and port. The element lists are large
// fixed arrays (about 330 KB): create the object on the heap.
class TDHDECPConnectionConfigData final : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "DHDECP";
  static constexpr std::string_view ClassCategoryAttribute = "DHD";
  static constexpr std::string_view ClassDescriptionAttribute = "DHD ECP";

  TDHDECPConnectionConfigData()
    : TBaseTCPConnectionConfigData(GetClassConfig<TDHDECPConnectionConfigData>(), DHDECPDefaultPort)
  {
  }

  IPersistentObjectPtr GetConfig() const override;
  // An element list member that is missing keeps its entry.
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

  // The AudioID layout: not stored and not offered to the operator, so always Series 52.
  TDHDECPDeviceType DeviceType = TDHDECPDeviceType::dtSeries52;
  TDHDECPLogicConfigArray LogicConfig;
  TDHDECPChannelConfigArray ChannelConfig;
  TDHDECPFaderConfigArray FaderConfig;
  TDHDECPPotentiometerConfigArray PotentiometerConfig;
  TDHDECPRoutingConfigArray RoutingConfig;
  TDHDECPLevelNotification LevelNotification = TDHDECPLevelNotification::lnChannel;
  bool CrosspointNotification = false;
  int KeepaliveLogic = 0;  // logic requested every 30 seconds as keep-alive; 0 for none

protected:
  // The paths the connection serves, in a fixed order: logics, channels, mixer faders,
  // potentiometers, then the routing of every output member and of every stereo and 5.1 output.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
