/*
 * Defines the severities of log lines and, in a TEnumInfo specialisation, the key under which each
 * is stored and the caption with which it is shown.
 */
#pragma once

#include "EnumHelpers.h"

#include <cstdint>

// The severity of a log line.
enum class TLogLevel : uint8_t { llInfo, llWarning, llError, llDebug };

template <>
struct TEnumInfo<TLogLevel> {
  static constexpr std::string_view Prefix = "ll";
  static constexpr TEnumItem<TLogLevel> Items[] = {
      {.Value = TLogLevel::llInfo, .Key = "Info", .Caption = "Information"},
      {.Value = TLogLevel::llWarning, .Key = "Warning", .Caption = "Warning"},
      {.Value = TLogLevel::llError, .Key = "Error", .Caption = "Error"},
      {.Value = TLogLevel::llDebug, .Key = "Debug", .Caption = "Debug"},
  };
};
