#pragma once

#include "Protocols/HID/BaseHIDConnection.h"

// A USB HID connection type for the tests of the HID bases.
class TTestHIDConnectionConfigData final : public TBaseHIDConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "TestHID";
  static constexpr std::string_view ClassDescriptionAttribute = "Test HID";
  TTestHIDConnectionConfigData() : TBaseHIDConnectionConfigData(GetClassConfig<TTestHIDConnectionConfigData>()) {}
};
