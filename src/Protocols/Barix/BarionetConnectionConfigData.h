#pragma once

#include "Classes/BaseTCPConnection.h"
#include "EnumHelpers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The kinds of I/O a Barionet has.
enum class TBarionetIOType : uint8_t {
  iotAnalogIn,
  iotDigitalIn,
  iotAnalogOut,
  iotDigitalOut,
  iotIROut,
  iotRelay,
  iotTemperature,
};

template <>
struct TEnumInfo<TBarionetIOType> {
  static constexpr std::string_view Prefix = "iot";
  static constexpr TEnumItem<TBarionetIOType> Items[] = {
      {.Value = TBarionetIOType::iotAnalogIn, .Key = "AnalogIn"},
      {.Value = TBarionetIOType::iotDigitalIn, .Key = "DigitalIn"},
      {.Value = TBarionetIOType::iotAnalogOut, .Key = "AnalogOut"},
      {.Value = TBarionetIOType::iotDigitalOut, .Key = "DigitalOut"},
      {.Value = TBarionetIOType::iotIROut, .Key = "IROut"},
      {.Value = TBarionetIOType::iotRelay, .Key = "Relay"},
      {.Value = TBarionetIOType::iotTemperature, .Key = "Temperature"},
  };
};

// How many I/Os of each kind the device has, by TBarionetIOType.
using TBarionetIOList = std::array<int, 7>;

// Each kind of I/O has a band of 100 device addresses (relay n is address n, digital output n is
// 100 + n, digital input n 200 + n, analog input n 500 + n), so no kind counts more than 99. Counts
// from a file or a device are held to that, never sizing the parameter list by what they say.
constexpr int BarionetMaxIOCount = 99;
int BoundedBarionetIOCount(int64_t iCount);

// The device's answer to "iolist": "io," and the seven counts in the order of TBarionetIOType,
// each 0 when it is no number; none when the line is no such answer with exactly seven fields.
std::optional<TBarionetIOList> ParseBarionetIOReply(std::string_view iLine);

// A "statechange," + address + "," + value line; none for any other line, and for numbers that
// do not fit a 32-bit signed integer.
struct TBarionetStateChange {
  int32_t Address;
  int32_t Value;
};
std::optional<TBarionetStateChange> ParseBarionetStateChange(std::string_view iLine);

class TBarionetConnectionConfigData final : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "Barionet";
  static constexpr std::string_view ClassCategoryAttribute = "Barix";
  static constexpr std::string_view ClassDescriptionAttribute = "Barionet (ASCII)";
  static constexpr int DefaultPort = 12302;
  static constexpr int DefaultUDPPort = 7777;

  TBarionetConnectionConfigData()
    : TBaseTCPConnectionConfigData(GetClassConfig<TBarionetConnectionConfigData>(), DefaultPort)
  {
  }

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

  int Count(TBarionetIOType iType) const { return IOList[static_cast<size_t>(iType)]; }

  // Datagrams from the local UDPPort to Host:Port instead of a TCP link to Host:Port.
  bool UDPMode = false;
  int UDPPort = DefaultUDPPort;
  TBarionetIOList IOList{};

protected:
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
