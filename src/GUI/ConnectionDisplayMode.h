#pragma once

#include "EnumHelpers.h"

#include <cstdint>
#include <string_view>

// How the main window's tree groups the connections: not at all, or under one node per type, per
// location or per group.
enum class TConnectionDisplayMode : uint8_t { cdmList, cdmTypes, cdmLocations, cdmGroups };

template <>
struct TEnumInfo<TConnectionDisplayMode> {
  static constexpr std::string_view Prefix = "cdm";
  static constexpr TEnumItem<TConnectionDisplayMode> Items[] = {
      {.Value = TConnectionDisplayMode::cdmList, .Key = "List"},
      {.Value = TConnectionDisplayMode::cdmTypes, .Key = "Types"},
      {.Value = TConnectionDisplayMode::cdmLocations, .Key = "Locations"},
      {.Value = TConnectionDisplayMode::cdmGroups, .Key = "Groups"},
  };
};
