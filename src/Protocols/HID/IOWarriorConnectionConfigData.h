#pragma once

#include <string_view>

#include "Protocols/HID/BaseHIDConnection.h"

// An IO-Warrior USB I/O board: the device settings of every HID connection, nothing more. The
// product ID gives the number of pins.
class TIOWarriorConnectionConfigData final : public TBaseHIDConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "IOWarrior";
  static constexpr std::string_view ClassDescriptionAttribute = "IOWarrior";

  TIOWarriorConnectionConfigData() : TBaseHIDConnectionConfigData(GetClassConfig<TIOWarriorConnectionConfigData>()) {}

  // The pins of the configured product (the vendor ID is not looked at); 0 for an unknown one.
  int GetPinCount() const;

protected:
  // "pin/<port>/<bit>" ("Port <port> Pin <bit>"), a readable and writable Boolean, for every pin
  // in order.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
