#pragma once

#include "Classes/Set.h"
#include "EnumHelpers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The console's 32-bit identifier of an audio input or output. Whether it is an output and
// which signal type it carries are bits inside the value, placed by the console family.
using TDHDAudioID = uint32_t;

enum class TDHDECPDeviceType : uint8_t {
  dtSeries52,  // "Series 52 (except 52/XR)"
  dtRM4200D,   // "RM4200D or 52/XR"
};

// A surround AudioID is a 5.1 group.
enum class TDHDECPSignalType : uint8_t { stMono, stStereo, stSurround, stUnknown };

template <>
struct TEnumInfo<TDHDECPSignalType> {
  static constexpr std::string_view Prefix = "st";
  static constexpr TEnumItem<TDHDECPSignalType> Items[] = {
      {.Value = TDHDECPSignalType::stMono, .Key = "Mono", .Caption = "Mono"},
      {.Value = TDHDECPSignalType::stStereo, .Key = "Stereo", .Caption = "Stereo"},
      {.Value = TDHDECPSignalType::stSurround, .Key = "Surround", .Caption = "Surround"},
      {.Value = TDHDECPSignalType::stUnknown, .Key = "Unknown", .Caption = "Unknown"},
  };
};

// Which level reports the console is asked to send.
enum class TDHDECPLevelNotification : uint8_t { lnNone, lnChannel, lnFader };
using TDHDECPLevelNotifications = TSet<TDHDECPLevelNotification>;

template <>
struct TEnumInfo<TDHDECPLevelNotification> {
  static constexpr std::string_view Prefix = "ln";
  static constexpr TEnumItem<TDHDECPLevelNotification> Items[] = {
      {.Value = TDHDECPLevelNotification::lnNone, .Key = "None", .Caption = "Off"},
      {.Value = TDHDECPLevelNotification::lnChannel, .Key = "Channel", .Caption = "Channel-based"},
      {.Value = TDHDECPLevelNotification::lnFader, .Key = "Fader", .Caption = "Fader-based"},
  };
};

bool IsOutputAudioID(TDHDAudioID iID, TDHDECPDeviceType iDeviceType);
bool IsInputAudioID(TDHDAudioID iID, TDHDECPDeviceType iDeviceType);
TDHDECPSignalType GetAudioIDSignalType(TDHDAudioID iID, TDHDECPDeviceType iDeviceType);
// The AudioID with its signal-type bits cleared: the first mono member.
TDHDAudioID GetBaseAudioID(TDHDAudioID iID, TDHDECPDeviceType iDeviceType);
// 1 mono, 2 stereo, 6 surround, 0 unknown.
int GetAudioIDChannelCount(TDHDAudioID iID, TDHDECPDeviceType iDeviceType);
// The mono members: the base AudioID, then base + 1, base + 2 ...
std::vector<TDHDAudioID> GetMonoAudioIDs(TDHDAudioID iID, TDHDECPDeviceType iDeviceType);
// One label suffix per member (" L", " R" ...; a mono AudioID has one empty suffix).
std::vector<std::string_view> GetAudioIDChannelSuffixes(TDHDAudioID iID, TDHDECPDeviceType iDeviceType);

// Exactly 8 lower-case hexadecimal digits.
std::string AudioIDToHex(TDHDAudioID iID);
// Most significant byte first, as inside packets.
std::array<uint8_t, 4> AudioIDToBytes(TDHDAudioID iID);
TDHDAudioID AudioIDFromBytes(std::span<const uint8_t, 4> iBytes);
// Hexadecimal digits without prefix or sign, either case; up to 16 digits, cut to the low
// 32 bits. Nothing for an empty or malformed text.
std::optional<TDHDAudioID> TryHexToAudioID(std::string_view iText);
// Up to 8 hexadecimal digits without prefix; 0 for an empty, malformed or longer text.
TDHDAudioID HexToAudioID(std::string_view iText);
