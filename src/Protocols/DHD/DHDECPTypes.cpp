/*
 * Interprets the bits of an AudioID and converts it to and from hexadecimal text and packet bytes.
 * The device type selects which bits hold the output flag and the signal type. The signal type
 * selects a suffix table, the table's length gives the channel count, and the count together with
 * the base AudioID gives the members, so these answers agree with each other. The functions keep
 * no state.
 */
#include "Protocols/DHD/DHDECPTypes.h"

#include "Classes/Tools.h"

namespace {

// Series 52: output flag bit 15, signal type in bits 23..22.
constexpr TDHDAudioID Series52OutputFlag = 0x00008000;
constexpr TDHDAudioID Series52SignalTypeMask = 0x00C00000;
constexpr int Series52SignalTypeShift = 22;

// RM4200D and 52/XR: output flag bit 10, bit 12 set for stereo.
constexpr TDHDAudioID RM4200DOutputFlag = 0x00000400;
constexpr TDHDAudioID RM4200DStereoFlag = 0x00001000;

// The length of each table is also the member count of its signal type: a suffix added here adds
// an AudioID to each such group. The single empty suffix makes mono count as one.
constexpr std::string_view MonoSuffixes[] = {""};
constexpr std::string_view StereoSuffixes[] = {" L", " R"};
constexpr std::string_view SurroundSuffixes[] = {" FL", " FR", " C", " LF", " RL", " RR"};

// Reads up to iMaxDigits hexadecimal digits; the value keeps the low 32 bits.
std::optional<TDHDAudioID> ParseHex(std::string_view iText, size_t iMaxDigits)
{
  // Leading zeros count as digits: "000000001" is too long for a limit of 8.
  if (iText.empty() || iText.size() > iMaxDigits)
    return std::nullopt;
  TDHDAudioID value = 0;
  for (char c : iText) {
    const int digit = HexDigitValue(c);
    if (digit < 0)
      return std::nullopt;
    // From the ninth digit on, the shift pushes the highest digit out: "100000002" ends as 2.
    value = (value << 4) | static_cast<TDHDAudioID>(digit);
  }
  return value;
}

}  // namespace

bool IsOutputAudioID(TDHDAudioID iID, TDHDECPDeviceType iDeviceType)
{
  switch (iDeviceType) {
    case TDHDECPDeviceType::dtSeries52:
      return (iID & Series52OutputFlag) != 0;
    case TDHDECPDeviceType::dtRM4200D:
      return (iID & RM4200DOutputFlag) != 0;
  }
  // Reached by a value outside the enum, for which IsInputAudioID then answers true.
  return false;
}

bool IsInputAudioID(TDHDAudioID iID, TDHDECPDeviceType iDeviceType)
{
  return !IsOutputAudioID(iID, iDeviceType);
}

TDHDECPSignalType GetAudioIDSignalType(TDHDAudioID iID, TDHDECPDeviceType iDeviceType)
{
  switch (iDeviceType) {
    case TDHDECPDeviceType::dtSeries52:
      // Relies on the numeric order of the enum: 0x00800000 gives 2, stSurround, and both bits set
      // give 3, stUnknown.
      return static_cast<TDHDECPSignalType>((iID & Series52SignalTypeMask) >> Series52SignalTypeShift);
    case TDHDECPDeviceType::dtRM4200D:
      return (iID & RM4200DStereoFlag) != 0 ? TDHDECPSignalType::stStereo : TDHDECPSignalType::stMono;
  }
  return TDHDECPSignalType::stUnknown;
}

TDHDAudioID GetBaseAudioID(TDHDAudioID iID, TDHDECPDeviceType iDeviceType)
{
  switch (iDeviceType) {
    case TDHDECPDeviceType::dtSeries52:
      // The output flag is kept, so the members of an output still test as outputs.
      return iID & ~Series52SignalTypeMask;
    case TDHDECPDeviceType::dtRM4200D:
      return iID & ~RM4200DStereoFlag;
  }
  return iID;
}

std::vector<std::string_view> GetAudioIDChannelSuffixes(TDHDAudioID iID, TDHDECPDeviceType iDeviceType)
{
  switch (GetAudioIDSignalType(iID, iDeviceType)) {
    case TDHDECPSignalType::stMono:
      return {std::begin(MonoSuffixes), std::end(MonoSuffixes)};
    case TDHDECPSignalType::stStereo:
      return {std::begin(StereoSuffixes), std::end(StereoSuffixes)};
    case TDHDECPSignalType::stSurround:
      return {std::begin(SurroundSuffixes), std::end(SurroundSuffixes)};
    case TDHDECPSignalType::stUnknown:
      break;
  }
  // An unknown signal type has no suffixes, hence a channel count of 0 and an empty member list.
  return {};
}

int GetAudioIDChannelCount(TDHDAudioID iID, TDHDECPDeviceType iDeviceType)
{
  return static_cast<int>(GetAudioIDChannelSuffixes(iID, iDeviceType).size());
}

std::vector<TDHDAudioID> GetMonoAudioIDs(TDHDAudioID iID, TDHDECPDeviceType iDeviceType)
{
  // For Series 52, 0x00408001 is stereo with base 0x00008001, so its members are 0x00008001 and
  // 0x00008002.
  const TDHDAudioID base = GetBaseAudioID(iID, iDeviceType);
  const int count = GetAudioIDChannelCount(iID, iDeviceType);
  std::vector<TDHDAudioID> members;
  members.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    members.push_back(base + static_cast<TDHDAudioID>(i));  // unsigned: wraps, never overflows
  return members;
}

std::string AudioIDToHex(TDHDAudioID iID)
{
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text(8, '0');
  // Fills from the last digit backwards; digits not needed by a small value end up as leading
  // zeros.
  for (int i = 7; i >= 0; --i, iID >>= 4)
    text[static_cast<size_t>(i)] = Digits[iID & 0xF];
  return text;
}

std::array<uint8_t, 4> AudioIDToBytes(TDHDAudioID iID)
{
  return {static_cast<uint8_t>(iID >> 24), static_cast<uint8_t>(iID >> 16), static_cast<uint8_t>(iID >> 8),
          static_cast<uint8_t>(iID)};
}

TDHDAudioID AudioIDFromBytes(std::span<const uint8_t, 4> iBytes)
{
  // Each byte is widened to unsigned before shifting; a plain uint8_t would promote to int, where
  // a first byte of 0x80 or more reaches the sign bit.
  return (TDHDAudioID{iBytes[0]} << 24) | (TDHDAudioID{iBytes[1]} << 16) | (TDHDAudioID{iBytes[2]} << 8) |
         TDHDAudioID{iBytes[3]};
}

std::optional<TDHDAudioID> TryHexToAudioID(std::string_view iText)
{
  return ParseHex(iText, 16);
}

TDHDAudioID HexToAudioID(std::string_view iText)
{
  // A result of 0 can also mean the text "0"; callers that must tell the two apart need
  // TryHexToAudioID.
  return ParseHex(iText, 8).value_or(0);
}
