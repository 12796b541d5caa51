#pragma once

#include "Classes/BaseParameterConnection.h"
#include "EnumHelpers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a button's LED shows: off, steady red or green, or flashing between two states.
enum class TAirliteLEDStatus : uint8_t {
  ledOff,
  ledRed,
  ledGreen,
  ledRedOffSlow,
  ledGreenOffSlow,
  ledRedGreenSlow,
  ledRedOffNormal,
  ledGreenOffNormal,
  ledRedGreenNormal,
  ledRedOffFast,
  ledGreenOffFast,
  ledRedGreenFast,
};

template <>
struct TEnumInfo<TAirliteLEDStatus> {
  static constexpr std::string_view Prefix = "led";
  static constexpr TEnumItem<TAirliteLEDStatus> Items[] = {
      {.Value = TAirliteLEDStatus::ledOff, .Key = "Off", .ID = "off", .Caption = "off"},
      {.Value = TAirliteLEDStatus::ledRed, .Key = "Red", .ID = "red", .Caption = "red"},
      {.Value = TAirliteLEDStatus::ledGreen, .Key = "Green", .ID = "green", .Caption = "green"},
      {.Value = TAirliteLEDStatus::ledRedOffSlow, .Key = "RedOffSlow", .ID = "red/off/slow", .Caption = "flash red/off (slow)"},
      {.Value = TAirliteLEDStatus::ledGreenOffSlow, .Key = "GreenOffSlow", .ID = "green/off/slow", .Caption = "flash green/off (slow)"},
      {.Value = TAirliteLEDStatus::ledRedGreenSlow, .Key = "RedGreenSlow", .ID = "red/green/slow", .Caption = "flash red/green (slow)"},
      {.Value = TAirliteLEDStatus::ledRedOffNormal, .Key = "RedOffNormal", .ID = "red/off/normal", .Caption = "flash red/off (normal)"},
      {.Value = TAirliteLEDStatus::ledGreenOffNormal, .Key = "GreenOffNormal", .ID = "green/off/normal", .Caption = "flash green/off (normal)"},
      {.Value = TAirliteLEDStatus::ledRedGreenNormal, .Key = "RedGreenNormal", .ID = "red/green/normal", .Caption = "flash red/green (normal)"},
      {.Value = TAirliteLEDStatus::ledRedOffFast, .Key = "RedOffFast", .ID = "red/off/fast", .Caption = "flash red/off (fast)"},
      {.Value = TAirliteLEDStatus::ledGreenOffFast, .Key = "GreenOffFast", .ID = "green/off/fast", .Caption = "flash green/off (fast)"},
      {.Value = TAirliteLEDStatus::ledRedGreenFast, .Key = "RedGreenFast", .ID = "red/green/fast", .Caption = "flash red/green (fast)"},
  };
};

// Buttons by index: 0..7 are rows 1..8 of column a ("1a".."8a"), 8..15 rows 1..8 of column b
// ("1b".."8b"), and 255 stands for all buttons ("all"), counted as row 8.
constexpr int AirliteButtonCount = 16;
constexpr int AirliteAllButtons = 255;

std::string AirliteButtonID(int iIndex);
// "1A".."8B", or "All Buttons".
std::string AirliteButtonCaption(int iIndex);
// The index of a button ID of a console with iButtonRowCount rows, or none.
std::optional<int> FindAirliteButton(std::string_view iID, int iButtonRowCount);
bool AirliteButtonExists(int iIndex, int iButtonRowCount);

// The settings of the D&R consoles' connections: where the controller software listens. The two
// console families differ in their fader and button-row counts and default ports.
class TBaseAirliteConnectionConfigData : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassCategoryAttribute = "D&R";

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

  virtual int GetFaderCount() const = 0;
  virtual int GetButtonRowCount() const = 0;

  std::string Host = "127.0.0.1";
  int32_t SendPort;
  int32_t ReceivePort;

protected:
  TBaseAirliteConnectionConfigData(const TConnectionConfigDataClassConfig& iClassConfig, int32_t iSendPort,
                                   int32_t iReceivePort)
    : TBaseParameterConnectionConfigData(iClassConfig), SendPort(iSendPort), ReceivePort(iReceivePort)
  {
  }

  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};

class TAirliteConnectionConfigData final : public TBaseAirliteConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "Airlite";
  static constexpr std::string_view ClassDescriptionAttribute = "Airlite";

  TAirliteConnectionConfigData()
    : TBaseAirliteConnectionConfigData(GetClassConfig<TAirliteConnectionConfigData>(), 19551, 19550)
  {
  }
  int GetFaderCount() const override { return 8; }
  int GetButtonRowCount() const override { return 8; }
};

class TWebstationConnectionConfigData final : public TBaseAirliteConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "Webstation";
  static constexpr std::string_view ClassDescriptionAttribute = "Webstation";

  TWebstationConnectionConfigData()
    : TBaseAirliteConnectionConfigData(GetClassConfig<TWebstationConnectionConfigData>(), 18153, 18152)
  {
  }
  int GetFaderCount() const override { return 6; }
  int GetButtonRowCount() const override { return 6; }
};
