#pragma once

#include <array>
#include <string_view>

#include "EnumHelpers.h"
#include "Protocols/HID/BaseHIDConnection.h"
#include "Protocols/HID/StreamDeckHIDDevice.h"

// The state whose colours a key shows, chosen by set requests.
enum class TKeyState { ksOff, ksOn, ksHot };

template <>
struct TEnumInfo<TKeyState> {
  static constexpr std::string_view Prefix = "ks";
  static constexpr TEnumItem<TKeyState> Items[] = {
      {.Value = TKeyState::ksOff, .Key = "Off", .ID = "off", .Caption = "Off"},
      {.Value = TKeyState::ksOn, .Key = "On", .ID = "on", .Caption = "On"},
      {.Value = TKeyState::ksHot, .Key = "Hot", .ID = "hot", .Caption = "Hot"},
  };
};

// The colours of a key in one state (red in the low byte).
struct TKeyStateColors {
  TColor Background;
  TColor Text;
};

// An Elgato Stream Deck: the device settings of every HID connection; the vendor and product IDs
// also name the model, which gives the keys and so the parameters.
class TStreamDeckHIDConnectionConfigData final : public TBaseHIDConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "StreamDeckHID";
  static constexpr std::string_view ClassDescriptionAttribute = "Elgato Stream Deck HID";

  TStreamDeckHIDConnectionConfigData();

  // The colours of each key state, fixed (not stored): off grey on black, on black on green, hot
  // black on red.
  std::array<TKeyStateColors, 3> StateColorConfig;

  const TKeyStateColors& StateColors(TKeyState iState) const { return StateColorConfig[static_cast<size_t>(iState)]; }
  // The model the configured vendor and product IDs name.
  TStreamDeckModel IdentifyModel() const { return StreamDeckModelOf(VendorID, ProductID); }

protected:
  // For a known model: "brightness" (a writable Integer), then per key N from 1 its "key/N/down"
  // (readable Boolean), "key/N/press" (readable Trigger) and "key/N/state/off", ".../on",
  // ".../hot" (writable Booleans).
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
